/*
 * Reads and writes the values packed into the `bytes` array at fixed offsets. Numbers and
 * addresses are assembled and split one byte at a time, so the byte order of the host plays no
 * part, and bit fields are a read, change and write back of a whole flag word through U32 and
 * SetU32. Accessors that take an offset go through `at`, which throws std::out_of_range past the
 * end, while the named fields copy from compile-time offsets. The account name is scattered over
 * three places and is put together before it is treated as a text.
 */
#include "config/env_image.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

uint8_t EnvImage::U8(std::size_t offset) const {
    return bytes.at(offset);
}

uint16_t EnvImage::U16(std::size_t offset) const {
    // Both bytes are promoted to int before the shift, so 0x34 followed by 0x12 gives 0x1234.
    return static_cast<uint16_t>(bytes.at(offset) | (bytes.at(offset + 1) << 8));
}

uint32_t EnvImage::U32(std::size_t offset) const {
    // Each byte is widened to unsigned before shifting; otherwise a last byte of 0x80 or more
    // would land in the sign bit of an int.
    return static_cast<uint32_t>(bytes.at(offset)) |
           (static_cast<uint32_t>(bytes.at(offset + 1)) << 8) |
           (static_cast<uint32_t>(bytes.at(offset + 2)) << 16) |
           (static_cast<uint32_t>(bytes.at(offset + 3)) << 24);
}

void EnvImage::SetU8(std::size_t offset, uint8_t value) {
    bytes.at(offset) = value;
}

void EnvImage::SetU16(std::size_t offset, uint16_t value) {
    bytes.at(offset) = static_cast<uint8_t>(value);
    bytes.at(offset + 1) = static_cast<uint8_t>(value >> 8);
}

void EnvImage::SetU32(std::size_t offset, uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
    }
}

namespace {
uint32_t FieldMask(unsigned width) {
    // Shifting a 32-bit value by 32 is undefined, so a full-width field gets its mask directly.
    // Width 2 gives 3.
    return width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u);
}
}  // namespace

uint32_t EnvImage::Get(env::BitField field) const {
    // For kProductCode (low 19, width 5) a word of 0x00380000 shifts down to 7.
    return (U32(field.word) >> field.low) & FieldMask(field.width);
}

void EnvImage::Set(env::BitField field, uint32_t value) {
    const uint32_t mask = FieldMask(field.width) << field.low;
    // The value is masked after the shift, so excess high bits cannot spill into neighbouring
    // fields. Storing 8 in kDataBits (low 2, width 4) uses mask 0x3C and sets just bit 5.
    const uint32_t word = (U32(field.word) & ~mask) | ((value << field.low) & mask);
    SetU32(field.word, word);
}

uint32_t EnvImage::Ipv4(std::size_t offset) const {
    // The first octet goes to the top, the reverse of U32: bytes 10, 1, 0, 1 give 0x0A010001.
    return (static_cast<uint32_t>(bytes.at(offset)) << 24) |
           (static_cast<uint32_t>(bytes.at(offset + 1)) << 16) |
           (static_cast<uint32_t>(bytes.at(offset + 2)) << 8) |
           static_cast<uint32_t>(bytes.at(offset + 3));
}

void EnvImage::SetIpv4(std::size_t offset, uint32_t address) {
    bytes.at(offset) = static_cast<uint8_t>(address >> 24);
    bytes.at(offset + 1) = static_cast<uint8_t>(address >> 16);
    bytes.at(offset + 2) = static_cast<uint8_t>(address >> 8);
    bytes.at(offset + 3) = static_cast<uint8_t>(address);
}

std::string EnvImage::Text(std::size_t offset, std::size_t width) const {
    const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(offset);
    const auto last = first + static_cast<std::ptrdiff_t>(width);
    (void)bytes.at(offset + width - 1);  // range check of the whole field
    // With no zero byte in the field, find returns `last` and the text is the full width.
    return std::string(first, std::find(first, last, uint8_t{0}));
}

// The range check comes before the first write, so a field that overruns the image throws and
// leaves it unchanged.
void EnvImage::SetText(std::size_t offset, std::size_t width, const std::string& text) {
    (void)bytes.at(offset + width - 1);
    // Clearing first keeps the tail of a longer old text from showing behind a shorter new one. A
    // text that fills the width is stored without a zero byte.
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), width, uint8_t{0});
    std::memcpy(bytes.data() + offset, text.data(), std::min(width, text.size()));
}

