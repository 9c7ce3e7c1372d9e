/*
 * Gives assistive tools a text interface over a QLabel. The label's constructor installs a factory
 * with QAccessible, which makes the interface object when asked for this class name. That object
 * stores no text or geometry: its queries read the label afresh, and those about places on screen
 * lay the text out again with QTextLayout. Offsets count characters of the spoken text, where CR
 * LF is one character, so every method that takes or returns an offset must work on SpokenText(),
 * not on QLabel::text().
 */
#include "dialogs/accessible_text_label.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTextLayout>
#include <QTextOption>
#include <memory>
#include <vector>

namespace {

// CR LF goes first: were lone CRs replaced before it, "a\r\nb" would become "a\n\nb" and gain a
// line.
QString Spoken(const QString& text) {
    QString spoken = text;
    spoken.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    spoken.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return spoken;
}

class AccessibleTextLabelInterface : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AccessibleTextLabelInterface(AccessibleTextLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    // The cast matters: with two base classes the text interface sits at its own address inside
    // the object, and the caller takes the void* as exactly that type.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString name = label()->accessibleName();
            return name.isEmpty() ? label()->SpokenText() : name;
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = label()->wordWrap() || label()->SpokenText().contains(QLatin1Char('\n'));
        return s;
    }

    // Text interface: nothing can be selected and there is no caret.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

    // The range runs up to but not including `end`, and a negative `end` means the end of the
    // text. Other values are clamped: for "Hello", (2, -1) gives "llo" and (4, 2) gives an empty
    // string.
    QString text(int start, int end) const override {
        const QString all = label()->SpokenText();
        start = qBound(0, start, int(all.size()));
        end = end < 0 ? int(all.size()) : qBound(start, end, int(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(label()->SpokenText().size()); }

    QRect characterRect(int offset) const override {
        for (const Line& line : Lines()) {
            // The line end belongs to its line, so for "ab" the offset 2, just past the text,
            // still finds a line.
            if (offset >= line.start && offset < line.start + line.length) {
                const QTextLine text = line.layout->lineAt(line.lineIndex);
                const int inParagraph = offset - line.paragraphStart;
                const qreal x = text.cursorToX(inParagraph);
                const qreal next = text.cursorToX(inParagraph + 1);
                const QRect local(QPointF(line.origin.x() + x, line.origin.y()).toPoint(),
                                  QSizeF(qMax<qreal>(next - x, 1), line.height).toSize());
                return QRect(label()->mapToGlobal(local.topLeft()), local.size());
            }
        }
        return {};
    }

    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = label()->mapFromGlobal(point);
        for (const Line& line : Lines()) {
            // Only the height picks the line; a point to the left or right of it is clamped to
            // that line's offsets. Above or below the block the result is -1.
            if (local.y() >= line.origin.y() && local.y() < line.origin.y() + line.height) {
                const int inParagraph =
                    line.layout->lineAt(line.lineIndex)
                        .xToCursor(local.x() - line.origin.x(), QTextLine::CursorOnCharacter);
                return qBound(line.start, line.paragraphStart + inParagraph,
                              line.start + line.length - 1);
            }
        }
        return -1;
    }

private:
    AccessibleTextLabel* label() const { return static_cast<AccessibleTextLabel*>(widget()); }

    // The text laid out as the label shows it: paragraphs at line ends, wrapped to the
    // label's width when it wraps, each line centred as aligned, the block centred upright.
    struct Line {
        // Shared by the lines of one paragraph: a QTextLine is only a handle into its layout, so
        // the layout must live as long as any Line that refers to it.
        std::shared_ptr<QTextLayout> layout;
        int lineIndex;
        int paragraphStart;  // offset of the paragraph's first character in the spoken text
        int start;           // of the line's first character
        int length;          // its characters, the line end included
        QPointF origin;
        qreal height;
    };
    // Lines come in text order and their ranges join without gaps: "ab\ncd", unwrapped, gives
    // starts 0 and 3, each with length 3.
    std::vector<Line> Lines() const {
        const QString all = label()->SpokenText();
        const QRect area = label()->contentsRect();
        QTextOption option(label()->alignment() & Qt::AlignHorizontal_Mask);
        option.setWrapMode(label()->wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
        std::vector<Line> lines;
        qreal y = 0;
        int start = 0;
        for (const QString& paragraph : all.split(QLatin1Char('\n'))) {
            auto layout = std::make_shared<QTextLayout>(paragraph, label()->font());
            layout->setTextOption(option);
            layout->beginLayout();
            for (QTextLine line = layout->createLine(); line.isValid();
                 line = layout->createLine()) {
                line.setLineWidth(area.width());
                line.setPosition(QPointF(0, y));
                const bool last = line.textStart() + line.textLength() >= paragraph.size();
                lines.push_back({layout, line.lineNumber(), start, start + line.textStart(),
                                 line.textLength() + (last ? 1 : 0), QPointF(0, y), line.height()});
                y += line.height();
            }
            layout->endLayout();
            // Adds the line end that split() removed, so `start` remains an offset in the spoken
            // text; an empty paragraph still advances it by one.
            start += int(paragraph.size()) + 1;
        }
        // `y` now holds the height of the whole block, so the upright shift can only be worked out
        // here. Centred in an area 40 high, a block of 30 starts 5 below the top.
        qreal top = area.top();
        if (label()->alignment() & Qt::AlignVCenter) {
            top += (area.height() - y) / 2;
        } else if (label()->alignment() & Qt::AlignBottom) {
            top += area.height() - y;
        }
        for (Line& line : lines) {
            line.origin += QPointF(area.left(), top);
        }
        return lines;
    }
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    // The literal must equal the class name in the meta-object; on a mismatch the null result
    // leaves the label to the other factories.
    if (className == QLatin1String("AccessibleTextLabel")) {
        if (auto* label = qobject_cast<AccessibleTextLabel*>(object)) {
            return new AccessibleTextLabelInterface(label);
        }
    }
    return nullptr;
}

}  // namespace

AccessibleTextLabel::AccessibleTextLabel(QWidget* parent) : QLabel(parent) {
    // Once, with the application up: factories installed later are asked first, so this one
    // comes before the widgets' own.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    Q_UNUSED(installed);
}

QString AccessibleTextLabel::SpokenText() const {
    return Spoken(text());
}

// Reports the whole text as replaced from offset 0, with both versions in the spoken form.
void AccessibleTextLabel::AnnounceTextChange(const QString& before) {
    QAccessibleTextUpdateEvent update(this, 0, Spoken(before), SpokenText());
    QAccessible::updateAccessibility(&update);
    if (accessibleName().isEmpty()) {  // the name is the text
        QAccessibleEvent renamed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
    }
}
