// The "统计" page: the report lines of this run, and the history file's menu.
#pragma once

#include "platform/qt/CDialog.h"
#include "platform/qt/CListBox.h"

class CStatsPage : public CDialog {
public:
    explicit CStatsPage(CWnd* parent = nullptr);
    ~CStatsPage() override;

    CListBox m_list;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    void OnSelchangeList();
    void OnAllow();
    void OnDelete();
    void OnClear();
    void OnBrowse();
    void OnCopy();
    void OnHistory();
    void OnShowHistory();
    void OnClearHistory();

    DECLARE_MESSAGE_MAP()

private:
    // The selected line's address (the line past its time prefix); false without a selection.
    bool SelectedAddress(CString& address) const;
};
