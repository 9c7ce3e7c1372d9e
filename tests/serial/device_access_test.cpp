// Why a port could not be opened: what the device node says, and the line the user reads.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/device_access.h"
#include "platform/errno_map.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// One row of the table below. The name becomes the last part of the generated test's name, so it
// must be unique and hold nothing but letters, digits and underscores. The expected text is
// compared whole, so a change of wording in OpenFailureDetail has to be made here too.
struct DetailCase {
    const char* name;
    DeviceError error;
    DeviceNodeFacts node;
    const char* expected;
};

DeviceNodeFacts Node(unsigned mode, const char* group, bool inGroup, bool listed) {
    DeviceNodeFacts n;
    n.path = "/dev/ttyUSB0";
    n.exists = true;
    n.owner = "root";
    n.group = group;
    n.mode = mode;
    // A group is worth joining when it may both read and write and is not root. Mode 0660 & 060 is
    // 060, which gives "dialout"; 0640 & 060 is 040, which gives an empty string.
    n.groupToJoin = (mode & 060) == 060 && std::string(group) != "root" ? group : "";
    n.inGroup = inGroup;
    n.listedInGroup = listed;
    return n;
}

// Sets just the path; the other facts keep the values a fresh DeviceNodeFacts has.
DeviceNodeFacts Missing(const char* path) {
    DeviceNodeFacts n;
    n.path = path;
    return n;
}

DeviceNodeFacts Held(const char* holder, bool here) {
    // The permissions would let the user in, so the expected text can come from the holder facts
    // alone.
    DeviceNodeFacts n = Node(0660, "dialout", true, true);
    n.holder = holder;
    n.heldHere = here;
    return n;
}

// The kind and the existence are set apart because a loop of links has a kind but no node at its
// end.
DeviceNodeFacts Kind(const char* path, const char* kind, bool exists) {
    DeviceNodeFacts n;
    n.path = path;
    n.exists = exists;
    n.notALine = kind;
    return n;
}

class OpenFailureDetailTest : public ::testing::TestWithParam<DetailCase> {};

TEST_P(OpenFailureDetailTest, SaysTheDeviceAndWhatStandsInTheWay) {
    EXPECT_EQ(OpenFailureDetail(GetParam().error, GetParam().node), GetParam().expected);
}

// One error can end in several texts. AccessDenied on a 0660 dialout node advises joining when the
// user is neither in the group nor listed, advises a new login when listed but not yet in, and
// falls back to owner, group and mode when membership has not helped. With no group to join, as
// for 0600 or 0640, the fallback is used as well.
INSTANTIATE_TEST_SUITE_P(
    Causes, OpenFailureDetailTest,
    ::testing::Values(
        DetailCase{"Missing", DeviceError::NotFound, Missing("/dev/ttyS7"),
                   "/dev/ttyS7: no such device"},
        DetailCase{"PlaceholderLine", DeviceError::HungUp, Node(0660, "dialout", true, true),
                   "/dev/ttyUSB0: no such device"},
        DetailCase{"JoinTheGroup", DeviceError::AccessDenied, Node(0660, "dialout", false, false),
                   "/dev/ttyUSB0: permission denied; join the group dialout (sudo usermod -aG "
                   "dialout $USER), then log in again"},
        DetailCase{"JoinedNotLoggedInAgain", DeviceError::AccessDenied,
                   Node(0660, "dialout", false, true),
                   "/dev/ttyUSB0: permission denied; you are in the group dialout from your "
                   "next login on: log in again"},
        DetailCase{"OwnerOnly", DeviceError::AccessDenied, Node(0600, "root", false, false),
                   "/dev/ttyUSB0: permission denied (owner root, group root, mode 0600)"},
        DetailCase{"GroupCannotOpenEither", DeviceError::AccessDenied,
                   Node(0640, "dialout", false, false),
                   "/dev/ttyUSB0: permission denied (owner root, group dialout, mode 0640)"},
        DetailCase{"InTheGroupYetRefused", DeviceError::AccessDenied,
                   Node(0660, "dialout", true, true),
                   "/dev/ttyUSB0: permission denied (owner root, group dialout, mode 0660)"},
        DetailCase{"HeldByAnother", DeviceError::Busy, Held("ModemManager (pid 812)", false),
                   "/dev/ttyUSB0: in use by another program, ModemManager (pid 812)"},
        DetailCase{"HeldByAnUnseenProgram", DeviceError::Busy, Held("", false),
                   "/dev/ttyUSB0: in use by another program"},
        DetailCase{"HeldHere", DeviceError::Busy, Held("", true),
                   "/dev/ttyUSB0: in use; this program has it open already"},
        DetailCase{"NotALine", DeviceError::NotATerminal, Node(0644, "root", true, true),
                   "/dev/ttyUSB0: not a serial line"},
        // ELOOP maps to "not found", a folder's EISDIR to no kind at all: what the path is
        // says more.
        DetailCase{"LoopOfLinks", DeviceError::NotFound,
                   Kind("/home/u/com5", "a loop of links", false), "/home/u/com5: a loop of links"},
        DetailCase{"Folder", DeviceError::Other, Kind("/home/u/serial", "a directory", true),
                   "/home/u/serial: not a serial line: a directory"},
        DetailCase{"RegularFile", DeviceError::NotATerminal,
                   Kind("/tmp/x.img", "a regular file", true), "/tmp/x.img: not a serial line"},
        // The same causes as the kernel reports them to open(2).
        DetailCase{"BusyFromTheKernel", DeviceErrorFromErrno(EBUSY),
                   Held("ModemManager (pid 812)", false),
                   "/dev/ttyUSB0: in use by another program, ModemManager (pid 812)"},
        DetailCase{"PlaceholderFromTheKernel", DeviceErrorFromErrno(EIO),
                   Node(0660, "dialout", true, true), "/dev/ttyUSB0: no such device"},
        DetailCase{"DeniedFromTheKernel", DeviceErrorFromErrno(EACCES),
                   Node(0600, "root", false, false),
                   "/dev/ttyUSB0: permission denied (owner root, group root, mode 0600)"}),
    [](const auto& row) { return std::string(row.param.name); });

