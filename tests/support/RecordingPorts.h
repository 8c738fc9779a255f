// I/O ports that record every read and write, in order, and answer reads with scripted
// values. Installed for their lifetime.
#pragma once

#include "platform/PortIo.h"

#include <deque>
#include <initializer_list>
#include <map>
#include <ostream>
#include <vector>

struct PortCall {
    enum class Kind { In, Out };
    Kind kind;
    WORD port;
    BYTE value; // In: the value answered; Out: the value written

    static PortCall In(WORD port, BYTE value) { return {Kind::In, port, value}; }
    static PortCall Out(WORD port, BYTE value) { return {Kind::Out, port, value}; }
    bool operator==(const PortCall&) const = default;
};

inline void PrintTo(const PortCall& call, std::ostream* out) {
    *out << (call.kind == PortCall::Kind::In ? "In(0x" : "Out(0x") << std::hex << call.port
         << ") = 0x" << static_cast<int>(call.value) << std::dec;
}

class RecordingPorts : public PortIo {
public:
    RecordingPorts() : m_previous(SetPortIo(this)) {}
    ~RecordingPorts() override { SetPortIo(m_previous); }
    RecordingPorts(const RecordingPorts&) = delete;
    RecordingPorts& operator=(const RecordingPorts&) = delete;

    // Reads of `port` answer these values in turn, then `fallback`.
    void Script(WORD port, std::initializer_list<BYTE> values) {
        m_scripted[port].insert(m_scripted[port].end(), values);
    }

    BYTE In(WORD port) override {
        BYTE value = fallback;
        auto it = m_scripted.find(port);
        if (it != m_scripted.end() && !it->second.empty()) {
            value = it->second.front();
            it->second.pop_front();
        }
        calls.push_back(PortCall::In(port, value));
        return value;
    }
    void Out(WORD port, BYTE value) override { calls.push_back(PortCall::Out(port, value)); }

    std::vector<PortCall> calls;
    BYTE fallback = 0;

private:
    PortIo* m_previous;
    std::map<WORD, std::deque<BYTE>> m_scripted;
};
