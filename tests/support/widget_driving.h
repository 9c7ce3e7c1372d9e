#pragma once
// Driving widgets as a person and as an assistive tool do, shared by the window tests: typing
// one character at a time, and running a control's accessibility actions.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QString>
#include <QTest>
#include <QWidget>

// Types one character into `target` as a key event that carries the text (keyClick cannot carry
// Hangul or other non-ASCII text).
inline void TypeChar(QWidget* target, QChar ch) {
    QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Types `text` into `target`, one character at a time.
inline void TypeChars(QWidget* target, const QString& text) {
    for (QChar ch : text)
        TypeChar(target, ch);
}

// The accessible interface of `object`; null when it has none (a widget always has one).
inline QAccessibleInterface* Accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// The name an assistive tool reads for `object`; empty when it has no accessible interface.
inline QString AccessibleName(QObject* object) {
    QAccessibleInterface* iface = Accessible(object);
    return iface != nullptr ? iface->text(QAccessible::Name) : QString();
}

// Which actions DoAccessibleAction hands on: only those the interface lists, or any (as a tool
// that does not ask first would).
enum class ActionCheck { Offered, Any };

// Runs an accessibility action (QAccessibleActionInterface::pressAction() and the like) on
// `iface`, as an assistive tool would; false when it has no action interface or, with
// ActionCheck::Offered, does not list the action.
inline bool DoAccessibleAction(QAccessibleInterface* iface, const QString& action,
                               ActionCheck check = ActionCheck::Offered) {
    QAccessibleActionInterface* actions = iface != nullptr ? iface->actionInterface() : nullptr;
    if (actions == nullptr ||
        (check == ActionCheck::Offered && !actions->actionNames().contains(action))) {
        return false;
    }
    actions->doAction(action);
    return true;
}

inline bool DoAccessibleAction(QObject* object, const QString& action,
                               ActionCheck check = ActionCheck::Offered) {
    return DoAccessibleAction(Accessible(object), action, check);
}
