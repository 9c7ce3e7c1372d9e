// Shows the agreement, progress and About windows on a real X server under a window manager
// and checks what only a window manager can show: where the progress window's frame lands over
// its owner's, and which actions (close, resize, maximise) the manager offers for each window.
// Not a test of the suite: scripts/check-windows-x11.sh runs it under Xvfb with a window
// manager, in English and in Korean. Exit code 0 when every check holds.
#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <cstdio>

#include "framework/dialog_fonts.h"
#include "app/interface_language.h"
#include "app/qt_translations.h"
#include "app/rallycfg_dlg.h"
#include "dialogs/about_dlg.h"
#include "dialogs/agreement_dlg.h"
#include "dialogs/msg_dlg.h"
#include "dialogs/progress_host.h"
#include "resources/rallyconf_resources.h"

namespace {

int g_failures = 0;

void Check(bool ok, const QString& what) {
    std::printf("%s: %s\n", ok ? "ok  " : "FAIL", qPrintable(what));
    if (!ok) {
        ++g_failures;
    }
}

// Shown, exposed and framed by the window manager (it reparents before it maps).
bool WaitUntilFramed(QWidget* window) {
    return QTest::qWaitFor(
        [window] {
            return window->isVisible() && window->windowHandle() != nullptr &&
                   window->windowHandle()->isExposed() &&
                   window->frameGeometry() != window->geometry();
        },
        5000);
}

// A property of `window` as xprop prints it.
QString Property(QWidget* window, const QString& property) {
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(window->winId()), property});
    xprop.waitForFinished(5000);
    return QString::fromLocal8Bit(xprop.readAllStandardOutput()).trimmed();
}

// The actions the window manager offers for `window`.
QString AllowedActions(QWidget* window) {
    return Property(window, "_NET_WM_ALLOWED_ACTIONS");
}

// Whether the window asks for a close function in its Motif hints (flags, functions, ...).
bool HintsAskForClose(QWidget* window) {
    const QString hints = Property(window, "_MOTIF_WM_HINTS");
    const QStringList fields = hints.section('=', 1).split(',', Qt::SkipEmptyParts);
    if (fields.size() < 2) {
        return true;  // no hints: everything
    }
    constexpr unsigned kFunctionsFlag = 0x1;
    constexpr unsigned kAllFunctions = 0x1;
    constexpr unsigned kCloseFunction = 0x20;
    const unsigned flags = fields[0].trimmed().toUInt(nullptr, 0);
    const unsigned functions = fields[1].trimmed().toUInt(nullptr, 0);
    return !(flags & kFunctionsFlag) || (functions & (kAllFunctions | kCloseFunction));
}

void CheckActions(QWidget* window, const QString& name, bool closable) {
    // The manager updates the list once it manages the window; give it a moment to settle.
    QString actions;
    (void)QTest::qWaitFor(
        [&] {
            actions = AllowedActions(window);
            return actions.contains("_NET_WM_ACTION_MOVE");
        },
        3000);
    std::printf("      %s %s\n", qPrintable(name), qPrintable(actions));
    Check(actions.contains("_NET_WM_ACTION_MOVE"), name + " can be moved");
    if (closable) {
        Check(actions.contains("_NET_WM_ACTION_CLOSE"), name + " offers a close box");
    } else {
        // Some managers (openbox) offer a close box whatever the hints say.
        Check(!HintsAskForClose(window), name + " asks for no close box");
    }
    Check(!actions.contains("_NET_WM_ACTION_RESIZE"), name + " cannot be resized");
    Check(!actions.contains("_NET_WM_ACTION_MAXIMIZE"), name + " cannot be maximised");
}

