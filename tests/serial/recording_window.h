#pragma once
// A HostWindow for tests: records what is posted to it (from any thread) so a test can await
// a message, and records the message boxes it is asked to show, answering each with OK.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/host_window.h"

struct PostedMessage {
    uint32_t message;
    intptr_t lParam;
    bool operator==(const PostedMessage&) const = default;
};

struct ShownMessageBox {
    std::string text;
    std::string caption;
    unsigned flags;
    bool operator==(const ShownMessageBox&) const = default;
};

class RecordingWindow : public HostWindow {
public:
    void PostMessage(uint32_t message, intptr_t lParam) override {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back({message, lParam});
            all_.push_back({message, lParam});
        }
        cv_.notify_all();
    }
    void SetTimer(int, int) override {}
    void KillTimer(int) override {}
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override {
        boxes.push_back({text, caption, flags});
        return win::IDOK;
    }

    // Takes the oldest message not yet taken, waiting up to `timeout` for one.
    bool Take(PostedMessage& out, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        if (!cv_.wait_for(lock, timeout, [&] { return !queue_.empty(); }))
            return false;
        out = queue_.front();
        queue_.pop_front();
        return true;
    }

    // Every message posted so far, taken or not.
    std::vector<PostedMessage> All() {
        std::lock_guard lock(mutex_);
        return {all_.begin(), all_.end()};
    }

    int Count(PostedMessage m) {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const PostedMessage& p : all_)
            n += p == m ? 1 : 0;
        return n;
    }

    // Waits until `m` has been posted `n` times in all.
    bool WaitForCount(PostedMessage m, int n, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, timeout, [&] {
            int seen = 0;
            for (const PostedMessage& p : all_)
                seen += p == m ? 1 : 0;
            return seen >= n;
        });
    }

    std::vector<ShownMessageBox> boxes;  // window thread only

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<PostedMessage> queue_;
    std::deque<PostedMessage> all_;
};
