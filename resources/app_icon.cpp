#include "resources/app_icon.h"

#include <QImageReader>

#include "resources/rallyconf_resources.h"

QIcon RallyconfIcon() {
    InitRallyconfResources();
    QIcon icon;
    for (int size : {16, 32, 64})
        icon.addFile(QStringLiteral(":/icons/rallyconf-%1.png").arg(size), QSize(size, size));
    // Larger sizes scale from the drawing when the SVG image plugin is installed; without it
    // Qt scales the 64-pixel picture.
    if (QImageReader::supportedImageFormats().contains("svg"))
        icon.addFile(QStringLiteral(":/icons/rallyconf.svg"));
    return icon;
}
