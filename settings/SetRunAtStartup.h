// Registers the program to start with the desktop session, or removes the registration.
#pragma once

// 1 registers the running executable under the Run key; any other number removes it.
// Silent: a refused or failed change leaves the registration as it was.
void SetRunAtStartup(int enable);
