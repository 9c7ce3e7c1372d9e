#pragma once
// Feeds a console a text and returns everything it sends back, echo and answers in order.

#include <string>
#include <string_view>

#include "sim/dialect.h"

inline std::string Talk(sim::Dialect& console, std::string_view input) {
    std::string out;
    for (char c : input) {
        const sim::Response r = console.Receive(static_cast<uint8_t>(c));
        out += r.echo;
        out += r.reply;
    }
    return out;
}
