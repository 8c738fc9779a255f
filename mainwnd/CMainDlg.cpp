#include "CMainDlg.h"

#include "channel/MainWindowTitle.h"
#include "channel/SharedLock.h"
#include "platform/qt/CMenu.h"
#include "platform/qt/CPaintDC.h"
#include "platform/qt/CWinApp.h"
#include "platform/qt/User.h"
#include "res/ResourceIds.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace {
constexpr UINT kAllowedListLookMs = 1000;
} // namespace

// The poll timer's message is the one that comes all the time: first in the map, it is
// found at once.
BEGIN_MESSAGE_MAP(CMainDlg, CDialog)
ON_WM_TIMER()
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_WM_DESTROY()
ON_WM_ENDSESSION()
ON_COMMAND(ID_TOGGLE_BLOCKING, OnToggleBlocking)
ON_COMMAND(ID_EXIT, OnExit)
ON_COMMAND(ID_SHOW_SETTINGS, OnShowSettings)
ON_COMMAND(ID_HELP_PAGE, OnHelpButton)
ON_COMMAND(ID_SHOW_ALLOWED, OnShowAllowed)
ON_COMMAND(ID_SHOW_STATISTICS, OnShowStatistics)
ON_COMMAND(ID_ABOUT, OnAbout)
ON_COMMAND(ID_TEST_FLASH, StartIconFlash)
ON_COMMAND(ID_TEST_BEEP, SpeakerBeep)
ON_BN_CLICKED(IDC_HELPBUTTON, OnHelpButton)
END_MESSAGE_MAP()

CMainDlg::CMainDlg(CWnd* parent) : CDialog(IDD_MAIN, parent), m_hiddenOnce(false) {
    std::memset(&m_block, 0, sizeof m_block);
    m_hIcon = AfxGetApp() ? AfxGetApp()->LoadIcon(IDR_MAINFRAME) : LoadIconResource(IDR_MAINFRAME);
}

CMainDlg::~CMainDlg() = default;

void CMainDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_TAB, m_tab);
}

BOOL CMainDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    if (CMenu* systemMenu = GetSystemMenu(FALSE)) {
        CString aboutText;
        aboutText.LoadString(IDS_ABOUTBOX);
        if (!aboutText.IsEmpty()) {
            systemMenu->AppendMenu(MF_SEPARATOR);
            systemMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, aboutText);
        }
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    if (!m_shared.Create(RecordName, sizeof(ControlBlock))) {
        MessageBox("Memory error", nullptr, MB_OK);
        return FALSE;
    }

    std::memset(&m_block, 0, sizeof m_block);
    m_block.startWithIE = 1;
    PublishWholeRecord();

    SetTimer(kPollTimer, 1000, nullptr);

    m_tray.AddTrayIcon(this, WM_TRAY_NOTIFY, MainWindowTitle, m_hIcon, IDR_TRAYMENU,
                       IDR_TOOLBAR_OFF, IDR_TOOLBAR_ON);
    m_tray.m_pDisabled = &m_block.disabled;
    if (!m_tray.IsIconShown())
        SetTimer(kTrayTimer, 1000, nullptr);

    m_tab.InsertItem(0, "设置");
    m_tab.InsertItem(1, "统计");
    m_tab.InsertItem(2, "允许广告");

    CRect area;
    m_tab.GetWindowRect(&area);
    CRect item;
    m_tab.GetItemRect(0, &item);
    area.top += item.bottom - item.top;
    ScreenToClient(&area);
    m_tab.InitPages(this, area);

    SetTimer(kHideTimer, 200, nullptr);
    CenterWindow();
    ShowWindow(SW_MINIMIZE);

    LoadSettings();

    m_block.listReloaded = 0;
    PublishControlBlock();
    SetTimer(kAllowedListTimer, kAllowedListLookMs, nullptr);
    return TRUE;
}

void CMainDlg::OnTimer(UINT_PTR id) {
    switch (id) {
    case kPollTimer:
        PollReports();
        break;
    case kHideTimer:
        // Without a tray icon a hidden window could never be reached again: it stays
        // minimised, with its taskbar button.
        if (!m_hiddenOnce && m_tray.IsIconShown()) {
            m_hiddenOnce = true;
            ShowWindow(SW_HIDE);
        }
        KillTimer(kHideTimer);
        break;
    case kFlashTimer:
        FlashStep();
        break;
    case kTrayTimer:
        LookForNotificationArea();
        break;
    case kAllowedListTimer:
        LookAtAllowedList();
        break;
    default:
        break;
    }
}

