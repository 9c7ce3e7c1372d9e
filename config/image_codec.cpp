/*
 * Translates between the stored image and the form with its dialogs. DecodeImage fills the form
 * and the device state, turning stored values into list positions and key bytes into hex text;
 * EncodeImage reverses this, writing field by field into the image it is given. Some steps read
 * what earlier ones stored: the version text and flow list need the decoded product code, and the
 * key ID choice needs the WEP setting just written. The local IP check stands apart, and neither
 * direction calls it.
 */
#include "config/image_codec.h"

#include <algorithm>
#include <cstdio>

#include "config/hex.h"
#include "config/string_ids.h"
#include "config/string_table.h"

namespace {

// A stored value as a list position; a value the list does not have leaves no selection.
int Position(uint32_t value, int items) {
    // Compared as unsigned, so a huge stored value cannot turn into a negative position. With 4
    // items, 3 stays 3 and 4 gives no selection.
    return value < static_cast<uint32_t>(items) ? static_cast<int>(value) : form::kNoSelection;
}

// A form value as an image field value: -1 becomes all ones, then the field cuts it.
uint32_t FieldValue(int value) {
    return static_cast<uint32_t>(value);
}

int Bit(int value) {
    // Keeps the lowest bit only: 1 and -1 give 1, 0 and 2 give 0.
    return value & 1;
}

bool ProductCodeIn(uint8_t code, std::initializer_list<uint8_t> codes) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The index is printed as given, so the loop in EncodeImage numbers the keys 0 to 3 in its
// messages.
std::string WepKeyMessage(bool bits64, int index) {
    char buffer[64];
    if (bits64) {
        std::snprintf(buffer, sizeof buffer, "The WEP64 Key%d is wrong!", index);
    } else {
        std::snprintf(buffer, sizeof buffer, "The WEP128 Key%d is wrong!", index);
    }
    return buffer;
}

}  // namespace

int BaudPositionForRate(uint32_t rate) {
    // Each bound lies half way between two items, so an inexact rate selects the nearest.
    static constexpr uint32_t kUpperBounds[form::kBaudItems] = {1800,  3600,  7200,  12000, 16800,
                                                                28800, 48000, 86400, 172800};
    for (int i = 0; i < form::kBaudItems; ++i) {
        // The first bound above the rate wins, so the bounds must stay in ascending order. 9600 is
        // not below 7200 but is below 12000, which gives position 3; exactly 12000 already goes to
        // position 4.
        if (rate < kUpperBounds[i]) {
            return i;
        }
    }
    return form::kNoSelection;
}

uint32_t BaudRateForPosition(int position) {
    // Catches no selection as well, which would otherwise index outside the table.
    if (position < 0 || position >= form::kBaudItems) {
        return 19200;
    }
    return form::kBaudRates[static_cast<std::size_t>(position)];
}

std::string BytesToHex(const uint8_t* bytes, std::size_t count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        // High half first: 0x1A becomes "1A", the order HexToBytes expects.
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return text;
}

std::string MacAddressText(const EnvImage& image, const char* separator) {
    const auto mac = image.MacAddress();
    const std::string hex = BytesToHex(mac.data(), mac.size());
    std::string text;
    // Steps two digits at a time, one byte per step, with the separator before every pair but the
    // first.
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        if (i > 0) {
            text += separator;
        }
        text.append(hex, i, 2);
    }
    return text;
}

std::string VersionNumberText(const DeviceState& device) {
    char numbers[16];
    // The revision counts from the letter A, so major 1, minor 2 and revision 1 give "1.2B".
    std::snprintf(numbers, sizeof numbers, "%d.%d%c", device.majorVersion, device.minorVersion,
                  static_cast<char>('A' + device.revision));
    return numbers;
}

