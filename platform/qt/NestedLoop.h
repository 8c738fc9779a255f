// Every nested loop of the layer (modal dialogs, message boxes, pop-up menus, the file
// dialog) registers how to leave it while it runs, so that the session's end can leave them
// all and the program ends whatever loop it is in.
#pragma once

#include <functional>

class NestedLoop {
public:
    explicit NestedLoop(std::function<void()> leave);
    ~NestedLoop();
    NestedLoop(const NestedLoop&) = delete;
    NestedLoop& operator=(const NestedLoop&) = delete;

    // True when the session is ending: the loop must not start (it would never be left).
    // The session's end is carried out first if it has not been yet.
    bool Refused() const;
};

// Carries out the session's end, once however often it is asked: the main window gets
// WM_ENDSESSION, which it treats as its exit command, and then every nested loop still
// running is left, innermost first.
void EndSession();
