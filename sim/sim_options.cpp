/*
 * Turns the command-line words into a SimOptions in one pass from left to right. Each word is
 * split into a name and, after an equals sign, a value; the helpers flag, next and number then
 * check or fetch that value for the matching branch. The first problem sets the error text and
 * ends the pass, and fields set by earlier words keep their new values. An option given twice
 * takes the later value. The ranges are written out again by hand in the usage text, so a change
 * to one needs a change to the other.
 */
#include "sim/sim_options.h"

#include <charconv>

#include "sim/hex.h"

namespace sim {

namespace {
// Accepts text that is a decimal number from its first character to its last, with both bounds
// included. from_chars takes a leading minus but no plus or space, and reports empty or
// overflowing text through ec; the test of p refuses leftovers, as in "30x". On failure out keeps
// its old value.
bool ParseInt(const std::string& text, int low, int high, int& out) {
    int v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || p != end || v < low || v > high)
        return false;
    out = v;
    return true;
}
}  // namespace

bool ParseOptions(const std::vector<std::string>& args, SimOptions& o, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        // Splits at the first equals sign, so "--image=a=b" gives the value "a=b", and "--image="
        // gives an empty value that still counts as given. The rfind from position 0 is a prefix
        // test: a short option such as "-v=1" is not split and ends up as unknown.
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        // True when the option came without a value. It looks at whether the optional is set, not
        // at its text, so "--silent=" is refused just like "--silent=1".
        auto flag = [&]() {
            if (value)
                error = name + " takes no value";
            return !value;
        };
        // Uses the attached value, or else consumes the following word by advancing i, so that the
        // loop does not read it as an option. That word is taken even if it begins with a dash,
        // which lets "--com -3" reach the range check and get its message.
        auto next = [&](std::string& out) {
            if (!value) {
                if (i + 1 >= args.size()) {
                    error = name + " needs a value";
                    return false;
                }
                value = args[++i];
            }
            out = *value;
            return true;
        };
        // Can write straight into an option field, because out changes only once the number has
        // passed; after a failure the field still holds its earlier value.
        auto number = [&](int low, int high, int& out) {
            std::string text;
            if (!next(text))
                return false;
            if (!ParseInt(text, low, high, out)) {
                error = name + ": \"" + text + "\" is not a number from " + std::to_string(low) +
                        " to " + std::to_string(high);
                return false;
            }
            return true;
        };

        std::string text;
        int n = 0;
        if (name == "--help" || name == "-h") {
            if (!flag())
                return false;
            // Parsing goes on after this, so a bad option further along still makes the call fail.
            o.help = true;
        } else if (name == "--version") {
            if (!flag())
                return false;
            o.version = true;
        } else if (name == "--dialect") {
            if (!next(text))
                return false;
            if (text == "monitor") {
                o.dialect = DialectKind::kMonitor;
            } else if (text == "shell") {
                o.dialect = DialectKind::kShell;
            } else {
                error = "--dialect is monitor or shell, not \"" + text + "\"";
                return false;
            }
        } else if (name == "--baud") {
            if (!next(text))
                return false;
            int rate = 0;
            // The first test admits a whole number in a wide range, the second looks it up among
            // the listed rates: 12345 passes the first and fails the second.
            bool known = ParseInt(text, 1, 1000000, rate);
            if (known) {
                known = false;
                for (int r : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400})
                    known = known || r == rate;
            }
            if (!known) {
                error =
                    "--baud is one of 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200 "
                    "or 230400, not \"" +
                    text + "\"";
                return false;
            }
            o.baud = static_cast<uint32_t>(rate);
        } else if (name == "--com") {
            // Zero is refused here because in comNumber it stands for the automatic choice.
            if (!number(1, 255, o.comNumber))
                return false;
        } else if (name == "--image") {
            // Just the path is stored, as for the other file options; nothing is opened while
            // parsing, so an unusable path is not noticed here.
            if (!next(o.imagePath))
                return false;
        } else if (name == "--transcript") {
            if (!next(o.transcriptPath))
                return false;
        } else if (name == "--save-image") {
            if (!next(o.saveImagePath))
                return false;
        } else if (name == "--silent") {
            if (!flag())
                return false;
            o.silent = true;
        } else if (name == "--die-after") {
            // Zero is a real setting, a hang-up at the first command. The default of -1 means no
            // hang-up and cannot be typed, as it lies below the range.
            if (!number(0, 1000000, o.dieAfter))
                return false;
        } else if (name == "--noise") {
            if (!number(0, 4096, o.noise))
                return false;
        } else if (name == "--garble") {
            // The loop compares this with a draw from 0 to 99, so 0 garbles nothing and 100 picks
            // every data answer.
            if (!number(0, 100, o.garblePercent))
                return false;
        } else if (name == "--seed") {
            // Goes through n because number fills an int while the seed is unsigned; the upper
            // bound, 1073741824, fits both.
            if (!number(0, 1 << 30, n))
                return false;
            o.seed = static_cast<uint32_t>(n);
        } else if (name == "--fail-read") {
            if (!next(text))
                return false;
            // A view, so that dropping the optional 0x leaves text whole for the message. The
            // digits are hex with or without it: "100" means 256.
            std::string_view digits = text;
            if (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0)
                digits.remove_prefix(2);
            uint32_t address = 0;
            if (!ParseHexNumber(digits, address) || address < 0x20 || address > 0x1FF) {
                error =
                    "--fail-read takes a device address in hex, 20 to 1ff, not \"" + text + "\"";
                return false;
            }
            o.failReadAddress = address;
        } else if (name == "--keep-old") {
            // OFFSET or OFFSET,COUNT: image offsets, within the part a write can reach.
            if (!next(text))
                return false;
            // Without a comma, substr gets npos as its length and returns the whole text, so both
            // forms share the code below.
            const auto comma = text.find(',');
            int offset = 0, count = 1;
            // The offset must be parsed first, since it sets the limit for the count. "470,10"
            // passes and covers 470 to 479; "470,11" is refused. With no comma the count stays 1,
            // while "40," fails on its empty count.
            const bool ok =
                ParseInt(text.substr(0, comma), 32, 479, offset) &&
                (comma == std::string::npos ||
                 ParseInt(text.substr(comma + 1), 1, 480 - offset, count));
            if (!ok) {
                error = "--keep-old takes OFFSET[,COUNT], image offsets 32 to 479, not \"" +
                        text + "\"";
                return false;
            }
            o.keepOld = {static_cast<std::size_t>(offset), static_cast<std::size_t>(count)};
        } else if (name == "--latency") {
            if (!number(0, 60000, o.latencyMs))
                return false;
        } else if (name == "--split") {
            // Adds to the latency: the loop delays the whole answer by that, then counts this
            // pause from the last byte of the first part. Zero leaves answers in one piece.
            if (!number(0, 60000, o.splitMs))
                return false;
        } else if (name == "--byte-frames") {
            if (!flag())
                return false;
            o.byteFrames = true;
        } else if (name == "--gaps") {
            if (!next(o.gapsPath))
                return false;
        } else if (name == "--extra-prompt") {
            if (!flag())
                return false;
            o.extraPrompt = true;
        } else if (name == "--verbose" || name == "-v") {
            if (!flag())
                return false;
            o.verbose = true;
        } else {
            // No helper has run on this path, so args[i] is still the option itself, shown as
            // typed with any attached value.
            error = "unknown option \"" + args[i] + "\" (--help lists the options)";
            return false;
        }
    }
    return true;
}