// `framed`: whether the owner has a frame of its own; when it has none, the progress window's
// first guess at its own frame is wrong and must be corrected once the manager has framed it.
void CheckProgress(bool framed) {
    std::printf("--- progress window over %s owner\n", framed ? "a framed" : "an unframed");
    QWidget owner;  // stands in for the main window
    owner.setWindowTitle("owner");
    if (!framed) {
        owner.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    }
    owner.setGeometry(200, 150, 600, 400);
    owner.show();
    Check(framed ? WaitUntilFramed(&owner)
                 : QTest::qWaitFor([&] { return owner.windowHandle()->isExposed(); }, 5000),
          "the owner is shown");

    ProgressWindowOwner progress(&owner);
    progress.ShowProgress(QString::fromStdString(LoadString(1110)));
    CMsgDlg* dlg = progress.progressDlg();
    Check(WaitUntilFramed(dlg), "the progress window gets a frame");
    // Let a late move from the manager arrive before measuring.
    QTest::qWait(300);
    const QRect o = owner.frameGeometry();
    const QRect d = dlg->frameGeometry();
    const QPoint offset = d.center() - o.center();
    std::printf("      owner frame %d,%d %dx%d; progress frame %d,%d %dx%d, client %d,%d %dx%d\n",
                o.x(), o.y(), o.width(), o.height(), d.x(), d.y(), d.width(), d.height(),
                dlg->geometry().x(), dlg->geometry().y(), dlg->width(), dlg->height());
    Check(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1,
          QString("the progress frame is centred on the owner's frame (off by %1, %2)")
              .arg(offset.x())
              .arg(offset.y()));
    CheckActions(dlg, "the progress window", false);

    // A close request from the manager only hides it: the operation goes on, and its owner
    // still releases it.
    QPointer<CMsgDlg> held = dlg;
    dlg->windowHandle()->close();
    (void)QTest::qWaitFor([&] { return !dlg->isVisible(); }, 2000);  // checked below
    Check(progress.progressDlg() == dlg && !dlg->isVisible(), "a close request hides it");
    progress.SetProgressPos(300);
    progress.CloseProgress();
    Check((held.isNull() || !held->isVisible()) && progress.progressDlg() == nullptr,
          "its owner releases it");
    // Kept for the next operation, it comes up again centred on the owner.
    progress.ShowProgress(QString::fromStdString(LoadString(1111)));
    Check(progress.progressDlg() != nullptr && WaitUntilFramed(progress.progressDlg()),
          "the next operation's progress window gets a frame");
    QTest::qWait(300);
    const QPoint again =
        progress.progressDlg()->frameGeometry().center() - owner.frameGeometry().center();
    Check(qAbs(again.x()) <= 1 && qAbs(again.y()) <= 1,
          QString("the next progress frame is centred on the owner's frame (off by %1, %2)")
              .arg(again.x())
              .arg(again.y()));
    progress.CloseProgress();
}

void CheckModeless(CDialog& dialog, const QString& name) {
    dialog.Create();
    Check(WaitUntilFramed(&dialog), name + " gets a frame");
    CheckActions(&dialog, name, true);
    dialog.DestroyWindow();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != "xcb") {
        std::fprintf(stderr, "needs an X server (platform xcb, not %s)\n",
                     qPrintable(QGuiApplication::platformName()));
        return 2;
    }
    InitRallyconfResources();
    DecideInterfaceLanguage();
    InstallQtTranslations(GetInterfaceLanguage());
    DialogFonts fonts;
    std::printf("interface language: %s\n",
                GetInterfaceLanguage() == InterfaceLanguage::kKorean ? "Korean" : "English");

    CheckProgress(true);
    CheckProgress(false);
    {
        CAgreementDlg agreement;
        CheckModeless(agreement, "the agreement window");
    }
    {
        CAboutDlg about;
        CheckModeless(about, "the About window");
    }
    {
        CRallycfgDlg mainWindow;
        CheckModeless(mainWindow, "the main window");
    }
    std::printf("%s\n", g_failures == 0 ? "all checks hold" : "some checks failed");
    return g_failures == 0 ? 0 : 1;
}
