/*
 * Turns the UTF-8 text that LoadString returns into a QString.
 */
#include "framework/strings.h"

#include "config/string_table.h"

QString LoadQString(int id) {
    return QString::fromStdString(LoadString(id));
}
