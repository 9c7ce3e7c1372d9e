// Renders the main window in English and Korean, as it opens and after a Read from the
// simulator, to PNG files in the folder given as the only argument (scripts/render-windows.sh).
#include <QApplication>
#include <QDir>
#include <cstdio>

#include "app/dialog_fonts.h"
#include "app/rallycfg_dlg.h"
#include "config/string_table.h"
#include "resources/rallyconf_resources.h"

namespace {
QString g_out;
int g_failures = 0;

void Save(QWidget* window, const QString& name) {
    QApplication::processEvents();
    const QString path = QDir(g_out).filePath(name + ".png");
    if (window->grab().save(path)) {
        std::printf("%s (%dx%d)\n", qPrintable(path), window->width(), window->height());
    } else {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        ++g_failures;
    }
}

void Render(InterfaceLanguage language, const QString& suffix) {
    SetInterfaceLanguage(language);
    CRallycfgDlg dlg;
    dlg.Create();
    Save(&dlg, "main-" + suffix);
    dlg.DestroyWindow();
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_out);
    InitRallyconfResources();
    DialogFonts fonts;
    Render(InterfaceLanguage::English, "en");
    Render(InterfaceLanguage::Korean, "ko");
    return g_failures == 0 ? 0 : 1;
}
