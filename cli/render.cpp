#include "cli/render.h"

#include <algorithm>
#include <cstdio>

#include "cli/image_difference.h"

namespace cli {
namespace {

std::size_t NameWidth() {
    std::size_t w = 0;
    for (const Field& f : Fields())
        w = std::max(w, std::string_view(f.name).size());
    return w;
}

std::string Pad(std::string_view text, std::size_t width) {
    std::string out(text);
    if (out.size() < width)
        out.append(width - out.size(), ' ');
    return out;
}

// Bytes in 32..479 that differ where no field looks.
std::vector<std::string> Unnamed(const DeviceView& a, const DeviceView& b) {
    return CompareImages(a.image, b.image, env::kFirstWritten).unnamed;
}

std::string Join(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += separator;
        out += items[i];
    }
    return out;
}

}  // namespace

std::string JsonString(std::string_view utf8) {
    std::string out = "\"";
    for (unsigned char c : utf8) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char esc[8];
                    std::snprintf(esc, sizeof esc, "\\u%04x", c);
                    out += esc;
                } else {
                    out += static_cast<char>(c);
                }
                break;
        }
    }
    return out + "\"";
}

std::string JsonValue(const FieldValue& value) {
    switch (value.kind) {
        case FieldValue::Kind::Null:
            return "null";
        case FieldValue::Kind::Bool:
            return value.flag ? "true" : "false";
        case FieldValue::Kind::Int:
            return std::to_string(value.number);
        case FieldValue::Kind::Text:
            return JsonString(value.text);
    }
    return "null";
}

std::string SettingsJson(const DeviceView& view, const FieldContext& context,
                         const JsonHeader& header) {
    std::string out = "{";
    bool first = true;
    auto key = [&](std::string_view name) {
        if (!first)
            out += ", ";
        first = false;
        out += JsonString(name) + ": ";
    };
    for (const auto& [name, value] : header) {
        key(name);
        out += value;
    }
    for (const Field& f : Fields()) {
        key(f.name);
        out += JsonValue(ShownValue(f, view, context));
    }
    return out + "}";
}

std::vector<std::string> SettingsTable(
    const DeviceView& view, const FieldContext& context,
    const std::vector<std::pair<std::string, std::string>>& header) {
    std::vector<std::string> lines;
    const std::size_t width = NameWidth() + 2;
    for (const auto& [name, text] : header)
        lines.push_back(text.empty() ? name : Pad(name, width) + text);
    const Field* previous = nullptr;
    for (const Field& f : Fields()) {
        if (previous && previous->group != f.group)
            lines.emplace_back();
        const std::string value = DisplayText(ShownValue(f, view, context));
        lines.push_back(value.empty() ? std::string(f.name) : Pad(f.name, width) + value);
        previous = &f;
    }
    return lines;
}

bool ViewsDiffer(const DeviceView& a, const DeviceView& b, const FieldContext& context) {
    return !DifferingFields(a, b, context).empty() || !Unnamed(a, b).empty();
}

std::vector<std::string> DiffTable(const DeviceView& a, const DeviceView& b,
                                   const std::string& nameA, const std::string& nameB,
                                   const FieldContext& context) {
    const std::vector<const Field*> fields = DifferingFields(a, b, context);
    const std::size_t nameWidth = NameWidth() + 2;
    std::size_t valueWidth = nameA.size();
    std::vector<std::pair<std::string, std::string>> values;
    for (const Field* f : fields) {
        std::string va = DisplayText(ShownValue(*f, a, context));
        std::string vb = DisplayText(ShownValue(*f, b, context));
        if (va == vb)  // a hidden secret: both read "(set)"
            vb = "(differs)";
        valueWidth = std::max(valueWidth, va.size());
        values.emplace_back(std::move(va), std::move(vb));
    }
    std::vector<std::string> lines;
    const std::vector<std::string> unnamed = Unnamed(a, b);
    if (fields.empty() && unnamed.empty())
        return lines;
    if (!fields.empty()) {
        lines.push_back(Pad("field", nameWidth) + Pad(nameA, valueWidth + 2) + nameB);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            lines.push_back(Pad(fields[i]->name, nameWidth) + Pad(values[i].first, valueWidth + 2) +
                            values[i].second);
        }
    }
    if (!unnamed.empty())
        lines.push_back("bytes no field shows differ at offsets " + Join(unnamed, ", "));
    return lines;
}

std::string DiffJson(const DeviceView& a, const DeviceView& b, const std::string& nameA,
                     const std::string& nameB, const FieldContext& context) {
    std::string out =
        "{\"a\": " + JsonString(nameA) + ", \"b\": " + JsonString(nameB) + ", \"differences\": [";
    bool first = true;
    for (const Field* f : DifferingFields(a, b, context)) {
        if (!first)
            out += ", ";
        first = false;
        out += "{\"field\": " + JsonString(f->name) +
               ", \"a\": " + JsonValue(ShownValue(*f, a, context)) +
               ", \"b\": " + JsonValue(ShownValue(*f, b, context)) + "}";
    }
    out += "], \"unnamed_offsets\": [";
    first = true;
    for (const std::string& range : Unnamed(a, b)) {
        if (!first)
            out += ", ";
        first = false;
        out += JsonString(range);
    }
    return out + "]}";
}

}  // namespace cli
