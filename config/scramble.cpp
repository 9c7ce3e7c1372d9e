/*
 * Scrambles the device password and decides what a password change stores. A byte table fixed at
 * compile time feeds ScrambleGroup, which turns four password bytes into one word; two such words
 * fill the first eight bytes of the field. ChangePasswordOutcome checks the dialog's entries and
 * builds that field, and StorePasswordOutcome then writes it to the image unless the entries did
 * not match.
 */
#include "config/scramble.h"

#include <algorithm>
#include <cstring>

#include "config/env_image.h"

namespace {

// A fixed shuffle of 0..255 (Fisher-Yates driven by a fixed 32-bit LCG). It must never
// change: passwords stored on devices were scrambled with it.
constexpr std::array<uint8_t, 256> MakeTable() {
    std::array<uint8_t, 256> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = static_cast<uint8_t>(i);
    }
    uint32_t state = 0x7A61766Cu;
    for (std::size_t i = table.size() - 1; i > 0; --i) {
        state = state * 1664525u + 1013904223u;
        // With j from 0 to i, each step only swaps two entries, so every value stays in the table
        // exactly once.
        const std::size_t j = (state >> 8) % (i + 1);
        const uint8_t t = table[i];
        table[i] = table[j];
        table[j] = t;
    }
    return table;
}

constexpr std::array<uint8_t, 256> kScrambleTable = MakeTable();

}  // namespace

const std::array<uint8_t, 256>& ScrambleTable() {
    return kScrambleTable;
}

uint32_t ScrambleGroup(const uint8_t* bytes, std::size_t count) {
    const auto& t = kScrambleTable;
    uint32_t s = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned j = (bytes[i] + static_cast<unsigned>(count)) % 256u;
        // The wrap subtracts 255, so j = 0 and j = 255 both give 64 and k is never 0.
        const unsigned k = j <= 191 ? j + 64 : j - 191;
        // For count 4, a zero byte gives j = 4 and k = 68 and still adds t[4], t[251], t[68] and
        // t[187], each moved to its own byte; the sum wraps at 32 bits.
        s += uint32_t{t[j]} + 256u * t[255 - j] + 65536u * t[k] + 16777216u * t[255 - k];
    }
    return s;
}

void ScramblePassword(uint8_t* bytes8) {
    uint8_t clean[8] = {};
    for (std::size_t i = 0; i < 8 && bytes8[i] != 0; ++i) {
        clean[i] = bytes8[i];
    }
    const uint32_t words[2] = {ScrambleGroup(clean, 4), ScrambleGroup(clean + 4, 4)};
    for (std::size_t w = 0; w < 2; ++w) {
        for (std::size_t b = 0; b < 4; ++b) {
            bytes8[4 * w + b] = static_cast<uint8_t>(words[w] >> (8 * b));
        }
    }
}

std::array<uint8_t, 12> ScrambledPasswordField(const std::string& password) {
    std::array<uint8_t, 12> field{};
    // Zero bytes still add table values in ScrambleGroup, so it takes this early return to give an
    // empty password an all-zero field.
    if (password.empty()) {
        return field;
    }
    std::memcpy(field.data(), password.data(), std::min<std::size_t>(8, password.size()));
    ScramblePassword(field.data());
    return field;
}

PasswordOutcome ChangePasswordOutcome(bool deleteTicked, const std::string& newPassword,
                                      const std::string& retypePassword) {
    PasswordOutcome outcome;
    if (deleteTicked) {
        outcome.kind = PasswordOutcome::Kind::kDelete;
        return outcome;
    }
    // Compared before the test for empty, so one filled and one empty entry count as a mismatch,
    // not as a delete.
    if (newPassword != retypePassword) {
        outcome.kind = PasswordOutcome::Kind::kMismatch;
        return outcome;
    }
    if (newPassword.empty()) {
        outcome.kind = PasswordOutcome::Kind::kDelete;
        return outcome;
    }
    outcome.kind = PasswordOutcome::Kind::kSet;
    outcome.field = ScrambledPasswordField(newPassword);
    return outcome;
}

bool StorePasswordOutcome(EnvImage& image, const PasswordOutcome& outcome) {
    if (outcome.kind == PasswordOutcome::Kind::kMismatch) {
        return false;
    }
    // For a delete, the field left at its zero default is what clears the password.
    image.SetDevicePassword(outcome.field);
    return true;
}