void CMainDlg::PutAway() {
    ShowWindow(m_tray.IsIconShown() ? SW_HIDE : SW_MINIMIZE);
}

void CMainDlg::LookForNotificationArea() {
    if (!m_tray.RetryAddTrayIcon())
        return;
    KillTimer(kTrayTimer);
    // A tray host has come (a panel that started after us): from now on the window lives
    // hidden behind the icon, as it would have from the start. One the user has open stays.
    if (IsIconic()) {
        m_hiddenOnce = true;
        ShowWindow(SW_HIDE);
    }
}

void CMainDlg::ShowPage(int page) {
    m_tab.SelectPage(page);
    SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    SetForegroundWindow();
    ShowWindow(SW_SHOW);
}

void CMainDlg::OnShowSettings() {
    ShowPage(CPageTabCtrl::GeneralPage);
}
void CMainDlg::OnShowStatistics() {
    ShowPage(CPageTabCtrl::StatisticsPage);
}
void CMainDlg::OnShowAllowed() {
    ShowPage(CPageTabCtrl::AllowedPage);
}

void CMainDlg::OnToggleBlocking() {
    SharedLock lock(m_shared);
    if (!lock.Owned())
        return;
    if (m_block.disabled == 0) {
        m_block.disabled = 1;
        m_tray.SetTrayIcon(static_cast<UINT>(IDI_OFF));
    } else {
        m_block.disabled = 0;
        m_tray.SetTrayIcon(static_cast<UINT>(IDR_MAINFRAME));
    }
    WriteSettingsPart();
}

void CMainDlg::OnExit() {
    {
        SharedLock lock(m_shared);
        m_block.disabled = 1;
        if (lock.Owned()) {
            WriteSettingsPart();
        } else {
            // The session ends while a peer keeps the mutex: the peer must still learn that
            // blocking is off. Only this field is touched without the lock, and of it only
            // the low byte changes (0 to 1), so no reader sees a value half-made.
            const std::int32_t off = 1;
            m_shared.WriteView(offsetof(ControlBlock, disabled), &off, sizeof off);
        }
    }
    CDialog::OnCancel();
}

void CMainDlg::OnEndSession(BOOL ending) {
    // The session is ending (SIGTERM, SIGINT, SIGHUP): leave as the exit command does.
    if (ending)
        OnExit();
}

void CMainDlg::OnOK() {
    // Without the shared record nothing was loaded into the pages: saving would overwrite
    // the user's files with empty values. OK then only ends the program.
    if (!m_shared.GetView()) {
        CDialog::OnCancel();
        return;
    }
    const Saved saved = SaveSettings();
    // Loading again would put option.ini's old values over the General page's edits.
    if (saved != Saved::NotTheSettings)
        LoadSettings();
    if (saved == Saved::Everything) {
        ShowSaveNotice(0);
        PutAway();
        return;
    }
    // The user pressed OK to keep their edits: a window that closed as on success would lose
    // them at the program's end. It stays, says what was not saved, and the edits stay on the
    // pages for another OK.
    ShowSaveNotice(saved == Saved::AllButTheList ? IDS_LIST_NOT_SAVED : IDS_SETTINGS_NOT_SAVED);
}

void CMainDlg::ShowSaveNotice(UINT id) {
    CWnd* notice = GetDlgItem(IDC_SAVE_NOTICE);
    if (!notice)
        return;
    CString text;
    if (id != 0)
        text.LoadString(id);
    notice->SetWindowText(text);
}

void CMainDlg::OnCancel() {
    // After "Memory error" closing the dialog is the user's way out.
    if (!m_shared.GetView()) {
        CDialog::OnCancel();
        return;
    }
    PutAway();
}

void CMainDlg::OnPaint() {
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
        const int cxIcon = GetSystemMetrics(SM_CXICON);
        const int cyIcon = GetSystemMetrics(SM_CYICON);
        CRect rect;
        GetClientRect(&rect);
        const int x = (rect.Width() - cxIcon + 1) / 2;
        const int y = (rect.Height() - cyIcon + 1) / 2;
        dc.DrawIcon(x, y, m_hIcon);
    } else {
        CDialog::OnPaint();
    }
}

HICON CMainDlg::OnQueryDragIcon() {
    return m_hIcon;
}

void CMainDlg::OnDestroy() {
    CDialog::OnDestroy();
    KillTimer(kPollTimer);
    KillTimer(kTrayTimer);
    KillTimer(kAllowedListTimer);
}
