// Port discovery against a fixture of the machine's trees: which lines are ports, the number
// each gets, what the list shows, and that opening COMn reaches the line the list showed.

#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/port_paths.h"
#include "platform/serial_ports.h"
#include "serial/comm.h"
#include "serial/port_harness.h"
#include "serial/port_list.h"
#include "support/serial_tree.h"

namespace {

// After the first field come the product, the manufacturer and the serial number, which the
// discovery test expects to find again in the port's entry.
const SerialTree::Usb kFtdi{"1-2", "FT232R USB UART", "FTDI", "A10K3X9Z"};
const SerialTree::Usb kCp2102{"1-1", "CP2102 USB to UART Bridge Controller", "Silicon Labs", "0001",
                              "cp210x"};
// The empty product makes the list fall back on the manufacturer, giving "COM4 (ttyACM0, Raspberry
// Pi)".
const SerialTree::Usb kPico{"1-3", "", "Raspberry Pi", "E6614C", "cdc_acm"};

// A desktop with one real UART among the kernel's 32 slots, three USB adapters (one of them
// linked by the user), two board UARTs without udev names, the usual virtual terminals, and a
// simulator linked to the number the UART would otherwise take.
void BuildDesktop(SerialTree& tree) {
    // The 4 makes ttyS0 a real port, listed as 16550A. The slots from 1 to 31 get 0 and must not
    // show up in the list.
    tree.AddUart(0, 4);
    for (int line = 1; line <= 31; ++line)
        tree.AddUart(line, 0);
    tree.AddUsbSerial("ttyUSB0", kFtdi);
    tree.AddUsbSerial("ttyUSB1", kCp2102);
    tree.AddAcm("ttyACM0", kPico);
    // Added with 10 before 2, and a plain text sort would keep them so. The expected list has
    // ttyAMA2 at COM6 and ttyAMA10 at COM7, so the digits must be compared as a number.
    tree.AddBoardUart("ttyAMA10", "uart-pl011");
    tree.AddBoardUart("ttyAMA2", "uart-pl011");
    for (const char* name : {"console", "tty0", "tty1", "ptmx", "ttyp0"})
        tree.AddVirtual(name);
    // udev names by where the adapter is plugged in: ttyUSB1 sits in the first socket.
    tree.AddByPath("pci-0000:00:14.0-usb-0:1:1.0-port0", "ttyUSB1");
    // Second by socket, but com5 below already leads to this adapter, so it gets no further number
    // and ttyACM0 follows ttyUSB1 directly.
    tree.AddByPath("pci-0000:00:14.0-usb-0:2:1.0-port0", "ttyUSB0");
    tree.AddByPath("pci-0000:00:14.0-usb-0:3:1.0", "ttyACM0");
    tree.AddNode("pts/4");

    // A relative target, counted from the folder that holds the link.
    tree.Link("com1", "../dev/pts/4");
    // Leads to the adapter through udev's own link. The port's devicePath is this target as
    // written, while its kernelName is that of the node at the end, ttyUSB0.
    tree.Link("com5", tree.node("serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0"));
    // The target is missing, yet the port stays in the list as not connected and keeps its number.
    tree.Link("com31", "/nonexistent/ttyUSB9");
    // Names no COMn open would look for.
    for (const char* name : {"com", "comx", "com05", "com7.bak", "COM8"})
        tree.Link(name, tree.node("ttyUSB1"));
    tree.PlainFile("notes");
}

struct Expected {
    uint16_t number;
    bool fromLink;
    const char* kernelName;
    // Null for a port whose target is missing; the test then expects the link's raw target as the
    // path and present to be false.
    const char* devicePath;  // under the tree
    const char* text;
};

// The links take 1, 5 and 31 first. The remaining lines then fill the gaps in order: ttyS0 gets 2,
// ttyUSB1 3, ttyACM0 4, and, as 5 is taken, ttyAMA2 gets 6 and ttyAMA10 7.
TEST(PortDiscovery, LinksFirstThenRealLinesInAStableOrderEachAtTheLowestFreeNumber) {
    SerialTree tree;
    BuildDesktop(tree);
    const SerialPortMap map = DiscoverSerialPorts(tree.roots());

    const std::vector<Expected> expected = {
        {1, true, "pts/4", "dev/pts/4", "COM1 (pts/4, pseudo-terminal)"},
        {2, false, "ttyS0", "dev/ttyS0", "COM2 (ttyS0, 16550A)"},
        {3, false, "ttyUSB1", "dev/ttyUSB1",
         "COM3 (ttyUSB1, CP2102 USB to UART Bridge Controller)"},
        {4, false, "ttyACM0", "dev/ttyACM0", "COM4 (ttyACM0, Raspberry Pi)"},
        {5, true, "ttyUSB0", "dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0",
         "COM5 (ttyUSB0, FT232R USB UART)"},
        {6, false, "ttyAMA2", "dev/ttyAMA2", "COM6 (ttyAMA2, uart-pl011)"},
        {7, false, "ttyAMA10", "dev/ttyAMA10", "COM7 (ttyAMA10, uart-pl011)"},
        {31, true, "", nullptr, "COM31 (ttyUSB9, not connected)"},
    };
    // Fatal on a mismatch, because the loop and the checks after it index the ports by position.
    ASSERT_EQ(map.ports.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        const SerialPortInfo& p = map.ports[i];
        SCOPED_TRACE(e.text);
        EXPECT_EQ(p.number, e.number);
        EXPECT_EQ(p.fromLink, e.fromLink);
        EXPECT_EQ(p.kernelName, e.kernelName);
        EXPECT_EQ(p.devicePath, e.devicePath ? tree.path(e.devicePath) : "/nonexistent/ttyUSB9");
        EXPECT_EQ(p.present, e.devicePath != nullptr);
        EXPECT_EQ(PortItemText(p.number, map), e.text);
    }

    // The USB strings and udev's name go with the line, reached directly or through a link.
    const SerialPortInfo& ftdi = map.ports[4];
    EXPECT_EQ(ftdi.linkPath, tree.path("dosdevices/com5"));
    EXPECT_EQ(ftdi.manufacturer, "FTDI");
    EXPECT_EQ(ftdi.serialNumber, "A10K3X9Z");
    EXPECT_EQ(ftdi.byPath, "pci-0000:00:14.0-usb-0:2:1.0-port0");
    // The index is the place in the list, not the COM number: 2 is COM3 (ttyUSB1), 3 is COM4
    // (ttyACM0) and 1 is COM2 (ttyS0), which has no udev name.
    EXPECT_EQ(map.ports[2].serialNumber, "0001");
    EXPECT_EQ(map.ports[3].product, "");
    EXPECT_EQ(map.ports[1].byPath, "");
}

TEST(PortDiscovery, ComNResolvesToTheLinkThenTheNumberedLineThenTheConventionalDevice) {
    SerialTree tree;
    BuildDesktop(tree);
    const SerialPortRoots roots = tree.roots();
    const SerialPortMap map = DiscoverSerialPorts(roots);
    // COM5 resolves to the link itself, not to its target. COM8 is neither linked nor numbered, so
    // it falls back to the conventional ttyS7, one below its number. Zero and negative numbers get
    // a name no device has, rather than something like ttyS-1.
    const struct {
        int number;
        std::string path;
    } rows[] = {
        {1, tree.path("dosdevices/com1")},   {2, tree.node("ttyS0")},
        {3, tree.node("ttyUSB1")},           {5, tree.path("dosdevices/com5")},
        {7, tree.node("ttyAMA10")},          {8, tree.node("ttyS7")},
        {31, tree.path("dosdevices/com31")}, {0, tree.node("ttyS-invalid")},
        {-3, tree.node("ttyS-invalid")},
    };
    for (const auto& row : rows)
        EXPECT_EQ(DevicePathForPort(row.number, map, roots), row.path) << "COM" << row.number;
}

TEST(PortDiscovery, LinkNamesCountOnlyWhenOpeningComNWouldFindThem) {
    // Digits count when they are the plain decimal form of a 16-bit number: 65535 is the largest,
    // 65536 does not fit, and "com07" is refused because COM7 is looked up as "com7". The prefix
    // must be lower case.
    const struct {
        const char* name;
        std::optional<uint16_t> number;
    } rows[] = {
        {"com7", 7},  {"com0", 0},   {"com65535", 65535}, {"com65536", {}},
        {"com", {}},  {"comx", {}},  {"com07", {}},       {"com7.bak", {}},
        {"COM7", {}}, {"com-1", {}}, {"com 7", {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ComLinkNumber(row.name), row.number) << row.name;
}

// Absent folders are no error: the map is empty and COM3 still resolves to ttyS2 under the given
// dev folder.
TEST(PortDiscovery, MissingTreesGiveNoPortsAndTheConventionalDevice) {
    SerialPortRoots roots;
    roots.sysClassTty = "/nonexistent/sys/class/tty";
    roots.dev = "/nonexistent/dev";
    roots.dosDevices = "/nonexistent/dosdevices";
    const SerialPortMap map = DiscoverSerialPorts(roots);
    EXPECT_TRUE(map.ports.empty());
    EXPECT_EQ(DevicePathForPort(3, map, roots), "/nonexistent/dev/ttyS2");
}

TEST(PortDiscovery, DeviceStringsAreCleanedAndCutForTheList) {
    SerialTree tree;
    tree.AddUsbSerial("ttyUSB0", kFtdi);
    // The text cleaned is 23 bytes before the x's, so the cut at 64 falls inside the é.
    tree.SetProduct(kFtdi, "\x1b[2J\x1b]0;owned\x07 Adapter\r\n" + std::string(40, 'x') +
                               "\xc3\xa9" + std::string(100, 'y'));
    // Link targets are shown to the user as well, so control characters in them need the same
    // cleaning as device strings.
    tree.Link("com9", "/nonexistent/\x1b[31mred\n");
    const SerialPortMap map = DiscoverSerialPorts(tree.roots());
    ASSERT_EQ(map.ports.size(), 2u);
    // Control bytes inside the text turn into spaces, while the leading escape leaves nothing
    // behind. The 23 bytes and 40 x's make 63; the two-byte é would reach 65, so it is dropped
    // whole instead of leaving half a character.
    EXPECT_EQ(map.ports[0].description, "[2J ]0;owned  Adapter  " + std::string(40, 'x'));
    EXPECT_EQ(PortItemText(9, map), "COM9 ([31mred, not connected)");
}

// A link may lead to anything; only a serial line may be offered as one, and the list says
// what else it is.
TEST(PortDiscovery, LinksToWhatIsNoSerialLineSayWhatTheTargetIs) {
    SerialTree tree;
    std::filesystem::create_directories(tree.path("folder"));
    std::ofstream(tree.path("notes.txt")) << "x";
    // A blocking open of a FIFO for reading waits for a writer, so a lookup that opened its target
    // that way would hang here.
    ASSERT_EQ(mkfifo(tree.path("fifo").c_str(), 0600), 0);
    tree.Link("com2", tree.path("folder"));
    tree.Link("com3", tree.path("notes.txt"));
    tree.Link("com4", "/dev/null");
    tree.Link("com5", "com6");  // com5 -> com6 -> com5
    tree.Link("com6", "com5");
    tree.Link("com7", tree.path("fifo"));
    struct Row {
        uint16_t number;
        const char* text;
        std::string hint;
    };
    // The hint has two forms. Where the link has an end, it names that target and what it is, then
    // the link to change; a loop has no end, so just the link is named.
    const std::vector<Row> rows = {
        {2, "COM2 (folder, not a serial line)",
         tree.path("folder") + ": not a serial line: a directory; change the link " +
             tree.path("dosdevices/com2") + "."},
        {3, "COM3 (notes.txt, not a serial line)",
         tree.path("notes.txt") + ": not a serial line: a regular file; change the link " +
             tree.path("dosdevices/com3") + "."},
        {4, "COM4 (null, not a serial line)",
         "/dev/null: not a serial line: a device of another kind; change the link " +
             tree.path("dosdevices/com4") + "."},
        {5, "COM5 (com6, a loop of links)",
         tree.path("dosdevices/com5") + " is a loop of links: change the link."},
        {6, "COM6 (com5, a loop of links)",
         tree.path("dosdevices/com6") + " is a loop of links: change the link."},
        {7, "COM7 (fifo, not a serial line)",
         tree.path("fifo") + ": not a serial line: a FIFO; change the link " +
             tree.path("dosdevices/com7") + "."},
    };
    const SerialPortMap map = DiscoverSerialPorts(tree.roots());
    const uint16_t numbers[] = {2, 3, 4, 5, 6, 7};
    const std::vector<PortListItem> items = PortListItems(numbers, 6, map);
    ASSERT_EQ(items.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].text);
        EXPECT_EQ(items[i].text, rows[i].text);
        // These ports stay in the list, so the user can see what is wrong, but cannot be chosen
        // for opening.
        EXPECT_FALSE(items[i].canOpen);
        EXPECT_EQ(items[i].accessHint, rows[i].hint);
    }
}

// The target is an address and not a file, so there is no node to look up. The scheme decides the
// kind shown, and the brackets around an IPv6 address stay, as they part its colons from the one
// before the port.
TEST(PortDiscovery, ALinkToANetworkPortIsListedByItsAddressAndKind) {
    SerialTree tree;
    tree.Link("com24", "rfc2217://rack3:3001");
    tree.Link("com25", "tcp://[fd00::7]:4001");
    // TCP ports end at 65535, so 99999 makes the text no address.
    tree.Link("com26", "tcp://rack3:99999");  // no address: a link to nothing, as any other
    const SerialPortMap map = DiscoverSerialPorts(tree.roots());
    ASSERT_EQ(map.ports.size(), 3u);
    EXPECT_EQ(PortItemText(24, map), "COM24 (rack3:3001, RFC 2217)");
    EXPECT_EQ(PortItemText(25, map), "COM25 ([fd00::7]:4001, raw TCP)");
    EXPECT_EQ(PortItemText(26, map), "COM26 (rack3:99999, not connected)");
    const uint16_t numbers[] = {24, 25, 26};
    const std::vector<PortListItem> items = PortListItems(numbers, 3, map);
    EXPECT_TRUE(items[0].canOpen) << "whether it answers, the open says";
    EXPECT_TRUE(items[0].accessHint.empty());
    // The path keeps the scheme, which the item text leaves out, so the kind can still be told
    // from it.
    EXPECT_EQ(map.ports[0].devicePath, "rfc2217://rack3:3001");
    EXPECT_FALSE(items[2].canOpen);
}

// --- Who may open a line -------------------------------------------------------------------

class PortAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A group the fixture's node can be given: root may give any, a user only their own.
        if (geteuid() == 0) {
            // Where the system has no dialout group a bare number does as well, since a file can
            // belong to a group id without a name.
            const group* dialout = getgrnam("dialout");
            gid_ = dialout ? dialout->gr_gid : 20;
        } else {
            gid_ = getegid();
        }
        if (gid_ == 0)
            GTEST_SKIP() << "no group other than root's to give the node";
        tree.AddUart(0, 4);
        tree.AddUsbSerial("ttyUSB0", kFtdi);
        tree.AddAcm("ttyACM0", kPico);
        // The three nodes cover the three answers: ttyS0 is for its owner alone, ttyUSB0 for
        // everybody, and ttyACM0 for its owner and the chosen group.
        ASSERT_EQ(chmod(tree.node("ttyS0").c_str(), 0600), 0);
        ASSERT_EQ(chmod(tree.node("ttyUSB0").c_str(), 0666), 0);
        // A user id of -1 leaves the owner unchanged, so a user who is not root may make this call
        // for a group of their own.
        ASSERT_EQ(chown(tree.node("ttyACM0").c_str(), static_cast<uid_t>(-1), gid_), 0);
        ASSERT_EQ(chmod(tree.node("ttyACM0").c_str(), 0660), 0);
        // Makes the line COM9 and shows that access is judged on the node the link leads to.
        tree.Link("com9", tree.node("ttyACM0"));
    }

    // The result refers into the map, so the map must outlive it. For an unknown name the test is
    // marked as failed and a static empty entry is returned, which lets the caller go on without a
    // dangling reference.
    const SerialPortInfo& Port(const SerialPortMap& map, const char* kernelName) {
        for (const SerialPortInfo& p : map.ports) {
            if (p.kernelName == kernelName)
                return p;
        }
        ADD_FAILURE() << kernelName << " not found";
        static const SerialPortInfo none;
        return none;
    }

    SerialTree tree;
    gid_t gid_ = 0;
};

