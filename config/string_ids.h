#pragma once
// The IDs of the string tables (config/string_table.cpp), one name each. Every lookup names its
// text through these: LoadString(ids::kTitle).

namespace ids {

// The texts of the device's tables.
inline constexpr int kTitle = 102;  // the program's name, version and date
inline constexpr int kLocalIpLabel = 103;
inline constexpr int kSubnetMaskLabel = 104;
inline constexpr int kGatewayIpLabel = 105;
inline constexpr int kPeerIpLabel = 106;
inline constexpr int kAllowedIpLabel = 107;
inline constexpr int kCommModeLabel = 108;
inline constexpr int kLocalPortLabel = 109;
inline constexpr int kEventByteLabel = 1045;
inline constexpr int kTimeoutLabel = 1046;
inline constexpr int kPeerPortLabel = 1047;
inline constexpr int kBlockSizeLabel = 1048;
inline constexpr int kBlockIntervalLabel = 1049;
inline constexpr int kModeT2s = 1050;
inline constexpr int kModeAtc = 1051;
inline constexpr int kModeCod = 1052;
inline constexpr int kModeU2s = 1053;
inline constexpr int kVersion = 1054;  // start of the version line
inline constexpr int kSerialTypeLabel = 1055;
inline constexpr int kBaudrateLabel = 1056;
inline constexpr int kParityLabel = 1057;
inline constexpr int kDataBitsLabel = 1058;
inline constexpr int kStopBitLabel = 1059;
inline constexpr int kFlowControlLabel = 1060;
inline constexpr int kWlanTopologyLabel = 1061;
inline constexpr int kAdhoc = 1062;
inline constexpr int kInfrastructure = 1063;
inline constexpr int kSsidLabel = 1064;
inline constexpr int kChannelLabel = 1065;
inline constexpr int kWepLabel = 1066;
inline constexpr int kWepKeyButton = 1067;
inline constexpr int kAuthenticationLabel = 1068;
inline constexpr int kOpenSystem = 1069;
inline constexpr int kSharedKey = 1070;
inline constexpr int kWepNone = 1071;
inline constexpr int kWep64 = 1072;
inline constexpr int kWep128 = 1073;
inline constexpr int kStartOption = 1074;
inline constexpr int kAdhocStart = 1075;
inline constexpr int kInfraStart = 1076;
inline constexpr int kDefaultNetwork = 1077;
inline constexpr int kKey = 1078;
inline constexpr int kKeyId = 1079;
inline constexpr int kHex = 1080;
inline constexpr int kAscii = 1081;
inline constexpr int kOk = 1082;
inline constexpr int kCancel = 1083;
inline constexpr int kOptionLabel = 1084;
inline constexpr int kArpCheck = 1085;
inline constexpr int kDhcpCheck = 1086;
inline constexpr int kPppoeCheck = 1087;
inline constexpr int kRemoteSearchCheck = 1088;
inline constexpr int kWlanCfgCheck = 1089;
inline constexpr int kTavcfgCheck = 1090;
inline constexpr int kTelnetCheck = 1091;
inline constexpr int kMultiConnCheck = 1092;
inline constexpr int kSecureCheck = 1094;
inline constexpr int kCommentLabel = 1095;
inline constexpr int kOpenButton = 1096;
inline constexpr int kCloseButton = 1097;
inline constexpr int kReadButton = 1098;
inline constexpr int kWriteButton = 1099;
inline constexpr int kFactoryResetButton = 1100;
inline constexpr int kEapIdButton = 1101;
inline constexpr int kSetPassword = 1102;
inline constexpr int kExitButton = 1103;
inline constexpr int kNoResponse = 1104;
inline constexpr int kBadLocalIp = 1105;
inline constexpr int kSelectWepLength = 1106;
inline constexpr int kPasswordMismatch = 1107;
inline constexpr int kTavcfgWarning = 1108;
inline constexpr int kSearching = 1109;
inline constexpr int kReading = 1110;
inline constexpr int kWriting = 1111;
inline constexpr int kNewPasswordLabel = 1112;
inline constexpr int kRetypeLabel = 1113;
inline constexpr int kDeleteCheck = 1114;
inline constexpr int kPasswordLabel = 1115;
inline constexpr int kAccountTitle = 1116;
inline constexpr int kIdLabel = 1117;
inline constexpr int kExitQuestion = 1118;
inline constexpr int kAcceptTerms = 1119;
inline constexpr int kLanguageLabel = 1120;
inline constexpr int kKorean = 1121;
inline constexpr int kEnglish = 1122;
inline constexpr int kFrench = 1123;

// The program's own texts, from here up: the dialog framework's prompts and controls. "%1"
// stands for a number filled in where the text is shown.
inline constexpr int kFirstProgramId = 2001;
inline constexpr int kPromptNotAnInteger = 2001;  // a numeric field holds no whole number
inline constexpr int kPromptTooLong = 2002;       // a text over its limit of %1 bytes
inline constexpr int kPromptUnencodable = 2003;   // characters the device cannot store
inline constexpr int kYes = 2004;                 // message box buttons
inline constexpr int kNo = 2005;
inline constexpr int kIpOctet = 2006;  // accessible name of field %1 of an IPv4 address

// Spoken texts of the windows: accessible names and descriptions a screen reader says for
// controls with no text of their own.
inline constexpr int kSpokenLanguageList = 2101;     // the agreement's language list
inline constexpr int kSpokenDisclaimer = 2102;       // the agreement's document
inline constexpr int kSpokenAppIcon = 2103;          // the About box's icon
inline constexpr int kSpokenProgressMessage = 2104;  // the progress window's text
inline constexpr int kSpokenProgress = 2105;         // the progress window's bar
inline constexpr int kSpokenComPortList = 2106;      // the main window's COM port list
inline constexpr int kSpokenMacAddress = 2107;       // the main window's MAC line
// The main window's frames, which have no title: what each holds.
inline constexpr int kSpokenNetworkFrame = 2108;
inline constexpr int kSpokenModeFrame = 2109;
inline constexpr int kSpokenSerialFrame = 2110;
inline constexpr int kSpokenWlanFrame = 2111;
inline constexpr int kSpokenOptionsFrame = 2112;
inline constexpr int kSpokenCommentFrame = 2113;
inline constexpr int kSpokenPortFrame = 2114;
inline constexpr int kSpokenCommandFrame = 2115;
inline constexpr int kSpokenIdentityFrame = 2116;

// The main window's own texts.
inline constexpr int kAboutCommand = 2201;  // the About command of the window's context menu
inline constexpr int kSimulatorPort = 2202;  // what the simulator's port is, after its COM name
// The main window's menu bar: menus and commands, each with its mnemonic.
inline constexpr int kMenuFile = 2210;
inline constexpr int kMenuQuit = 2211;
inline constexpr int kMenuDevice = 2212;
inline constexpr int kMenuRead = 2213;
inline constexpr int kMenuWrite = 2214;
inline constexpr int kMenuFactoryReset = 2215;
inline constexpr int kMenuHelp = 2216;
inline constexpr int kMenuAbout = 2217;
inline constexpr int kMenuOpenImage = 2218;
inline constexpr int kMenuSaveImage = 2219;
inline constexpr int kMenuCompareImage = 2220;
inline constexpr int kMenuRecentImages = 2221;
inline constexpr int kMenuNoRecentImages = 2222;  // the recent list's one item while empty
// Image files: the file dialogs' titles and filter, and the messages.
inline constexpr int kImageFilter = 2230;    // file dialog filter: images, then every file
inline constexpr int kOpenImageTitle = 2231;
inline constexpr int kSaveReadImageTitle = 2232;  // Save while the form holds what was read
inline constexpr int kSaveFormImageTitle = 2233;  // Save once the form was edited
inline constexpr int kCompareImageTitle = 2234;
inline constexpr int kImageNotOpened = 2235;  // %1: the file's problem
inline constexpr int kImageNotSaved = 2236;   // %1: the file's problem
inline constexpr int kImageOtherProduct = 2237;  // %1 the file's product code, %2 the device's
inline constexpr int kImageSameSettings = 2238;
inline constexpr int kImageDiffersIn = 2239;  // followed by one setting a line
inline constexpr int kImageOtherBytes = 2240;  // %1: offsets no field of the form shows
inline constexpr int kMacAddressName = 2241;   // the MAC line, which has no label
// Verify: the menu's command and check item, and what the read-back found.
inline constexpr int kMenuVerify = 2250;
inline constexpr int kMenuVerifyAfterWrite = 2251;
inline constexpr int kWrittenAndVerified = 2252;
inline constexpr int kWrittenNotVerified = 2253;  // followed by one setting a line
inline constexpr int kDeviceHoldsForm = 2254;
inline constexpr int kDeviceDiffersIn = 2255;  // followed by one setting a line
// Changed fields: what a screen reader hears of a field edited since the last Read, Open
// Image or Write, and the question when the window ends with such edits.
inline constexpr int kSpokenChanged = 2260;
inline constexpr int kUnwrittenEdits = 2261;
inline constexpr int kDiscardEdits = 2262;  // its answer that ends without writing
// The device log: what the exchange that failed suggests, the heading of its lines.
inline constexpr int kLogSuggestsNoAnswer = 2270;
inline constexpr int kLogSuggestsBaudRate = 2271;
inline constexpr int kLogSuggestsOtherDialect = 2272;
inline constexpr int kLogHeading = 2273;
// What shows the log: the Details and Copy buttons of the failure messages, and the View
// menu's live window.
inline constexpr int kDetailsButton = 2280;
inline constexpr int kCopyButton = 2281;
inline constexpr int kMenuView = 2282;
inline constexpr int kMenuDeviceLog = 2283;
inline constexpr int kDeviceLogTitle = 2284;

// What a write that did not complete left on the device: the second line of the no-response
// message. "%1" is the last offset that holds the new settings, "%2" the one after it.
inline constexpr int kWriteLeftPart = 2401;
inline constexpr int kWriteLeftNothing = 2402;

// The About box's own text.
inline constexpr int kAboutTagline = 2301;  // the line under the version line

}  // namespace ids
