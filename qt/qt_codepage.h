#pragma once
// Texts the device stores are byte strings in the interface's code page: 949 (Korean) or
// 1252 (everything else). The windows work in QString; these convert at the boundary.
// Code page 949 is Microsoft's (ICU "windows-949"); the name "CP949" means IBM's 949 to Qt.

#include <QString>
#include <QStringEncoder>
#include <string>
#include <string_view>

#include "config/string_table.h"

namespace codepage {

enum class CodePage { Western = 1252, Korean = 949 };

CodePage ForLanguage(InterfaceLanguage language);
// The code page of the interface language in force (GetInterfaceLanguage()).
CodePage Interface();

// QString -> bytes. A character the code page lacks becomes '?' and clears *ok.
std::string Encode(const QString& text, CodePage cp, bool* ok = nullptr);
// Bytes -> QString. An invalid byte sequence becomes U+FFFD and clears *ok.
QString Decode(std::string_view bytes, CodePage cp, bool* ok = nullptr);

// The same between UTF-8 (the string tables, std::string texts) and code-page bytes. Either
// way a multi-byte sequence left unfinished at the end clears *ok.
std::string Utf8ToCodePage(std::string_view utf8, CodePage cp, bool* ok = nullptr);
std::string CodePageToUtf8(std::string_view bytes, CodePage cp, bool* ok = nullptr);

// Whether `bytes` are well-formed UTF-8, with no sequence cut off at the end.
bool IsUtf8(std::string_view bytes);

// Bytes `text` takes in the code page (an unencodable character counts as its '?', one byte).
qsizetype ByteLength(const QString& text, CodePage cp);
// Index (in UTF-16 units) of the first character the code page cannot hold, or -1.
qsizetype FirstUnencodable(const QString& text, CodePage cp);

// Measures one character (code point) at a time, reusing one converter: for input limits.
class CharMeter {
public:
    explicit CharMeter(CodePage cp);
    // Bytes of `character` in the code page, or -1 when the code page lacks it.
    qsizetype Bytes(QStringView character);

private:
    CodePage cp_;
    QStringEncoder encoder_;
};

// Length in UTF-16 units of the code point at `text[i]` (2 for a surrogate pair, else 1).
qsizetype CodePointLength(QStringView text, qsizetype i);

}  // namespace codepage
