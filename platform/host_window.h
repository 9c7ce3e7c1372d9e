#pragma once
// What the logic needs of a window: posted messages, timers by ID and message boxes.
// The logic libraries (serial/, console/, config/) talk to their window only through this,
// so the same code runs under the Qt event loop, under a manual clock in tests, and
// headless in benchmarks.

#include <cstdint>
#include <string>

namespace win {
// Message numbering of the window system the device tools grew up on; kept so that the
// numbers in traces and tests read the same as the device documentation.
inline constexpr uint32_t WM_USER = 0x0400;

// Message-box flags (combinable) and answers.
inline constexpr unsigned MB_OK = 0x0000;
inline constexpr unsigned MB_YESNOCANCEL = 0x0003;
inline constexpr unsigned MB_YESNO = 0x0004;
inline constexpr unsigned MB_ICONERROR = 0x0010;
inline constexpr unsigned MB_ICONWARNING = 0x0030;
inline constexpr unsigned MB_TASKMODAL = 0x2000;
inline constexpr unsigned MB_ICONMASK = 0x00F0;
inline constexpr unsigned MB_TYPEMASK = 0x000F;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
}  // namespace win

class HostWindow {
public:
    virtual ~HostWindow() = default;

    // Safe from any thread. The message is delivered later, in order, on the window's thread.
    virtual void PostMessage(uint32_t message, intptr_t lParam) = 0;

    // Window thread only. A timer ticks every `ms` milliseconds until killed; setting an ID
    // that is already running restarts it with the new interval. Killing an unknown ID is a no-op.
    virtual void SetTimer(int id, int ms) = 0;
    virtual void KillTimer(int id) = 0;

    // Window thread only. Texts are UTF-8. Returns win::IDOK, IDYES or IDNO.
    virtual int MessageBox(const std::string& text, const std::string& caption, unsigned flags) = 0;
    // The same box with more behind a Details button (what went over the line and what it
    // suggests), which the box also copies; a window without such a box shows the message
    // alone.
    virtual int MessageBoxWithDetails(const std::string& text, const std::string& caption,
                                      unsigned flags, const std::string& details) {
        (void)details;
        return MessageBox(text, caption, flags);
    }
};
