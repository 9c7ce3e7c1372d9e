#pragma once
// The two kinds of byte text the form holds, as types of their own, so that one cannot be
// bound, shown or stored as the other:
//  - CodePageText: the bytes of a text the device stores (SSID, comment, account, WEP key texts)
//    in the interface's code page (949 for Korean, 1252 otherwise). Its limits count these
//    bytes, and it may hold bytes the code page has no character for, which travel unchanged.
//  - Utf8Text: a text the program makes itself (the MAC and version lines; the version line
//    starts with a string-table text), UTF-8 like the string tables.
// Neither turns into the other, nor comes from a plain std::string without being named.

#include <cstddef>
#include <string>
#include <utility>

template <class Kind>
class ByteText {
public:
    ByteText() = default;
    explicit ByteText(std::string bytes) : bytes_(std::move(bytes)) {}

    const std::string& str() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    void clear() { bytes_.clear(); }

    friend bool operator==(const ByteText&, const ByteText&) = default;

private:
    std::string bytes_;
};

struct CodePageKind;
struct Utf8Kind;
using CodePageText = ByteText<CodePageKind>;
using Utf8Text = ByteText<Utf8Kind>;
