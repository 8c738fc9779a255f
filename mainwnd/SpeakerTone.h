// The short tone of an alert: 650 Hz for 50 ms on NT-family systems; elsewhere the program
// drives the interval timer and the speaker through the I/O ports itself.
#pragma once

class SpeakerTone {
public:
    static void Beep();
};

bool IsWindowsNT();
void SpeakerOff();
