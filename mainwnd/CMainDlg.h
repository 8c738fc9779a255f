// The control centre: a hidden dialog that owns the shared record, the tray icon, the
// settings pages and the settings, polls for reports and runs the alerts.
#pragma once

#include "channel/CSharedBlock.h"
#include "channel/ControlBlock.h"
#include "pages/CPageTabCtrl.h"
#include "platform/FileStamp.h"
#include "platform/qt/CDialog.h"
#include "tray/CSystemTray.h"

#include <vector>

class CMainDlg : public CDialog {
public:
    explicit CMainDlg(CWnd* parent = nullptr);
    ~CMainDlg() override;

    // The dialog's timers, one id each.
    static constexpr UINT_PTR kPollTimer = 1;
    static constexpr UINT_PTR kHideTimer = 2;
    static constexpr UINT_PTR kFlashTimer = 3;
    // Only while the tray icon could not be added: a tray host may come later.
    static constexpr UINT_PTR kTrayTimer = 4;
    // A look at WhiteList.txt's stamp: the browser's host may have added an entry.
    static constexpr UINT_PTR kAllowedListTimer = 5;

    // The shared record and its private copy.
    CSharedBlock m_shared;
    ControlBlock m_block;
    CSystemTray m_tray;
    bool m_hiddenOnce;
    // Settings: defined before any load, with the defaults of option.ini, so that the
    // poll reads sensible values even when no install directory is registered.
    int m_soundPC = 1;
    int m_soundWav = 0;
    int m_flashIcon = 1;
    CString m_wavFile;
    int m_startup = 1;
    int m_saveLog = 1;
    int m_flashCount = 0;
    CString m_installDir;
    // WhiteList.txt as it existed but could not be read at the last load; a save leaves that
    // file alone, as the list on the page is not its content. Empty when the load read it.
    CString m_unreadAllowedList;
    // The list as the Allowed page last took it from WhiteList.txt or wrote it there: the page
    // has unsaved edits while it shows anything else, and it is the base of their merge with
    // a change another program (the browser's host) made to the file.
    std::vector<CString> m_allowedBase;
    CPageTabCtrl m_tab;
    HICON m_hIcon;

    // Publishes the settings part of the private copy (bytes 200-215); the text field is
    // left as the section holds it, so a report placed since the last poll survives.
    void PublishControlBlock();
    void SpeakerBeep();
    void StartIconFlash();
    void LoadSettings();
    // What a save wrote: everything, option.ini but not WhiteList.txt, or not option.ini
    // (nor, perhaps, the list). The pages keep what was not written.
    enum class Saved { Everything, AllButTheList, NotTheSettings };
    Saved SaveSettings();
    void AppendLog(CString line);
    void ShowPage(int page);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    HICON OnQueryDragIcon();
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    void OnEndSession(BOOL ending);
    void OnToggleBlocking();
    void OnExit();
    void OnShowSettings();
    void OnShowStatistics();
    void OnShowAllowed();
    void OnHelpButton();
    void OnAbout();

    DECLARE_MESSAGE_MAP()

private:
    // Start-up only: all 216 bytes, clearing whatever an earlier run left.
    void PublishWholeRecord();
    // Bytes 200-215 from the private copy; the caller holds the mutex. False when the record
    // file was cut short: they are then written again at the next access that succeeds.
    bool WriteSettingsPart();
    void PollReports();
    // Hides the window behind the tray icon; without one it is only minimised, so that the
    // user can still reach it.
    void PutAway();
    // Once a second while the tray icon could not be added, on a timer of its own (so that
    // the poll's tick stays a lock, a copy and a release): it is asked for again.
    void LookForNotificationArea();
    void FlashStep();

    // The Allowed page and WhiteList.txt (CMainDlgAllowedList.cpp).
    std::vector<CString> AllowedPageLines() const;
    void ShowAllowedLines(const std::vector<CString>& lines);
    // Reads the file into the page: in place of what it shows when it has no unsaved edits,
    // merged with them otherwise; then tells the peers. A file that cannot be read changes
    // nothing.
    void ReadAllowedList();
    // On a timer of its own, as the file's stamp tells: another program wrote it.
    void LookAtAllowedList();
    // The page to `listFile`, merged under the writers' lock with what another program wrote
    // since the page took the file; the page then shows what was written. False, with the
    // page as it was, when nothing could be written.
    bool SaveAllowedList(const CString& listFile, bool sameFile);
    // The line beside the buttons: the string `id`, or nothing for 0.
    void ShowSaveNotice(UINT id);

    // The next line written to Log.txt starts with a date header: none has reached the file
    // in this run yet.
    bool m_logHeaderDue = true;
    // An access of the record failed since the settings part was last written.
    bool m_settingsDue = false;
    // The version of WhiteList.txt the page last took; empty after a read that failed, so that
    // the next look tries again.
    FileStamp m_allowedStamp;
};
