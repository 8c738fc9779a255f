#include "NestedLoop.h"

#include "CWinApp.h"
#include "CWnd.h"
#include "platform/SessionEnd.h"

#include <vector>

namespace {

std::vector<std::function<void()>>& Running() {
    static auto* loops = new std::vector<std::function<void()>>;
    return *loops;
}

bool g_ended = false;

} // namespace

NestedLoop::NestedLoop(std::function<void()> leave) {
    Running().push_back(std::move(leave));
}

NestedLoop::~NestedLoop() {
    // Loops nest strictly on the one thread: the last one registered ends first.
    Running().pop_back();
}

bool NestedLoop::Refused() const {
    if (!SessionEnd::Noted())
        return false;
    EndSession();
    return true;
}

void EndSession() {
    SessionEnd::Note();
    if (g_ended)
        return;
    g_ended = true;
    if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd)
        main->SendMessage(WM_ENDSESSION, TRUE, 0);
    // Leaving a loop only asks it to return; it returns after this function has.
    const auto loops = Running();
    for (auto it = loops.rbegin(); it != loops.rend(); ++it)
        (*it)();
}
