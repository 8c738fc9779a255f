// Registers the program to start with the desktop session, or removes the registration.
#pragma once

// 1 registers the running executable under the Run key; any other number removes it.
// Silent: a refused or failed change leaves the registration as it was, and so does 1 when
// the executable's path does not fit in 255 bytes.
void SetRunAtStartup(int enable);
