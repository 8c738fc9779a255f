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
// another process cut short fails that access only, and the step is skipped.
void CMainDlg::PublishWholeRecord() {
    SharedLock lock(m_shared);
    if (!lock.Owned())
        return;
    m_shared.WriteView(0, &m_block, sizeof m_block);
}

void CMainDlg::PublishControlBlock() {
    SharedLock lock(m_shared);
    if (lock.Owned())
        WriteSettingsPart();
}

void CMainDlg::WriteSettingsPart() {
    m_shared.WriteView(kSettingsOffset, reinterpret_cast<const char*>(&m_block) + kSettingsOffset,
                       sizeof m_block - kSettingsOffset);
}

void CMainDlg::PollReports() {
    // Held from the copy to the clear, on every way out.
    SharedLock lock(m_shared);
    ControlBlock copy;
    if (!lock.Owned() || !m_shared.ReadView(0, &copy, sizeof copy))
        return;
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

    m_shared.FillView(0, 0, ReportTextSize);
    std::memset(m_block.reportText, 0, ReportTextSize);
}
