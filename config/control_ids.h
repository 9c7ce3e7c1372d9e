#pragma once
// Control IDs of the windows' forms. The main window's in namespace ctl, the secondary
// dialogs' in nested namespaces.

namespace ctl {

// Main window: buttons.
inline constexpr int kOpen = 1051;
inline constexpr int kClose = 1052;
inline constexpr int kRead = 1030;
inline constexpr int kWrite = 1033;
inline constexpr int kEapId = 1035;
inline constexpr int kChangePwd = 1031;
inline constexpr int kExit = 1036;
inline constexpr int kInitEnv = 1074;
inline constexpr int kWepKey = 1026;
inline constexpr int kStartOption = 1032;

// Main window: address controls.
inline constexpr int kLocalIp = 1007;
inline constexpr int kSubnetMask = 1008;
inline constexpr int kGatewayIp = 1010;
inline constexpr int kPeerIp = 1013;

// Main window: check boxes.
inline constexpr int kDhcp = 1039;
inline constexpr int kArp = 1038;
inline constexpr int kPppoe = 1040;
inline constexpr int kSecure = 1042;
inline constexpr int kTavcfg = 1037;
inline constexpr int kTelnet = 1041;
inline constexpr int kWlanCfg = 1029;
inline constexpr int kEapol = 1027;
inline constexpr int kPowerDown = 1028;
inline constexpr int kMultiConn = 1047;
inline constexpr int kRemoteSearch = 1048;

// Main window: lists.
inline constexpr int kMode = 1020;
inline constexpr int kSerialType = 1019;
inline constexpr int kBaudrate = 1014;
inline constexpr int kParity = 1015;
inline constexpr int kDataBits = 1016;
inline constexpr int kStopBit = 1034;
inline constexpr int kFlowControl = 1017;
inline constexpr int kWlanMode = 1004;
inline constexpr int kChannel = 1003;
inline constexpr int kWep = 1005;
inline constexpr int kAuthentication = 1009;
inline constexpr int kComPort = 1006;

// Main window: edits.
inline constexpr int kLocalPort = 1023;
inline constexpr int kTimeout = 1021;
inline constexpr int kWaterMark = 1022;
inline constexpr int kPeerPort = 1024;
inline constexpr int kSsid = 1001;
inline constexpr int kComment = 1049;

// Main window: read-only texts and labels.
inline constexpr int kMacText = 1018;
inline constexpr int kVersionText = 1050;
inline constexpr int kLabelLocalIp = 1075;
inline constexpr int kLabelSubnetMask = 1076;
inline constexpr int kLabelGatewayIp = 1077;
inline constexpr int kLabelPeerIp = 1044;  // set by the form rules
inline constexpr int kLabelMode = 1078;
inline constexpr int kLabelLocalPort = 1079;
inline constexpr int kLabelTimeout = 1080;    // set by the form rules
inline constexpr int kLabelWaterMark = 1081;  // set by the form rules
inline constexpr int kLabelPeerPort = 1082;
inline constexpr int kLabelSerialType = 1083;
inline constexpr int kLabelBaudrate = 1084;
inline constexpr int kLabelParity = 1085;
inline constexpr int kLabelDataBits = 1086;
inline constexpr int kLabelStopBit = 1087;
inline constexpr int kLabelFlowControl = 1088;
inline constexpr int kLabelWlanMode = 1089;
inline constexpr int kLabelSsid = 1090;
inline constexpr int kLabelChannel = 1091;
inline constexpr int kLabelWep = 1092;
inline constexpr int kLabelAuthentication = 1093;
inline constexpr int kLabelOptions = 1100;
inline constexpr int kLabelComment = 1101;

// Buttons every dialog shares.
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;

// Password dialog.
namespace pwd {
inline constexpr int kLabelNew = 1102;
inline constexpr int kNewPassword = 1120;
inline constexpr int kLabelRetype = 1103;
inline constexpr int kRetypePassword = 1121;
inline constexpr int kDelete = 1122;
}  // namespace pwd

// Account dialog.
namespace account {
inline constexpr int kLabelId = 1105;
inline constexpr int kId = 1110;
inline constexpr int kLabelPassword = 1106;
inline constexpr int kLabelRetype = 1103;
inline constexpr int kPassword = 1111;
inline constexpr int kRetype = 1112;
}  // namespace account

// Start options dialog.
namespace startopt {
inline constexpr int kAdhocStart = 1041;
inline constexpr int kInfraStart = 1042;
inline constexpr int kNetworkLine = 1099;
}  // namespace startopt

// WEP key dialogs: labels shared by both; edits, format lists and key ID list per dialog.
namespace wep {
inline constexpr int kKeyLabels[4] = {1094, 1095, 1096, 1097};
inline constexpr int kLabelKeyId = 1098;
}  // namespace wep
namespace wep64 {
inline constexpr int kKeyEdits[4] = {1052, 1053, 1054, 1055};
inline constexpr int kFormatLists[4] = {1056, 1057, 1058, 1059};
inline constexpr int kKeyIdList = 1100;
}  // namespace wep64
namespace wep128 {
inline constexpr int kKeyEdits[4] = {1069, 1070, 1071, 1072};
inline constexpr int kFormatLists[4] = {1073, 1074, 1075, 1076};
inline constexpr int kKeyIdList = 1101;
}  // namespace wep128

}  // namespace ctl
