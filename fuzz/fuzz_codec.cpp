// The configuration codec on any image: decoding it and encoding the form back without edits
// changes no bit outside the encoder's own fields, and a second round changes nothing more.
//
// Input: the image (cut or padded with its own bytes to 480).

#include <cstdint>

#include "config/image_codec.h"
#include "fuzz_check.h"
#include "support/encoder_fields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    static const auto kMask = EncoderWriteMask();
    EnvImage original;
    for (size_t i = 0; i < EnvImage::kSize; ++i)
        original.bytes[i] = data[i % size];

    EnvImage once = original;
    {
        MainForm form;
        DeviceState device;
        DecodeImage(once, true, form, device);
        EncodeImage(once, form, nullptr);
    }
    for (size_t i = 0; i < EnvImage::kSize; ++i)
        FUZZ_CHECK(((once.bytes[i] ^ original.bytes[i]) & ~kMask[i]) == 0,
                   "a bit outside the encoder's fields changed");

    EnvImage twice = once;
    MainForm form;
    DeviceState device;
    DecodeImage(twice, true, form, device);
    EncodeImage(twice, form, nullptr);
    FUZZ_CHECK(twice.bytes == once.bytes, "a second decode and encode changes nothing");
    return 0;
}
