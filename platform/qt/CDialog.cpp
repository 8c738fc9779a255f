/*
 * Builds dialogs from resource templates and runs them, modeless through Create or modal through
 * DoModal. Both use CreateFromTemplate, which makes the window, gives each control a Qt widget and
 * a wrapper, and then sends WM_INITDIALOG. User actions come back to the dialog as WM_COMMAND or
 * WM_NOTIFY and reach handlers through the message map. UpdateData moves values between members
 * and controls, and EndDialog records the result that DoModal returns once its event loop has
 * stopped.
 */
#include "CDialog.h"

#include "CButton.h"
#include "CComboBox.h"
#include "CEdit.h"
#include "CListBox.h"
#include "CStatic.h"
#include "CTabCtrl.h"
#include "CWinApp.h"
#include "CWndPrivate.h"
#include "Codec.h"
#include "DialogUnits.h"
#include "NestedLoop.h"
#include "ResourceTable.h"
#include "TabControlWidget.h"
#include "User.h"
#include "WindowWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

CDialog::ModalHook& ModalHookSlot() {
    static CDialog::ModalHook hook;
    return hook;
}

// Static texts show '&' as the mark of a mnemonic unless told not to.
QString WithoutMnemonics(const QString& text) {
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        // Drops the mark and keeps what follows: "&Save" gives "Save", "A && B" gives "A & B", and
        // a '&' at the very end stays.
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

void SendCommand(HWND dialog, int id, UINT code) {
    // The signal connections hold a handle, not a pointer, so a dialog that is gone is found
    // missing here instead of being called.
    CWnd* wnd = CWnd::FromHandle(dialog);
    if (!wnd)
        return;
    CWnd* control = wnd->GetDlgItem(id);
    wnd->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)),
                     reinterpret_cast<LPARAM>(control ? control->m_hWnd : nullptr));
}

