/*
 * Two switches fold the many errno values into a few DeviceError kinds and give each kind a short
 * lower-case name. The folding loses detail, which stays readable in the errno that DeviceFault
 * keeps beside the kind. No errno leads to NameNotResolved or NoAnswer here, so code reporting
 * those has to set the kind itself.
 */
#include "platform/errno_map.h"

#include <cerrno>

// An errno without a case becomes Other, so an unlisted failure is still a failure: only 0 gives
// None.
DeviceError DeviceErrorFromErrno(int err) {
    switch (err) {
        case 0:
            return DeviceError::None;
        case ENOENT:
        case ENODEV:
        case ENXIO:
        case ENOTDIR:
        case ELOOP:
            return DeviceError::NotFound;
        case EBUSY:
            return DeviceError::Busy;
        case EACCES:
        case EPERM:
        case EROFS:
            return DeviceError::AccessDenied;
        case ENOTTY:
            // Also what modem-line requests give on a pseudo-terminal: callers that treat a
            // missing function as harmless check for both codes.
            return DeviceError::NotATerminal;
        case EOPNOTSUPP:
            return DeviceError::NotSupported;
        // These mean the connection itself has ended, unlike EAGAIN below, after which the same
        // descriptor can be tried again.
        case EIO:
        case EPIPE:
        case ECONNRESET:
            return DeviceError::HungUp;
        // On Linux EWOULDBLOCK has the same value, so it is covered here and a second label for it
        // would not compile.
        case EAGAIN:
            return DeviceError::WouldBlock;
        case ETIMEDOUT:
            return DeviceError::TimedOut;
        case ECONNREFUSED:
            return DeviceError::ConnectionRefused;
        case EINVAL:
        case EBADF:
            return DeviceError::Invalid;
        case EMFILE:
        case ENFILE:
        case ENOMEM:
        case ENOSPC:
            return DeviceError::OutOfResources;
        default:
            return DeviceError::Other;
    }
}

// Returns string literals, so the result is never null and must not be freed.
const char* DeviceErrorName(DeviceError e) {
    switch (e) {
        case DeviceError::None:
            return "none";
        case DeviceError::NotFound:
            return "not found";
        case DeviceError::Busy:
            return "busy";
        case DeviceError::AccessDenied:
            return "access denied";
        case DeviceError::NotATerminal:
            return "not a terminal";
        case DeviceError::NotSupported:
            return "not supported";
        case DeviceError::HungUp:
            return "hung up";
        case DeviceError::WouldBlock:
            return "would block";
        case DeviceError::TimedOut:
            return "timed out";
        case DeviceError::Invalid:
            return "invalid";
        case DeviceError::OutOfResources:
            return "out of resources";
        case DeviceError::NameNotResolved:
            return "name not resolved";
        case DeviceError::ConnectionRefused:
            return "connection refused";
        case DeviceError::NoAnswer:
            return "no answer";
        // Leaves the switch for the shared return, which also catches a value that matches no
        // enumerator.
        case DeviceError::Other:
            break;
    }
    return "other";
}
