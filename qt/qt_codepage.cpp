#include "qt/qt_codepage.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringEncoder>

namespace codepage {
namespace {

const char* IcuName(CodePage cp) {
    // Not "CP949": Qt resolves that to IBM-949, which differs from Microsoft's table.
    return cp == CodePage::Korean ? "windows-949" : "windows-1252";
}

QStringEncoder MakeEncoder(CodePage cp) {
    return QStringEncoder(IcuName(cp), QStringConverter::Flag::Stateless);
}

QStringDecoder MakeDecoder(CodePage cp) {
    return QStringDecoder(IcuName(cp), QStringConverter::Flag::Stateless);
}

}  // namespace

CodePage ForLanguage(InterfaceLanguage language) {
    return language == InterfaceLanguage::kKorean ? CodePage::Korean : CodePage::Western;
}

CodePage Interface() {
    return ForLanguage(GetInterfaceLanguage());
}

std::string Encode(const QString& text, CodePage cp, bool* ok) {
    QStringEncoder encoder = MakeEncoder(cp);
    const QByteArray bytes = encoder(text);
    const bool clean = encoder.isValid() && !encoder.hasError();
    if (ok != nullptr)
        *ok = clean;
    if (clean)
        return bytes.toStdString();
    // ICU substitutes SUB (0x1A) in 1252 and '?' in 949; the device gets '?' in both.
    std::string out;
    QStringEncoder one = MakeEncoder(cp);
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = CodePointLength(text, i);
        const QByteArray b = one(QStringView(text).mid(i, n));
        if (one.hasError()) {
            out += '?';
            one = MakeEncoder(cp);  // resetState() does not clear the error
        } else {
            out += b.toStdString();
        }
        i += n;
    }
    return out;
}

QString Decode(std::string_view bytes, CodePage cp, bool* ok) {
    QStringDecoder decoder = MakeDecoder(cp);
    const QString text =
        decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (ok != nullptr)
        *ok = decoder.isValid() && !decoder.hasError();
    return text;
}

std::string Utf8ToCodePage(std::string_view utf8, CodePage cp, bool* ok) {
    // Stateless: a sequence cut off at the end is an error, not a character held back for
    // more input that never comes (which would silently drop it).
    QStringDecoder fromUtf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = fromUtf8(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
    bool encoded = false;
    std::string bytes = Encode(text, cp, &encoded);
    if (ok != nullptr)
        *ok = encoded && !fromUtf8.hasError();
    return bytes;
}

std::string CodePageToUtf8(std::string_view bytes, CodePage cp, bool* ok) {
    return Decode(bytes, cp, ok).toStdString();
}

bool IsUtf8(std::string_view bytes) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The decoder's result converts lazily: only taking it as a QString runs the decoding.
    const QString text =
        decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !decoder.hasError();
}

qsizetype ByteLength(const QString& text, CodePage cp) {
    return static_cast<qsizetype>(Encode(text, cp).size());
}

qsizetype FirstUnencodable(const QString& text, CodePage cp) {
    CharMeter meter(cp);
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = CodePointLength(text, i);
        if (meter.Bytes(QStringView(text).mid(i, n)) < 0)
            return i;
        i += n;
    }
    return -1;
}

CharMeter::CharMeter(CodePage cp) : cp_(cp), encoder_(MakeEncoder(cp)) {}

qsizetype CharMeter::Bytes(QStringView character) {
    const QByteArray bytes = encoder_.encode(character);
    if (encoder_.isValid() && !encoder_.hasError())
        return bytes.size();
    // resetState() does not clear an ICU converter's error; start afresh (errors are rare).
    encoder_ = MakeEncoder(cp_);
    return -1;
}

qsizetype CodePointLength(QStringView text, qsizetype i) {
    return (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2
                                                                                              : 1;
}

}  // namespace codepage
