#include "config/string_table.h"

#include <algorithm>
#include <atomic>
#include <span>

namespace {

struct Entry {
    int id;
    const char* text;
};

// Both tables hold the same IDs, ascending.
constexpr Entry kEnglish[] = {
    {102, "Rallyconf v4.2A (2013/05/31)"},
    {103, "Local IP Address"},
    {104, "Subnet Mask"},
    {105, "Gateway IP Address"},
    {106, "Peer IP Address"},
    {107, "Allowed IP Address"},
    {108, "Communication Mode"},
    {109, "Local Port"},
    {1045, "Event Byte"},
    {1046, "Timeout(s)"},
    {1047, "Peer Port"},
    {1048, "Block Size(Byte)"},
    {1049, "Block Interval(10ms)"},
    {1050, "TCP Server - T2S"},
    {1051, "AT Command - ATC"},
    {1052, "TCP Client - COD"},
    {1053, "UDP - U2S"},
    {1054, "Version"},
    {1055, "Serial Type"},
    {1056, "Baudrate"},
    {1057, "Parity"},
    {1058, "Data Bits"},
    {1059, "Stop Bit"},
    {1060, "Flow Control"},
    {1061, "WLAN Topology"},
    {1062, "Ad-hoc"},
    {1063, "Infrastructure"},
    {1064, "SSID"},
    {1065, "Channel"},
    {1066, "WEP"},
    {1067, "WEP Key"},
    {1068, "Authentication"},
    {1069, "Open System"},
    {1070, "Shared Key"},
    {1071, "None"},
    {1072, "64Bit"},
    {1073, "128Bit"},
    {1074, "WLAN Start Option"},
    {1075, "Try default Ad-hoc connection on boot."},
    {1076, "Try default infrastructure connection on boot."},
    {1077, "[SSID : quilmark-tavlink-wlan]"},
    {1078, "Key"},
    {1079, "Key ID"},
    {1080, "HEX"},
    {1081, "ASCII"},
    {1082, "OK"},
    {1083, "Cancel"},
    {1084, "Option"},
    {1085, "Obtain an IP From The First Received Packet"},
    {1086, "Obtain an IP Automatically(DHCP)"},
    {1087, "Obtain an IP Automatically(PPPoE)"},
    {1088, "IP Address Search"},
    {1089, "Set WLAN Variables"},
    {1090, "MAC Address Search"},
    {1091, "Telnet"},
    {1092, "Multiple Connection"},
    {1094, "SSL"},
    {1095, "Comment"},
    {1096, "Open"},
    {1097, "Close"},
    {1098, "Read"},
    {1099, "Write"},
    {1100, "Factory Reset"},
    {1101, "EAPoL ID"},
    {1102, "Set Password"},
    {1103, "Exit"},
    {1104, "No response from Tavlink.\r\n\r\n\r\nPlease check the serial cable."},
    {1105, "Writing has failed.[incorrect local IP address]"},
    {1106, "Please select WEP key length first."},
    {1107, "Please check your password.[password mismatch]"},
    {1108,
     "If the \"Tavcfg\" is disabled, you cannot search this Tavlink next time.\r\n\r\n"
     "Are you sure to disable this option?"},
    {1109, "Searching for the Tavlink(s)..."},
    {1110, "Reading the environment variables of the Tavlink..."},
    {1111, "Writting the environment variables of the Tavlink..."},
    {1112, "New Password"},
    {1113, "Retype"},
    {1114, "Delete"},
    {1115, "Password"},
    {1116, "Account"},
    {1117, "ID"},
    {1118, "Are you sure to exit the program?"},
    {1119, "I accept the terms in the exemption from liability."},
    {1120, "Language"},
    {1121, "Korean"},
    {1122, "English"},
    {1123, "Franch"},

    // Spoken texts of the windows: accessible names and descriptions that a screen reader
    // says for controls with no text of their own (2100-2199).
    {2101, "Language of the disclaimer"},
    {2102, "Disclaimer"},
    {2103, "Application icon"},
    {2104, "Progress message"},
    {2105, "Progress"},
};

constexpr Entry kKorean[] = {
    {102, "Rallyconf v4.2A (2013/05/31)"},
    {103, "제품 IP 주소"},
    {104, "서브넷 마스크"},
    {105, "게이트웨이 IP 주소"},
    {106, "통신 할 주소"},
    {107, "접속 허용 IP 주소"},
    {108, "통신모드"},
    {109, "제품 로컬포트"},
    {1045, "접속전 데이터 크기"},
    {1046, "접속종료 대기시간(초)"},
    {1047, "통신 할 포트"},
    {1048, "패킷 블럭 설정(바이트)"},
    {1049, "데이터 수집 시간(10ms)"},
    {1050, "TCP 서버 - T2S"},
    {1051, "AT 명령 - ATC"},
    {1052, "TCP 클라이언트 - COD"},
    {1053, "UDP - U2S"},
    {1054, "버전"},
    {1055, "시리얼 종류"},
    {1056, "시리얼 통신속도"},
    {1057, "패리티"},
    {1058, "데이터 비트"},
    {1059, "정지 비트"},
    {1060, "흐름 제어"},
    {1061, "무선랜 종류"},
    {1062, "애드혹"},
    {1063, "인프라스트럭처"},
    {1064, "SSID"},
    {1065, "채널"},
    {1066, "WEP"},
    {1067, "WEP 키"},
    {1068, "인증 방식"},
    {1069, "개방 모드"},
    {1070, "공유 모드"},
    {1071, "사용안함"},
    {1072, "64 비트"},
    {1073, "128 비트"},
    {1074, "무선랜 시작 옵션"},
    {1075, "부팅시 애드혹으로 접속 시도"},
    {1076, "부팅시 인프라스트럭처로 접속 시도"},
    {1077, "[SSID : quilmark-tavlink-wlan]"},
    {1078, "키"},
    {1079, "키 아이디"},
    {1080, "16진수"},
    {1081, "ASCII"},
    {1082, "확인"},
    {1083, "취소"},
    {1084, "옵션"},
    {1085, "처음수신된 패킷에서 IP 주소 얻기"},
    {1086, "자동으로 IP 주소 받기(DHCP)"},
    {1087, "아이디로 IP 주소 받기(PPPoE)"},
    {1088, "IP 주소 검색"},
    {1089, "무선랜 설정값 변경"},
    {1090, "MAC 주소 검색"},
    {1091, "텔넷"},
    {1092, "다중 접속"},
    {1094, "SSL 보안통신"},
    {1095, "설명"},
    {1096, "열기"},
    {1097, "닫기"},
    {1098, "읽기"},
    {1099, "저장"},
    {1100, "설정 값 초기화"},
    {1101, "EAPoL 아이디"},
    {1102, "비밀번호설정"},
    {1103, "종료"},
    {1104,
     "제품(Tavlink)으로 부터 응답이 없습니다.\r\n\r\n\r\n시리얼 케이블 연결 상태를 확인하세요."},
    {1105, "제품 IP 주소 설정이 잘 못 되었습니다."},
    {1106, "WEP 키의 길이를 먼저 선택해 주시기 바랍니다."},
    {1107, "비밀번호가 일치하지 않습니다."},
    {1108, "이 체크박스를 해제하면 제품(Tavlink)이 검색되지 않습니다. 그래도 해제하시겠습니까?"},
    {1109, "제품(Tavlink)을 검색 중 입니다."},
    {1110, "제품(Tavlink)의 설정 값을 읽는 중 입니다."},
    {1111, "제품(Tavlink)에 설정 값을 저장 중 입니다."},
    {1112, "신규 비밀번호"},
    {1113, "재 입력"},
    {1114, "삭제"},
    {1115, "비밀번호"},
    {1116, "계정 설정"},
    {1117, "아이디"},
    {1118, "프로그램을 종료하시겠습니까?"},
    {1119, "면책 고지 사항에 명시된 약관에 동의 합니다."},
    {1120, "언어"},
    {1121, "한국어"},
    {1122, "영어"},
    {1123, "프랑스어"},

    // Spoken texts of the windows (2100-2199), as in the English table.
    {2101, "면책 고지 언어"},
    {2102, "면책 고지"},
    {2103, "프로그램 아이콘"},
    {2104, "진행 메시지"},
    {2105, "진행률"},
};

// Decided once at start-up; atomic so a lookup from any thread sees a whole value.
std::atomic<InterfaceLanguage> gLanguage{InterfaceLanguage::English};

std::span<const Entry> TableOf(InterfaceLanguage language) {
    if (language == InterfaceLanguage::Korean) {
        return kKorean;
    }
    return kEnglish;
}

}  // namespace

void SetInterfaceLanguage(InterfaceLanguage language) {
    gLanguage.store(language);
}

InterfaceLanguage GetInterfaceLanguage() {
    return gLanguage.load();
}

std::string LoadString(int id) {
    return LoadString(GetInterfaceLanguage(), id);
}

std::string LoadString(InterfaceLanguage language, int id) {
    const auto table = TableOf(language);
    const auto it = std::lower_bound(table.begin(), table.end(), id,
                                     [](const Entry& e, int key) { return e.id < key; });
    if (it == table.end() || it->id != id) {
        return {};
    }
    return it->text;
}

std::vector<int> StringIds(InterfaceLanguage language) {
    std::vector<int> ids;
    for (const Entry& e : TableOf(language)) {
        ids.push_back(e.id);
    }
    return ids;
}
