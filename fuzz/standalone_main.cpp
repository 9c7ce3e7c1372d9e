// The harnesses without libFuzzer: runs every input of the seed corpus, then a fixed number of
// inputs made from them by deterministic mutations (the same on every run), and stops at the
// first input a harness rejects (it aborts). A test; the fuzz preset links libFuzzer instead.
//
//   fuzz-engine [--runs N] [--seed S] [--max-len L] CORPUS_DIR_OR_FILE...

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Weak, so a harness that defines no initializer still links: the address is then null, and main
// tests it before calling.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

using Input = std::vector<uint8_t>;

// False only when the file cannot be opened; an empty file succeeds and gives an empty input.
bool ReadFile(const std::filesystem::path& path, Input& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Bytes the device's texts and the documents turn on.
constexpr uint8_t kInteresting[] = {0x00, '\r', '\n', ' ', '0',  '1',  '7',  '8',  '@', 'a',
                                    'f',  'g',  '{',  '}', '\\', 0x7F, 0x80, 0xFF, 0xA1};

// Applies one to four random edits to `in`, each working on the result of the one before. `corpus`
// must not be empty, since the splice indexes it; main checks that first.
void Mutate(Input& in, const std::vector<Input>& corpus, std::mt19937& rng, size_t maxLen) {
    // A number from 0 to n - 1. Zero needs its own case because n - 1 would wrap to the largest
    // size_t.
    auto pick = [&](size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng);
    };
    const int rounds = 1 + static_cast<int>(pick(4));
    for (int r = 0; r < rounds; ++r) {
        const size_t kind = pick(8);
        switch (kind) {
            case 0:  // flip a bit
                if (!in.empty())
                    in[pick(in.size())] ^= static_cast<uint8_t>(1u << pick(8));
                break;
            case 1:  // any byte
                if (!in.empty())
                    in[pick(in.size())] = static_cast<uint8_t>(pick(256));
                break;
            case 2:  // an interesting byte, replaced or inserted
                // An empty input has no byte to replace, so it always takes the insertion.
                if (!in.empty() && pick(2) == 0)
                    in[pick(in.size())] = kInteresting[pick(sizeof kInteresting)];
                else
                    in.insert(in.begin() + static_cast<std::ptrdiff_t>(pick(in.size() + 1)),
                              kInteresting[pick(sizeof kInteresting)]);
                break;
            case 3:    // erase a run
            case 4: {  // repeat a run
                if (in.empty())
                    break;
                const size_t at = pick(in.size());
                const auto first = in.begin() + static_cast<std::ptrdiff_t>(at);
                // The run is 1 to 32 bytes and ends inside the input: with size 10 and `at` 7,
                // min(32, 3) allows 1 to 3 bytes, so `last` is at most the end.
                const auto last = first + static_cast<std::ptrdiff_t>(
                                              1 + pick(std::min<size_t>(32, in.size() - at)));
                if (kind == 3) {
                    in.erase(first, last);
                } else {
                    // Copied first, because vector::insert may not take its source range from the
                    // vector it is growing.
                    const Input run(first, last);
                    in.insert(in.begin() + static_cast<std::ptrdiff_t>(pick(in.size() + 1)),
                              run.begin(), run.end());
                }
                break;
            }
            case 5: {  // splice with another input
                const Input& other = corpus[pick(corpus.size())];
                if (other.empty())
                    break;
                const size_t from = pick(other.size());
                // Keeps a random beginning of `in`, possibly none of it, and appends the other
                // input's tail.
                in.resize(pick(in.size() + 1));
                in.insert(in.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
                break;
            }
            case 6:  // cut short
                in.resize(pick(in.size() + 1));
                break;
            default:  // a random run
                // Inserts 1 to 8 bytes, each at a position picked anew.
                for (size_t n = 1 + pick(8); n > 0; --n)
                    in.insert(in.begin() + static_cast<std::ptrdiff_t>(pick(in.size() + 1)),
                              static_cast<uint8_t>(pick(256)));
                break;
        }
    }
    // The cap comes after all rounds, so repeats and splices may exceed it in between.
    if (in.size() > maxLen)
        in.resize(maxLen);
}

}  // namespace

int main(int argc, char** argv) {
    long runs = 1000;
    unsigned seed = 1;
    size_t maxLen = 4096;
    std::vector<std::filesystem::path> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--runs" || arg == "--seed" || arg == "--max-len") && i + 1 < argc) {
            const long v = std::strtol(argv[++i], nullptr, 10);
            if (arg == "--runs")
                runs = v;
            else if (arg == "--seed")
                seed = static_cast<unsigned>(v);
            else
                maxLen = static_cast<size_t>(v);
        } else {
            paths.emplace_back(arg);
        }
    }
    // Runs once, before any input, as the RTF harness creates its QGuiApplication here. The paths
    // are already collected, so changes to argc and argv no longer matter.
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);

    std::vector<Input> corpus;
    for (const auto& path : paths) {
        // With `ec` a missing path gives false instead of throwing, and the file branch then
        // reports it.
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec)) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            // Order matters because a seed's index decides which runs start from it and which
            // splices pick it.
            std::sort(files.begin(), files.end());  // the same order on every machine
            for (const auto& f : files) {
                Input in;
                // An unreadable file in a directory is skipped, while one named on the command
                // line ends the program with status 2.
                if (ReadFile(f, in))
                    corpus.push_back(std::move(in));
            }
        } else {
            Input in;
            if (!ReadFile(path, in)) {
                std::fprintf(stderr, "cannot read %s\n", path.c_str());
                return 2;
            }
            corpus.push_back(std::move(in));
        }
    }
    // The modulo below would otherwise divide by zero.
    if (corpus.empty()) {
        std::fprintf(stderr, "no seed inputs\n");
        return 2;
    }

    const auto start = std::chrono::steady_clock::now();
    // Seeds run unchanged, and --max-len does not cut them.
    for (const Input& in : corpus)
        LLVMFuzzerTestOneInput(in.data(), in.size());
    std::mt19937 rng(seed);
    for (long n = 0; n < runs; ++n) {
        // Takes the seeds in turn: with three, run 4 starts from corpus[1]. Working on a copy
        // keeps mutations from piling up in the corpus.
        Input in = corpus[static_cast<size_t>(n) % corpus.size()];
        // The generator carries on from run to run, so repeating one mutated input takes the same
        // seed, corpus and length cap, and all the runs before it.
        Mutate(in, corpus, rng, maxLen);
        LLVMFuzzerTestOneInput(in.data(), in.size());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%zu seed inputs and %ld mutated inputs in %.2f s\n", corpus.size(), runs, seconds);
    return 0;
}
