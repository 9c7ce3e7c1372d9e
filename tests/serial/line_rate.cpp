#include "serial/line_rate.h"

// The kernel's termios2 carries the rate as a number; glibc's termios cannot name 14,400.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace {
bool Get(int fd, termios2& t) {
    return ioctl(fd, TCGETS2, &t) == 0;
}
}  // namespace

uint32_t LineOutputRate(int fd) {
    termios2 t{};
    return Get(fd, t) ? t.c_ospeed : 0;
}

uint32_t LineInputRate(int fd) {
    termios2 t{};
    return Get(fd, t) ? t.c_ispeed : 0;
}
