// Runs the Qt event loop of a GUI test for a while, so that posted messages and window
// timers are served as the program's own loop would serve them.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>

// Serves events for `duration`.
inline void PumpEvents(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(duration.count()), &loop, &QEventLoop::quit);
    loop.exec();
}

// Serves events until `condition` holds or `timeout` passes; the condition's last answer.
template <typename Condition>
bool PumpUntil(Condition condition, std::chrono::milliseconds timeout) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() >= timeout.count())
            return condition();
        PumpEvents(std::chrono::milliseconds(10));
    }
    return true;
}
