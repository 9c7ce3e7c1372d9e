// Decoding a device image and encoding it back without edits changes only the fields the
// form carries, never a byte that is not interpreted; and a second round changes nothing.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "config/image_codec.h"
#include "support/encoder_fields.h"

namespace {

EnvImage RandomImage(std::mt19937& rng) {
    EnvImage image;
    std::uniform_int_distribution<int> byte(0, 255);
    for (auto& b : image.bytes)
        b = static_cast<uint8_t>(byte(rng));
    // Make the interesting cases frequent: short texts, sane list values, valid numbers.
    std::uniform_int_distribution<int> coin(0, 3);
    if (coin(rng) == 0)
        image.bytes[144 + static_cast<std::size_t>(byte(rng) % 32)] = 0;
    if (coin(rng) == 0)
        image.bytes[288 + static_cast<std::size_t>(byte(rng) % 32)] = 0;
    if (coin(rng) != 0)
        image.SetCommMode(static_cast<uint8_t>(coin(rng)));
    if (coin(rng) != 0)
        image.Set(env::kDataBits, 7 + static_cast<uint32_t>(coin(rng) % 2));
    if (coin(rng) != 0)
        image.SetBaudRate(static_cast<uint32_t>(byte(rng)) * 600u);
    if (coin(rng) != 0)
        image.SetTimeout(static_cast<uint16_t>(byte(rng) * 10));
    if (coin(rng) != 0)
        image.SetWaterMark(static_cast<uint16_t>(byte(rng)));
    return image;
}

TEST(ImageRoundTripTest, UnchangedEncodeKeepsEveryByteTheFormDoesNotCarry) {
    const auto mask = EncoderWriteMask();
    std::mt19937 rng(20130531);
    for (int n = 0; n < 3000; ++n) {
        const EnvImage original = RandomImage(rng);
        EnvImage image = original;
        MainForm form;
        DeviceState device;
        DecodeImage(image, true, form, device);
        ASSERT_EQ(image.bytes, original.bytes) << "the decoder changed the image";
        ASSERT_TRUE(EncodeImage(image, form, nullptr));
        for (std::size_t i = 0; i < EnvImage::kSize; ++i) {
            ASSERT_EQ(image.bytes[i] & ~mask[i], original.bytes[i] & ~mask[i])
                << "image " << n << " offset " << i;
        }

        // What the form can show survives a second round exactly.
        const EnvImage once = image;
        MainForm again;
        DecodeImage(image, true, again, device);
        ASSERT_TRUE(EncodeImage(image, again, nullptr));
        ASSERT_EQ(image.bytes, once.bytes) << "image " << n;
    }
}

TEST(ImageRoundTripTest, NormalImageComesBackByteForByte) {
    // An image as a device holds it: every field within its list and limits, texts padded.
    EnvImage image;
    image.bytes.fill(0x3C);  // uninterpreted bytes with a recognisable value
    image.SetU32(env::kOptionFlags, 0x3C3C3C3C);
    image.Set(env::kCommentFlag, 1);
    image.Set(env::kEapol, 1);
    image.SetU32(env::kSerialFlags, 0x3C3C3C3C & ~0xC0u);
    image.Set(env::kDataBits, 8);
    image.Set(env::kParity, 1);
    image.Set(env::kSerialType, 1);
    image.Set(env::kStopBits, 1);
    image.SetBaudRate(57600);
    image.SetTimeout(30);
    image.SetCommMode(2);
    image.SetWaterMark(100);
    image.SetAccountName("account");
    image.SetAccountPassword("pass");
    image.SetU32(env::kWlanFlags, 0x3C3C0000u | 0x5311u);
    image.SetSsid("ssid");
    image.SetSsidCopy("ssid");
    image.SetComment("comment");
    image.Set(env::kWepKeyId, 1);
    image.Set(env::kWep, 1);

    const EnvImage original = image;
    MainForm form;
    DeviceState device;
    DecodeImage(image, true, form, device);
    ASSERT_TRUE(EncodeImage(image, form, nullptr));
    for (std::size_t i = 0; i < EnvImage::kSize; ++i) {
        EXPECT_EQ(image.bytes[i], original.bytes[i]) << "offset " << i;
    }
}

}  // namespace
