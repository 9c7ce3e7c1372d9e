#pragma once
// What the main window shows, as plain values: the form members, every list's selected
// position (-1 for none), the four address controls, the account buffers and the state of the
// WEP key and start options dialogs that live with the window. The windows copy these to and
// from their controls; everything else works on this model.
//
// Texts the device stores (SSID, comment, account, WEP keys) are CodePageText, bytes in the
// interface's code page (949 for Korean, 1252 otherwise): the image is byte-exact and the
// 32-byte limits count bytes. Texts the program makes itself (m_macText, m_versionText) are
// Utf8Text. The windows convert each kind at the control (config/text_types.h).

#include <array>
#include <cstdint>
#include <string>

#include "config/text_types.h"

// Number of items of each list; a position outside 0..count-1 means no selection.
namespace form {
inline constexpr int kModeItems = 4;        // T2S, ATC, COD, U2S
inline constexpr int kSerialTypeItems = 3;  // RS-232, RS-422, RS-485
inline constexpr int kBaudItems = 9;        // 1200 ... 115200
inline constexpr int kParityItems = 3;      // NONE, EVEN, ODD
inline constexpr int kDataBitsItems = 2;    // 7, 8
inline constexpr int kStopBitItems = 2;     // 1Bit, 2Bit
inline constexpr int kFlowItemsBase = 2;    // NONE, RTS/CTS (+ XON/XOFF when offered)
inline constexpr int kWlanModeItems = 2;    // Ad-hoc, Infrastructure
inline constexpr int kChannelItems = 16;    // 0 ... 15
inline constexpr int kWepItems = 3;         // None, 64Bit, 128Bit
inline constexpr int kAuthItems = 2;        // Open System, Shared Key

inline constexpr int kNoSelection = -1;

// The third Flow Control item's text; the same in both languages.
inline constexpr const char* kXonXoffItem = "XON/XOFF";

// Items of the baud list, in order.
inline constexpr std::array<uint32_t, kBaudItems> kBaudRates{1200,  2400,  4800,  9600,  14400,
                                                             19200, 38400, 57600, 115200};
}  // namespace form

// State of one WEP key dialog kept between openings: four hex key texts and the key ID.
struct WepKeySet {
    std::array<CodePageText, 4> m_keyText;
    int m_keyId = 0;
};

// State of the start options dialog.
struct StartOptions {
    int m_adhocStart = 0;
    int m_infraStart = 0;
};

struct MainForm {
    // Check boxes (0 or 1; m_eapol may carry the image's two-bit value 0..3).
    int m_arp = 0;
    int m_dhcp = 0;
    int m_eapol = 0;
    int m_tavcfg = 0;
    int m_telnet = 0;
    // Numeric edits (signed, as the form accepts them).
    int m_localPort = 0;
    int m_peerPort = 0;
    int m_timeout = 0;
    int m_waterMark = 0;
    Utf8Text m_macText;
    CodePageText m_ssid;  // at most 32 bytes
    int m_powerDown = 0;
    int m_wlanCfg = 0;
    CodePageText m_comment;  // at most 32 bytes
    int m_remoteSearch = 0;
    int m_multiConn = 0;
    int m_secure = 0;
    Utf8Text m_versionText;

    // Selected positions of the lists (ctl:: names the list); -1 for none.
    int m_modeSel = form::kNoSelection;        // kMode
    int m_serialTypeSel = form::kNoSelection;  // kSerialType
    int m_baudSel = form::kNoSelection;        // kBaudrate
    int m_paritySel = form::kNoSelection;      // kParity
    int m_dataBitsSel = form::kNoSelection;    // kDataBits
    int m_stopBitSel = form::kNoSelection;     // kStopBit
    int m_flowSel = form::kNoSelection;        // kFlowControl
    int m_wlanModeSel = form::kNoSelection;    // kWlanMode
    int m_channelSel = form::kNoSelection;     // kChannel
    int m_wepSel = form::kNoSelection;         // kWep
    int m_authSel = form::kNoSelection;        // kAuthentication
    int m_portSel = form::kNoSelection;        // kComPort, the COM port list
    int m_portCount = 0;                       // entries of the COM port list (the window keeps it)

    // Whether the Flow Control list carries its third item "XON/XOFF".
    bool m_flowHasXonXoff = false;

    // Address controls: first octet in the highest byte.
    uint32_t m_localIp = 0;
    uint32_t m_subnetIp = 0;
    uint32_t m_gatewayIp = 0;
    uint32_t m_peerIp = 0;

    // Account buffers: zero-terminated texts of at most 32 and 8 bytes.
    std::array<uint8_t, 40> m_accountName{};
    std::array<uint8_t, 16> m_accountPassword{};

    // Dialogs that keep their state between openings.
    WepKeySet m_wep64Dlg;
    WepKeySet m_wep128Dlg;
    StartOptions m_startOptDlg;

    int FlowItems() const { return form::kFlowItemsBase + (m_flowHasXonXoff ? 1 : 0); }

    // The account buffers as texts (up to the first zero) and back: clears the whole buffer,
    // then copies at most 32 (8) bytes, so a zero byte always follows.
    CodePageText AccountNameText() const;
    CodePageText AccountPasswordText() const;
    void SetAccountNameText(const CodePageText& name);
    void SetAccountPasswordText(const CodePageText& password);
};

// The device state the decoder takes from the image, read by the form rules and field limits.
struct DeviceState {
    uint8_t productCode = 0;
    uint8_t majorVersion = 0;
    uint8_t minorVersion = 0;
    uint8_t revision = 0;
    int extendedRange = 0;
    int noDhcp = 0;
    int noEapol = 0;
    int allowedIp = 0;
    int remoteSearch = 0;
    int commentFlag = 0;
};