// Plain files in a scratch folder stand in for device nodes, since links, ownership, mode and
// holders can be read from them without hardware or special rights.
class DeviceNodeFactsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch_.ok()) << scratch_.error();
        // The facts carry the resolved path. If the temporary folder were itself reached through a
        // link, comparing with the unresolved path would fail.
        dir_ = fs::canonical(scratch_.path());
    }

    ScratchDir scratch_{"device-access"};
    fs::path dir_;
};

TEST_F(DeviceNodeFactsTest, FollowsLinksToTheNodeAndReadsItsOwnership) {
    const fs::path node = dir_ / "ttyFAKE0";
    std::ofstream(node) << "";
    // The mode a new file gets depends on the umask, so it is set explicitly.
    ASSERT_EQ(chmod(node.c_str(), 0660), 0);
    fs::create_directory_symlink(dir_, dir_ / "by-id");
    fs::create_symlink("by-id/ttyFAKE0", dir_ / "usb-adapter");  // relative, through a folder link
    // The whole chain is com5, usb-adapter, by-id/ttyFAKE0, ttyFAKE0. The relative step counts
    // from the folder holding the link, not from the working directory.
    fs::create_symlink(dir_ / "usb-adapter", dir_ / "com5");

    const DeviceNodeFacts facts = ReadDeviceNodeFacts(dir_ / "com5", false);
    EXPECT_EQ(facts.path, node.string());
    EXPECT_TRUE(facts.exists);
    EXPECT_EQ(facts.mode, 0660u);
    // Mode 0660 gives the group both bits, so the group itself is the advice, unless the file
    // belongs to root's group, as it can when the tests run as root.
    EXPECT_EQ(facts.groupToJoin, facts.group == "root" ? "" : facts.group)
        << "root's group is no advice";
    EXPECT_TRUE(facts.inGroup) << "a file this process made has its group";
    EXPECT_FALSE(facts.owner.empty());
    EXPECT_FALSE(facts.group.empty());
}

TEST_F(DeviceNodeFactsTest, ALinkToNothingNamesTheMissingEnd) {
    fs::create_symlink(dir_ / "gone", dir_ / "middle");
    // A relative target again, looked up beside com6; the path reported must be the last one in
    // the chain, not com6 or middle.
    fs::create_symlink("middle", dir_ / "com6");
    const DeviceNodeFacts facts = ReadDeviceNodeFacts(dir_ / "com6", false);
    EXPECT_EQ(facts.path, (dir_ / "gone").string());
    EXPECT_FALSE(facts.exists);
    EXPECT_EQ(OpenFailureDetail(DeviceError::NotFound, facts),
              (dir_ / "gone").string() + ": no such device");
}

