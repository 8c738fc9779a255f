// The "统计" page: the report lines of this run, and the history file's menu.
#pragma once

#include "platform/CDialog.h"
#include "platform/CListBox.h"

class CStatsPage : public CDialog {
public:
    explicit CStatsPage(CWnd* parent = nullptr);
    ~CStatsPage() override;

    CListBox m_list;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    DECLARE_MESSAGE_MAP()
};
