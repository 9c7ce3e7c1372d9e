#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace {
// Owned by the application object, so it goes with it.
QPointer<QTranslator> g_installed;
}  // namespace

bool InstallQtTranslations(InterfaceLanguage language) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return false;
    }
    delete g_installed.data();  // removes itself from the application
    if (language == InterfaceLanguage::kEnglish) {
        return true;
    }
    auto* translator = new QTranslator(app);
    if (!translator->load(QStringLiteral("qtbase_ko"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    g_installed = translator;
    return true;
}
