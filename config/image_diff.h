#pragma once
// Where each setting lives in the configuration image, and a byte-level comparison of two
// images by setting: what the command line's diff and verify report and what the window's
// comparison and verify name. A setting differs when any byte (or, for a flag word, any of its
// bits) differs; bytes and bits no setting covers are reported as offset ranges.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "config/env_image.h"

namespace image_diff {

// One stretch of the image that belongs to a setting: a byte range (mask 0), or bits of the
// 32-bit little-endian word at `offset` (size 4). A setting can have several.
struct FieldSpan {
    const char* field;  // the setting's stable name, as the command line calls it
    std::size_t offset;
    std::size_t size;
    uint32_t mask = 0;
    const char* part = nullptr;  // a part the setting's value does not show ("stored copy")
    bool text = false;           // a NUL-ended text: the bytes after its end show nowhere
};

// The parts of a setting that its value does not show.
inline constexpr const char* kStoredCopy = "stored copy";
inline constexpr const char* kAfterTheText = "bytes after the text";

// Every span, the identity (offsets 0-31) first.
const std::vector<FieldSpan>& FieldSpans();

struct Difference {
    // The settings whose bytes or bits differ, each once, in the order of FieldSpans().
    std::vector<std::string_view> fields;
    // Offsets (first, last) of differing bytes and bits that no setting covers.
    std::vector<std::pair<std::size_t, std::size_t>> unnamed;
    bool empty() const { return fields.empty() && unnamed.empty(); }
};

// Compares offsets `from` to 479 of `a` and `b`.
Difference CompareImages(const EnvImage& a, const EnvImage& b, std::size_t from = 0);

// Every differing byte from offset `from` on, by setting and by the part of it that the
// setting's value does not show: the span's own part ("stored copy"), or "bytes after the
// text" past the NUL that ends a text on both sides. One entry a setting and part, in the
// order of FieldSpans() (a setting's part after the bytes its value shows); the bytes no
// setting covers last, with an empty `field`.
struct DifferingPart {
    std::string_view field;
    std::string_view part;  // empty: the bytes the setting's value shows
    std::vector<std::pair<std::size_t, std::size_t>> ranges;  // (first, last) offsets
};
std::vector<DifferingPart> DifferingBytes(const EnvImage& a, const EnvImage& b,
                                          std::size_t from = 0);

// How the main window names a setting: the string-table ID of the label, check box or button
// that shows it (0 when the form shows it under no text of its own, or under a check box's text
// that is in no table: the control's own text names it then), and for the four keys of
// a WEP length, the key's number (1-4; 0 otherwise).
struct FormName {
    int stringId = 0;
    int keyNumber = 0;
    int control = 0;  // the control that edits it (a button for a dialog's settings), or 0
};
FormName FormNameOf(std::string_view field);

}  // namespace image_diff
