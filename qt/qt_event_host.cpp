/*
 * Turns posts from any thread, and Qt's timer ticks, into calls on one sink, made from the host's
 * event loop. A post is wrapped in an event of a privately registered type and queued; event()
 * recognises that type, unwraps it and hands the two values on. Timers go through a map from the
 * caller's ID to a Qt timer, which timerEvent searches the other way round. The map has no lock,
 * so timer calls belong on the host's thread.
 */
#include "qt/qt_event_host.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimerEvent>
#include <atomic>
#include <chrono>

namespace {
const QEvent::Type kPostedMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

std::atomic<QtEventHost::DeliveryObserver> g_observer{nullptr};

int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class PostedMessageEvent : public QEvent {
public:
    PostedMessageEvent(uint32_t message, intptr_t lParam, int64_t postedNs)
        : QEvent(kPostedMessageEvent), message_(message), lParam_(lParam), postedNs_(postedNs) {}
    uint32_t message_;
    intptr_t lParam_;
    int64_t postedNs_;  // 0 unless an observer times the deliveries
};
}  // namespace

void QtEventHost::SetDeliveryObserver(DeliveryObserver observer) {
    g_observer.store(observer);
}

QtEventHost::QtEventHost(Sink& sink, QObject* parent) : QObject(parent), sink_(sink) {}

QtEventHost::~QtEventHost() {
    for (auto& [id, timer] : timers_) timer.stop();
}

void QtEventHost::Post(uint32_t message, intptr_t lParam) {
    // postEvent is thread-safe and takes ownership of the event.
    const int64_t postedNs = g_observer.load(std::memory_order_relaxed) != nullptr ? SteadyNs() : 0;
    QCoreApplication::postEvent(this, new PostedMessageEvent(message, lParam, postedNs));
}

void QtEventHost::SetTimer(int id, int ms) {
    // Precise timers: the engine's 1 ms poll and the reply waits must not be coarsened.
    timers_[id].start(ms < 0 ? 0 : ms, Qt::PreciseTimer, this);
}

// The stopped entry stays in the map, so a kill from inside OnTimer erases nothing, and a later
// SetTimer with the same ID reuses it.
void QtEventHost::KillTimer(int id) {
    auto it = timers_.find(id);
    if (it != timers_.end()) it->second.stop();
}

bool QtEventHost::IsTimerActive(int id) const {
    auto it = timers_.find(id);
    return it != timers_.end() && it->second.isActive();
}

bool QtEventHost::event(QEvent* e) {
    if (e->type() == kPostedMessageEvent) {
        auto* m = static_cast<PostedMessageEvent*>(e);
        // Both tests are needed: a message posted before the observer was set carries 0, and its
        // wait would come out as the clock's whole reading.
        if (const DeliveryObserver observer = g_observer.load(std::memory_order_relaxed);
            observer != nullptr && m->postedNs_ != 0)
            observer(m->message_, m->lParam_, SteadyNs() - m->postedNs_);
        sink_.OnPostedMessage(m->message_, m->lParam_);
        return true;
    }
    return QObject::event(e);
}

void QtEventHost::timerEvent(QTimerEvent* e) {
    for (auto& [id, timer] : timers_) {
        if (timer.timerId() == e->timerId()) {
            const int ourId = id;  // the handler may add or kill timers: do not touch `timer` after
            sink_.OnTimer(ourId);
            return;
        }
    }
    QObject::timerEvent(e);
}
