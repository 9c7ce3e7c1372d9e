/*
 * Reports where two device images differ in terms of the fields users see. The comparison itself
 * is done by image_diff, which gives field names and offset ranges; the functions here turn the
 * names into pointers into the Fields() table and the ranges into text. CompareImages names whole
 * fields, while DifferingBytes lists the offsets under each field and part.
 */
#include "cli/image_difference.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

#include "config/image_diff.h"

namespace cli {
namespace {

// Both ends are inclusive: 320 and 351 give "320-351", while 176 and 176 give "176".
std::string RangeText(std::size_t first, std::size_t last) {
    return first == last ? std::to_string(first)
                         : std::to_string(first) + "-" + std::to_string(last);
}

std::vector<std::string> RangeTexts(
    const std::vector<std::pair<std::size_t, std::size_t>>& ranges) {
    std::vector<std::string> out;
    for (const auto& [first, last] : ranges)
        out.push_back(RangeText(first, last));
    return out;
}

// A field's place in the display order.
std::size_t DisplayOrder(std::string_view name) {
    // Built on the first call and kept. at() throws for a name the table lacks, so image_diff has
    // to use the names of Fields().
    static const std::map<std::string_view, std::size_t> order = [] {
        std::map<std::string_view, std::size_t> o;
        for (std::size_t i = 0; i < Fields().size(); ++i)
            o.emplace(Fields()[i].name, i);
        return o;
    }();
    return order.at(name);
}
}  // namespace

ImageDifference CompareImages(const EnvImage& a, const EnvImage& b, std::size_t from) {
    const image_diff::Difference d = image_diff::CompareImages(a, b, from);
    const std::set<std::string_view> names(d.fields.begin(), d.fields.end());
    ImageDifference out;
    // Walking Fields() instead of d.fields is what puts the result in display order.
    for (const Field& f : Fields()) {
        if (names.count(f.name))
            out.fields.push_back(&f);
    }
    out.unnamed = RangeTexts(d.unnamed);
    return out;
}

std::string ByteDifference::Label() const {
    if (!field)
        return "bytes no field shows";
    return part.empty() ? std::string(field->name) : std::string(field->name) + " (" + part + ")";
}

std::vector<ByteDifference> DifferingBytes(const EnvImage& a, const EnvImage& b, std::size_t from) {
    // In display order, and within a field the part its value shows first.
    std::map<std::pair<std::size_t, std::string>, std::vector<std::string>> byField;
    std::vector<std::string> unnamed;
    // An empty part sorts before other strings, so the map yields "ssid" ahead of "ssid (stored
    // copy)".
    for (const image_diff::DifferingPart& p : image_diff::DifferingBytes(a, b, from)) {
        if (p.field.empty())
            unnamed = RangeTexts(p.ranges);
        else
            byField[{DisplayOrder(p.field), std::string(p.part)}] = RangeTexts(p.ranges);
    }
    std::vector<ByteDifference> out;
    for (auto& [key, offsets] : byField)
        out.push_back({&Fields()[key.first], key.second, std::move(offsets)});
    if (!unnamed.empty())
        out.push_back({nullptr, {}, std::move(unnamed)});
    return out;
}

}  // namespace cli
