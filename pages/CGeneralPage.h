// The "设置" page: shows every setting; the settings store fills and reads its controls.
#pragma once

#include "platform/qt/CButton.h"
#include "platform/qt/CComboBox.h"
#include "platform/qt/CDialog.h"

class CGeneralPage : public CDialog {
public:
    explicit CGeneralPage(CWnd* parent = nullptr);
    ~CGeneralPage() override;

    CString m_wavPath;
    CButton m_startupCheck;
    CComboBox m_hotkeyCombo;
    CButton m_soundWavCheck;
    CButton m_flashIconCheck;
    CButton m_soundPCCheck;
    CButton m_saveLogCheck;
    CButton m_startWithIECheck;

    // The wav chooser is usable only while wav sounds are switched on.
    void EnableWavChooser(bool enable);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    void OnTest();
    void OnChooseWav();
    void OnSoundWavClicked();

    DECLARE_MESSAGE_MAP()
};