TEST_F(PortAccessTest, AStrangerMayOpenOnlyWhatOthersMayAndIsToldWhichGroupToJoin) {
    // Ids meant to match neither the owner nor the group of the nodes, which leaves the permission
    // bits for others to decide.
    const UserIdentity stranger{4242, 4242, {4243}};
    const SerialPortMap map = DiscoverSerialPorts(tree.roots(), stranger);
    // A group id without a name is expected to be shown as its number.
    const std::string groupName = getgrgid(gid_) ? getgrgid(gid_)->gr_name : std::to_string(gid_);

    EXPECT_TRUE(Port(map, "ttyUSB0").canOpen);
    EXPECT_EQ(PortAccessHint(Port(map, "ttyUSB0")), "");

    const SerialPortInfo& acm = Port(map, "ttyACM0");
    EXPECT_FALSE(acm.canOpen);
    EXPECT_TRUE(acm.fromLink);
    EXPECT_EQ(acm.group, groupName);
    EXPECT_EQ(PortAccessHint(acm), "You may not open " + tree.node("ttyACM0") +
                                       ". Join the group " + groupName + " (sudo usermod -aG " +
                                       groupName + " $USER), then log out and in again.");

    // Owner-only: no group would help.
    const SerialPortInfo& uart = Port(map, "ttyS0");
    EXPECT_FALSE(uart.canOpen);
    // The group is filled in when joining it would help; mode 0600 gives a group nothing, so the
    // hint names the owner instead.
    EXPECT_EQ(uart.group, "");
    EXPECT_NE(PortAccessHint(uart).find(": only " + uart.owner + " may read and write it."),
              std::string::npos);

    // The list is the same with the marks: still listed, not openable, with the hint.
    const uint16_t numbers[] = {acm.number};
    const auto items = PortListItems(numbers, 1, map);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, "COM9 (ttyACM0, Raspberry Pi)");
    EXPECT_FALSE(items[0].canOpen);
    EXPECT_EQ(items[0].group, groupName);
    EXPECT_EQ(items[0].accessHint, PortAccessHint(acm));
}

