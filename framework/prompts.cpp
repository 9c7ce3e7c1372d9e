#include "framework/prompts.h"

#include "config/string_ids.h"
#include "config/string_table.h"

namespace prompt {
namespace {
QString Text(int id) {
    return QString::fromStdString(LoadString(id));
}
}  // namespace

QString NotAnInteger() {
    return Text(ids::kPromptNotAnInteger);
}

QString TooLong(int maxBytes) {
    // In the Western code page a character is a byte, so the English text says "characters";
    // the Korean one says bytes and that a Hangul syllable takes two.
    return Text(ids::kPromptTooLong).arg(maxBytes);
}

QString Unencodable() {
    return Text(ids::kPromptUnencodable);
}

}  // namespace prompt
