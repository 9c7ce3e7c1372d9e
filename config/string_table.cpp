/*
 * Keeps the interface texts in two constant tables, one per language, and finds a text by its ID
 * with a binary search. The search works because the rows ascend by ID, a rule checked while
 * compiling, together with the rule that both tables carry the same IDs. One atomic language value
 * is the only state that changes at run time. A lookup without a language reads that value once
 * and passes it on to the lookup that names a table, so a language set later affects later lookups
 * and leaves strings already handed out as they are.
 */
#include "config/string_table.h"

#include "config/string_ids.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <span>

namespace {

// One row of a table. Both members can be built at compile time, which lets the tables be
// constexpr and lets the row order be proved before the program runs.
struct Entry {
    // The search key. Rows are ordered by this number and not by the spelling of the constant, so
    // a new row goes where its numeric value belongs.
    int id;
    // Points to a string literal, which lives as long as the program, so nothing here owns or
    // frees it. LoadString makes a copy for its caller.
    const char* text;
};

// Both tables hold the same IDs, ascending.
constexpr Entry kEnglish[] = {
    {ids::kTitle, "Rallyconf v4.2A (2013/05/31)"},
    {ids::kLocalIpLabel, "Local IP Address"},
    {ids::kSubnetMaskLabel, "Subnet Mask"},
    {ids::kGatewayIpLabel, "Gateway IP Address"},
    {ids::kPeerIpLabel, "Peer IP Address"},
    {ids::kAllowedIpLabel, "Allowed IP Address"},
    {ids::kCommModeLabel, "Communication Mode"},
    {ids::kLocalPortLabel, "Local Port"},
    {ids::kEventByteLabel, "Event Byte"},
    {ids::kTimeoutLabel, "Timeout(s)"},
    {ids::kPeerPortLabel, "Peer Port"},
    {ids::kBlockSizeLabel, "Block Size(Byte)"},
    {ids::kBlockIntervalLabel, "Block Interval(10ms)"},
    {ids::kModeT2s, "TCP Server - T2S"},
    {ids::kModeAtc, "AT Command - ATC"},
    {ids::kModeCod, "TCP Client - COD"},
    {ids::kModeU2s, "UDP - U2S"},
    {ids::kVersion, "Version"},
    {ids::kSerialTypeLabel, "Serial Type"},
    {ids::kBaudrateLabel, "Baudrate"},
    {ids::kParityLabel, "Parity"},
    {ids::kDataBitsLabel, "Data Bits"},
    {ids::kStopBitLabel, "Stop Bit"},
    {ids::kFlowControlLabel, "Flow Control"},
    {ids::kWlanTopologyLabel, "WLAN Topology"},
    {ids::kAdhoc, "Ad-hoc"},
    {ids::kInfrastructure, "Infrastructure"},
    {ids::kSsidLabel, "SSID"},
    {ids::kChannelLabel, "Channel"},
    {ids::kWepLabel, "WEP"},
    {ids::kWepKeyButton, "WEP Key"},
    {ids::kAuthenticationLabel, "Authentication"},
    {ids::kOpenSystem, "Open System"},
    {ids::kSharedKey, "Shared Key"},
    {ids::kWepNone, "None"},
    {ids::kWep64, "64Bit"},
    {ids::kWep128, "128Bit"},
    {ids::kStartOption, "WLAN Start Option"},
    {ids::kAdhocStart, "Try default Ad-hoc connection on boot."},
    {ids::kInfraStart, "Try default infrastructure connection on boot."},
    {ids::kDefaultNetwork, "[SSID : quilmark-tavlink-wlan]"},
    {ids::kKey, "Key"},
    {ids::kKeyId, "Key ID"},
    {ids::kHex, "HEX"},
    {ids::kAscii, "ASCII"},
    {ids::kOk, "OK"},
    {ids::kCancel, "Cancel"},
    {ids::kOptionLabel, "Option"},
    {ids::kArpCheck, "Obtain an IP From The First Received Packet"},
    {ids::kDhcpCheck, "Obtain an IP Automatically(DHCP)"},
    {ids::kPppoeCheck, "Obtain an IP Automatically(PPPoE)"},
    {ids::kRemoteSearchCheck, "IP Address Search"},
    {ids::kWlanCfgCheck, "Set WLAN Variables"},
    {ids::kTavcfgCheck, "MAC Address Search"},
    {ids::kTelnetCheck, "Telnet"},
    {ids::kMultiConnCheck, "Multiple Connection"},
    {ids::kSecureCheck, "SSL"},
    {ids::kCommentLabel, "Comment"},
    {ids::kOpenButton, "Open"},
    {ids::kCloseButton, "Close"},
    {ids::kReadButton, "Read"},
    {ids::kWriteButton, "Write"},
    {ids::kFactoryResetButton, "Factory Reset"},
    {ids::kEapIdButton, "EAPoL ID"},
    {ids::kSetPassword, "Set Password"},
    {ids::kExitButton, "Exit"},
    {ids::kNoResponse, "No response from Tavlink.\r\n\r\n\r\nPlease check the serial cable."},
    {ids::kBadLocalIp, "Writing has failed.[incorrect local IP address]"},
    {ids::kSelectWepLength, "Please select WEP key length first."},
    {ids::kPasswordMismatch, "Please check your password.[password mismatch]"},
    {ids::kTavcfgWarning,
     "If the \"Tavcfg\" is disabled, you cannot search this Tavlink next time.\r\n\r\n"
     "Are you sure to disable this option?"},
    {ids::kSearching, "Searching for the Tavlink(s)..."},
    {ids::kReading, "Reading the environment variables of the Tavlink..."},
    {ids::kWriting, "Writting the environment variables of the Tavlink..."},
    {ids::kNewPasswordLabel, "New Password"},
    {ids::kRetypeLabel, "Retype"},
    {ids::kDeleteCheck, "Delete"},
    {ids::kPasswordLabel, "Password"},
    {ids::kAccountTitle, "Account"},
    {ids::kIdLabel, "ID"},
    {ids::kExitQuestion, "Are you sure to exit the program?"},
    {ids::kAcceptTerms, "I accept the terms in the exemption from liability."},
    {ids::kLanguageLabel, "Language"},
    {ids::kKorean, "Korean"},
    {ids::kEnglish, "English"},
    {ids::kFrench, "Franch"},
    // The program's own texts.
    {ids::kPromptNotAnInteger, "Please enter an integer."},
    {ids::kPromptTooLong, "Please enter no more than %1 characters."},
    {ids::kPromptUnencodable, "The text contains characters that cannot be stored."},
    {ids::kYes, "&Yes"},
    {ids::kNo, "&No"},
    {ids::kIpOctet, "Octet %1 of 4"},
    // Spoken texts of the windows: accessible names and descriptions that a screen reader
    // says for controls with no text of their own.
    {ids::kSpokenLanguageList, "Language of the disclaimer"},
    {ids::kSpokenDisclaimer, "Disclaimer"},
    {ids::kSpokenAppIcon, "Application icon"},
    {ids::kSpokenProgressMessage, "Progress message"},
    {ids::kSpokenProgress, "Progress"},
    {ids::kSpokenComPortList, "COM port"},
    {ids::kSpokenMacAddress, "MAC address"},
    {ids::kSpokenNetworkFrame, "Network addresses"},
    {ids::kSpokenModeFrame, "Communication mode and ports"},
    {ids::kSpokenSerialFrame, "Serial line"},
    {ids::kSpokenWlanFrame, "Wireless LAN"},
    {ids::kSpokenOptionsFrame, "Options"},
    {ids::kSpokenCommentFrame, "Comment"},
    {ids::kSpokenPortFrame, "Serial port of this computer"},
    {ids::kSpokenCommandFrame, "Device commands"},
    {ids::kSpokenIdentityFrame, "Device identity"},
    // The main window's own texts.
    {ids::kAboutCommand, "About Rallyconf"},
    {ids::kSimulatorPort, "simulator"},
    {ids::kMenuFile, "&File"},
    {ids::kMenuQuit, "&Quit"},
    {ids::kMenuDevice, "&Device"},
    {ids::kMenuRead, "&Read"},
    {ids::kMenuWrite, "&Write"},
    {ids::kMenuFactoryReset, "&Factory Reset"},
    {ids::kMenuHelp, "&Help"},
    {ids::kMenuAbout, "&About Rallyconf"},
    {ids::kMenuOpenImage, "&Open Image..."},
    {ids::kMenuSaveImage, "&Save Image..."},
    {ids::kMenuCompareImage, "&Compare with Image..."},
    {ids::kMenuRecentImages, "Recent &Images"},
    {ids::kMenuNoRecentImages, "(none)"},
    {ids::kImageFilter, "Configuration images (*.img);;All files (*)"},
    {ids::kOpenImageTitle, "Open Image"},
    {ids::kSaveReadImageTitle, "Save Image: the settings read from the device"},
    {ids::kSaveFormImageTitle, "Save Image: the edited form, as Write would send it"},
    {ids::kCompareImageTitle, "Compare with Image"},
    {ids::kImageNotOpened, "The image was not opened.\n\n%1"},
    {ids::kImageNotSaved, "The image was not saved.\n\n%1"},
    {ids::kImageOtherProduct,
     "This image is of product %1, the device read last is product %2.\n\nLoad it "
     "anyway?"},
    {ids::kImageSameSettings, "The image holds the same settings as the form."},
    {ids::kImageDiffersIn, "The image differs from the form in:"},
    {ids::kImageOtherBytes, "bytes %1 (no field of the form)"},
    {ids::kMacAddressName, "MAC address"},
    {ids::kMenuVerify, "&Verify"},
    {ids::kMenuVerifyAfterWrite, "Verify &after Write"},
    {ids::kWrittenAndVerified, "Written and verified"},
    {ids::kWrittenNotVerified, "Written, but reading it back found other values in:"},
    {ids::kDeviceHoldsForm, "The device holds the settings of the form."},
    {ids::kDeviceDiffersIn, "The device holds other values than the form in:"},
    {ids::kSpokenChanged, "changed, not written"},
    {ids::kUnwrittenEdits,
     "The form has changes that were not written to the device.\n\nWrite them before the "
     "program ends?"},
    {ids::kDiscardEdits, "&Discard"},
    {ids::kLogSuggestsNoAnswer,
     "Nothing came back from the device. Check the cable, the COM port and the device's power."},
    {ids::kLogSuggestsBaudRate,
     "Bytes came back, but none of them was an answer. The device may be set to another baud "
     "rate."},
    {ids::kLogSuggestsOtherDialect,
     "The device answered in the other console dialect. Check that it is the device you meant "
     "and that it has finished starting, then try again."},
    {ids::kLogHeading, "What was sent (>) and received (<), in ms since the command started:"},
    {ids::kDetailsButton, "&Details"},
    {ids::kCopyButton, "&Copy"},
    {ids::kMenuView, "&View"},
    {ids::kMenuDeviceLog, "Device &Log"},
    {ids::kDeviceLogTitle, "Device Log"},
    // The About box's own text.
    {ids::kAboutTagline, "Configuration tool for Tavlink device servers"},
    {ids::kWriteLeftPart, "offsets 32-%1 hold the new settings, %2-479 the old ones: write again"},
    {ids::kWriteLeftNothing, "nothing was stored; the device keeps its old settings"},
};

// A text added to or removed from one table needs the same change at the same position in the
// other, or the build stops at the assertion below. That check reads the IDs alone and not the
// texts: markers such as %1 and %2, the line breaks and the & of the menu mnemonics have to be
// kept in step by hand. Where a text has both %1 and %2, the number tells which value belongs
// there, so a translation may change the word order but not swap the numbers.
constexpr Entry kKorean[] = {
    {ids::kTitle, "Rallyconf v4.2A (2013/05/31)"},
    {ids::kLocalIpLabel, "제품 IP 주소"},
    {ids::kSubnetMaskLabel, "서브넷 마스크"},
    {ids::kGatewayIpLabel, "게이트웨이 IP 주소"},
    {ids::kPeerIpLabel, "통신 할 주소"},
    {ids::kAllowedIpLabel, "접속 허용 IP 주소"},
    {ids::kCommModeLabel, "통신모드"},
    {ids::kLocalPortLabel, "제품 로컬포트"},
    {ids::kEventByteLabel, "접속전 데이터 크기"},
    {ids::kTimeoutLabel, "접속종료 대기시간(초)"},
    {ids::kPeerPortLabel, "통신 할 포트"},
    {ids::kBlockSizeLabel, "패킷 블럭 설정(바이트)"},
    {ids::kBlockIntervalLabel, "데이터 수집 시간(10ms)"},
    {ids::kModeT2s, "TCP 서버 - T2S"},
    {ids::kModeAtc, "AT 명령 - ATC"},
    {ids::kModeCod, "TCP 클라이언트 - COD"},
    {ids::kModeU2s, "UDP - U2S"},
    {ids::kVersion, "버전"},
    {ids::kSerialTypeLabel, "시리얼 종류"},
    {ids::kBaudrateLabel, "시리얼 통신속도"},
    {ids::kParityLabel, "패리티"},
    {ids::kDataBitsLabel, "데이터 비트"},
    {ids::kStopBitLabel, "정지 비트"},
    {ids::kFlowControlLabel, "흐름 제어"},
    {ids::kWlanTopologyLabel, "무선랜 종류"},
    {ids::kAdhoc, "애드혹"},
    {ids::kInfrastructure, "인프라스트럭처"},
    {ids::kSsidLabel, "SSID"},
    {ids::kChannelLabel, "채널"},
    {ids::kWepLabel, "WEP"},
    {ids::kWepKeyButton, "WEP 키"},
    {ids::kAuthenticationLabel, "인증 방식"},
    {ids::kOpenSystem, "개방 모드"},
    {ids::kSharedKey, "공유 모드"},
    {ids::kWepNone, "사용안함"},
    {ids::kWep64, "64 비트"},
    {ids::kWep128, "128 비트"},
    {ids::kStartOption, "무선랜 시작 옵션"},
    {ids::kAdhocStart, "부팅시 애드혹으로 접속 시도"},
    {ids::kInfraStart, "부팅시 인프라스트럭처로 접속 시도"},
    {ids::kDefaultNetwork, "[SSID : quilmark-tavlink-wlan]"},
    {ids::kKey, "키"},
    {ids::kKeyId, "키 아이디"},
    {ids::kHex, "16진수"},
    {ids::kAscii, "ASCII"},
    {ids::kOk, "확인"},
    {ids::kCancel, "취소"},
    {ids::kOptionLabel, "옵션"},
    {ids::kArpCheck, "처음수신된 패킷에서 IP 주소 얻기"},
    {ids::kDhcpCheck, "자동으로 IP 주소 받기(DHCP)"},
    {ids::kPppoeCheck, "아이디로 IP 주소 받기(PPPoE)"},
    {ids::kRemoteSearchCheck, "IP 주소 검색"},
    {ids::kWlanCfgCheck, "무선랜 설정값 변경"},
    {ids::kTavcfgCheck, "MAC 주소 검색"},
    {ids::kTelnetCheck, "텔넷"},
    {ids::kMultiConnCheck, "다중 접속"},
    {ids::kSecureCheck, "SSL 보안통신"},
    {ids::kCommentLabel, "설명"},
    {ids::kOpenButton, "열기"},
    {ids::kCloseButton, "닫기"},
    {ids::kReadButton, "읽기"},
    {ids::kWriteButton, "저장"},
    {ids::kFactoryResetButton, "설정 값 초기화"},
    {ids::kEapIdButton, "EAPoL 아이디"},
    {ids::kSetPassword, "비밀번호설정"},
    {ids::kExitButton, "종료"},
    {ids::kNoResponse,
     "제품(Tavlink)으로 부터 응답이 없습니다.\r\n\r\n\r\n시리얼 케이블 연결 상태를 확인하세요."},
    {ids::kBadLocalIp, "제품 IP 주소 설정이 잘 못 되었습니다."},
    {ids::kSelectWepLength, "WEP 키의 길이를 먼저 선택해 주시기 바랍니다."},
    {ids::kPasswordMismatch, "비밀번호가 일치하지 않습니다."},
    {ids::kTavcfgWarning,
     "이 체크박스를 해제하면 제품(Tavlink)이 검색되지 않습니다. 그래도 해제하시겠습니까?"},
    {ids::kSearching, "제품(Tavlink)을 검색 중 입니다."},
    {ids::kReading, "제품(Tavlink)의 설정 값을 읽는 중 입니다."},
    {ids::kWriting, "제품(Tavlink)에 설정 값을 저장 중 입니다."},
    {ids::kNewPasswordLabel, "신규 비밀번호"},
    {ids::kRetypeLabel, "재 입력"},
    {ids::kDeleteCheck, "삭제"},
    {ids::kPasswordLabel, "비밀번호"},
    {ids::kAccountTitle, "계정 설정"},
    {ids::kIdLabel, "아이디"},
    {ids::kExitQuestion, "프로그램을 종료하시겠습니까?"},
    {ids::kAcceptTerms, "면책 고지 사항에 명시된 약관에 동의 합니다."},
    {ids::kLanguageLabel, "언어"},
    {ids::kKorean, "한국어"},
    {ids::kEnglish, "영어"},
    {ids::kFrench, "프랑스어"},
    // The program's own texts.
    {ids::kPromptNotAnInteger, "정수를 입력하십시오."},
    {ids::kPromptTooLong, "%1바이트 이하로 입력하십시오. 한글은 한 글자가 2바이트입니다."},
    {ids::kPromptUnencodable, "저장할 수 없는 문자가 들어 있습니다."},
    {ids::kYes, "예(&Y)"},
    {ids::kNo, "아니요(&N)"},
    {ids::kIpOctet, "IP 주소 %1번째 칸 (4칸 중)"},
    // Spoken texts of the windows, as in the English table.
    {ids::kSpokenLanguageList, "면책 고지 언어"},
    {ids::kSpokenDisclaimer, "면책 고지"},
    {ids::kSpokenAppIcon, "프로그램 아이콘"},
    {ids::kSpokenProgressMessage, "진행 메시지"},
    {ids::kSpokenProgress, "진행률"},
    {ids::kSpokenComPortList, "COM 포트"},
    {ids::kSpokenMacAddress, "MAC 주소"},
    {ids::kSpokenNetworkFrame, "네트워크 주소"},
    {ids::kSpokenModeFrame, "통신 모드와 포트"},
    {ids::kSpokenSerialFrame, "시리얼 통신 설정"},
    {ids::kSpokenWlanFrame, "무선랜"},
    {ids::kSpokenOptionsFrame, "옵션"},
    {ids::kSpokenCommentFrame, "설명"},
    {ids::kSpokenPortFrame, "이 컴퓨터의 시리얼 포트"},
    {ids::kSpokenCommandFrame, "장치 명령"},
    {ids::kSpokenIdentityFrame, "장치 정보"},
    // The main window's own texts.
    {ids::kAboutCommand, "Rallyconf 정보"},
    {ids::kSimulatorPort, "시뮬레이터"},
    {ids::kMenuFile, "파일(&F)"},
    {ids::kMenuQuit, "끝내기(&Q)"},
    {ids::kMenuDevice, "장치(&D)"},
    {ids::kMenuRead, "읽기(&R)"},
    {ids::kMenuWrite, "저장(&W)"},
    {ids::kMenuFactoryReset, "설정 값 초기화(&F)"},
    {ids::kMenuHelp, "도움말(&H)"},
    {ids::kMenuAbout, "Rallyconf 정보(&A)"},
    {ids::kMenuOpenImage, "이미지 열기(&O)..."},
    {ids::kMenuSaveImage, "이미지 저장(&S)..."},
    {ids::kMenuCompareImage, "이미지와 비교(&C)..."},
    {ids::kMenuRecentImages, "최근 이미지(&I)"},
    {ids::kMenuNoRecentImages, "(없음)"},
    {ids::kImageFilter, "설정 이미지 (*.img);;모든 파일 (*)"},
    {ids::kOpenImageTitle, "이미지 열기"},
    {ids::kSaveReadImageTitle, "이미지 저장: 제품에서 읽은 설정 값"},
    {ids::kSaveFormImageTitle, "이미지 저장: 편집한 설정 값 (저장 시 보낼 내용)"},
    {ids::kCompareImageTitle, "이미지와 비교"},
    {ids::kImageNotOpened, "이미지를 열지 못했습니다.\n\n%1"},
    {ids::kImageNotSaved, "이미지를 저장하지 못했습니다.\n\n%1"},
    {ids::kImageOtherProduct,
     "이 이미지는 제품 코드 %1의 것이고, 마지막으로 읽은 제품은 제품 코드 %2입니다.\n\n"
     "그래도 불러오시겠습니까?"},
    {ids::kImageSameSettings, "이미지의 설정 값이 화면의 설정 값과 같습니다."},
    {ids::kImageDiffersIn, "이미지와 화면의 설정 값이 다른 항목:"},
    {ids::kImageOtherBytes, "%1 바이트 (화면에 없는 값)"},
    {ids::kMacAddressName, "MAC 주소"},
    {ids::kMenuVerify, "검증(&V)"},
    {ids::kMenuVerifyAfterWrite, "저장 후 검증(&A)"},
    {ids::kWrittenAndVerified, "저장하고 검증했습니다."},
    {ids::kWrittenNotVerified, "저장했지만, 다시 읽어 보니 다음 항목의 값이 다릅니다:"},
    {ids::kDeviceHoldsForm, "제품의 설정 값이 화면의 설정 값과 같습니다."},
    {ids::kDeviceDiffersIn, "제품과 화면의 설정 값이 다른 항목:"},
    {ids::kSpokenChanged, "변경됨, 저장 안 됨"},
    {ids::kUnwrittenEdits,
     "화면에서 바꾼 설정 값이 아직 제품에 저장되지 않았습니다.\n\n프로그램을 끝내기 전에 "
     "저장하시겠습니까?"},
    {ids::kDiscardEdits, "버리기(&D)"},
    {ids::kLogSuggestsNoAnswer,
     "장치에서 아무 응답이 없습니다. 케이블, COM 포트, 장치 전원을 확인하십시오."},
    {ids::kLogSuggestsBaudRate,
     "데이터는 수신되었지만 응답으로 인식된 것이 없습니다. 장치의 통신 속도가 다르게 설정되어 "
     "있을 수 있습니다."},
    {ids::kLogSuggestsOtherDialect,
     "장치가 다른 콘솔 방식으로 응답했습니다. 의도한 장치인지, 부팅이 끝났는지 확인한 뒤 다시 "
     "시도하십시오."},
    {ids::kLogHeading, "보낸 내용(>)과 받은 내용(<), 명령 시작 후 경과 시간(ms):"},
    {ids::kDetailsButton, "자세히(&D)"},
    {ids::kCopyButton, "복사(&C)"},
    {ids::kMenuView, "보기(&V)"},
    {ids::kMenuDeviceLog, "장치 통신 기록(&L)"},
    {ids::kDeviceLogTitle, "장치 통신 기록"},
    // The About box's own text.
    {ids::kAboutTagline, "Tavlink 디바이스 서버 설정 도구"},
    {ids::kWriteLeftPart,
     "오프셋 32-%1에는 새 설정이, %2-479에는 이전 설정이 들어 있습니다: 다시 저장하십시오"},
    {ids::kWriteLeftNothing, "아무것도 저장되지 않았습니다. 장치에는 이전 설정이 그대로 있습니다"},
};

// Proves two things in one pass: row i of both tables has the same ID, and the IDs strictly
// ascend. Taking the arrays by reference keeps their lengths N and M as compile-time values, so a
// table can grow without a count being maintained anywhere.
template <std::size_t N, std::size_t M>
constexpr bool SameAscendingIds(const Entry (&a)[N], const Entry (&b)[M]) {
    // Has to come before the loop, which indexes both arrays with a bound taken from the first
    // one. With N = 3 and M = 2, b[2] would lie outside the second table.
    if (N != M) {
        return false;
    }
    // Runs over the rows of the first table. Once the lengths are known to be equal, the same
    // index is valid in the second one too.
    for (std::size_t i = 0; i < N; ++i) {
        // The order is tested in the first table alone, because equal IDs row by row carry it over
        // to the second. The test i > 0 keeps a[i - 1] inside the array at the first row. The
        // comparison is >=, so a duplicate fails as well as a wrong order: 10, 20, 20 is rejected
        // at i = 2, and 10, 30, 20 at the same place.
        if (a[i].id != b[i].id || (i > 0 && a[i - 1].id >= a[i].id)) {
            return false;
        }
    }
    // Reached when each row passed, and also for the trivial case of a single row present in both
    // tables.
    return true;
}
// Turns a misplaced, doubled or one-sided row into a build error. Without it such a row would show
// up at run time as a text that LoadString cannot find, because a binary search over unsorted rows
// may step past the right one.
static_assert(SameAscendingIds(kEnglish, kKorean), "the tables hold the same IDs, ascending");

// Decided once at start-up; atomic so a lookup from any thread sees a whole value.
std::atomic<InterfaceLanguage> gLanguage{InterfaceLanguage::kEnglish};

// Gives both tables one common type. The arrays may differ in type by their length, while a span
// holds just a pointer and a count. No row is copied, and the span stays valid for the whole run
// because the arrays have static storage.
std::span<const Entry> TableOf(InterfaceLanguage language) {
    // Korean is the one value tested for, and any other value gets the English table. An
    // enumerator added to InterfaceLanguage would therefore show English texts until it has a
    // branch here.
    if (language == InterfaceLanguage::kKorean) {
        // The array converts to a span with its full length, so the callers' begin and end follow
        // the table when rows are added.
        return kKorean;
    }
    return kEnglish;
}

}  // namespace