bool HexToBytes(const std::string& text, uint8_t* dest, std::size_t width) {
    // The shorter of text and field decides. "ABC" with width 5 converts one pair and writes 0xAB;
    // digits beyond the width are not even checked, and an empty text succeeds without writing
    // anything.
    const std::size_t pairs = std::min(text.size() / 2, width);
    for (std::size_t j = 0; j < pairs; ++j) {
        const int high = HexDigitValue(text[2 * j]);
        const int low = HexDigitValue(text[2 * j + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        dest[j] = static_cast<uint8_t>((high << 4) | low);
    }
    return true;
}

void DecodeImage(const EnvImage& image, bool imageValid, MainForm& form, DeviceState& device) {
    // MAC line: only for an image read from a device.
    if (imageValid) {
        form.m_macText = Utf8Text(MacAddressText(image));
    } else {
        form.m_macText.clear();
    }

    form.m_tavcfg = static_cast<int>(image.Get(env::kTavcfg));
    form.m_arp = static_cast<int>(image.Get(env::kArp));
    form.m_dhcp = static_cast<int>(image.Get(env::kDhcp));
    form.m_powerDown = static_cast<int>(image.Get(env::kPowerDown));
    device.allowedIp = static_cast<int>(image.Get(env::kAllowedIpFlag));

    device.extendedRange = static_cast<int>(image.Get(env::kExtendedRangeFlag));
    device.noDhcp = static_cast<int>(image.Get(env::kNoDhcpFlag));
    device.noEapol = static_cast<int>(image.Get(env::kNoEapolFlag));
    // Decoded ahead of the version text and the flow control list, which both depend on it.
    device.productCode = static_cast<uint8_t>(image.Get(env::kProductCode));
    device.majorVersion = static_cast<uint8_t>(image.Get(env::kMajorVersion));
    device.minorVersion = static_cast<uint8_t>(image.Get(env::kMinorVersion));
    device.revision = static_cast<uint8_t>(image.Get(env::kRevision));

    // With product code 0 the version line stays empty, whatever the version fields hold.
    if (device.productCode != 0) {
        form.m_versionText = Utf8Text(LoadString(ids::kVersion) + ":" + VersionNumberText(device));
    } else {
        form.m_versionText.clear();
    }

    device.commentFlag = static_cast<int>(image.Get(env::kCommentFlag));
    if (device.commentFlag) {
        form.m_comment = CodePageText(image.Comment());
    } else {
        form.m_comment.clear();
    }

    form.m_secure = static_cast<int>(image.Get(env::kSecure));
    device.remoteSearch = static_cast<int>(image.Get(env::kRemoteSearchFlag));
    form.m_remoteSearch = static_cast<int>(image.Get(env::kRemoteSearch));
    form.m_multiConn = static_cast<int>(image.Get(env::kMultiConn));

    form.m_localIp = image.LocalIp();
    form.m_subnetIp = image.SubnetMask();
    form.m_gatewayIp = image.GatewayIp();

    form.m_paritySel = Position(image.Get(env::kParity), form::kParityItems);
    const uint32_t dataBits = image.Get(env::kDataBits);
    // The image stores the number of data bits and the list starts at 7, so 7 is position 0 and 8
    // is position 1. EncodeImage adds the 7 back.
    form.m_dataBitsSel =
        dataBits >= 7 ? Position(dataBits - 7, form::kDataBitsItems) : form::kNoSelection;
    form.m_stopBitSel = Position(image.Get(env::kStopBits), form::kStopBitItems);
    form.m_serialTypeSel = Position(image.Get(env::kSerialType), form::kSerialTypeItems);
    form.m_telnet = static_cast<int>(image.Get(env::kTelnet));
    form.m_eapol = static_cast<int>(image.Get(env::kEapol));

    // The port is not part of the image, so a valid choice survives the decode; only a missing or
    // out-of-range one falls back to the first entry.
    if ((form.m_portSel < 0 || form.m_portSel >= form.m_portCount) && form.m_portCount > 0) {
        form.m_portSel = 0;
    }

    form.m_baudSel = BaudPositionForRate(image.BaudRate());

    // The third item is rebuilt on every decode, so it is never there twice.
    form.m_flowHasXonXoff =
        image.Get(env::kXonXoffFlag) != 0 || ProductCodeIn(device.productCode, {7, 8, 9});
    // RTS/CTS wins if both flags are set. Xon/Xoff can only be selected when the list has its
    // third item, so the item has to be decided first.
    if (image.Get(env::kRtsCts)) {
        form.m_flowSel = 1;
    } else if (image.Get(env::kXonXoff)) {
        form.m_flowSel = form.m_flowHasXonXoff ? 2 : form::kNoSelection;
    } else {
        form.m_flowSel = 0;
    }

    form.m_modeSel = Position(image.CommMode(), form::kModeItems);

    form.m_timeout = image.Timeout();
    form.m_waterMark = image.WaterMark();
    form.m_peerIp = image.PeerIp();
    form.m_localPort = image.LocalPort();
    form.m_peerPort = image.PeerPort();

    // Cleared before copying, so nothing from an earlier decode remains behind the copied bytes.
    form.m_accountName.fill(0);
    const auto name = image.AccountNameBytes();
    std::copy(name.begin(), name.end(), form.m_accountName.begin());
    form.m_accountPassword.fill(0);
    std::copy_n(image.bytes.begin() + env::kAccountPassword, env::kAccountPasswordSize,
                form.m_accountPassword.begin());

    form.m_wlanCfg = static_cast<int>(image.Get(env::kWlanCfg));

    form.m_wlanModeSel = Position(image.Get(env::kWlanTopology), form::kWlanModeItems);
    form.m_channelSel = Position(image.Get(env::kChannel), form::kChannelItems);
    form.m_ssid = CodePageText(image.Ssid());
    form.m_wepSel = Position(image.Get(env::kWep), form::kWepItems);
    form.m_authSel = Position(image.Get(env::kAuthentication), form::kAuthItems);

    // The image has a single key ID, so both dialogs start with it; EncodeImage later picks one of
    // the two to store.
    const int keyId = static_cast<int>(image.Get(env::kWepKeyId));
    form.m_wep64Dlg.m_keyId = keyId;
    form.m_wep128Dlg.m_keyId = keyId;

    form.m_startOptDlg.m_adhocStart = static_cast<int>(image.Get(env::kAdhocStart));
    form.m_startOptDlg.m_infraStart = static_cast<int>(image.Get(env::kInfraStart));

    // Both key sets are decoded whatever the WEP setting is, so either dialog can be opened with
    // the stored keys.
    for (int i = 0; i < 4; ++i) {
        const auto key64 = image.Wep64Key(i);
        form.m_wep64Dlg.m_keyText[static_cast<std::size_t>(i)] =
            CodePageText(BytesToHex(key64.data(), key64.size()));
        const auto key128 = image.Wep128Key(i);
        form.m_wep128Dlg.m_keyText[static_cast<std::size_t>(i)] =
            CodePageText(BytesToHex(key128.data(), key128.size()));
    }
}

// Fields go straight into the image and nothing is rolled back. A false result comes from the key
// loop at the end, when all the other fields have already been written.
bool EncodeImage(EnvImage& image, MainForm& form, const EncodeMessageFn& report) {
    image.Set(env::kTavcfg, FieldValue(Bit(form.m_tavcfg)));
    image.Set(env::kArp, FieldValue(Bit(form.m_arp)));
    image.Set(env::kDhcp, FieldValue(Bit(form.m_dhcp)));
    image.Set(env::kMultiConn, FieldValue(Bit(form.m_multiConn)));
    image.Set(env::kRemoteSearch, FieldValue(Bit(form.m_remoteSearch)));

    // Written whatever the comment flag says.
    image.SetComment(form.m_comment.str());

    image.SetLocalIp(form.m_localIp);
    image.SetSubnetMask(form.m_subnetIp);
    image.SetGatewayIp(form.m_gatewayIp);
    image.SetPeerIp(form.m_peerIp);

    image.Set(env::kParity, FieldValue(form.m_paritySel));
    image.Set(env::kDataBits, FieldValue(form.m_dataBitsSel) + 7u);  // none gives 6
    image.Set(env::kSerialType, FieldValue(form.m_serialTypeSel));
    image.Set(env::kStopBits, FieldValue(form.m_stopBitSel));

    // No selection (-1) becomes 0xFF in this cast.
    image.SetCommMode(static_cast<uint8_t>(form.m_modeSel));

    // Both flags derive from one selection, so at most one is set; the first item and no selection
    // clear both.
    image.Set(env::kRtsCts, form.m_flowSel == 1 ? 1u : 0u);
    image.Set(env::kXonXoff, form.m_flowSel == 2 ? 1u : 0u);

    image.Set(env::kTelnet, FieldValue(Bit(form.m_telnet)));
    image.Set(env::kEapol, FieldValue(form.m_eapol));
    image.Set(env::kPowerDown, FieldValue(Bit(form.m_powerDown)));

    // With no selection this stores 19200, not the rate the image held before.
    image.SetBaudRate(BaudRateForPosition(form.m_baudSel));

    // The limits follow the product code the image carries, not the decoded state.
    const uint8_t productCode = image.ProductCode();
    // Cut before the cast to 16 bits, which on its own would wrap: 70000 would become 4464.
    // Storing the cut value in the form keeps it equal to what goes into the image.
    form.m_timeout = std::min(form.m_timeout, EncoderTimeoutLimit(productCode));
    image.SetTimeout(static_cast<uint16_t>(form.m_timeout));
    form.m_waterMark = std::min(form.m_waterMark, EncoderWaterMarkLimit(productCode));
    image.SetWaterMark(static_cast<uint16_t>(form.m_waterMark));

    image.SetLocalPort(static_cast<uint16_t>(form.m_localPort));
    image.SetPeerPort(static_cast<uint16_t>(form.m_peerPort));

    // Byte for byte, zeros included.
    std::array<uint8_t, env::kAccountNameSize> name{};
    std::copy_n(form.m_accountName.begin(), name.size(), name.begin());
    image.SetAccountNameBytes(name);
    std::copy_n(form.m_accountPassword.begin(), env::kAccountPasswordSize,
                image.bytes.begin() + env::kAccountPassword);

    image.Set(env::kWlanCfg, FieldValue(Bit(form.m_wlanCfg)));

    image.Set(env::kWlanTopology, FieldValue(form.m_wlanModeSel));
    image.Set(env::kChannel, FieldValue(form.m_channelSel));

    // The image holds the SSID in two places, and both must be written to stay equal.
    image.SetSsid(form.m_ssid.str());
    image.SetSsidCopy(form.m_ssid.str());

    image.Set(env::kWep, FieldValue(form.m_wepSel));
    image.Set(env::kAuthentication, FieldValue(form.m_authSel));
    image.Set(env::kAdhocStart, FieldValue(Bit(form.m_startOptDlg.m_adhocStart)));
    image.Set(env::kInfraStart, FieldValue(Bit(form.m_startOptDlg.m_infraStart)));

    // Reads back the WEP field set just above, so that Set must come first. The value 1 takes the
    // key ID of the 64-bit dialog; every other value takes the one of the 128-bit dialog.
    const int keyId =
        image.Get(env::kWep) == 1 ? form.m_wep64Dlg.m_keyId : form.m_wep128Dlg.m_keyId;
    image.Set(env::kWepKeyId, FieldValue(keyId));

    for (int i = 0; i < 4; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const auto key64 = image.Wep64Key(i);
        // HexToBytes writes through this pointer into the image. The two sets alternate by index,
        // so a bad WEP128 key 2 is found after keys 0 and 1 of both sets and WEP64 key 2 have been
        // converted.
        if (!HexToBytes(form.m_wep64Dlg.m_keyText[index].str(), key64.data(), key64.size())) {
            // Calling an empty std::function would throw, so a missing reporter is skipped and the
            // failure shows only in the return value.
            if (report) {
                report(WepKeyMessage(true, i));
            }
            return false;
        }
        const auto key128 = image.Wep128Key(i);
        if (!HexToBytes(form.m_wep128Dlg.m_keyText[index].str(), key128.data(), key128.size())) {
            if (report) {
                report(WepKeyMessage(false, i));
            }
            return false;
        }
    }
    return true;
}

bool IsValidLocalIp(uint32_t address, uint32_t mask) {
    const uint32_t firstOctet = address >> 24;

    // Classful network and broadcast addresses.
    int hostBits = 0;
    // The first octet selects the address class and with it the number of host bits. From 224 up
    // hostBits stays 0, which skips this check; the last test rejects those addresses.
    if (firstOctet <= 127) {
        hostBits = 24;
    } else if (firstOctet <= 191) {
        hostBits = 16;
    } else if (firstOctet <= 223) {
        hostBits = 8;
    }
    if (hostBits != 0) {
        // With 8 host bits the mask is 255, so a last octet of 0 or 255 is rejected here even if
        // the subnet mask would allow it.
        const uint32_t hostMask = (1u << hostBits) - 1u;
        const uint32_t host = address & hostMask;
        if (host == 0 || host == hostMask) {
            return false;
        }
    }

    // The subnet's own address and its broadcast address.
    const uint32_t hostPart = ~mask;
    // A mask ending in 192 leaves 63 as host part: last octet 64 gives 0 and 127 gives 63, so both
    // are rejected, while 65 passes. A mask of all ones leaves no host bits, so every address
    // fails.
    if ((address & hostPart) == hostPart || (address & hostPart) == 0) {
        return false;
    }

    // First octet 127 is loopback; 224 and above are multicast and reserved addresses, not usable
    // for a single host.
    if (address == 0 || firstOctet == 127 || firstOctet >= 224) {
        return false;
    }
    return true;
}

// Checks what the image holds, not the form, so a newly typed address counts only after
// EncodeImage has stored it.
bool IsValidLocalIp(const EnvImage& image) {
    return IsValidLocalIp(image.LocalIp(), image.SubnetMask());
}
