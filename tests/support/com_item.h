#pragma once
// Finding a port in the main window's COM list, for the tests, renderers and benchmarks that
// open a simulated device through it.

#include <QComboBox>
#include <QString>

// The index of the item for COMn ("COM5" or "COM5 (ttyUSB0, ...)", never "COM50"); -1 when the
// list does not hold it.
inline int ComItemFor(const QComboBox* ports, int comNumber) {
    const QString prefix = QStringLiteral("COM%1 ").arg(comNumber);
    for (int i = 0; i < ports->count(); ++i) {
        if ((ports->itemText(i) + ' ').startsWith(prefix))
            return i;
    }
    return -1;
}