TEST_F(PortAccessTest, MembersOwnersAndRootMayOpenWhatTheirBitsAllow) {
    // The owner row needs the real owner of the fixture's files, which is whoever runs the tests.
    struct stat st {};
    ASSERT_EQ(stat(tree.node("ttyS0").c_str(), &st), 0);
    // Group members get past 0660 but not 0600, whether the group is their primary one or comes
    // later in the supplementary list. The owner gets past both, and root is not held back by the
    // bits.
    const struct {
        const char* who;
        UserIdentity identity;
        bool uart, acm;
    } rows[] = {
        {"member by supplementary group", {4242, 4242, {4243, gid_}}, false, true},
        {"member by primary group", {4242, gid_, {}}, false, true},
        {"owner", {st.st_uid == 0 ? 4244 : st.st_uid, 4242, {}}, true, true},
        {"root", {0, 0, {}}, true, true},
    };
    for (const auto& row : rows) {
        if (std::string(row.who) == "owner" && st.st_uid == 0)
            continue;  // the tree is root's: the root row covers it
        const SerialPortMap map = DiscoverSerialPorts(tree.roots(), row.identity);
        EXPECT_EQ(Port(map, "ttyS0").canOpen, row.uart) << row.who;
        EXPECT_EQ(Port(map, "ttyACM0").canOpen, row.acm) << row.who;
        EXPECT_TRUE(Port(map, "ttyUSB0").canOpen) << row.who;
    }
}

