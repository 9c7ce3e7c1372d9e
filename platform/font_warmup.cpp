#include "platform/font_warmup.h"

#include <fontconfig/fontconfig.h>
#include <sched.h>

#include <utility>

namespace {
void WarmUp(const std::vector<std::string>& families) {
    // fontconfig (2.10 and later) sets up its one default configuration safely from any
    // thread: the window thread's own set-up later finds it made.
    if (FcInit() != FcTrue)
        return;
    // The full list the toolkit reads at its first font touches every font of every cache.
    if (FcPattern* all = FcPatternCreate()) {
        if (FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, nullptr)) {
            if (FcFontSet* fonts = FcFontList(nullptr, all, objects))
                FcFontSetDestroy(fonts);
            FcObjectSetDestroy(objects);
        }
        FcPatternDestroy(all);
    }
    for (const std::string& family : families) {
        FcPattern* pattern = FcPatternCreate();
        if (pattern == nullptr)
            continue;
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        if (FcConfigSubstitute(nullptr, pattern, FcMatchPattern) == FcTrue) {
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            if (FcPattern* match = FcFontMatch(nullptr, pattern, &result))
                FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
}
}  // namespace

FontSetupWarmup::FontSetupWarmup(std::vector<std::string> families)
    : families_(std::move(families)) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return;
    // The thread starts on a CPU other than this one, when there is another: a new thread can
    // otherwise stay on its creator's CPU for milliseconds however many others are idle (seen
    // on a 15-CPU virtual machine), and take its time from the very start it is meant to
    // shorten.
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int here = sched_getcpu();
    if (here >= 0 && here < CPU_SETSIZE && sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
        CPU_CLR(here, &cpus);
        if (CPU_COUNT(&cpus) > 0)
            pthread_attr_setaffinity_np(&attr, sizeof cpus, &cpus);
    }
    started_ = pthread_create(&thread_, &attr, &FontSetupWarmup::Run, this) == 0;
    pthread_attr_destroy(&attr);
    // Without a thread the fonts are set up on the window thread, as they would have been.
}

FontSetupWarmup::~FontSetupWarmup() {
    Join();
}

void FontSetupWarmup::Join() {
    if (started_) {
        pthread_join(thread_, nullptr);
        started_ = false;
    }
}

void* FontSetupWarmup::Run(void* self) {
    WarmUp(static_cast<FontSetupWarmup*>(self)->families_);
    return nullptr;
}
