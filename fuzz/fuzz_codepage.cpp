// The code pages on any bytes: bytes that decode without error encode back to exactly the same
// bytes, through QString and through UTF-8, in both code pages; nothing the decoder returns
// makes the encoder or the measures fail.
//
// Input: byte 0 picks the code page; the rest are the bytes.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "qt/qt_codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const codepage::CodePage cp =
        (data[0] & 1) ? codepage::CodePage::Korean : codepage::CodePage::Western;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    bool decoded = true;
    const QString text = codepage::Decode(bytes, cp, &decoded);
    bool encoded = true;
    const std::string back = codepage::Encode(text, cp, &encoded);
    if (decoded) {
        FUZZ_CHECK(encoded && back == bytes, "valid bytes come back exactly");
        FUZZ_CHECK(codepage::ByteLength(text, cp) == static_cast<qsizetype>(bytes.size()),
                   "the measured length is the byte count");
        FUZZ_CHECK(codepage::FirstUnencodable(text, cp) == -1, "every decoded character encodes");
        bool ok8 = true;
        const std::string utf8 = codepage::CodePageToUtf8(bytes, cp, &ok8);
        bool okBack = true;
        FUZZ_CHECK(ok8 && codepage::Utf8ToCodePage(utf8, cp, &okBack) == bytes && okBack,
                   "valid bytes come back exactly through UTF-8");
    }
    // Whatever the text, the encoder's output decodes again (its '?' included).
    bool again = true;
    codepage::Decode(back, cp, &again);
    FUZZ_CHECK(!encoded || again, "encoded bytes decode");
    return 0;
}