// --- The numbers a list stores and offers --------------------------------------------------

struct NamesCase {
    const char* name;
    std::vector<std::string> names;
    // How many numbers may be stored, not how many names are given.
    int capacity;
    std::vector<uint16_t> numbers;
};

class PortNamesTest : public ::testing::TestWithParam<NamesCase> {};

TEST_P(PortNamesTest, StoresTheNumbersOfComNamesAscending) {
    const NamesCase& c = GetParam();
    // One slot more than the capacity, filled with a marker that shows a write past the end.
    std::vector<uint16_t> numbers(static_cast<std::size_t>(c.capacity) + 1, 0xBEEF);
    const int count = CollectPortNumbers(c.names, numbers.data(), c.capacity);
    // Cuts the buffer to the stored numbers plus one slot, which must still hold the marker. With
    // three stored in a capacity of 30, the 31 slots become 4, the last is checked and removed,
    // and three are left to compare. A negative count is taken as 0, since it would otherwise turn
    // into a huge size.
    numbers.resize(static_cast<std::size_t>(std::max(count, 0)) + 1);
    EXPECT_EQ(numbers.back(), 0xBEEF) << "stored past the count";
    numbers.pop_back();
    EXPECT_EQ(numbers, c.numbers);
}

std::vector<std::string> Descending(int from, int to) {
    std::vector<std::string> names;
    for (int n = from; n >= to; --n)
        names.push_back("COM" + std::to_string(n));
    return names;
}

