#pragma once
// The one mechanism that delivers timers by ID and messages posted from any thread, on the
// Qt event loop. The engine's host and every dialog use it; nothing else builds its own.

#include <QBasicTimer>
#include <QObject>
#include <cstdint>
#include <map>

class QtEventHost : public QObject {
    Q_OBJECT
public:
    class Sink {
    public:
        virtual ~Sink() = default;
        virtual void OnPostedMessage(uint32_t message, intptr_t lParam) = 0;
        virtual void OnTimer(int id) = 0;
    };

    // Lives on (and delivers to `sink` on) the thread that creates it.
    explicit QtEventHost(Sink& sink, QObject* parent = nullptr);
    ~QtEventHost() override;

    // Any thread. Messages posted before the host is destroyed and not yet delivered are dropped
    // with it; callers that post from other threads must stop them first (the port joins its
    // watcher on close).
    void Post(uint32_t message, intptr_t lParam);

    // Measurements (window-bench): called on the host thread as each posted message is
    // delivered, with how long it waited since it was posted (steady clock). Null, the default:
    // nothing is timed. Set it while no message is in flight.
    using DeliveryObserver = void (*)(uint32_t message, intptr_t lParam, int64_t waitedNs);
    static void SetDeliveryObserver(DeliveryObserver observer);

    // Host thread only: ticks every `ms` milliseconds until killed (re-setting restarts it).
    void SetTimer(int id, int ms);
    void KillTimer(int id);
    bool IsTimerActive(int id) const;

protected:
    bool event(QEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private:
    Sink& sink_;
    std::map<int, QBasicTimer> timers_;  // our ID -> Qt timer
};
