#pragma once
// A list as wide as its longest item at every moment, as QComboBox::AdjustToContents makes it,
// without that policy's cost: under it Qt builds the list's popup (a frame, a view, scroll bars
// and scrollers) the moment the policy is set, and again makes sure of it whenever an item is
// added, so every such list of a window costs a dozen widgets before the window is first shown.
// ContentsComboBox keeps Qt's default policy, which leaves the popup to be built when first
// needed (opened, or reached by the accessibility layer), and answers the size hints itself, as
// that policy would. In a .ui template, promote a QComboBox to ContentsComboBox with header
// framework/contents_combo_box.h.

#include <QComboBox>
#include <functional>

class ContentsComboBox : public QComboBox {
public:
    explicit ContentsComboBox(QWidget* parent = nullptr);

    // The width of the widest item's text (and its icon), the height of a line, with what the
    // style adds around them: what QComboBox::AdjustToContents gives, for the current items.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    QSize ContentsHint(bool minimum) const;
    void ItemsChanged();

    mutable QSize hint_;
    mutable QSize minimumHint_;
};

class QAbstractItemView;

// Runs `then` with the list's view (its popup's) once the accessibility layer first reaches that
// view, or at once when the view has been built already; nothing once `context` or the list is
// gone. The accessibility layer is the one way besides the mouse and the keys to pick an item,
// and it cannot pick one without reaching the view first: what it needs of the view can wait
// until then, and the view is not built for it before.
void WhenListViewReached(QComboBox* list, QObject* context,
                         std::function<void(QAbstractItemView*)> then);
