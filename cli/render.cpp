/*
 * Turns device views into text for people and for scripts. Settings output walks Fields() once, in
 * display order, and takes each value through ShownValue with the caller's context. Comparison
 * output is built in two stages: DiffRows gathers and orders what differs, then the table or the
 * JSON object is written from those rows. ViewsDiffer asks the same rows, so its answer agrees
 * with what the two reports contain.
 */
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

// Counts bytes, not screen columns, and returns text that is already wide enough whole, without a
// gap. Callers add 2 to the longest width to keep the columns apart.
std::string Pad(std::string_view text, std::size_t width) {
    std::string out(text);
    if (out.size() < width)
        out.append(width - out.size(), ' ');
    return out;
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
    // The unsigned type matters: as negative signed values, UTF-8 bytes from 0x80 up would pass
    // the test for control characters below and be escaped one by one.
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
    // Writes the separator before every key but the first. Header and fields share the flag, so an
    // empty header leaves no stray comma.
    auto key = [&](std::string_view name) {
        if (!first)
            out += ", ";
        first = false;
        out += JsonString(name) + ": ";
    };
    for (const auto& [name, value] : header) {
        key(name);
        // Goes in unquoted, so a header value must already be valid JSON, for example made by
        // JsonString.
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
        // No field precedes the first one, so the header rows run into the first group without an
        // empty line.
        if (previous && previous->group != f.group)
            lines.emplace_back();
        const std::string value = DisplayText(ShownValue(f, view, context));
        lines.push_back(value.empty() ? std::string(f.name) : Pad(f.name, width) + value);
        previous = &f;
    }
    return lines;
}

namespace {

// One row of a diff: a field (or a part of it) whose bytes differ, an identity field whose
// value differs, or the bytes no field covers.
struct DiffRow {
    const Field* field = nullptr;      // null: bytes no field covers
    std::string part;                  // a part the field's value does not show
    std::vector<std::string> offsets;  // the bytes that differ, 32-479; empty for identity

    // Borrows ByteDifference's own label, so a row is named the same way as the difference it came
    // from.
    std::string Label() const { return ByteDifference{field, part, offsets}.Label(); }
    bool ShowsValues() const { return field && part.empty(); }
};

// What a write would change between the two (every byte of 32-479, by field and part), and
// the identity (offsets 0-31: MAC, product, firmware) where its values differ; in display
// order.
std::vector<DiffRow> DiffRows(const DeviceView& a, const DeviceView& b,
                              const FieldContext& context) {
    const std::vector<ByteDifference> bytes = DifferingBytes(a.image, b.image, env::kFirstWritten);
    std::vector<DiffRow> rows;
    for (const Field* f : DifferingFields(a, b, context)) {
        const bool written = std::any_of(bytes.begin(), bytes.end(),
                                         [f](const ByteDifference& d) { return d.field == f; });
        // A field with differing bytes gets its rows from the loop below; adding it here too would
        // list it twice. What remains differs in value only, and its row carries no offsets.
        if (!written)
            rows.push_back({f, {}, {}});
    }
    for (const ByteDifference& d : bytes)
        rows.push_back({d.field, d.part, d.offsets});
    const Field* const begin = Fields().data();
    // Field pointers must point into the array behind Fields(), since their distance from its
    // start is the display position. Rows without a field rank one past the last field and so come
    // at the end.
    const auto rank = [begin](const DiffRow& r) {
        return r.field ? r.field - begin : static_cast<std::ptrdiff_t>(Fields().size());
    };
    // Stable, so several parts of one field keep the order DifferingBytes gave them.
    std::stable_sort(rows.begin(), rows.end(),
                     [&rank](const DiffRow& x, const DiffRow& y) { return rank(x) < rank(y); });
    return rows;
}

std::string OffsetsText(const std::vector<std::string>& offsets) {
    // A single entry can still be a range: "40" reads "offset 40", but "40-43" reads "offsets
    // 40-43".
    const bool one = offsets.size() == 1 && offsets[0].find('-') == std::string::npos;
    return (one ? "offset " : "offsets ") + Join(offsets, ", ");
}

// Entries are written as strings because a range such as "40-43" is not a JSON number.
std::string JsonList(const std::vector<std::string>& items) {
    std::string text = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i ? ", " : "") + JsonString(items[i]);
    return text + "]";
}

}  // namespace

