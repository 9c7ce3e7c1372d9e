#pragma once
// The limits of the form's fields, in one table. The main window applies the numeric bounds when
// a field loses the focus (by the device's extended-range flag), the encoder applies the same
// bounds by the image's product code, and the byte limits bind the texts in both places. Only
// upper bounds: zero and negative values are left as they are.

#include <array>
#include <cstdint>
#include <string>

#include "config/text_types.h"

namespace limits {
inline constexpr int kMaxPort = 65535;
inline constexpr int kTimeoutStandard = 3600;
inline constexpr int kTimeoutExtended = 30000;
inline constexpr int kWaterMarkStandard = 512;
inline constexpr int kWaterMarkExtended = 2048;
inline constexpr int kWaterMarkLarge = 32768;
// Products with the large water mark when the range is not extended.
inline constexpr std::array<uint8_t, 4> kLargeWaterMarkProducts{7, 9, 10, 11};
// The product code whose images the encoder treats as having the extended range.
inline constexpr uint8_t kExtendedRangeProduct = 2;

// Texts, in bytes of the interface's code page (a Hangul syllable counts two).
inline constexpr int kMaxSsidBytes = 32;
inline constexpr int kMaxCommentBytes = 32;
inline constexpr int kMaxAccountNameBytes = 32;
inline constexpr int kMaxAccountPasswordBytes = 8;
inline constexpr int kMaxPasswordBytes = 8;  // the device password
}  // namespace limits

// The warning shown (warning icon, OK button, empty caption) before a long comment is cut.
inline constexpr const char* kCommentTooLongMessage = "The maximum size of comment is 32(16)!";

// The window's rules, by the decoded extended-range flag.
int LimitPort(int value);  // Local Port and Peer Port
int TimeoutLimit(int extendedRange);
int LimitTimeout(int value, int extendedRange);
int WaterMarkLimit(int extendedRange, uint8_t productCode);
int LimitWaterMark(int value, int extendedRange, uint8_t productCode);

// The encoder's, by the product code the image carries.
int EncoderTimeoutLimit(uint8_t productCode);
int EncoderWaterMarkLimit(uint8_t productCode);

// Whether a comment needs the warning, and the cut text.
struct CommentLimit {
    bool warn = false;               // show kCommentTooLongMessage first
    CodePageText text;               // at most limits::kMaxCommentBytes
    bool cutBeforeLeadByte = false;  // the cut moved back one byte to keep a double-byte
                                     // character whole
};
// `doubleByteCodePage` is true for code page 949: a lead byte (0x81-0xFE) and its trail byte
// are one character, and a cut never leaves a lead byte alone at the end.
CommentLimit LimitComment(const CodePageText& text, bool doubleByteCodePage);

// Cuts `text` to at most `maxBytes` bytes without splitting a double-byte character.
std::string CutToBytes(const std::string& text, std::size_t maxBytes, bool doubleByteCodePage);
