// Test hooks of the window layer, installed for one scope and put back on every way out.
#pragma once

#include "platform/qt/CDialog.h"
#include "platform/qt/CMenu.h"
#include "platform/qt/User.h"

#include <string>
#include <vector>

// Answers every message box with `answer` and remembers what was shown.
class MessageBoxRecorder {
public:
    struct Box {
        HWND owner;
        std::string text;
        std::string caption;
        UINT type;
    };

    // The hook keeps a pointer to this recorder, so the object must stay at its address; the
    // deleted copy operations, which also rule out moves, ensure that.
    explicit MessageBoxRecorder(int answer = IDOK)
        : m_previous(SetMessageBoxHookForTesting(
              [this, answer](HWND owner, const CString& text, const CString& caption, UINT type) {
                  boxes.push_back(Box{owner, text.str(), caption.str(), type});
                  return answer;
              })) {}
    ~MessageBoxRecorder() { SetMessageBoxHookForTesting(std::move(m_previous)); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    // Declared before m_previous, whose initialiser installs the hook, so the list already exists
    // when the hook can first run.
    std::vector<Box> boxes;

private:
    MessageBoxHook m_previous;
};

// Installs a modal hook for one scope and then gives back the one it displaced. Guards may nest,
// provided the inner one ends first; otherwise an outdated hook would be put back.
class ScopedModalHook {
public:
    explicit ScopedModalHook(CDialog::ModalHook hook)
        : m_previous(CDialog::SetModalHookForTesting(std::move(hook))) {}
    ~ScopedModalHook() { CDialog::SetModalHookForTesting(std::move(m_previous)); }
    ScopedModalHook(const ScopedModalHook&) = delete;
    ScopedModalHook& operator=(const ScopedModalHook&) = delete;

private:
    CDialog::ModalHook m_previous;
};

// The same exchange for popup menus: the displaced hook waits in m_previous until the destructor
// moves it back.
class ScopedPopupHook {
public:
    explicit ScopedPopupHook(CMenu::PopupHook hook)
        : m_previous(CMenu::SetPopupHookForTesting(std::move(hook))) {}
    ~ScopedPopupHook() { CMenu::SetPopupHookForTesting(std::move(m_previous)); }
    ScopedPopupHook(const ScopedPopupHook&) = delete;
    ScopedPopupHook& operator=(const ScopedPopupHook&) = delete;

private:
    CMenu::PopupHook m_previous;
};
