#pragma once
// Where two images differ, named by the fields of cli/fields.h: what `--verify` reports, and
// byte for byte what `diff`, `set` and `reset` report.

#include <cstddef>
#include <string>
#include <vector>

#include "cli/fields.h"
#include "config/env_image.h"

namespace cli {

// Where two images differ, by field: the fields whose bytes or bits differ, in display order,
// and the offsets no field covers (bytes and bits the program carries without reading them),
// as ranges such as "320-351". Only offsets from `from` on are compared.
struct ImageDifference {
    std::vector<const Field*> fields;
    std::vector<std::string> unnamed;
    bool empty() const { return fields.empty() && unnamed.empty(); }
};
ImageDifference CompareImages(const EnvImage& a, const EnvImage& b, std::size_t from);

// Where two images differ, byte by byte: every differing byte from `from` on, attributed to
// its field and to the part of it the field's value does not show ("stored copy" for the
// SSID's copy, "bytes after the text" past a text's NUL on both sides), or to no field.
// Fields in display order, the part the value shows first; the bytes no field covers last.
struct ByteDifference {
    const Field* field = nullptr;      // null: bytes no field covers
    std::string part;                  // empty: bytes the field's value shows
    std::vector<std::string> offsets;  // ranges such as "176-179"
    // "ssid (stored copy)", "comment", "bytes no field shows".
    std::string Label() const;
};
std::vector<ByteDifference> DifferingBytes(const EnvImage& a, const EnvImage& b, std::size_t from);

}  // namespace cli
