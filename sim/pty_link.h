#pragma once
// The simulator's end of the line: a pseudo-terminal and the comN link that names it.

#include <string>
#include <vector>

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

// The comN link that names the terminal for Rallyconf. While a simulator runs, it holds a lock
// on <folder>/.tavlink-sim/comN.lock, which records the link's target. A link whose lock nobody
// holds and whose target is the one recorded was left by a simulator that was killed: it is
// removed, before the next simulator links its own terminal (which may be the same pty, so the
// stale link would lead to a live device under another number). Links without such a record
// (a user's link to a USB adapter) are never touched.
class ComLink {
public:
    static constexpr int kFirstAutoNumber = 30;

    ComLink() = default;
    ~ComLink() { Detach(); }
    ComLink(const ComLink&) = delete;
    ComLink& operator=(const ComLink&) = delete;

    // Links comN in `folder` (created with mode 0700 when missing) to `target`, once the links
    // that killed simulators left in it are gone. With number 0 it takes the first free number
    // from 30 down; an explicit number that is taken fails.
    bool Attach(const std::string& folder, const std::string& target, int number,
                std::string& error);
    // Removes the link, but only while it still points at our target: a link someone else put
    // in its place is theirs. Then lets the lock go.
    void Detach();

    int number() const { return number_; }
    const std::string& path() const { return path_; }
    // The stale links Attach removed.
    const std::vector<std::string>& cleared() const { return cleared_; }

private:
    enum class Take { kTaken, kBusy, kFailed };
    Take TryTake(const std::string& folder, const std::string& target, int n, std::string& error);
    void ClearStaleLinks(const std::string& folder);

    int number_ = 0;
    std::string path_;
    std::string target_;
    int lockFd_ = -1;
    std::string lockPath_;
    std::vector<std::string> cleared_;
};

// mkdir -p with mode 0700 for every folder it creates. On failure, `error` names the folder and
// its `purpose`, says why it failed and what to do about it.
bool MakeFolders(const std::string& path, const std::string& purpose, std::string& error);

}  // namespace sim
