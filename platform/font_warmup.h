#pragma once
// Sets up the font configuration (its files read, its caches mapped) on a short-lived thread of
// its own while the caller goes on with something else, such as connecting to the display: the
// first window's fonts then find it ready instead of waiting for it on the window thread.

#include <pthread.h>

#include <string>
#include <vector>

class FontSetupWarmup {
public:
    // Starts the thread: the configuration, then a match for each family (the faces the
    // first window asks for), so the parts of the caches those matches read are in memory.
    // A warm-up that fails does nothing; the font system then sets itself up as it would have.
    explicit FontSetupWarmup(std::vector<std::string> families);
    // Joins the thread.
    ~FontSetupWarmup();
    FontSetupWarmup(const FontSetupWarmup&) = delete;
    FontSetupWarmup& operator=(const FontSetupWarmup&) = delete;

    // Waits for the thread to end; once done, nothing runs any more. Safe to call twice.
    void Join();

private:
    static void* Run(void* self);

    std::vector<std::string> families_;
    pthread_t thread_{};
    bool started_ = false;
};
