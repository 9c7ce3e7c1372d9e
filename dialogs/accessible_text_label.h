#pragma once
// AccessibleTextLabel: a QLabel whose text an assistive tool can read as text. Qt's own
// accessible label offers only a name; this one also offers the text interface (characters,
// words and lines at an offset, their place on screen), so a screen reader can read a
// two-line message line by line and magnifiers can follow it. The accessible name is the text
// (line ends as "\n") unless an accessible name is set; the description is the label's
// accessible description.

#include <QLabel>
#include <QString>

class AccessibleTextLabel : public QLabel {
    Q_OBJECT
public:
    explicit AccessibleTextLabel(QWidget* parent = nullptr);

    // The text as read out: the label's text with CR LF and lone CRs as "\n".
    QString SpokenText() const;

    // Tells assistive tools that the text changed from `before` (QLabel::setText is not
    // virtual, so whoever sets the text calls this after it).
    void AnnounceTextChange(const QString& before);
};