std::vector<uint16_t> Ascending(int from, int to) {
    std::vector<uint16_t> numbers;
    for (int n = from; n <= to; ++n)
        numbers.push_back(static_cast<uint16_t>(n));
    return numbers;
}

// The capacity cuts before the sorting: of the names COM35 down to COM1 the first 30 are COM35 to
// COM6, so 6 to 35 are stored and not the lowest 30. "COM" alone is skipped, while "COMX" counts
// as port 0, and 99999 is held at 65535.
INSTANTIATE_TEST_SUITE_P(
    Names, PortNamesTest,
    ::testing::Values(
        NamesCase{"SortedAscending", {"COM3", "COM10", "COM1"}, 30, {1, 3, 10}},
        NamesCase{"BareComIsNoPort", {"COM", "COM2"}, 30, {2}},
        NamesCase{"NoDigitsIsPortZero", {"COMX", "COM4"}, 30, {0, 4}},
        NamesCase{"OnlyNamesStartingWithCom", {"LPT1", "com4", "AUX", "COM7"}, 30, {7}},
        NamesCase{"LeadingDigitsOfAnItemText", {"COM12 (ttyUSB0, FT232R USB UART)"}, 30, {12}},
        NamesCase{"HugeNumberStaysAtTheTop", {"COM99999", "COM2"}, 30, {2, 65535}},
        NamesCase{"AtMostCapacityTheFirstWalked", Descending(35, 1), 30, Ascending(6, 35)},
        NamesCase{"NothingWithoutRoom", {"COM1"}, 0, {}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(PortList, OffersNumbersUpToThirtyOnlyAndParsesBackFromItsText) {
    SerialTree tree;
    BuildDesktop(tree);
    const SerialPortMap map = DiscoverSerialPorts(tree.roots());
    // 0 and 30 have no entry in the map and appear as bare names. 31 is left out although the map
    // has a link for it, and 200 is above the limit too.
    const uint16_t numbers[] = {0, 2, 30, 31, 200};
    const auto items = PortListItems(numbers, 5, map);
    std::vector<std::string> texts;
    for (const PortListItem& item : items) {
        texts.push_back(item.text);
        // The number is read back from the item's text, so the text must go on starting with COM
        // and the digits, whatever follows them.
        EXPECT_EQ(PortNumberFromName(item.text), item.number);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"COM0", "COM2 (ttyS0, 16550A)", "COM30"}));
    EXPECT_EQ(PortNumberFromName(""), std::nullopt);
    EXPECT_EQ(PortNumberFromName("ttyUSB0"), std::nullopt);
}

// --- The process's map: what the list showed is what opens ---------------------------------

class ProcessPortsTest : public ::testing::Test, public PortHarness {
protected:
    void SetUp() override {
        BuildDesktop(tree);
        // Replaces the roots for the whole process, so the calls below that take no map or roots
        // see the fixture.
        UseSerialPortRoots(tree.roots());
    }
    // Without this, later tests in the same process would go on looking in this test's tree.
    void TearDown() override { UseSerialPortRoots(std::nullopt); }

    SerialTree tree;
};

TEST_F(ProcessPortsTest, EnumeratePortsStoresEveryNumberFoundAndTheListOffersUpToThirty) {
    uint16_t numbers[kPortListCapacity] = {};
    const int count = lib.EnumeratePorts(numbers, kPortListCapacity);
    EXPECT_EQ(std::vector<uint16_t>(numbers, numbers + count),
              (std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 7, 31}));
    const auto items = PortListItems(numbers, count);
    // Eight numbers are stored but seven offered, because 31 lies above the list's limit of
    // thirty.
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items.front().text, "COM1 (pts/4, pseudo-terminal)");
    EXPECT_EQ(items.back().text, "COM7 (ttyAMA10, uart-pl011)");
}

