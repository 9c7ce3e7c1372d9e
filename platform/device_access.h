#pragma once
// Why a serial device could not be opened, in the words a Linux user needs: which device the
// COM number led to, and what stands in the way (no such device, a group to join, another
// program holding it).

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "platform/errno_map.h"

// A user's or a group's name, else the id in decimal.
std::string UserName(uid_t uid);
std::string GroupName(gid_t gid);

// The group whose members may read and write the node `st` describes, when joining it is the
// advice to give: empty when the group may not, and for root's group.
std::string GroupToJoin(const struct stat& st);

// What the system says about a device node, for the explanation of a refused open.
struct DeviceNodeFacts {
    std::string path;  // the device the port's path leads to, links followed
    bool exists = false;
    std::string owner;           // the node's owner (name, else the uid in decimal)
    std::string group;           // the node's group (name, else the gid in decimal)
    unsigned mode = 0;           // permission bits (0660)
    std::string groupToJoin;     // GroupToJoin of the node
    bool inGroup = false;        // this process has the node's group
    bool listedInGroup = false;  // the user is a member in the group database (a new login
                                 // would give it)
    std::string holder;          // another program that has the device open ("minicom (pid 42)"),
                                 // when one can be seen
    bool heldHere = false;       // this process has it open already
    std::string notALine;        // NonLineKind of the path
};

// What `path` (links followed) is when it cannot be a serial line: "a loop of links",
// "a directory", "a regular file", "a FIFO", "a socket", "a block device"; empty for a
// character device and for a path that leads nowhere.
std::string NonLineKind(const std::string& path);

// Looks `path` up: follows its links (a link to nothing gives the missing target), reads the
// node's owner, group and mode, and for a device that is in use, which process holds it.
DeviceNodeFacts ReadDeviceNodeFacts(const std::string& path, bool lookForHolder);

// One line: the device path and why opening it failed with `error`, e.g.
//   /dev/ttyUSB0: permission denied; join the group dialout (sudo usermod -aG dialout $USER),
//   then log in again
std::string OpenFailureDetail(DeviceError error, const DeviceNodeFacts& node);
