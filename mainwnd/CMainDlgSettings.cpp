// The settings store: option.ini and WhiteList.txt in the install directory, shown on the
// General and Allowed pages and published into the shared record.
#include "CMainDlg.h"

#include "pages/CAllowedPage.h"
#include "pages/CGeneralPage.h"
#include "platform/Profile.h"
#include "settings/DataFiles.h"
#include "settings/InstallPath.h"
#include "settings/OptionKeys.h"
#include "settings/SetRunAtStartup.h"

#include <cstdlib>

namespace {

// What happens right after a setting is loaded; a save does it just before writing.
enum class Then { Nothing, Publish, ApplyRunAtStartup };

// One setting: its place in option.ini, where its value lives (a member of the dialog, a
// field of the record, or a text), and the General page's control that shows it. Loading
// and saving walk the rows in order, which is also the order new keys are appended in.
struct SettingRow {
    OptionKey option;
    int CMainDlg::*member = nullptr;
    std::int32_t ControlBlock::*field = nullptr;
    CString CMainDlg::*text = nullptr;
    CButton CGeneralPage::*check = nullptr;
    CComboBox CGeneralPage::*selection = nullptr;
    CString CGeneralPage::*path = nullptr;
    Then then = Then::Nothing;
};

const SettingRow kSettings[] = {
    {.option = OptionKeys::HotKey,
     .field = &ControlBlock::hotkeyIndex,
     .selection = &CGeneralPage::m_hotkeyCombo},
    {.option = OptionKeys::StartWithIE,
     .field = &ControlBlock::startWithIE,
     .check = &CGeneralPage::m_startWithIECheck,
     .then = Then::Publish},
    {.option = OptionKeys::Startup,
     .member = &CMainDlg::m_startup,
     .check = &CGeneralPage::m_startupCheck,
     .then = Then::ApplyRunAtStartup},
    {.option = OptionKeys::SaveLog,
     .member = &CMainDlg::m_saveLog,
     .check = &CGeneralPage::m_saveLogCheck},
    {.option = OptionKeys::SoundPC,
     .member = &CMainDlg::m_soundPC,
     .check = &CGeneralPage::m_soundPCCheck},
    {.option = OptionKeys::SoundWav,
     .member = &CMainDlg::m_soundWav,
     .check = &CGeneralPage::m_soundWavCheck},
    {.option = OptionKeys::FlashIcon,
     .member = &CMainDlg::m_flashIcon,
     .check = &CGeneralPage::m_flashIconCheck},
    {.option = OptionKeys::WavFile, .text = &CMainDlg::m_wavFile, .path = &CGeneralPage::m_wavPath},
};

int& Number(CMainDlg& dialog, const SettingRow& row) {
    return row.member ? dialog.*row.member : dialog.m_block.*row.field;
}

void Load(CMainDlg& dialog, const SettingRow& row, const CString& file) {
    char buffer[256] = {};
    GetPrivateProfileStringA(row.option.section, row.option.key, row.option.defaultValue, buffer,
                             sizeof buffer, file);
    if (row.text)
        dialog.*row.text = CString(buffer);
    else
        Number(dialog, row) = std::atoi(buffer);
}

bool Save(CMainDlg& dialog, const SettingRow& row, const CString& file) {
    if (row.text)
        return WritePrivateProfileStringA(row.option.section, row.option.key, dialog.*row.text,
                                          file) != FALSE;
    CString value;
    value.Format("%d", Number(dialog, row));
    return WritePrivateProfileStringA(row.option.section, row.option.key, value, file) != FALSE;
}

void Show(CMainDlg& dialog, const SettingRow& row, CGeneralPage& page) {
    if (row.check)
        (page.*row.check).SetCheck(Number(dialog, row));
    else if (row.selection)
        (page.*row.selection).SetCurSel(Number(dialog, row));
    else
        page.*row.path = dialog.*row.text;
}

void Take(CMainDlg& dialog, const SettingRow& row, const CGeneralPage& page) {
    if (row.check)
        Number(dialog, row) = (page.*row.check).GetCheck();
    else if (row.selection)
        Number(dialog, row) = (page.*row.selection).GetCurSel();
    else
        dialog.*row.text = page.*row.path;
}

} // namespace

void CMainDlg::LoadSettings() {
    CString installDir;
    if (!InstallPath::Read(installDir))
        return;
    m_installDir = installDir;
    const CString file = DataFiles::Options(m_installDir);

    for (const SettingRow& row : kSettings) {
        Load(*this, row, file);
        if (row.then == Then::Publish)
            PublishControlBlock();
        else if (row.then == Then::ApplyRunAtStartup)
            SetRunAtStartup(m_startup);
    }

    CGeneralPage& general = m_tab.General();
    for (const SettingRow& row : kSettings)
        Show(*this, row, general);
    general.EnableWavChooser(m_soundWav != 0);

    ReadAllowedList();
}

CMainDlg::Saved CMainDlg::SaveSettings() {
    // The directory is read afresh, as loading reads it; m_installDir changes only on a load.
    CString installDir;
    if (!InstallPath::Read(installDir))
        return Saved::NotTheSettings;

    const CGeneralPage& general = m_tab.General();
    for (const SettingRow& row : kSettings)
        Take(*this, row, general);

    const CString file = DataFiles::Options(installDir);
    bool optionsWritten = true;
    for (const SettingRow& row : kSettings) {
        if (row.then == Then::ApplyRunAtStartup)
            SetRunAtStartup(m_startup);
        optionsWritten = Save(*this, row, file) && optionsWritten;
    }

    const CString listFile = DataFiles::AllowedList(installDir);
    // A file that could not be read is left alone; edits made on the page since are then
    // not saved.
    const bool listWritten = listFile != m_unreadAllowedList
                                 ? SaveAllowedList(listFile, installDir == m_installDir)
                                 : AllowedPageLines() == m_allowedBase;
    if (!optionsWritten)
        return Saved::NotTheSettings;
    return listWritten ? Saved::Everything : Saved::AllButTheList;
}
