#pragma once
// `set`: the named fields changed through the form model, with the window's checks, and the
// image that results.
//
// The order is the window's: the image read is decoded and the form rules applied (they force
// DHCP and EAPoL off where the device lacks them, and that goes into the image too); Multi
// Conn. and Serial Type, when named, are set first with their list rules (Multi Conn. puts the
// mode, Flow Control and Serial Type lists on their first items; RS-422/485 put Flow Control on
// NONE); then the other fields. A field the window would not let the user change on this device
// (its control disabled by the form rules once every change is in) is refused unless it keeps
// its value. Then the form rules run again, the form is encoded over the image read, and the
// local IP check runs on the result.

#include <optional>
#include <string>
#include <vector>

#include "cli/fields.h"

namespace cli {

struct FieldChange {
    const Field* field = nullptr;
    FieldValue value;  // parsed
};

struct ChangeOutcome {
    std::vector<std::string> errors;    // refused: nothing may be written
    std::vector<std::string> warnings;  // shown, the write goes on
    DeviceView result;                  // the form after the changes and rules, and
                                        // result.image the encoded image to write
    bool ok() const { return errors.empty(); }
};

// `read` comes from ViewOfImage with the dialect the device spoke.
ChangeOutcome ApplyChanges(const DeviceView& read, const std::vector<FieldChange>& changes,
                           const FieldContext& context);

// Text of a refused local IP: the window's message, with the address and mask.
std::string LocalIpRefusal(const EnvImage& image);

}  // namespace cli