bool ViewsDiffer(const DeviceView& a, const DeviceView& b, const FieldContext& context) {
    return !DiffRows(a, b, context).empty();
}

// Works in two passes, because the column widths are known only after every row's cells are made.
// Equal views give no lines at all, not even the headings.
std::vector<std::string> DiffTable(const DeviceView& a, const DeviceView& b,
                                   const std::string& nameA, const std::string& nameB,
                                   const FieldContext& context) {
    const std::vector<DiffRow> rows = DiffRows(a, b, context);
    std::vector<std::string> lines;
    if (rows.empty())
        return lines;
    std::size_t nameWidth = NameWidth() + 2;
    std::size_t valueWidth = nameA.size();
    // The two values where the field shows them and they differ; otherwise which bytes do
    // (a part no value shows, or equal values over differing bytes, as a text's byte that
    // does not decode). A hidden secret reads "(set)" on both sides: "(differs)" says it.
    std::vector<std::pair<std::string, std::string>> cells;
    for (const DiffRow& r : rows) {
        nameWidth = std::max(nameWidth, r.Label().size() + 2);
        std::string va, vb;
        if (r.ShowsValues()) {
            va = DisplayText(ShownValue(*r.field, a, context));
            vb = DisplayText(ShownValue(*r.field, b, context));
            if (va == vb && r.field->secret && va == "(set)")
                vb = "(differs)";
        }
        // Rows that show no values arrive with both strings empty, so they take this branch along
        // with rows whose values read the same.
        if (va == vb) {
            va = "bytes at " + OffsetsText(r.offsets) + " differ";
            vb.clear();
        } else {
            // Only real values widen the column. The sentence about bytes stands in place of both
            // values and may run across it.
            valueWidth = std::max(valueWidth, va.size());
        }
        cells.emplace_back(std::move(va), std::move(vb));
    }
    // Rows without a field sort last, so one at the front means there are no named rows to put
    // headings over.
    if (rows.front().field)
        lines.push_back(Pad("field", nameWidth) + Pad(nameA, valueWidth + 2) + nameB);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& [va, vb] = cells[i];
        // The cells made for this row are not used, but they keep both lists at the same index.
        if (!rows[i].field) {
            lines.push_back("bytes no field shows differ at offsets " +
                            Join(rows[i].offsets, ", "));
            continue;
        }
        lines.push_back(Pad(rows[i].Label(), nameWidth) +
                        (vb.empty() ? va : Pad(va, valueWidth + 2) + vb));
    }
    return lines;
}

std::string DiffJson(const DeviceView& a, const DeviceView& b, const std::string& nameA,
                     const std::string& nameB, const FieldContext& context) {
    std::string out =
        "{\"a\": " + JsonString(nameA) + ", \"b\": " + JsonString(nameB) + ", \"differences\": [";
    std::vector<std::string> unnamed;
    bool first = true;
    for (const DiffRow& r : DiffRows(a, b, context)) {
        // Held back for its own key after the list. Skipping ahead of the separator keeps the
        // commas right, and the key is written as [] when there is no such row.
        if (!r.field) {
            unnamed = r.offsets;
            continue;
        }
        out += first ? "" : ", ";
        first = false;
        out += "{\"field\": " + JsonString(r.field->name);
        if (!r.part.empty())
            out += ", \"part\": " + JsonString(r.part);
        // Unlike the table, this writes both values even when they are equal; the offsets then
        // show where the bytes differ.
        if (r.ShowsValues()) {
            out += ", \"a\": " + JsonValue(ShownValue(*r.field, a, context)) +
                   ", \"b\": " + JsonValue(ShownValue(*r.field, b, context));
        }
        // Rows that differ in value only have no offsets, and the key is left out for them.
        if (!r.offsets.empty())
            out += ", \"offsets\": " + JsonList(r.offsets);
        out += "}";
    }
    return out + "], \"unnamed_offsets\": " + JsonList(unnamed) + "}";
}

}  // namespace cli
