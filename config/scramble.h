#pragma once
// The device password: a text of up to 8 bytes scrambled into two 32-bit words, stored in the
// 12-byte password field (word one, word two, four zero bytes). One table, here, for the
// program and the simulator alike.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// A fixed permutation of 0..255.
const std::array<uint8_t, 256>& ScrambleTable();

// One word from a group of `count` bytes.
uint32_t ScrambleGroup(const uint8_t* bytes, std::size_t count);

// In place on 8 bytes: word one into bytes 0-3, word two into bytes 4-7, least significant
// byte first. Bytes after the first zero byte count as zero.
void ScramblePassword(uint8_t* bytes8);

// The 12-byte field for a password (at most its first 8 bytes count); an empty one gives
// all zero (no password).
std::array<uint8_t, 12> ScrambledPasswordField(const std::string& password);

// What the password command does with the dialog's values.
struct PasswordOutcome {
    enum class Kind {
        kDelete,    // field becomes 12 zero bytes (DELETE ticked, or both entries empty)
        kMismatch,  // show string 1107 and reopen the dialog with the entries as typed
        kSet,       // field becomes `field`
    };
    Kind kind = Kind::kDelete;
    std::array<uint8_t, 12> field{};  // the bytes to store for Delete and Set
};

PasswordOutcome ChangePasswordOutcome(bool deleteTicked, const std::string& newPassword,
                                      const std::string& retypePassword);

// Stores a Delete or Set outcome in the image's password field; returns false (and changes
// nothing) for a mismatch.
struct EnvImage;
bool StorePasswordOutcome(EnvImage& image, const PasswordOutcome& outcome);