std::array<uint8_t, env::kMacAddressSize> EnvImage::MacAddress() const {
    std::array<uint8_t, env::kMacAddressSize> mac{};
    std::copy_n(bytes.begin() + env::kMacAddress, mac.size(), mac.begin());
    return mac;
}

std::array<uint8_t, env::kDevicePasswordSize> EnvImage::DevicePassword() const {
    std::array<uint8_t, env::kDevicePasswordSize> field{};
    std::copy_n(bytes.begin() + env::kDevicePassword, field.size(), field.begin());
    return field;
}

void EnvImage::SetDevicePassword(const std::array<uint8_t, env::kDevicePasswordSize>& field) {
    std::copy(field.begin(), field.end(), bytes.begin() + env::kDevicePassword);
}

// A 20-byte name has bytes 0-7 at 108, 8-15 at 64 and 16-19 at 48-51.
std::array<uint8_t, env::kAccountNameSize> EnvImage::AccountNameBytes() const {
    std::array<uint8_t, env::kAccountNameSize> name{};
    std::copy_n(bytes.begin() + env::kAccountNamePiece1, 8, name.begin());
    std::copy_n(bytes.begin() + env::kAccountNamePiece2, 8, name.begin() + 8);
    std::copy_n(bytes.begin() + env::kAccountNamePiece3, 16, name.begin() + 16);
    return name;
}

void EnvImage::SetAccountNameBytes(const std::array<uint8_t, env::kAccountNameSize>& name) {
    std::copy_n(name.begin(), 8, bytes.begin() + env::kAccountNamePiece1);
    std::copy_n(name.begin() + 8, 8, bytes.begin() + env::kAccountNamePiece2);
    std::copy_n(name.begin() + 16, 16, bytes.begin() + env::kAccountNamePiece3);
}

std::string EnvImage::AccountName() const {
    // The end can lie in any of the pieces, so the zero byte is searched for in the joined name.
    const auto name = AccountNameBytes();
    return std::string(name.begin(), std::find(name.begin(), name.end(), uint8_t{0}));
}

void EnvImage::SetAccountName(const std::string& text) {
    // Starting from zeros makes a short name overwrite all three pieces, leaving nothing of the
    // old one.
    std::array<uint8_t, env::kAccountNameSize> name{};
    std::memcpy(name.data(), text.data(), std::min(name.size(), text.size()));
    SetAccountNameBytes(name);
}

namespace {
std::size_t WepOffset(std::size_t base, std::size_t entry, int index) {
    // The spans are built from a raw pointer without a range check, so this test is what keeps
    // them inside the key tables. Index 2 of the 128-bit table gives 232 + 14 * 2 = 260.
    if (index < 0 || index > 3) {
        throw std::out_of_range("WEP key index");
    }
    return base + entry * static_cast<std::size_t>(index);
}
}  // namespace

// The span is a view into `bytes`: writing through it changes the image, and it must not outlive
// the image.
std::span<uint8_t, env::kWep64KeySize> EnvImage::Wep64Key(int index) {
    return std::span<uint8_t, env::kWep64KeySize>(
        bytes.data() + WepOffset(env::kWep64Keys, env::kWep64EntrySize, index), env::kWep64KeySize);
}

std::span<const uint8_t, env::kWep64KeySize> EnvImage::Wep64Key(int index) const {
    return std::span<const uint8_t, env::kWep64KeySize>(
        bytes.data() + WepOffset(env::kWep64Keys, env::kWep64EntrySize, index), env::kWep64KeySize);
}

std::span<uint8_t, env::kWep128KeySize> EnvImage::Wep128Key(int index) {
    return std::span<uint8_t, env::kWep128KeySize>(
        bytes.data() + WepOffset(env::kWep128Keys, env::kWep128EntrySize, index),
        env::kWep128KeySize);
}

std::span<const uint8_t, env::kWep128KeySize> EnvImage::Wep128Key(int index) const {
    return std::span<const uint8_t, env::kWep128KeySize>(
        bytes.data() + WepOffset(env::kWep128Keys, env::kWep128EntrySize, index),
        env::kWep128KeySize);
}
