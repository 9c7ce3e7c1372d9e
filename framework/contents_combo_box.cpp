#include "framework/contents_combo_box.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAccessible>
#include <QPointer>
#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QtMath>
#include <algorithm>
#include <vector>

ContentsComboBox::ContentsComboBox(QWidget* parent) : QComboBox(parent) {
    // The combo box's own model for its whole life (the templates never replace it).
    QAbstractItemModel* items = model();
    connect(items, &QAbstractItemModel::rowsInserted, this, [this] { ItemsChanged(); });
    connect(items, &QAbstractItemModel::rowsRemoved, this, [this] { ItemsChanged(); });
    connect(items, &QAbstractItemModel::dataChanged, this, [this] { ItemsChanged(); });
    connect(items, &QAbstractItemModel::modelReset, this, [this] { ItemsChanged(); });
    connect(items, &QAbstractItemModel::layoutChanged, this, [this] { ItemsChanged(); });
}

QSize ContentsComboBox::sizeHint() const {
    if (!hint_.isValid())
        hint_ = ContentsHint(false);
    return hint_;
}

QSize ContentsComboBox::minimumSizeHint() const {
    if (!minimumHint_.isValid())
        minimumHint_ = ContentsHint(true);
    return minimumHint_;
}

void ContentsComboBox::changeEvent(QEvent* event) {
    // What the policy measures again: the size hint after a font or style change, the minimum
    // one after a style change only.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        hint_ = QSize();
    if (event->type() == QEvent::StyleChange)
        minimumHint_ = QSize();
    QComboBox::changeEvent(event);
}

void ContentsComboBox::ItemsChanged() {
    // As under the policy: the size hint follows the items, the minimum one keeps what it was
    // first measured at until the font or the style changes.
    hint_ = QSize();
    updateGeometry();
}

QSize ContentsComboBox::ContentsHint(bool minimum) const {
    const QFontMetrics& metrics = fontMetrics();
    const QSize icon = iconSize();
    bool hasIcon = false;
    int width = 0;
    // The minimum hint measures the items only while no minimum contents length is set.
    if (!minimum || minimumContentsLength() == 0) {
        if (count() == 0)
            width = 7 * metrics.horizontalAdvance(QLatin1Char('x'));
        for (int i = 0; i < count(); ++i) {
            int item = metrics.boundingRect(itemText(i)).width();
            if (!itemIcon(i).isNull()) {
                hasIcon = true;
                item += icon.width() + 4;
            }
            width = std::max(width, item);
        }
    } else {
        for (int i = 0; i < count() && !hasIcon; ++i)
            hasIcon = !itemIcon(i).isNull();
    }
    if (minimumContentsLength() > 0) {
        const qint64 room = qint64{minimumContentsLength()} *
                                metrics.horizontalAdvance(QLatin1Char('X')) +
                            (hasIcon ? icon.width() + 4 : 0);
        if (room <= QWIDGETSIZE_MAX)
            width = std::max(width, static_cast<int>(room));
    }
    if (!placeholderText().isEmpty())
        width = std::max(width, metrics.boundingRect(placeholderText()).width());
    int height = std::max(qCeil(QFontMetricsF(metrics).height()), 14) + 2;
    if (hasIcon)
        height = std::max(height, icon.height() + 2);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(width, height), this);
}

namespace {

struct PendingList {
    QPointer<QComboBox> list;
    QPointer<QObject> context;
    std::function<void(QAbstractItemView*)> then;
};

std::vector<PendingList>& PendingLists() {
    static std::vector<PendingList> pending;
    return pending;
}

// Consulted before Qt's own factories each time the accessibility layer first makes an
// interface for an object; it makes none, it only hands a list's view on to those waiting.
QAccessibleInterface* NoteViewReached(const QString&, QObject* object) {
    std::vector<PendingList>& pending = PendingLists();
    auto* view = qobject_cast<QAbstractItemView*>(object);
    if (pending.empty() || view == nullptr)
        return nullptr;
    // A list's view sits in its popup, which is the list's child.
    QObject* popup = view->parent();
    auto* list = popup != nullptr ? qobject_cast<QComboBox*>(popup->parent()) : nullptr;
    if (list == nullptr || list->view() != view)
        return nullptr;
    std::vector<PendingList> reached;
    for (auto it = pending.begin(); it != pending.end();) {
        if (it->list == list || !it->list || !it->context) {
            if (it->list == list && it->context)
                reached.push_back(std::move(*it));
            it = pending.erase(it);
        } else {
            ++it;
        }
    }
    for (PendingList& p : reached)
        p.then(view);
    return nullptr;
}

}  // namespace

void WhenListViewReached(QComboBox* list, QObject* context,
                         std::function<void(QAbstractItemView*)> then) {
    if (list == nullptr)
        return;
    // The popup, once built, is the list's child and the view the popup's.
    if (auto* view = list->findChild<QAbstractItemView*>();
        view != nullptr && view == list->view()) {
        then(view);
        return;
    }
    static const bool installed = [] {
        QAccessible::installFactory(&NoteViewReached);
        return true;
    }();
    (void)installed;
    // Lists and windows that went before the accessibility layer reached them leave nothing.
    std::vector<PendingList>& pending = PendingLists();
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                 [](const PendingList& p) { return !p.list || !p.context; }),
                  pending.end());
    pending.push_back({list, context, std::move(then)});
}
