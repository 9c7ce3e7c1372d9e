#include "cli/image_saver.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <system_error>
#include <utility>

namespace cli {

ImageSaver::ImageSaver(std::size_t maxWorkers) : maxWorkers_(maxWorkers > 0 ? maxWorkers : 1) {}

ImageSaver::~ImageSaver() {
    Finish();
    for (auto& [slot, staged] : results_) {
        if (!staged.temp.empty())
            ::unlink(staged.temp.c_str());
    }
}

void ImageSaver::Stage(std::size_t slot, const std::string& near, const EnvImage& image,
                       const std::string& shownAs) {
    std::unique_lock lock(mutex_);
    if (finishing_)
        return;
    queue_.push_back({slot, near, image, shownAs});
    if (idle_ > 0 || workers_.size() >= maxWorkers_) {
        lock.unlock();
        wake_.notify_one();
        return;
    }
    // Ctrl+C and SIGTERM stay with the event loop's thread: a worker starts with them blocked.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    try {
        workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (workers_.empty()) {
        // No thread to be had: staged here, then, as it was before there were workers.
        Task task = std::move(queue_.back());
        queue_.pop_back();
        Save(lock, std::move(task));
    }
}

void ImageSaver::Save(std::unique_lock<std::mutex>& lock, Task task) {
    // The disk is written with the lock let go, so the other workers and Stage go on.
    lock.unlock();
    StagedImage staged = StageImageFile(task.near, task.image, task.shownAs);
    lock.lock();
    results_[task.slot] = std::move(staged);
}

void ImageSaver::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (queue_.empty()) {
            if (finishing_)
                return;
            ++idle_;
            wake_.wait(lock, [this] { return finishing_ || !queue_.empty(); });
            --idle_;
            continue;
        }
        Task task = std::move(queue_.front());
        queue_.pop_front();
        Save(lock, std::move(task));
    }
}

void ImageSaver::Finish() {
    {
        std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) {
        if (t.joinable())
            t.join();
    }
    workers_.clear();
}

StagedImage* ImageSaver::Result(std::size_t slot) {
    std::lock_guard lock(mutex_);
    const auto it = results_.find(slot);
    return it == results_.end() ? nullptr : &it->second;
}

}  // namespace cli
