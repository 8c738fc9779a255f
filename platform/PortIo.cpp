/*
 * Sends port reads and writes to the installed object, or to one shared inert object while the
 * pointer is null.
 */
#include "PortIo.h"

#include <atomic>

namespace {

PortIo& InertPorts() {
    static PortIo ports;
    return ports;
}

std::atomic<PortIo*> g_ports{nullptr};

PortIo& Ports() {
    PortIo* installed = g_ports.load();
    return installed ? *installed : InertPorts();
}

} // namespace

PortIo* SetPortIo(PortIo* ports) {
    PortIo* previous = g_ports.exchange(ports);
    return previous ? previous : &InertPorts();
}

int _inp(unsigned short port) {
    return Ports().In(port);
}

int _outp(unsigned short port, int value) {
    // Only the low byte survives: 0x1B6 is written and returned as 0xB6.
    const BYTE byte = LOBYTE(static_cast<unsigned>(value));
    Ports().Out(port, byte);
    return byte;
}
