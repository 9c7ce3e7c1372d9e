/*
 * Builds the configuration image a simulated device starts with, and loads or saves such an image
 * as a raw file. DefaultImage lays the bytes down at fixed offsets through three small writers
 * that check no bounds, so each offset and length must fit the image. The file functions return
 * false with a message in error when they fail.
 */
#include "sim/default_image.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace sim {

namespace {
void Put(EnvImage& img, std::size_t offset, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes)
        img.bytes[offset++] = b;
}
// Copies the characters without the terminating zero, so the byte after the text keeps what the
// image held before.
void PutText(EnvImage& img, std::size_t offset, const char* text) {
    for (std::size_t i = 0; text[i] != '\0'; ++i)
        img.bytes[offset + i] = static_cast<uint8_t>(text[i]);
}
// Fills [from, to) in steps of 7 modulo 256: offsets 10, 11 and 12 get 0x11, 0x18 and 0x1F. Since
// 7 is odd, values repeat only after 256 bytes, so a byte shifted within a range shows.
void Pattern(EnvImage& img, std::size_t from, std::size_t to, uint8_t seed) {
    for (std::size_t i = from; i < to; ++i)
        img.bytes[i] = static_cast<uint8_t>(seed + 7 * (i - from));
}
}  // namespace

EnvImage DefaultImage() {
    EnvImage img;
    Put(img, 0, {0x54, 0x56, 0x01, 0x00});              // not interpreted
    Put(img, 4, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E});  // MAC address
    Pattern(img, 10, 28, 0x11);                         // not interpreted
    // deviceInfo: XON/XOFF and extended-range capabilities; product 9, firmware 1.2B.
    Put(img, 28, {0x60, 0x00, 0x49, 0x21});
    // optionFlags: MAC search (4), bit 7, remote-search capability (16), comment flag (18).
    Put(img, 32, {0x90, 0x00, 0x05, 0x00});
    Put(img, 36, {10, 1, 0, 1});              // local IP
    Put(img, 40, {255, 0, 0, 0});             // subnet mask
    Put(img, 44, {10, 0, 0, 254});            // gateway
    Put(img, 84, {0x20, 0x00, 0x00, 0x00});   // serialFlags: no parity, 8 data bits, 1 stop bit
    // Numbers are stored low byte first: 0x4B00 is 19200, and 0x05BE below is 1470.
    Put(img, 88, {0x00, 0x4B, 0x00, 0x00});   // 19200 bit/s
    Put(img, 92, {0x05, 0x00});               // timeout 5 s
    img.bytes[94] = 0;                        // T2S
    img.bytes[95] = 0xA5;                     // not interpreted
    Put(img, 96, {0x00, 0x02});               // water mark 512
    Put(img, 98, {0xC3, 0x3C});               // not interpreted
    Put(img, 104, {0x00, 0x00});              // peer port
    Put(img, 106, {0xBE, 0x05});              // local port 1470
    Put(img, 124, {0xDE, 0xAD, 0xBE, 0xEF});  // not interpreted
    Put(img, 128, {0x61, 0x00, 0x00, 0x00});  // wlanFlags: infrastructure, channel 6, no WEP
    Pattern(img, 132, 144, 0x40);
    PutText(img, 144, "TavlinkNet");
    PutText(img, 176, "TavlinkNet");
    // Marks the last byte of each 6-byte step: offsets 213, 219, 225 and 231 get 0xE0 to 0xE3.
    for (std::size_t k = 0; k < 4; ++k)
        img.bytes[208 + 6 * k + 5] = static_cast<uint8_t>(0xE0 + k);
    // Same with steps of 14: offsets 245, 259, 273 and 287 get 0xF0 to 0xF3.
    for (std::size_t k = 0; k < 4; ++k)
        img.bytes[232 + 14 * k + 13] = static_cast<uint8_t>(0xF0 + k);
    PutText(img, 288, "Simulated Tavlink");
    Pattern(img, 320, 352, 0x80);
    Pattern(img, 352, 480, 0x03);
    return img;
}

bool LoadImageFile(const std::string& path, EnvImage& image, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open image file " + path + ": " + std::strerror(errno);
        return false;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Checked before any copying, so a file of the wrong size leaves the caller's image untouched.
    if (data.size() != EnvImage::kSize) {
        error = "image file " + path + " holds " + std::to_string(data.size()) +
                " bytes; an image is exactly " + std::to_string(EnvImage::kSize);
        return false;
    }
    for (std::size_t i = 0; i < EnvImage::kSize; ++i)
        image.bytes[i] = static_cast<uint8_t>(data[i]);
    return true;
}

bool SaveImageFile(const std::string& path, const EnvImage& image, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.bytes.data()),
              static_cast<std::streamsize>(image.bytes.size()));
    // Closing flushes buffered bytes, so the test below also catches a late write error; a failed
    // open ends there too.
    out.close();
    if (!out) {
        error = "cannot write image file " + path;
        return false;
    }
    return true;
}

}  // namespace sim
