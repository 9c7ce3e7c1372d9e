#include "framework/richtext/rtf_lexer.h"

#include <algorithm>
#include <cstdint>

#include "config/hex.h"

namespace {
bool IsLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
}  // namespace

void RtfLexer::Feed(const char* data, std::size_t size) {
    for (std::size_t k = 0; k < size; ++k) {
        const auto c = static_cast<unsigned char>(data[k]);
        // Each byte is handled in at most two steps: a byte that ends a control word or a
        // broken escape is handed back once to the text state.
        while (!Step(c)) {
        }
    }
}

void RtfLexer::Finish() {
    if (state_ == State::Word || state_ == State::ParamSign || state_ == State::Param)
        DeliverWord();
    state_ = State::Text;
}

bool RtfLexer::Step(unsigned char c) {
    if (binaryLeft_ > 0) {
        --binaryLeft_;
        return true;
    }
    switch (state_) {
        case State::Text:
            switch (c) {
                case '{':
                    sink_.OnGroupOpen();
                    break;
                case '}':
                    sink_.OnGroupClose();
                    break;
                case '\\':
                    state_ = State::Backslash;
                    break;
                case '\r':
                case '\n':
                case '\0':
                    break;
                default:
                    sink_.OnByte(c);
                    break;
            }
            return true;
        case State::Backslash:
            if (IsLetter(c)) {
                wordLength_ = 0;
                wordTooLong_ = false;
                hasParam_ = false;
                negative_ = false;
                param_ = 0;
                word_[wordLength_++] = static_cast<char>(c);
                state_ = State::Word;
            } else if (c == '\'') {
                state_ = State::Hex1;
            } else {
                state_ = State::Text;
                sink_.OnSymbol(c == '\r' ? '\n' : static_cast<char>(c));
            }
            return true;
        case State::Word:
            if (IsLetter(c)) {
                if (wordLength_ < kMaxWordLength)
                    word_[wordLength_++] = static_cast<char>(c);
                else
                    wordTooLong_ = true;
                return true;
            }
            if (c == '-') {
                state_ = State::ParamSign;
                return true;
            }
            if (IsDigit(c)) {
                state_ = State::Param;
                return Step(c);
            }
            return EndWord(c);
        case State::ParamSign:
            if (IsDigit(c)) {
                negative_ = true;
                state_ = State::Param;
                return Step(c);
            }
            return EndWord(c);
        case State::Param:
            if (IsDigit(c)) {
                hasParam_ = true;
                // Saturates far beyond any 32-bit value; extra digits are read and dropped.
                if (param_ < 100'000'000'000LL)
                    param_ = param_ * 10 + (c - '0');
                return true;
            }
            return EndWord(c);
        case State::Hex1:
            hexHigh_ = HexDigitValue(static_cast<char>(c));
            if (hexHigh_ < 0) {  // a broken escape: drop it, read the byte as text
                state_ = State::Text;
                return false;
            }
            state_ = State::Hex2;
            return true;
        case State::Hex2:
            state_ = State::Text;
            if (const int low = HexDigitValue(static_cast<char>(c)); low >= 0) {
                sink_.OnByte(static_cast<unsigned char>(hexHigh_ * 16 + low));
                return true;
            }
            return false;
    }
    return true;
}

// A control word ends at `c`: a space delimiter belongs to the word, anything else is read
// again as text.
bool RtfLexer::EndWord(unsigned char c) {
    state_ = State::Text;
    DeliverWord();
    return c == ' ';
}

void RtfLexer::DeliverWord() {
    if (wordTooLong_)
        return;
    const long long value =
        std::clamp<long long>(negative_ ? -param_ : param_, INT32_MIN, INT32_MAX);
    const std::string_view name(word_, static_cast<std::size_t>(wordLength_));
    if (name == "bin") {
        // Binary data is passed over even where nothing is read, so its bytes cannot pose as
        // braces.
        binaryLeft_ = hasParam_ ? std::max<long long>(0, value) : 0;
        return;
    }
    sink_.OnWord(name, hasParam_, static_cast<int>(value));
}
