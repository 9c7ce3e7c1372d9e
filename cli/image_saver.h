#pragma once
// The images of a `read -o`, saved while the other devices are still being read: each image
// is written and flushed to a temporary file on a worker thread as soon as its device is done
// (a flush waits on the disk, and no session may wait behind it); the names are settled and
// the files renamed into place once every device is done.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/env_image.h"
#include "config/image_file.h"

namespace cli {

class ImageSaver {
public:
    // At most `maxWorkers` threads, started as images come.
    explicit ImageSaver(std::size_t maxWorkers);
    ~ImageSaver();  // waits for the workers, removes what was staged and never taken
    ImageSaver(const ImageSaver&) = delete;
    ImageSaver& operator=(const ImageSaver&) = delete;

    // Stages `image` beside `near` (config/image_file.h) as result `slot`.
    void Stage(std::size_t slot, const std::string& near, const EnvImage& image,
               const std::string& shownAs);

    // Waits until everything staged is on the disk, and ends the workers.
    void Finish();

    // After Finish: what slot `slot` was staged as; nullptr when nothing was.
    StagedImage* Result(std::size_t slot);

private:
    struct Task {
        std::size_t slot;
        std::string near;
        EnvImage image;
        std::string shownAs;
    };
    void Work();
    // Writes the task's image to its temporary file and records it; `lock` holds mutex_.
    void Save(std::unique_lock<std::mutex>& lock, Task task);

    std::size_t maxWorkers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> queue_;
    std::map<std::size_t, StagedImage> results_;
    std::size_t idle_ = 0;
    std::atomic<bool> finishing_{false};  // set under mutex_, so no waiter misses it
    std::vector<std::thread> workers_;
};

}  // namespace cli
