#pragma once
// Upper bounds the main window applies when a field loses the focus. Zero and negative
// values are left as they are.

#include <cstddef>
#include <cstdint>
#include <string>

#include "config/form_model.h"

// The warning shown (warning icon, OK button, empty caption) before a long comment is cut.
inline constexpr const char* kCommentTooLongMessage = "The maximum size of comment is 32(16)!";
inline constexpr std::size_t kMaxCommentBytes = 32;

int LimitPort(int value);             // Local Port and Peer Port: above 65535 becomes 65535
int TimeoutLimit(int extendedRange);  // 30000 or 3600
int LimitTimeout(int value, int extendedRange);
int WaterMarkLimit(int extendedRange, uint8_t productCode);  // 2048, 32768 or 512
int LimitWaterMark(int value, int extendedRange, uint8_t productCode);

// Whether `text` (bytes of the code page) needs the comment warning, and the cut text.
struct CommentLimit {
    bool warn = false;               // show kCommentTooLongMessage first
    std::string text;                // at most 32 bytes
    bool cutBeforeLeadByte = false;  // the cut moved back one byte to keep a double-byte
                                     // character whole
};
// `doubleByteCodePage` is true for code page 949: a lead byte (0x81-0xFE) and its trail byte
// are one character, and a cut never leaves a lead byte alone at the end.
CommentLimit LimitComment(const std::string& text, bool doubleByteCodePage);

// Cuts `text` to at most `maxBytes` bytes without splitting a double-byte character.
std::string CutToBytes(const std::string& text, std::size_t maxBytes, bool doubleByteCodePage);
