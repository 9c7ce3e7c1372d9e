#include "framework/prompts.h"

#include "config/string_table.h"

namespace prompt {
namespace {
bool Korean() {
    return GetInterfaceLanguage() == InterfaceLanguage::Korean;
}
}  // namespace

QString NotAnInteger() {
    return Korean() ? QString::fromUtf8("정수를 입력하십시오.")
                    : QStringLiteral("Please enter an integer.");
}

QString TooLong(int maxBytes) {
    // In the Western code page a character is a byte, so "characters" is exact there; in the
    // Korean one a Hangul syllable takes two, which the user needs to be told.
    return Korean() ? QString::fromUtf8(
                          "%1바이트 이하로 입력하십시오. 한글은 한 글자가 "
                          "2바이트입니다.")
                          .arg(maxBytes)
                    : QStringLiteral("Please enter no more than %1 characters.").arg(maxBytes);
}

QString Unencodable() {
    return Korean() ? QString::fromUtf8("저장할 수 없는 문자가 들어 있습니다.")
                    : QStringLiteral("The text contains characters that cannot be stored.");
}

}  // namespace prompt