// The raw string begins right after its parenthesis, so no blank line precedes "Usage". A closing
// parenthesis followed directly by a double quote inside the text would end the literal early.
std::string UsageText() {
    return R"(Usage: tavlink-sim [options]

A Tavlink device on a pseudo-terminal. It attaches the terminal as COMn in
$XDG_CONFIG_HOME/QuilmarkSystems/dosdevices (default ~/.config/...), prints where
it is, and answers the console commands of one dialect until Ctrl+C.

  --dialect monitor|shell  console dialect (default monitor): monitor at 115200 baud,
                           shell at 19200 baud; bytes sent at another rate are ignored
  --baud RATE              run the console at RATE instead (a device set to another
                           rate, or one whose dialect answers at the other's rate)
  --com N                  attach as COM N, 1-255 (default: first free from 30 down)
  --image FILE             start from this 480-byte image (default: a built-in one)
  --save-image FILE        write the final image (480 bytes) to FILE at exit
  --transcript FILE        record every byte received at the right rate, as it arrives

Faults:
  --silent                 answer nothing, not even the echo
  --die-after N            hang up after answering N commands (0: at the first command)
  --noise N                send N random bytes (never NUL, CR or LF) before every answer
  --garble P               in P per cent of the data answers (monitor reads, shell dumps)
                           replace one hex digit with another character: length and 701
                           intact, as a noisy line would
  --seed S                 seed of the noise and garble faults (default 1)
  --fail-read ADDR         answer the monitor read at device address ADDR (hex) with an
                           error line in place of the data: 701 and 801, expected length
  --latency MS             wait MS milliseconds before every answer
  --split MS               send the last line end of an answer that ends in a prompt, and
                           the prompt, MS milliseconds after the rest (as a USB adapter's
                           latency timer can split what the device sent in one go)
  --byte-frames            send every byte in a write of its own at the end of its frame,
                           as a UART without a FIFO does (the program then wakes once a
                           byte; without it, bytes that fall due within 1 ms go together)
  --gaps FILE              append to FILE, for every command after an answer, the time
                           from the answer's last byte sent to the command's first byte
                           received, in microseconds, one line each
  --extra-prompt           follow every monitor read answer with a prompt (wrong length)
  --keep-old OFFSET[,COUNT]
                           answer writes as done but keep the old bytes at image
                           offsets OFFSET on (COUNT of them, default 1; 32 to 479)

  --verbose, -v            log commands and ignored bytes on standard output
  --help, -h               this text
  --version                the version, and nothing else

On start it prints a line for people and then one for programs:
  READY COM<n> <terminal path>
)";
}

}  // namespace sim
