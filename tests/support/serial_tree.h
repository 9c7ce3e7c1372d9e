#pragma once
// A machine's serial trees in a temporary folder: sys/ laid out as the kernel lays out
// /sys/class/tty and the devices behind it, dev/ with plain files for the nodes and udev's
// serial/by-path links, and the user's dosdevices folder.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/serial_ports.h"
#include "support/scratch_dir.h"

class SerialTree {
public:
    struct Usb {
        std::string port;  // where on the bus: "1-2"
        std::string product;
        std::string manufacturer;
        std::string serial;
        std::string driver = "ftdi_sio";
    };

    SerialTree() {
        std::filesystem::create_directories(sys_ / "class" / "tty");
        std::filesystem::create_directories(root_ / "dev");
        std::filesystem::create_directories(root_ / "dosdevices");
    }
    SerialTree(const SerialTree&) = delete;
    SerialTree& operator=(const SerialTree&) = delete;

    SerialPortRoots roots() const {
        SerialPortRoots r;
        r.sysClassTty = (sys_ / "class" / "tty").string();
        r.dev = (root_ / "dev").string();
        r.dosDevices = (root_ / "dosdevices").string();
        return r;
    }
    std::string path(const std::string& relative) const { return (root_ / relative).string(); }
    std::string node(const std::string& name) const { return path("dev/" + name); }

    // An 8250 line; type 0 is one of the kernel's empty slots.
    void AddUart(int line, int type) {
        const std::string parent =
            type ? "devices/pnp0/00:0" + std::to_string(line) : "devices/platform/serial8250";
        Driver(parent, "serial-base", type ? "port" : "serial8250");
        const std::string name = "ttyS" + std::to_string(line);
        Write(Tty(parent + "/tty/" + name, parent, name) / "type", std::to_string(type) + "\n");
    }

    // A usb-serial line (ttyUSB): the tty sits under the driver's port under the interface.
    void AddUsbSerial(const std::string& name, const Usb& usb) {
        const std::string interface = UsbDevice(usb) + "/" + usb.port + ":1.0";
        Driver(interface + "/" + name, "usb-serial", usb.driver);
        Tty(interface + "/" + name + "/tty/" + name, interface + "/" + name, name);
    }

    // A modem-class line (ttyACM): the tty sits right under the interface.
    void AddAcm(const std::string& name, const Usb& usb) {
        const std::string interface = UsbDevice(usb) + "/" + usb.port + ":1.0";
        Driver(interface, "usb", "cdc_acm");
        Tty(interface + "/tty/" + name, interface, name);
    }

    // A line on a board's own UART, with a serial-core type the table does not name.
    void AddBoardUart(const std::string& name, const std::string& driver) {
        const std::string parent = "devices/platform/soc/" + name + ".uart";
        Driver(parent, "amba", driver);
        Write(Tty(parent + "/tty/" + name, parent, name) / "type", "32\n");
    }

    // Consoles, virtual terminals, pseudo-terminals: no parent device.
    void AddVirtual(const std::string& name) {
        const auto dir = sys_ / "devices/virtual/tty" / name;
        std::filesystem::create_directories(dir);
        Write(dir / "dev", "4:1\n");
        std::filesystem::create_directory_symlink(dir, sys_ / "class/tty" / name);
        Write(root_ / "dev" / name, "");
    }

    void AddByPath(const std::string& name, const std::string& nodeName) {
        std::filesystem::create_directories(root_ / "dev/serial/by-path");
        std::filesystem::create_symlink("../../" + nodeName, root_ / "dev/serial/by-path" / name);
    }

    // A file in dev/ (a pseudo-terminal's node, an unrelated file).
    void AddNode(const std::string& name) {
        std::filesystem::create_directories((root_ / "dev" / name).parent_path());
        Write(root_ / "dev" / name, "");
    }

    void Link(const std::string& name, const std::string& target) {
        std::filesystem::create_symlink(target, root_ / "dosdevices" / name);
    }
    void PlainFile(const std::string& name) { Write(root_ / "dosdevices" / name, ""); }

    // The USB strings of a device already added, rewritten (outside input under test).
    void SetProduct(const Usb& usb, const std::string& product) {
        Write(sys_ / UsbDevice(usb) / "product", product);
    }

private:
    static void Write(const std::filesystem::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    }

    std::string UsbDevice(const Usb& usb) {
        const std::string dev = "devices/pci0000:00/0000:00:14.0/usb1/" + usb.port;
        const auto dir = sys_ / dev;
        std::filesystem::create_directories(dir);
        Write(dir / "idVendor", "0403\n");
        Write(dir / "idProduct", "6001\n");
        if (!usb.product.empty())
            Write(dir / "product", usb.product + "\n");
        if (!usb.manufacturer.empty())
            Write(dir / "manufacturer", usb.manufacturer + "\n");
        if (!usb.serial.empty())
            Write(dir / "serial", usb.serial + "\n");
        return dev;
    }

    void Driver(const std::string& device, const std::string& bus, const std::string& driver) {
        const auto drivers = sys_ / "bus" / bus / "drivers" / driver;
        std::filesystem::create_directories(drivers);
        std::filesystem::create_directories(sys_ / device);
        std::error_code ec;
        std::filesystem::create_directory_symlink(drivers, sys_ / device / "driver", ec);
    }

    // The class entry, the tty's own folder with its device link, and the node.
    std::filesystem::path Tty(const std::string& ttyDir, const std::string& device,
                              const std::string& name) {
        const auto dir = sys_ / ttyDir;
        std::filesystem::create_directories(dir);
        Write(dir / "dev", "188:0\n");
        std::filesystem::create_directory_symlink(sys_ / device, dir / "device");
        std::filesystem::create_directory_symlink(dir, sys_ / "class/tty" / name);
        Write(root_ / "dev" / name, "");
        chmod((root_ / "dev" / name).c_str(), 0660);
        return dir;
    }

    ScratchDir dir_{"serial-tree"};  // removed with the tree
    std::filesystem::path root_ = dir_.path();
    std::filesystem::path sys_ = root_ / "sys";
};
