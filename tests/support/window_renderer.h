#pragma once
// What the window renderers (scripts/render-windows.sh) share: the output folder given as the
// only argument, PNGs saved into it, and an exit status that counts what could not be made.

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <cstdio>
#include <functional>

#include "framework/dialog_fonts.h"
#include "resources/rallyconf_resources.h"

namespace render {

inline QString g_out;
inline int g_failures = 0;
inline QtMessageHandler g_previousHandler = nullptr;

inline void CountFailure() {
    ++g_failures;
}

// Saves `window` as NAME.png in the output folder and prints where, with its size.
inline void Save(QWidget* window, const QString& name) {
    QApplication::processEvents();
    const QString path = QDir(g_out).filePath(name + ".png");
    if (window->grab().save(path)) {
        std::printf("%s (%dx%d)\n", qPrintable(path), window->width(), window->height());
    } else {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        CountFailure();
    }
}

// The offscreen platform cannot hand size hints to a window manager (it has none) and says so
// each time a shown window's size limits change; that notice alone is dropped.
inline void DropSizeHintNotice(QtMsgType type, const QMessageLogContext& context,
                               const QString& text) {
    if (type == QtWarningMsg && qstrcmp(context.category, "default") == 0 &&
        text == QLatin1String("This plugin does not support propagateSizeHints()")) {
        return;
    }
    g_previousHandler(type, context, text);
}

// A renderer's main: checks the argument, makes the folder, loads the resources and the dialog
// fonts, runs `renderAll`, and returns 0 only when every picture was made.
inline int RunRenderer(int argc, char** argv, const std::function<void()>& renderAll) {
    g_previousHandler = qInstallMessageHandler(DropSizeHintNotice);
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_out);
    InitRallyconfResources();
    DialogFonts fonts;
    renderAll();
    return g_failures == 0 ? 0 : 1;
}

}  // namespace render
