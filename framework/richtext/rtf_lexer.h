#pragma once
// The lexer of RTF: bytes in, tokens out (group braces, control words with their parameter,
// control symbols, text bytes). It takes its input in pieces of any size and keeps its state
// between them, so a control word or a \'hh escape split across two pieces reads the same as in
// one. Lexical matters stay here: \'hh escapes become the bytes they stand for, line ends and NUL
// in the source are no text, \binN and its N raw bytes are passed over (they may hold braces),
// and control words longer than kMaxWordLength letters are dropped. Parameters saturate at the
// range of int.

#include <cstddef>
#include <string_view>

class RtfLexer {
public:
    class Sink {
    public:
        virtual void OnGroupOpen() = 0;
        virtual void OnGroupClose() = 0;
        // A control word: its letters, whether it had a numeric parameter, and the parameter.
        virtual void OnWord(std::string_view name, bool hasParam, int param) = 0;
        // A backslash and one non-letter: \\ \{ \} \~ \- \_ \* and a backslash before a line end
        // (as '\n').
        virtual void OnSymbol(char symbol) = 0;
        // A byte of text, literal or from \'hh.
        virtual void OnByte(unsigned char byte) = 0;

    protected:
        ~Sink() = default;
    };

    static constexpr int kMaxWordLength = 32;

    explicit RtfLexer(Sink& sink) : sink_(sink) {}

    void Feed(const char* data, std::size_t size);
    // The input has ended: a control word still being read is delivered; a broken escape is not.
    void Finish();

private:
    enum class State { Text, Backslash, Word, ParamSign, Param, Hex1, Hex2 };

    // One step; false when `c` was not consumed and must be stepped again.
    bool Step(unsigned char c);
    bool EndWord(unsigned char c);
    void DeliverWord();

    Sink& sink_;
    State state_ = State::Text;
    char word_[kMaxWordLength] = {};
    int wordLength_ = 0;
    bool wordTooLong_ = false;
    bool hasParam_ = false;
    bool negative_ = false;
    long long param_ = 0;
    int hexHigh_ = 0;
    long long binaryLeft_ = 0;
};
