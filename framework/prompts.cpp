#include "framework/prompts.h"

#include "config/string_ids.h"
#include "framework/strings.h"

namespace prompt {
QString NotAnInteger() {
    return LoadQString(ids::kPromptNotAnInteger);
}

QString TooLong(int maxBytes) {
    // In the Western code page a character is a byte, so the English text says "characters";
    // the Korean one says bytes and that a Hangul syllable takes two.
    return LoadQString(ids::kPromptTooLong).arg(maxBytes);
}

QString Unencodable() {
    return LoadQString(ids::kPromptUnencodable);
}

}  // namespace prompt
