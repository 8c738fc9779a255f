// The alerts for a blocked window: a tone, the wav sound (started by the poll) and a few
// flashes of the tray icon.
#include "CMainDlg.h"

#include "SpeakerTone.h"
#include "res/ResourceIds.h"

namespace {
constexpr int kFlashTicks = 7;
} // namespace

void CMainDlg::SpeakerBeep() {
    SpeakerTone::Beep();
}

void CMainDlg::StartIconFlash() {
    m_flashCount = 0;
    KillTimer(kFlashTimer);
    SetTimer(kFlashTimer, 500, nullptr);
}

void CMainDlg::FlashStep() {
    // The frames alternate with the icon of the current state, and the flash ends on it, so
    // a flash while blocking is off never shows the "on" icon.
    const UINT stateIcon = m_block.disabled ? IDI_OFF : IDR_MAINFRAME;
    m_tray.SetTrayIcon(static_cast<UINT>(m_flashCount % 2 == 0 ? IDI_FLASH : stateIcon));
    ++m_flashCount;
    if (m_flashCount >= kFlashTicks) {
        m_tray.SetTrayIcon(stateIcon);
        KillTimer(kFlashTimer);
    }
}
