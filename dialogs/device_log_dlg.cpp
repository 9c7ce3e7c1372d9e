#include "dialogs/device_log_dlg.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "config/string_ids.h"
#include "dialogs/dialog_texts.h"
#include "framework/dialog_fonts.h"
#include "framework/strings.h"

namespace {
// Room for a whole command line of the monitor's writes and a screenful of exchanges.
constexpr int kColumns = 96;
constexpr int kRows = 24;
// The session's log keeps far fewer; the view stays bounded however long it stays open.
constexpr int kMaxLines = 5000;
}  // namespace

CDeviceLogDlg::CDeviceLogDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("deviceLogWindow"));
    setWindowTitle(LoadQString(ids::kDeviceLogTitle));
    setModal(false);
    if (const QFont* font = CurrentDialogFont())
        setFont(*font);

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(LoadQString(ids::kLogHeading), this);
    heading->setObjectName(QStringLiteral("deviceLogHeading"));
    heading->setWordWrap(true);
    layout->addWidget(heading);

    view_ = new QPlainTextEdit(this);
    view_->setObjectName(QStringLiteral("deviceLogView"));
    view_->setReadOnly(true);
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    view_->setMaximumBlockCount(kMaxLines);
    view_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view_->setAccessibleName(dialog_texts::WithoutMnemonic(LoadQString(ids::kDeviceLogTitle)));
    view_->setAccessibleDescription(heading->text());
    heading->setBuddy(view_);
    const QFontMetrics metrics(view_->font());
    view_->setMinimumSize(metrics.horizontalAdvance(QLatin1Char('0')) * kColumns +
                              2 * view_->frameWidth() +
                              view_->verticalScrollBar()->sizeHint().width(),
                          metrics.lineSpacing() * kRows + 2 * view_->frameWidth());
    layout->addWidget(view_, 1);

    auto* buttons = new QDialogButtonBox(this);
    copy_ = buttons->addButton(LoadQString(ids::kCopyButton), QDialogButtonBox::ActionRole);
    copy_->setObjectName(QStringLiteral("copyButton"));
    copy_->setAutoDefault(false);
    close_ = buttons->addButton(LoadQString(ids::kCloseButton), QDialogButtonBox::RejectRole);
    close_->setObjectName(QStringLiteral("closeButton"));
    layout->addWidget(buttons);
    connect(copy_, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(Text()); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CDeviceLogDlg::SetLines(const QStringList& lines) {
    view_->setPlainText(lines.join(QLatin1Char('\n')));
    // The newest at the bottom, each line from its start.
    view_->moveCursor(QTextCursor::End);
    view_->moveCursor(QTextCursor::StartOfLine);
    view_->horizontalScrollBar()->setValue(0);
}

void CDeviceLogDlg::AppendLine(const QString& line) {
    // appendPlainText keeps the view at the end when it was there, and leaves it where the
    // reader scrolled to otherwise.
    view_->appendPlainText(line);
}

QString CDeviceLogDlg::Text() const {
    QString text = view_->toPlainText();
    if (!text.isEmpty())
        text += QLatin1Char('\n');
    return text;
}