// Makes the Qt widget for one template entry, places it and connects its signals. The caller owns
// the returned wrapper, while the widget is a child of the dialog's window.
std::unique_ptr<CWnd> MakeControl(const ControlTemplate& c, QWidget* parent, HWND dialog,
                                  const DialogUnits& units) {
    const QString text = Codec::ToQt(c.text ? c.text : "");
    QRect geometry = units.ToPixels(c.x, c.y, c.cx, c.cy);
    QWidget* w = nullptr;
    std::unique_ptr<CWnd> wrapper;
    const int id = c.id;
    switch (c.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
        auto* b = new QPushButton(text, parent);
        // Qt can make an auto-default button the default when it gets the focus; with that off,
        // the default stays with the DefPushButton.
        b->setAutoDefault(false);
        b->setDefault(c.kind == ControlKind::DefPushButton);
        QObject::connect(b, &QPushButton::clicked,
                         [dialog, id] { SendCommand(dialog, id, BN_CLICKED); });
        w = b;
        wrapper = std::make_unique<CButton>();
        break;
    }
    case ControlKind::AutoCheckBox: {
        auto* b = new QCheckBox(text, parent);
        // Qt does not emit clicked for setChecked, so CButton::SetCheck causes no WM_COMMAND.
        QObject::connect(b, &QCheckBox::clicked,
                         [dialog, id] { SendCommand(dialog, id, BN_CLICKED); });
        w = b;
        wrapper = std::make_unique<CButton>();
        break;
    }
    case ControlKind::GroupBox:
        w = new QGroupBox(text, parent);
        wrapper = std::make_unique<CButton>();
        break;
    case ControlKind::Text: {
        auto* l = new QLabel((c.style & SS_NOPREFIX) ? text : WithoutMnemonics(text), parent);
        // Left to detect the format, QLabel would render text that looks like HTML as rich text.
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        w = l;
        wrapper = std::make_unique<CStatic>();
        break;
    }
    case ControlKind::Icon: {
        auto* l = new QLabel(parent);
        if (const auto* icon = reinterpret_cast<const QIcon*>(LoadIconResource(c.icon)))
            l->setPixmap(icon->pixmap(32, 32));
        geometry.setSize(QSize(32, 32)); // icon controls take the size of their icon
        w = l;
        wrapper = std::make_unique<CStatic>();
        break;
    }
    case ControlKind::ListBox: {
        auto* l = new QListWidget(parent);
        l->setSelectionMode(QAbstractItemView::SingleSelection);
        l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        l->setVerticalScrollBarPolicy((c.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded
                                                             : Qt::ScrollBarAlwaysOff);
        l->setUniformItemSizes(true);
        if (c.style & LBS_NOTIFY) {
            QObject::connect(l, &QListWidget::itemSelectionChanged,
                             [dialog, id] { SendCommand(dialog, id, LBN_SELCHANGE); });
        }
        w = l;
        wrapper = std::make_unique<CListBox>();
        break;
    }
    case ControlKind::ComboBox: {
        // Each entry shows the converted text and keeps the raw bytes as item data for
        // CComboBox::GetLBText.
        auto* b = new QComboBox(parent);
        for (int i = 0; i < c.initStringCount; ++i)
            b->addItem(Codec::ToQt(c.initStrings[i]), QByteArray(c.initStrings[i]));
        // Qt selects the first entry added to an empty box; this clears it, so GetCurSel gives
        // CB_ERR until a choice is made.
        b->setCurrentIndex(-1);
        b->setMaxVisibleItems(8);
        geometry.setHeight(b->sizeHint().height()); // the template gives the drop-down's height
        w = b;
        wrapper = std::make_unique<CComboBox>();
        break;
    }
    case ControlKind::Edit:
        w = new QLineEdit(parent);
        wrapper = std::make_unique<CEdit>();
        break;
    case ControlKind::TabControl: {
        auto* t = new TabControlWidget(parent);
        w = t;
        wrapper = std::make_unique<CTabCtrl>();
        break;
    }
    }
    w->setGeometry(geometry);
    w->setEnabled(!(c.style & WS_DISABLED));
    if (c.kind != ControlKind::TabControl && !(c.style & WS_TABSTOP))
        w->setFocusPolicy(Qt::NoFocus);
    // An explicit hide also keeps the control hidden when its parent is shown later.
    w->setVisible((c.style & WS_VISIBLE) != 0);
    wrapper->Private()->Attach(w);
    wrapper->Private()->ctrlId = id;
    if (auto* tab = dynamic_cast<TabControlWidget*>(w)) {
        CWnd* tabWnd = wrapper.get();
        HWND tabHandle = tabWnd->m_hWnd;
        tab->SetSelectionChangedByUser([dialog, tabHandle, id] {
            CWnd* wnd = CWnd::FromHandle(dialog);
            if (!wnd)
                return;
            // The wrapper may have been replaced by a bound member: ask the dialog.
            CWnd* current = wnd->GetDlgItem(id);
            // The header lives on this stack frame, so a handler must not keep its address after
            // returning.
            NMHDR header{current ? current->m_hWnd : tabHandle, static_cast<UINT_PTR>(id),
                         TCN_SELCHANGE};
            wnd->SendMessage(WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&header));
        });
    }
    return wrapper;
}

} // namespace

// Closing the window is turned into an IDCANCEL command, so a derived class that handles IDCANCEL
// covers the Cancel button and the close button alike.
BEGIN_MESSAGE_MAP(CDialog, CWnd) {
    WM_INITDIALOG, 0, 0, 0, VELMORA_HANDLER(return self->OnInitDialog();)
}
, {
    WM_CLOSE, 0, 0, 0,
        VELMORA_HANDLER(self->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                        return 0;)
}
,
    ON_COMMAND(IDOK, OnOK) ON_COMMAND(IDCANCEL, OnCancel) END_MESSAGE_MAP()

        CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_templateId(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() = default;

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_templateId = templateId;
    m_pParentWnd = parent;
    return CreateFromTemplate(parent, false);
}

