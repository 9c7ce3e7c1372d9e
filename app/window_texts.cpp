/*
 * Supplies window texts in English or Korean, reading the interface language anew on each call.
 */
#include "app/window_texts.h"

#include "config/string_table.h"

namespace window_text {
namespace {
// Any language but Korean gets English; both arguments must be UTF-8.
QString Pick(const char* english, const char* korean) {
    return QString::fromUtf8(GetInterfaceLanguage() == InterfaceLanguage::Korean ? korean
                                                                                 : english);
}
}  // namespace

QString AboutCommand() {
    return Pick("About Rallyconf", "Rallyconf 정보");
}

QString ComPortList() {
    return Pick("COM port", "COM 포트");
}

// The leading space lets callers append this directly.
QString SimulatorSuffix() {
    return Pick(" (simulator)", " (시뮬레이터)");
}
}  // namespace window_text
