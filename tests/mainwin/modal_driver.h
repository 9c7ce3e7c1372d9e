#pragma once
// Drives the modal windows of a run from the test: whenever a new modal window becomes the
// active one, the handler for its class runs (queued, inside that window's own loop) and the
// class name is recorded. A window without a handler is ended with -99 so a test never hangs.

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/dialog.h"

// A click on a check box's indicator: a click in the middle of the widget misses when the text
// is shorter than the box is wide.
inline void ClickCheckBox(QCheckBox* box) {
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator.center());
}

class ModalDriver {
public:
    ModalDriver() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start();
    }

    // `handler` runs for each window of class `className` (the QMetaObject name).
    void On(const std::string& className, std::function<void(CDialog&)> handler) {
        handlers_[className] = std::move(handler);
    }

    const std::vector<std::string>& shown() const { return shown_; }

private:
    void Look() {
        auto* dialog = qobject_cast<CDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog == current_)
            return;
        current_ = dialog;
        const std::string name = dialog->metaObject()->className();
        shown_.push_back(name);
        auto it = handlers_.find(name);
        if (it == handlers_.end()) {
            dialog->EndDialog(-99);
            return;
        }
        it->second(*dialog);
    }

    QTimer timer_;
    QPointer<CDialog> current_;
    std::map<std::string, std::function<void(CDialog&)>> handlers_;
    std::vector<std::string> shown_;
};
