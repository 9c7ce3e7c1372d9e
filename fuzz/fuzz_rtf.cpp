// The RTF reader on any bytes, fed in pieces cut at fuzzed points: the document it writes is
// the same as from the whole input at once.
//
// Input: byte 0 sets how many cuts (0 to 7), the next ones where; the rest is the RTF.

#include <QGuiApplication>
#include <QTextDocument>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/richtext/rtf_reader.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const size_t cuts = data[0] % 8;
    if (size < 1 + cuts)
        return 0;
    const char* rtf = reinterpret_cast<const char*>(data + 1 + cuts);
    const size_t length = size - 1 - cuts;

    QTextDocument whole;
    RtfReader::Read(QByteArrayView(rtf, static_cast<qsizetype>(length)), &whole);

    std::vector<size_t> at;
    for (size_t i = 0; i < cuts; ++i)
        at.push_back(length == 0 ? 0 : (data[1 + i] * 257u) % (length + 1));
    std::sort(at.begin(), at.end());
    at.push_back(length);
    QTextDocument pieces;
    {
        RtfReader reader(&pieces);
        size_t from = 0;
        for (size_t to : at) {
            reader.Feed(rtf + from, to - from);
            from = to;
        }
        reader.Finish();
    }
    FUZZ_CHECK(pieces.toHtml() == whole.toHtml(), "the same document read in pieces as whole");
    return 0;
}
