/*
 * Sounds one short tone and returns when it is over: through the system call on NT-family Windows,
 * otherwise through the timer and speaker ports.
 */
#include "SpeakerTone.h"

#include "platform/Kernel.h"
#include "platform/PortIo.h"
#include "platform/Version.h"
#include "platform/qt/Sound.h"

bool IsWindowsNT() {
    OSVERSIONINFOEXA extended{};
    extended.dwOSVersionInfoSize = sizeof extended;
    OSVERSIONINFOA* info = &extended;
    // A system that rejects the extended structure is asked again with the basic one.
    if (!GetVersionExA(info)) {
        OSVERSIONINFOA basic{};
        basic.dwOSVersionInfoSize = sizeof basic;
        if (!GetVersionExA(&basic))
            return false;
        return (basic.dwPlatformId & VER_PLATFORM_WIN32_NT) != 0;
    }
    return (info->dwPlatformId & VER_PLATFORM_WIN32_NT) != 0;
}

void SpeakerOff() {
    const int value = _inp(0x61);
    // Clears the two low bits and keeps the rest of the port.
    _outp(0x61, value & ~0x03);
}

void SpeakerTone::Beep() {
    if (IsWindowsNT()) {
        ::Beep(650, 50);
        return;
    }
    const int gate = _inp(0x61);
    if ((gate & 0x03) == 0) {
        _outp(0x61, gate | 0x03);
        _outp(0x43, 0xB6);
    }
    // The divisor is the number 650 itself: about 1836 Hz from the 1.193182 MHz clock.
    _outp(0x42, 0x8A);
    // Low byte first, then high: 0x028A is 650.
    _outp(0x42, 0x02);
    Sleep(50);
    SpeakerOff();
}
