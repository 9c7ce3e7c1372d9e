#pragma once
// The simulator's end of the line: a pseudo-terminal and the comN link that names it.

#include <string>

namespace sim {

class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Creates the pair, puts the terminal side in raw mode and keeps one descriptor of it open,
    // so the master reads no EIO (and polls no hang-up) while no program has the port open.
    bool Open(std::string& error);
    // Closing the master hangs the line up for whoever holds the terminal side.
    void Close();

    // Bytes written to the master that the program has not read yet.
    int PendingForProgram() const;

    int master() const { return master_; }
    const std::string& slavePath() const { return slavePath_; }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

class ComLink {
public:
    static constexpr int kFirstAutoNumber = 30;

    ComLink() = default;
    ~ComLink() { Detach(); }
    ComLink(const ComLink&) = delete;
    ComLink& operator=(const ComLink&) = delete;

    // Links comN in `folder` (created with mode 0700 when missing) to `target`. With number 0
    // it takes the first free number from 30 down; an explicit number that is taken fails.
    bool Attach(const std::string& folder, const std::string& target, int number,
                std::string& error);
    // Removes the link, but only while it still points at our target: a link someone else put
    // in its place is theirs.
    void Detach();

    int number() const { return number_; }
    const std::string& path() const { return path_; }

private:
    int number_ = 0;
    std::string path_;
    std::string target_;
};

// mkdir -p with mode 0700 for every folder it creates.
bool MakeFolders(const std::string& path, std::string& error);

}  // namespace sim
