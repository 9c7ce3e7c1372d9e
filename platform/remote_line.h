#pragma once
// A serial line that a server offers over the network, named by the text a comN link points
// at: "rfc2217://HOST:PORT" is Telnet with the COM port control option (RFC 2217), so the
// line's rate, character size, parity, stop bits and flow control are set from here as for a
// local line; "tcp://HOST:PORT" is the raw byte stream, and the server's line settings stand.
// Nothing is sent but the bytes of the console and, over RFC 2217, the line settings: no
// credentials are kept or sent. Both travel unencrypted.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/errno_map.h"
#include "platform/line_transport.h"

enum class RemoteKind : uint8_t { Rfc2217, RawTcp };

struct RemoteAddress {
    RemoteKind kind = RemoteKind::Rfc2217;
    std::string host;  // a name, an IPv4 address, or an IPv6 address without its brackets
    uint16_t port = 0;

    std::string HostPort() const;  // "rack3:3001", "[fd00::7]:3001"
    std::string Text() const;      // "rfc2217://rack3:3001", what the link points at
    const char* KindName() const;  // "RFC 2217" or "raw TCP"
    bool operator==(const RemoteAddress&) const = default;
};

// "rfc2217://HOST:PORT" or "tcp://HOST:PORT", PORT 1-65535, HOST without spaces, slashes or
// control characters ("[...]" for IPv6); anything else is no remote address.
std::optional<RemoteAddress> ParseRemoteAddress(std::string_view text);

// The address a comN link at `path` names, when its target is one (not a file name).
std::optional<RemoteAddress> RemoteAddressOfLink(const std::string& path);

struct RemoteOpenResult {
    std::unique_ptr<LineTransport> line;  // null when the open failed
    DeviceFault fault;
    std::string serverSaid;      // printable text the server sent before it closed (its busy
                                 // answer, "Port already in use")
    bool optionRefused = false;  // RFC 2217 asked for and refused: the line works as raw TCP
    int connectMs = -1;          // how long the connection took (a measure of the round trip);
                                 // -1 when none was made
};

// Connects within `timeoutMs` (the name lookup, the connection and, over RFC 2217, the answer
// to the COM port option each count against it). Refusals: NameNotResolved,
// ConnectionRefused, NoAnswer, Busy (the server's busy answer, in serverSaid), HungUp (closed
// without a word). It blocks; a caller that runs it on a thread of its own can end it early
// by making `cancelFd` (an eventfd, or -1 for none) readable: the waits for the connection and
// the answer end at once, the name lookup runs its course. A cancelled open has no line.
RemoteOpenResult OpenRemoteTransport(const RemoteAddress& address, int timeoutMs,
                                     int cancelFd = -1);
