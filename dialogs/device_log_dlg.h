#pragma once
// CDeviceLogDlg: the device log as it grows, beside the main window and not modal: a heading
// that says how to read it, one line an entry (the newest at the end, followed while the view
// is at the end), Copy (every line to the clipboard) and Close. It shows the lines it is
// given; the main window feeds it from the session's log.

#include <QDialog>
#include <QString>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;

class CDeviceLogDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDeviceLogDlg(QWidget* parent = nullptr);

    // Replaces what is shown.
    void SetLines(const QStringList& lines);
    void AppendLine(const QString& line);
    // The lines shown, one a line.
    QString Text() const;

    QPlainTextEdit* logView() const { return view_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* closeButton() const { return close_; }

private:
    QPlainTextEdit* view_;
    QPushButton* copy_;
    QPushButton* close_;
};
