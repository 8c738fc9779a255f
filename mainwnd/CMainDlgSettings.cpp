// The settings store: option.ini and WhiteList.txt in the install directory, shown on the
// General and Allowed pages and published into the shared record.
#include "CMainDlg.h"

#include "channel/InstallPath.h"
#include "pages/CAllowedPage.h"
#include "pages/CGeneralPage.h"
#include "platform/Profile.h"
#include "res/ResourceIds.h"
#include "settings/AllowedListFile.h"
#include "settings/SetRunAtStartup.h"

#include <cstdlib>

namespace {

int ReadInt(LPCSTR section, LPCSTR key, LPCSTR defaultValue, const CString& file) {
    char buffer[256] = {};
    GetPrivateProfileStringA(section, key, defaultValue, buffer, sizeof buffer, file);
    return std::atoi(buffer);
}

CString ReadText(LPCSTR section, LPCSTR key, LPCSTR defaultValue, const CString& file) {
    char buffer[256] = {};
    GetPrivateProfileStringA(section, key, defaultValue, buffer, sizeof buffer, file);
    return CString(buffer);
}

void WriteInt(LPCSTR section, LPCSTR key, int value, const CString& file) {
    CString text;
    text.Format("%d", value);
    WritePrivateProfileStringA(section, key, text, file);
}

} // namespace

void CMainDlg::LoadSettings() {
    CString installDir;
    if (!InstallPath::Read(installDir))
        return;
    m_installDir = installDir;
    CString file;
    file.Format("%s/option.ini", m_installDir.GetString());

    m_block.hotkeyIndex = ReadInt("HOTKEY", "DISABLE", "0", file);
    m_block.startWithIE = ReadInt("GENERAL", "StartWithIE", "1", file);
    PublishControlBlock();

    m_startup = ReadInt("GENERAL", "Startup", "1", file);
    SetRunAtStartup(m_startup);

    m_saveLog = ReadInt("GENERAL", "SaveLog", "1", file);
    m_soundPC = ReadInt("NOTIFICATION", "SOUNDPC", "1", file);
    m_soundWav = ReadInt("NOTIFICATION", "SOUNDWAV", "0", file);
    m_flashIcon = ReadInt("NOTIFICATION", "FLASHICON", "1", file);
    m_wavFile = ReadText("NOTIFICATION", "WAVFILE", "", file);

    if (auto* general = dynamic_cast<CGeneralPage*>(m_tab.m_pages[0])) {
        general->m_startupCheck.SetCheck(m_startup);
        general->m_startWithIECheck.SetCheck(m_block.startWithIE);
        general->m_hotkeyCombo.SetCurSel(m_block.hotkeyIndex);
        general->m_saveLogCheck.SetCheck(m_saveLog);
        general->m_soundPCCheck.SetCheck(m_soundPC);
        general->m_flashIconCheck.SetCheck(m_flashIcon);
        general->m_soundWavCheck.SetCheck(m_soundWav);
        if (CWnd* chooser = general->GetDlgItem(IDC_CHOOSEWAV))
            chooser->EnableWindow(m_soundWav != 0);
        general->m_wavPath = m_wavFile;
    }

    CString listFile;
    listFile.Format("%s/WhiteList.txt", m_installDir.GetString());
    std::vector<CString> lines;
    if (AllowedListFile::Read(listFile, lines)) {
        if (auto* allowed = dynamic_cast<CAllowedPage*>(m_tab.m_pages[2])) {
            allowed->m_list.ResetContent();
            for (const CString& line : lines)
                allowed->m_list.AddString(line);
        }
        m_block.listReloaded = 1;
        PublishControlBlock();
    }
}

void CMainDlg::SaveSettings() {
    // The directory is read afresh, as loading reads it; m_installDir changes only on a load.
    CString installDir;
    if (!InstallPath::Read(installDir))
        return;

    auto* general = dynamic_cast<CGeneralPage*>(m_tab.m_pages[0]);
    if (general) {
        m_startup = general->m_startupCheck.GetCheck();
        m_saveLog = general->m_saveLogCheck.GetCheck();
        m_block.startWithIE = general->m_startWithIECheck.GetCheck();
        m_block.hotkeyIndex = general->m_hotkeyCombo.GetCurSel();
        m_soundPC = general->m_soundPCCheck.GetCheck();
        m_flashIcon = general->m_flashIconCheck.GetCheck();
        m_soundWav = general->m_soundWavCheck.GetCheck();
        m_wavFile = general->m_wavPath;
    }

    CString file;
    file.Format("%s/option.ini", installDir.GetString());
    WriteInt("HOTKEY", "DISABLE", m_block.hotkeyIndex, file);
    WriteInt("GENERAL", "StartWithIE", m_block.startWithIE, file);
    SetRunAtStartup(m_startup);
    WriteInt("GENERAL", "Startup", m_startup, file);
    WriteInt("GENERAL", "SaveLog", m_saveLog, file);
    WriteInt("NOTIFICATION", "SOUNDPC", m_soundPC, file);
    WriteInt("NOTIFICATION", "SOUNDWAV", m_soundWav, file);
    WriteInt("NOTIFICATION", "FLASHICON", m_flashIcon, file);
    WritePrivateProfileStringA("NOTIFICATION", "WAVFILE", m_wavFile, file);

    if (auto* allowed = dynamic_cast<CAllowedPage*>(m_tab.m_pages[2])) {
        std::vector<CString> lines;
        for (int i = 0; i < allowed->m_list.GetCount(); ++i) {
            CString line;
            allowed->m_list.GetText(i, line);
            lines.push_back(line);
        }
        CString listFile;
        listFile.Format("%s/WhiteList.txt", installDir.GetString());
        AllowedListFile::Write(listFile, lines);
    }
}
