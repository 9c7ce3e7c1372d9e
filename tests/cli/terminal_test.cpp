// What rallyconf-cli puts on a terminal: lines whose control characters cannot reach it, and
// a progress bar that only goes forward.

#include "cli/terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace cli {
namespace {

// Both texts are std::string so that a row can hold a zero byte.
struct EscapeCase {
    const char* name;
    std::string in;
    std::string out;
};

class EscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, ControlCharactersAreWrittenOut) {
    EXPECT_EQ(EscapeControls(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EscapeTest,
    ::testing::Values(EscapeCase{"plain", "Hall 3", "Hall 3"},
                      EscapeCase{"window_title", "\x1b]0;owned\x07", "\\x1B]0;owned\\x07"},
                      EscapeCase{"clear_screen", "a\x1b[2Jb", "a\\x1B[2Jb"},
                      EscapeCase{"line_ends_and_tab", "a\r\nb\tc", "a\\r\\nb\\tc"},
                      EscapeCase{"nul_and_del", std::string("x\0y\x7f", 4), "x\\x00y\\x7F"},
                      // U+009B is a one-character CSI to terminals that obey C1 controls.
                      EscapeCase{"c1_csi",
                                 "a\xc2\x9b"
                                 "2J",
                                 "a\\u009B2J"},
                      EscapeCase{"latin1_supplement_kept", "caf\xc3\xa9 \xc2\xa0",
                                 "caf\xc3\xa9 \xc2\xa0"},
                      EscapeCase{"hangul_kept", "제품", "제품"},
                      EscapeCase{"invalid_utf8_kept", "\xff\xc2", "\xff\xc2"}),
    [](const auto& row) { return std::string(row.param.name); });

// Standard error as written: every drawing of the bar, in order.
class CapturedBar {
public:
    // Each memory stream keeps its buffer pointer and size in the members given here. They are
    // current only after a flush or a close.
    CapturedBar()
        : out_(open_memstream(&outBuf_, &outSize_)), err_(open_memstream(&errBuf_, &errSize_)) {}
    // The streams are closed first, since closing still updates the buffer pointers. The buffers
    // belong to the caller, so they are freed afterwards.
    ~CapturedBar() {
        std::fclose(out_);
        std::fclose(err_);
        std::free(outBuf_);
        std::free(errBuf_);
    }
    std::FILE* out() { return out_; }
    std::FILE* err() { return err_; }
    // The flush brings the pointer and size up to date before they are read. Passing the size
    // keeps zero bytes in the text.
    std::string OutText() {
        std::fflush(out_);
        return std::string(outBuf_, outSize_);
    }
    std::string ErrText() {
        std::fflush(err_);
        return std::string(errBuf_, errSize_);
    }
    // Cuts the text at each return-and-erase sequence and keeps the pieces that begin with "[",
    // which are the bars. Empty pieces and message lines are dropped.
    std::vector<std::string> Drawings() {
        const std::string all = ErrText();
        std::vector<std::string> drawn;
        std::size_t pos = 0;
        while (pos < all.size()) {
            std::size_t next = all.find("\r\033[K", pos);
            if (next == std::string::npos)
                next = all.size();
            if (next > pos && all[pos] == '[')
                drawn.push_back(all.substr(pos, next - pos));
            // The sequence is 4 bytes long: return, escape, "[" and "K". Skipping all of them
            // keeps its own bracket from being taken for a bar.
            pos = next == all.size() ? next : next + 4;
        }
        return drawn;
    }

private:
    // These members must stay above the streams. Members are initialized in order of declaration,
    // so a later nullptr would overwrite what open_memstream stored.
    char* outBuf_ = nullptr;
    std::size_t outSize_ = 0;
    char* errBuf_ = nullptr;
    std::size_t errSize_ = 0;
    std::FILE* out_;
    std::FILE* err_;
};

// Reads the number after the closing bracket; stoi stops at the first character that is not a
// digit, so "[##] 63%" gives 63.
int Overall(const std::string& drawing) {
    return std::stoi(drawing.substr(drawing.find("] ") + 2));
}

TEST(ProgressBar, FinishedPortsStayInTheWholeAndPortsGoByNumber) {
    CapturedBar capture;
    {
        // The inner block ends the Terminal while the streams are still open, so anything it
        // writes on the way out is captured.
        Terminal term(false, false, true, capture.out(), capture.err());
        // The ports start out of order, and COM10 would sort before COM5 as text, so only ordering
        // by number passes.
        term.Progress("COM10", 0);
        term.Progress("COM5", 0);
        term.Progress("COM7", 0);
        term.Progress("COM5", 90);
        term.Progress("COM10", 40);
        term.Finish("COM5");
        term.Progress("COM7", 50);
        term.Finish("COM7");
        term.Progress("COM10", 60);
        term.Finish("COM10");
    }
    const std::vector<std::string> drawn = capture.Drawings();
    ASSERT_FALSE(drawn.empty());
    // The step at risk is Finish("COM5"). Before it the whole is (90 + 0 + 40) / 3 = 43. Dropping
    // the port would give (0 + 40) / 2 = 20, while counting it as 100 gives 46.
    for (std::size_t i = 1; i < drawn.size(); ++i)
        EXPECT_GE(Overall(drawn[i]), Overall(drawn[i - 1])) << drawn[i - 1] << " then " << drawn[i];
    // The third Progress call is the first with all three ports known, so this index relies on one
    // drawing for each of those calls.
    const std::string& three = drawn[2];
    EXPECT_LT(three.find("COM5"), three.find("COM7")) << three;
    EXPECT_LT(three.find("COM7"), three.find("COM10")) << three;
    // COM5 done (100), COM7 at 50, COM10 at 40.
    const auto afterOne = std::find_if(drawn.begin(), drawn.end(), [](const std::string& d) {
        return d.find("COM7 50%") != std::string::npos;
    });
    ASSERT_NE(afterOne, drawn.end());
    // Integer division: 190 / 3 is 63.
    EXPECT_EQ(Overall(*afterOne), (100 + 50 + 40) / 3) << *afterOne;
    EXPECT_EQ(afterOne->find("COM5"), std::string::npos) << "a finished port leaves the list";
}

TEST(Terminal, ResultsAndMessagesReachTheTerminalEscaped) {
    CapturedBar capture;
    {
        Terminal term(false, true, false, capture.out(), capture.err());
        term.Out("comment  \x1b[2J");
        term.Error("COM5: \x1b]0;x\x07");
        term.Info("COM5: \r");
        term.Verbose("COM5: \x1b[A");
    }
    // The newline that ends the line is written as it is; only control characters inside the
    // message are escaped.
    EXPECT_EQ(capture.OutText(), "comment  \\x1B[2J\n");
    // Errors, information and verbose lines share one stream, so they appear in the order of the
    // calls.
    EXPECT_EQ(capture.ErrText(), "COM5: \\x1B]0;x\\x07\nCOM5: \\r\nCOM5: \\x1B[A\n");
}

}  // namespace
}  // namespace cli
