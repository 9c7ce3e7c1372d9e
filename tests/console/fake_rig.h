#pragma once
// The engine on a manual clock, wired as a window wires it, with its port open and the watcher
// running: the fake host (or one derived from it), the fake port, the image and the engine.

#include "config/env_image.h"
#include "console/engine.h"
#include "console/fake_host.h"
#include "console/fake_port.h"

template <typename Host = FakeHost>
struct EngineOnFakePort {
    EngineOnFakePort() {
        host.Attach(&engine);
        port.Open();
        opened = host.RunPending();
    }

    Host host;
    FakePort port{host};
    EnvImage image;
    ConsoleEngine engine{host, host, host, port, image, host.form, host.device};
    bool opened = false;  // false if opening kept a 0 ms timer going
};