TEST_F(ProcessPortsTest, MoreThanThirtyKeepsTheLowestThirty) {
    for (int n = 8; n <= 40; ++n) {
        // The desktop already has a com31 link. With its 1 to 7, the links made here complete the
        // run from 1 to 40.
        if (n != 31)
            tree.Link("com" + std::to_string(n), tree.node("pts/4"));
    }
    uint16_t numbers[kPortListCapacity + 1] = {};
    // The slot after the capacity is a marker that must survive, although forty ports are found.
    numbers[kPortListCapacity] = 0xBEEF;
    EXPECT_EQ(lib.EnumeratePorts(numbers, kPortListCapacity), kPortListCapacity);
    EXPECT_EQ(std::vector<uint16_t>(numbers, numbers + kPortListCapacity), Ascending(1, 30));
    EXPECT_EQ(numbers[kPortListCapacity], 0xBEEF);
}

TEST_F(ProcessPortsTest, OpenResolvesAsTheListShowedUntilTheNextEnumeration) {
    uint16_t numbers[kPortListCapacity] = {};
    // Taking the list also fixes which line a number stands for until it is taken again.
    const int count = lib.EnumeratePorts(numbers, kPortListCapacity);
    EXPECT_EQ(PortListItems(numbers, count)[2].text,
              "COM3 (ttyUSB1, CP2102 USB to UART Bridge Controller)");

    // An adapter plugged into an earlier socket would come first on a fresh count.
    tree.AddUsbSerial("ttyUSB2",
                      SerialTree::Usb{"1-0", "USB-Serial Controller", "Prolific", "", "pl2303"});
    // Socket 0 sorts before socket 1, where ttyUSB1 sits, so a new count would give this adapter
    // COM3.
    tree.AddByPath("pci-0000:00:14.0-usb-0:0:1.0-port0", "ttyUSB2");
    EXPECT_EQ(DevicePathForPort(3), tree.node("ttyUSB1"));
    // Links are the user's explicit choice and count at once.
    tree.Link("com9", tree.node("pts/4"));
    EXPECT_EQ(DevicePathForPort(9), tree.path("dosdevices/com9"));

    // The new count takes effect here: ttyUSB2 gets COM3 and moves ttyUSB1 on to COM4.
    lib.EnumeratePorts(numbers, kPortListCapacity);
    EXPECT_EQ(DevicePathForPort(3), tree.node("ttyUSB2"));
    EXPECT_EQ(DevicePathForPort(4), tree.node("ttyUSB1"));
    EXPECT_EQ(PortItemText(3, *CurrentSerialPorts()), "COM3 (ttyUSB2, USB-Serial Controller)");
}