TEST_F(DeviceNodeFactsTest, SaysWhatAPathIsWhenItCannotBeALine) {
    // A link can be made before its target exists, which is what lets the two point at each other.
    fs::create_symlink("loop-b", dir_ / "loop-a");
    fs::create_symlink("loop-a", dir_ / "loop-b");
    fs::create_directory(dir_ / "folder");
    fs::create_symlink(dir_ / "folder", dir_ / "com7");
    EXPECT_EQ(ReadDeviceNodeFacts(dir_ / "loop-a", false).notALine, "a loop of links");
    EXPECT_EQ(ReadDeviceNodeFacts(dir_ / "com7", false).notALine, "a directory");
    EXPECT_EQ(OpenFailureDetail(DeviceError::Other, ReadDeviceNodeFacts(dir_ / "com7", false)),
              (dir_ / "folder").string() + ": not a serial line: a directory");
    // An empty notALine does not prove a serial line: it is also empty for /dev/null, a character
    // device, and for a path that does not exist.
    EXPECT_EQ(ReadDeviceNodeFacts("/dev/null", false).notALine, "");
    EXPECT_EQ(ReadDeviceNodeFacts((dir_ / "gone").string(), false).notALine, "");
}

// Another process that opens a file (and locks it, when asked) and holds it until destroyed.
class HoldingProcess {
public:
    // The child reports over ready_ and waits on release_. The constructor blocks until the report
    // arrives, so once it returns the file is already open, and locked if asked, or holding() is
    // false.
    HoldingProcess(const fs::path& node, bool lock) {
        if (pipe(ready_) != 0 || pipe(release_) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = open(node.c_str(), O_RDWR);
            // LOCK_NB makes a lock held elsewhere come back as 'n' at once instead of leaving both
            // processes waiting.
            char byte = fd >= 0 && (!lock || flock(fd, LOCK_EX | LOCK_NB) == 0) ? 'y' : 'n';
            (void)!write(ready_[1], &byte, 1);
            (void)!read(release_[0], &byte, 1);  // until the test has looked
            // A plain exit would run the exit handlers and flush the output buffers copied from
            // the test process, printing its output twice.
            _exit(0);
        }
        char byte = 0;
        // The pid is tested first, so a failed fork does not read from a pipe nobody will write
        // to.
        holding_ = pid_ > 0 && read(ready_[0], &byte, 1) == 1 && byte == 'y';
    }
    // Waiting for the child after releasing it means its descriptor and lock are gone when the
    // destructor returns, and no zombie stays behind.
    ~HoldingProcess() {
        if (pid_ > 0) {
            (void)!write(release_[1], "x", 1);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        // Descriptors are still -1 where a pipe could not be made.
        for (int fd : {ready_[0], ready_[1], release_[0], release_[1]})
            if (fd >= 0)
                close(fd);
    }
    // A copy would release and reap the same child and close the same descriptors a second time.
    HoldingProcess(const HoldingProcess&) = delete;
    HoldingProcess& operator=(const HoldingProcess&) = delete;

    bool holding() const { return holding_; }
    // The closing bracket keeps a short pid from matching a longer one: "(pid 81)" is not found in
    // "(pid 812)".
    std::string PidText() const { return "(pid " + std::to_string(pid_) + ")"; }

private:
    int ready_[2] = {-1, -1};
    int release_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool holding_ = false;
};

TEST_F(DeviceNodeFactsTest, NamesTheProgramThatHoldsTheDevice) {
    const fs::path node = dir_ / "ttyFAKE1";
    std::ofstream(node) << "";
    {
        // The inner scope ends the other process before this one opens the file, so the second
        // half has a single holder.
        const HoldingProcess other(node, false);
        ASSERT_TRUE(other.holding());
        const DeviceNodeFacts facts = ReadDeviceNodeFacts(node, true);
        EXPECT_FALSE(facts.heldHere);
        EXPECT_NE(facts.holder.find(other.PidText()), std::string::npos) << facts.holder;
    }
    const int mine = open(node.c_str(), O_RDWR);
    ASSERT_GE(mine, 0);
    EXPECT_TRUE(ReadDeviceNodeFacts(node, true).heldHere);
    close(mine);
}

// A simulator keeps its own end of the line open; the program in the way is the one that took
// the line's lock, whichever of them the process list shows first.
TEST_F(DeviceNodeFactsTest, NamesTheProgramThatLockedTheDeviceBeforeOneThatOnlyHasItOpen) {
    const fs::path node = dir_ / "ttyFAKE2";
    std::ofstream(node) << "";
    const HoldingProcess opened(node, false);
    // This process is started second, so a search that settles for the first one with the file
    // open would tend to name the wrong program. An flock does not stop others from having the
    // file open, so both can hold it.
    const HoldingProcess locked(node, true);
    ASSERT_TRUE(opened.holding() && locked.holding());
    const DeviceNodeFacts facts = ReadDeviceNodeFacts(node, true);
    EXPECT_NE(facts.holder.find(locked.PidText()), std::string::npos) << facts.holder;
}

}  // namespace
