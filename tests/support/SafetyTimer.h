// Modal runs in GUI tests. A nested loop that stopped serving events would hang the whole
// suite; a safety timer ends such a run after ten seconds, so that the test fails instead.
#pragma once

#include "platform/qt/CDialog.h"
#include "support/UiHookGuards.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

// What a modal run returns when the safety timer had to end it.
constexpr int kStuckModalResult = 99;

// Calls `end` once, ten seconds from now, unless it is destroyed first.
class SafetyTimer {
public:
    explicit SafetyTimer(std::function<void()> end) {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, std::move(end));
        m_timer.start(std::chrono::seconds(10));
    }
    SafetyTimer(const SafetyTimer&) = delete;
    SafetyTimer& operator=(const SafetyTimer&) = delete;

private:
    QTimer m_timer;
};

// Runs `dialog` modally. `act`, when given, is called once the dialog is initialised and
// shown (the modal hook, for this dialog only) and may act on it and end it. A run that
// nothing ends returns kStuckModalResult.
inline std::intptr_t RunModal(CDialog& dialog, std::function<void(CDialog&)> act = {}) {
    ScopedModalHook hook([&](CDialog& shown) {
        if (&shown == &dialog && act)
            act(shown);
    });
    SafetyTimer safety([&] { dialog.EndDialog(kStuckModalResult); });
    return dialog.DoModal();
}