// Fails if the dialog already has a window, the template is unknown, a child template has no
// parent widget, or the initialisation destroyed the window.
BOOL CDialog::CreateFromTemplate(CWnd* parent, bool modal) {
    if (m_hWnd)
        return FALSE;
    const DialogTemplate* t = FindDialogResource(m_templateId);
    if (!t)
        return FALSE;
    const bool child = (t->style & WS_CHILD) != 0;
    QWidget* parentWidget = parent ? parent->Widget() : nullptr;
    if (child && !parentWidget)
        return FALSE;
    auto* w = new WindowWidget(parentWidget);
    if (!child) {
        w->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        if (modal && parentWidget)
            w->setWindowModality(Qt::WindowModal);
    }
    w->setAutoFillBackground(true);
    // The same units, made from the template's font, size the window and place its controls, so
    // the layout keeps its proportions.
    DialogUnits units(Codec::ToQt(t->fontFace ? t->fontFace : ""), t->pointSize);
    w->setFont(units.Font());
    const QSize size = units.ToPixels(0, 0, t->cx, t->cy).size();
    if (child)
        w->resize(size);
    else
        w->setFixedSize(size);
    Private()->Attach(w);
    const QString caption = Codec::ToQt(t->caption ? t->caption : "");
    w->setWindowTitle(caption);
    if (!child)
        Private()->TakeTitleLock(caption);

    // Copied because a WM_INITDIALOG handler may destroy the window; the check after that message
    // relies on the old handle, and w must not be touched if it fails.
    const HWND self = m_hWnd;
    for (int i = 0; i < t->controlCount; ++i) {
        const ControlTemplate& c = t->controls[i];
        std::unique_ptr<CWnd> control = MakeControl(c, w, self, units);
        // Lookup by id uses plain pointers while ownedControls keeps the wrappers alive. If an id
        // repeats, the last control is the one found.
        Private()->controls[c.id] = control.get();
        Private()->ownedControls.push_back(std::move(control));
    }

    // Sent once the controls exist, because OnInitDialog fills them through UpdateData.
    SendMessage(WM_INITDIALOG);
    if (FromHandle(self) != this)
        return FALSE;
    // A modal dialog always appears; a modeless one when its template says so. A window
    // that its initialisation already showed (minimised, say) is left as it is.
    if ((modal || (t->style & WS_VISIBLE)) && !m_ended && !w->isVisible())
        w->show();
    return TRUE;
}

// Returns the value given to EndDialog, IDCANCEL when the nested loop is refused, or -1 when
// CreateFromTemplate fails.
std::intptr_t CDialog::DoModal() {
    CWnd* owner = m_pParentWnd;
    if (!owner && AfxGetMainWnd() != this)
        owner = AfxGetMainWnd();
    // Reset so the object can be run again, and before the NestedLoop is registered, so that an
    // early EndDialog is not overwritten.
    m_ended = false;
    m_result = IDCANCEL;
    // Registered before the initialisation, which may itself open a box: the session's end
    // then ends this dialog before its loop exists.
    NestedLoop nested([this] { EndDialog(IDCANCEL); });
    if (nested.Refused())
        return IDCANCEL;
    if (!CreateFromTemplate(owner, true))
        return -1;
    // The hook runs in place before the loop; if it calls EndDialog, the loop is skipped.
    if (ModalHookSlot() && !m_ended)
        ModalHookSlot()(*this);
    if (!m_ended && m_hWnd && !nested.Refused()) {
        QEventLoop loop;
        // Points to a local object, so it is cleared as soon as exec returns; a later EndDialog
        // then has no loop to stop.
        m_loop = &loop;
        m_modalRunning = true;
        loop.exec(); // serves every window's timers while the dialog is up
        m_modalRunning = false;
        m_loop = nullptr;
    }
    // Copied first, so nothing that DestroyWindow sets off can change the answer.
    const int result = m_result;
    DestroyWindow();
    return result;
}

// Hides the window without destroying it; DoModal does that after its loop. Called before the loop
// exists, it leaves m_ended set and DoModal does not start one.
void CDialog::EndDialog(int result) {
    m_result = result;
    m_ended = true;
    if (QWidget* w = Widget())
        w->hide();
    if (m_loop)
        static_cast<QEventLoop*>(m_loop)->exit(result);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    // The flag sets the direction: TRUE reads the controls into the members, FALSE writes the
    // members to the controls.
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::OnInitDialog() {
    // An override that skips this base version must call UpdateData itself, or the controls start
    // without the members' values.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // Saved before ending, while the controls still exist, so the members hold the input when
    // DoModal returns.
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

CDialog::ModalHook CDialog::SetModalHookForTesting(ModalHook hook) {
    // The caller gets the previous hook to put back later; an empty hook leaves DoModal to its
    // normal loop.
    ModalHook previous = std::move(ModalHookSlot());
    ModalHookSlot() = std::move(hook);
    return previous;
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    // UpdateData can run this many times, but a control that already has a handle is not bound
    // again.
    if (!control.m_hWnd)
        control.SubclassDlgItem(static_cast<UINT>(id), dx->m_pDlgWnd);
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
    // With no such control, the string keeps its value in either direction.
    CWnd* control = dx->m_pDlgWnd->GetDlgItem(id);
    if (!control)
        return;
    if (dx->m_bSaveAndValidate)
        control->GetWindowText(value);
    else
        control->SetWindowText(value);
}
