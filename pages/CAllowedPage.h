// The "允许广告" page: the allowed-address list, edited here and saved on OK.
#pragma once

#include "platform/qt/CDialog.h"
#include "platform/qt/CListBox.h"
#include "settings/AllowedListFile.h"

class CAllowedPage : public CDialog {
public:
    explicit CAllowedPage(CWnd* parent = nullptr);
    ~CAllowedPage() override;

    // Additions stop at the number of lines the loader of WhiteList.txt takes.
    static constexpr int MaxLines = AllowedListFile::MaxLines;

    CListBox m_list;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    void OnSelchangeList();
    void OnAdd();
    void OnDelete();
    void OnClear();
    void OnBrowse();
    void OnCopy();

    DECLARE_MESSAGE_MAP()
};

// The one Allowed page, once its window exists; the Statistics page adds to its list.
extern CAllowedPage* g_pAllowedPage;