TEST_F(ProcessPortsTest, OpeningAListedNumberOpensThatLine) {
    // The adapter's node is a pseudo-terminal, so the open can be seen from the device's side.
    int master = -1;
    // Held open to the end, so that the master does not report a hang-up while nothing else has
    // the line open.
    int slave = -1;
    char name[128] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    std::filesystem::remove(tree.node("ttyUSB1"));
    // The link takes the node's old name, so the adapter keeps its place in the list as ttyUSB1
    // while opening it reaches the pseudo-terminal.
    std::filesystem::create_symlink(name, tree.node("ttyUSB1"));

    uint16_t numbers[kPortListCapacity] = {};
    const int count = lib.EnumeratePorts(numbers, kPortListCapacity);
    PortListItem cp2102;
    for (const PortListItem& item : PortListItems(numbers, count)) {
        if (item.text.find("ttyUSB1") != std::string::npos)
            cp2102 = item;
    }
    ASSERT_EQ(cp2102.number, 3);

    // The number is taken from the item's text, the way back from what the list shows to a port
    // number.
    settings.portNumber = PortNumberFromName(cp2102.text).value_or(0);
    OpenInService();
    ASSERT_EQ(Put("hello"), 5);
    lib.WriteOutput(port);
    pollfd p{master, POLLIN, 0};
    // Waits with a limit, so that bytes which do not arrive fail the test instead of blocking the
    // read below.
    ASSERT_EQ(poll(&p, 1, static_cast<int>(kAwait.count())), 1);
    char got[8] = {};
    ASSERT_EQ(read(master, got, sizeof got), 5);
    EXPECT_EQ(std::string(got, 5), "hello");
    lib.Close(port);
    close(slave);
    close(master);
}

TEST_F(ProcessPortsTest, ThreadsResolvingWhileTheListIsRetakenAgree) {
    std::atomic<bool> stop{false};
    // Retakes the list without pause while the main thread resolves COM2.
    std::thread lister([&] {
        while (!stop.load())
            RefreshSerialPorts();
    });
    const std::string uart = tree.node("ttyS0");
    // An empty or half-built map would show: without an entry, COM2 falls back to ttyS1 instead of
    // ttyS0.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(DevicePathForPort(2), uart);
    // Must come before the join, which would otherwise wait for a loop that does not end.
    stop = true;
    lister.join();
}

}  // namespace
