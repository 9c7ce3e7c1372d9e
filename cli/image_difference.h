#pragma once
// Where two images differ, named by the fields of cli/fields.h: what `--verify` reports.

#include <cstddef>
#include <string>
#include <vector>

#include "cli/fields.h"
#include "config/env_image.h"

namespace cli {

// Where two images differ, by field: the fields whose bytes or bits differ, in display order,
// and the offsets no field covers (bytes and bits the program carries without reading them),
// as ranges such as "320-351". Only offsets from `from` on are compared.
struct ImageDifference {
    std::vector<const Field*> fields;
    std::vector<std::string> unnamed;
    bool empty() const { return fields.empty() && unnamed.empty(); }
};
ImageDifference CompareImages(const EnvImage& a, const EnvImage& b, std::size_t from);

}  // namespace cli
