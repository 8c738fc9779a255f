// The PC's I/O ports, which the program drives itself for its speaker tone outside the NT
// family. The base class is the port space of this layer: reads give 0 and writes go
// nowhere, so no hardware is ever touched; a test installs its own to see the traffic.
#pragma once

#include "WinTypes.h"

class PortIo {
public:
    virtual ~PortIo() = default;
    virtual BYTE In(WORD) { return 0; }
    virtual void Out(WORD, BYTE) {}
};

// Installs the ports that _inp and _outp use (nullptr: the inert ones) and returns the ones
// installed before, so a test can put them back.
PortIo* SetPortIo(PortIo* ports);

// Reads one byte from a port.
int _inp(unsigned short port);
// Writes the low byte of `value` to a port and returns that byte, as the runtime does.
int _outp(unsigned short port, int value);
