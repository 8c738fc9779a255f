// The report path: the poll of the shared record and the publications into it.
#include "CMainDlg.h"

#include "channel/SharedLock.h"
#include "pages/CStatsPage.h"
#include "platform/CTime.h"
#include "platform/qt/Sound.h"
#include "settings/ReportLine.h"

#include <cstddef>
#include <cstring>

namespace {
constexpr std::size_t kSettingsOffset = offsetof(ControlBlock, disabled);
} // namespace

// Every access of the view goes through the block's guarded copies: a record file that
// another process cut short fails that access only, and the step is skipped. A file cut to
// nothing comes back empty, so after any failed access the settings part is written again
// at the first access that succeeds: the browser side would follow zeros otherwise.
void CMainDlg::PublishWholeRecord() {
    SharedLock lock(m_shared);
    if (!lock.Owned())
        return;
    m_settingsDue = !m_shared.WriteView(0, &m_block, sizeof m_block);
}

void CMainDlg::PublishControlBlock() {
    SharedLock lock(m_shared);
    if (lock.Owned())
        WriteSettingsPart();
}

bool CMainDlg::WriteSettingsPart() {
    m_settingsDue = !m_shared.WriteView(kSettingsOffset,
                                        reinterpret_cast<const char*>(&m_block) + kSettingsOffset,
                                        sizeof m_block - kSettingsOffset);
    return !m_settingsDue;
}

void CMainDlg::PollReports() {
    // Held from the copy to the clear, on every way out.
    SharedLock lock(m_shared);
    ControlBlock copy;
    if (!lock.Owned())
        return;
    if (!m_shared.ReadView(0, &copy, sizeof copy)) {
        m_settingsDue = true;
        return;
    }
    if (m_settingsDue) {
        // The record is back after a failed access: what it holds there now is not what was
        // published, and the private copy must not take it over.
        if (!WriteSettingsPart())
            return;
        std::memcpy(reinterpret_cast<char*>(&copy) + kSettingsOffset,
                    reinterpret_cast<const char*>(&m_block) + kSettingsOffset,
                    sizeof m_block - kSettingsOffset);
    }
    m_block = copy;
    if (m_block.reportText[0] == '\0')
        return;

    if (m_soundPC)
        SpeakerBeep();
    if (m_soundWav)
        PlaySoundA(m_wavFile, nullptr, SND_FILENAME | SND_NODEFAULT | SND_ASYNC);
    if (m_flashIcon)
        StartIconFlash();

    // The field may lack its zero byte: never read past its 200 bytes.
    const std::size_t length = strnlen(m_block.reportText, ReportTextSize);
    CString line =
        ReportLine::Format(CTime::GetCurrentTime().GetTime(), m_block.reportText, length);
    AppendLog(line);
    m_tab.Statistics().m_list.AddString(line);

    if (!m_shared.FillView(0, 0, ReportTextSize))
        m_settingsDue = true;
    std::memset(m_block.reportText, 0, ReportTextSize);
}
