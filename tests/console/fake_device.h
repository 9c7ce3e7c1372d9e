#pragma once
// Minimal consoles of both dialects for the fake port: each batch the engine writes is one
// command; the answer comes back at once. Enough to drive whole operations on a manual clock;
// the simulator over a pty covers pacing and line faults.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/env_image.h"

inline std::string Hex2(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02x", v & 0xFFu);
    return b;
}

struct FakeMonitor {
    EnvImage image;            // device address A holds image offset A - 0x20
    int failReadAt = -1;       // this read address is answered with 801
    bool extraPrompt = false;  // read replies carry a trailing prompt
    std::vector<std::string> commands;

    std::string operator()(const std::string& cmd) {
        commands.push_back(cmd);
        const std::string echo = cmd;
        unsigned a = 0, n = 0;
        if (cmd.rfind("r ", 0) == 0 && std::sscanf(cmd.c_str(), "r %x %x", &a, &n) == 2) {
            std::string reply = echo + "\n701\r\n";
            if (static_cast<int>(a) == failReadAt) {
                std::string error = "801 read error";  // padded to the data's length
                error.resize(3 * n, ' ');
                reply += error;
            } else {
                for (unsigned i = 0; i < n; ++i)
                    reply += Hex2(image.bytes[a - 0x20 + i]) + " ";
            }
            reply += "\r\n";
            if (extraPrompt)
                reply += "> ";
            return reply;
        }
        if (cmd.rfind("!w ", 0) == 0) {
            const char* p = cmd.c_str() + 3;
            char* end = nullptr;
            unsigned long addr = std::strtoul(p, &end, 16);
            for (p = end; *p == ' ';) {
                const unsigned long v = std::strtoul(p, &end, 16);
                if (end == p)
                    break;
                if (addr >= 0x40 && addr < 0x200)
                    image.bytes[addr - 0x20] = static_cast<uint8_t>(v);
                ++addr;
                p = end;
            }
            return echo + "\n701\r\n";
        }
        if (cmd.rfind("!u ", 0) == 0)
            return echo + "\n701\r\n";
        if (cmd == "r\r")
            return "r\r\n> ";
        return echo + "\n802\r\n";
    }
};

struct FakeShell {
    EnvImage image;
    // Lines it does not know get the echo and the shell's refusal, as a console that hears
    // them (one the line does not keep from the monitor's rate); otherwise nothing.
    bool refusesUnknown = false;
    std::vector<std::string> commands;

    std::string operator()(const std::string& cmd) {
        commands.push_back(cmd);
        if (cmd == "\rC1\r")
            return "\r\nmsh>C1\r\nC1: unknown command\r\nmsh>";
        if (cmd == "env xconfig\r")
            return "@700\r\n";
        if (cmd == "L0\r")
            return "@701\r\n";
        if (cmd == "RA 00\r") {
            std::string dump;
            for (uint8_t b : image.bytes)
                dump += Hex2(b);
            return dump + "\r\n@701\r\n";
        }
        if (cmd.rfind("WH ", 0) == 0) {
            unsigned long addr = std::strtoul(cmd.c_str() + 3, nullptr, 16);
            for (std::size_t i = 7; i + 1 < cmd.size() && cmd[i] != '\r'; i += 2, ++addr) {
                if (addr >= 0x20 && addr < 0x1E0)
                    image.bytes[addr] =
                        static_cast<uint8_t>(std::strtoul(cmd.substr(i, 2).c_str(), nullptr, 16));
            }
            return "@701\r\n";
        }
        if (cmd == "C0\r")
            return "@761\r\nmsh>";
        if (cmd == "C1\r")
            return "msh>";  // leaves the configuration mode
        if (refusesUnknown && !cmd.empty() && cmd.back() == '\r') {
            const std::string line = cmd.substr(0, cmd.size() - 1);
            return line + "\r\n" + line.substr(0, line.find(' ')) + ": unknown command\r\nmsh>";
        }
        return "";
    }
};
