// A dialog built from a template of res/: modal (DoModal, with a nested loop that keeps
// serving timers) or modeless (Create, as the pages are).
#pragma once

#include "CDataExchange.h"
#include "CWnd.h"

#include <functional>

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    virtual std::intptr_t DoModal();
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    void EndDialog(int result);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // Tests tell dialogs apart by their template and see whether a modal run is on.
    UINT TemplateId() const { return m_templateId; }
    bool IsModalRunning() const { return m_modalRunning; }

    // Tests run modal dialogs without a person: the hook is called once the dialog is
    // initialised and shown, and may act on it and end it (EndDialog). Returns the previous.
    using ModalHook = std::function<void(CDialog& dialog)>;
    static ModalHook SetModalHookForTesting(ModalHook hook);

protected:
    virtual void DoDataExchange(CDataExchange* dx);
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    DECLARE_MESSAGE_MAP()

private:
    BOOL CreateFromTemplate(CWnd* parent, bool modal);

    UINT m_templateId;
    CWnd* m_pParentWnd;
    bool m_modalRunning = false;
    bool m_ended = false;
    int m_result = IDCANCEL;
    void* m_loop = nullptr;
};