// Takes effect with the next lookup that names no language. It tells nobody about the change, and
// texts fetched earlier are independent copies, so a window that already shows its labels keeps
// them.
void SetInterfaceLanguage(InterfaceLanguage language) {
    // A sequentially consistent store, the default of std::atomic: a thread that reads the new
    // language also sees what this thread wrote before it.
    gLanguage.store(language);
}

// Returns the value at the moment of the call. Code that needs several texts in one language while
// another thread may change it can read it once here and pass it to the two-argument LoadString.
InterfaceLanguage GetInterfaceLanguage() {
    return gLanguage.load();
}

// Reads the language a single time and leaves the search to the overload below, so both forms
// treat unknown IDs alike and one lookup cannot mix the two tables.
std::string LoadString(int id) {
    return LoadString(GetInterfaceLanguage(), id);
}

// Looks for the row in the table of the given language without touching the interface language, so
// both texts of an ID can be fetched next to each other.
std::string LoadString(InterfaceLanguage language, int id) {
    const auto table = TableOf(language);
    // Finds the first row whose ID is not less than the wanted one. The lambda takes the row first
    // and the key second, the order in which std::lower_bound calls it. With rows 10, 20, 30, the
    // key 20 stops at the row 20, the key 25 stops at the row 30, and the key 31 gives the end.
    const auto it = std::lower_bound(table.begin(), table.end(), id,
                                     [](const Entry& e, int key) { return e.id < key; });
    // The end has to be tested first, since there is no row to read there. The second test is
    // needed because lower_bound gives a position, not a match: the key 25 above arrives at the
    // row 30 and is turned away here.
    if (it == table.end() || it->id != id) {
        // An unknown ID gives an empty string and no exception. Neither table has an empty text,
        // so an empty result does mean that the ID is missing.
        return {};
    }
    // Builds a std::string from the literal, so the caller owns its text and may fill in markers
    // such as %1 without changing the table.
    return it->text;
}

// Lists the IDs in table order, which the assertion above makes ascending and free of duplicates.
// For the same reason both languages give equal lists.
std::vector<int> StringIds(InterfaceLanguage language) {
    // This local vector shares its name with the namespace ids, whose constants fill the tables.
    // The two are unrelated.
    std::vector<int> ids;
    // Rows are read by reference from the static table, and the span that TableOf returns is kept
    // alive by the loop itself.
    for (const Entry& e : TableOf(language)) {
        ids.push_back(e.id);
    }
    return ids;
}
