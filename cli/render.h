#pragma once
// Settings as people and scripts read them: a two-column table, or one JSON object per device
// whose keys are the field names (cli/fields.h) in display order.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/fields.h"

namespace cli {

// Keys put before the fields ("port", "dialect", "file"), already as text.
using JsonHeader = std::vector<std::pair<std::string, std::string>>;

std::string JsonString(std::string_view utf8);
std::string JsonValue(const FieldValue& value);

// One line, no trailing newline.
std::string SettingsJson(const DeviceView& view, const FieldContext& context,
                         const JsonHeader& header);

// "name  value" lines, groups apart by an empty line; `header` rows ("dialect", "monitor")
// come first.
std::vector<std::string> SettingsTable(
    const DeviceView& view, const FieldContext& context,
    const std::vector<std::pair<std::string, std::string>>& header = {});

// The fields that differ between two views (and the bytes no field shows), as a table with a
// column per side or as one JSON object. `nameA` and `nameB` label the sides.
std::vector<std::string> DiffTable(const DeviceView& a, const DeviceView& b,
                                   const std::string& nameA, const std::string& nameB,
                                   const FieldContext& context);
std::string DiffJson(const DeviceView& a, const DeviceView& b, const std::string& nameA,
                     const std::string& nameB, const FieldContext& context);

// Whether the views differ in anything `diff` reports.
bool ViewsDiffer(const DeviceView& a, const DeviceView& b, const FieldContext& context);

}  // namespace cli
