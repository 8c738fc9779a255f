/*
 * Shows the general options and lets the user try the alerts before saving. The check boxes and
 * the combo hold the pending values themselves, while the wav path lives in a plain member that
 * the file chooser fills. The wav box also switches the chooser button on and off.
 */
#include "CGeneralPage.h"

#include "platform/qt/CFileDialog.h"
#include "platform/qt/Sound.h"
#include "res/ResourceIds.h"

BEGIN_MESSAGE_MAP(CGeneralPage, CDialog)
ON_BN_CLICKED(IDC_TEST, OnTest)
ON_BN_CLICKED(IDC_CHOOSEWAV, OnChooseWav)
ON_BN_CLICKED(IDC_SOUNDWAV, OnSoundWavClicked)
END_MESSAGE_MAP()

CGeneralPage::CGeneralPage(CWnd* parent) : CDialog(IDD_GENERAL, parent) {}

CGeneralPage::~CGeneralPage() = default;

void CGeneralPage::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_STARTUP, m_startupCheck);
    DDX_Control(dx, IDC_HOTKEY, m_hotkeyCombo);
    DDX_Control(dx, IDC_SOUNDWAV, m_soundWavCheck);
    DDX_Control(dx, IDC_FLASHICON, m_flashIconCheck);
    DDX_Control(dx, IDC_SOUNDPC, m_soundPCCheck);
    DDX_Control(dx, IDC_SAVELOG, m_saveLogCheck);
    DDX_Control(dx, IDC_STARTWITHIE, m_startWithIECheck);
}

BOOL CGeneralPage::OnInitDialog() {
    CDialog::OnInitDialog();
    // When no install directory is found, LoadSettings returns before it sets the combo, and this
    // first entry stays selected.
    m_hotkeyCombo.SetCurSel(0);
    return TRUE;
}

void CGeneralPage::EnableWavChooser(bool enable) {
    if (CWnd* chooser = GetDlgItem(IDC_CHOOSEWAV))
        chooser->EnableWindow(enable);
}

void CGeneralPage::OnSoundWavClicked() {
    EnableWavChooser(m_soundWavCheck.GetCheck() != BST_UNCHECKED);
}

void CGeneralPage::OnTest() {
    // The page's own boxes decide, as they stand now; nothing is saved. The icon and the
    // speaker belong to the parent, which is asked by command and returns when it is done.
    CWnd* parent = GetParent();
    if (m_flashIconCheck.GetCheck() && parent)
        parent->SendMessage(WM_COMMAND, ID_TEST_FLASH);
    if (m_soundPCCheck.GetCheck() && parent)
        parent->SendMessage(WM_COMMAND, ID_TEST_BEEP);
    // The sound plays in the background, and a missing file stays silent instead of giving the
    // system's default sound.
    if (m_soundWavCheck.GetCheck())
        PlaySoundA(m_wavPath, nullptr, SND_FILENAME | SND_NODEFAULT | SND_ASYNC);
}

void CGeneralPage::OnChooseWav() {
    CFileDialog chooser(TRUE, "wav", m_wavPath, OFN_HIDEREADONLY,
                        "Wav Files(*.wav)|*.wav|All Files(*.*)|*.*||");
    // Cancel keeps the earlier path; a new one becomes the setting only when SaveSettings takes it
    // from the page.
    if (chooser.DoModal() == IDOK)
        m_wavPath = chooser.GetPathName();
}
