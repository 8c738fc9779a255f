/*
 * Checks that _inp and _outp reach the inert default ports until a RecordingPorts exists, and that
 * this recorder answers and logs the calls only while it lives. Reads take scripted values first,
 * then the fallback.
 */
#include "platform/PortIo.h"
#include "support/RecordingPorts.h"

#include <gtest/gtest.h>

namespace {

using Calls = std::vector<PortCall>;

TEST(PortIo, DefaultPortsReadZeroAndSwallowWrites) {
    EXPECT_EQ(_outp(0x61, 0x03), 0x03);
    EXPECT_EQ(_inp(0x61), 0);
    EXPECT_EQ(_outp(0x43, 0x1B6), 0xB6) << "only the low byte goes out";
}

TEST(PortIo, RecordingPortsSeeTheTrafficInOrder) {
    RecordingPorts ports;
    ports.Script(0x61, {0x30, 0x33});
    ports.fallback = 0x10;
    EXPECT_EQ(_inp(0x61), 0x30);
    _outp(0x61, 0x33);
    _outp(0x43, 0xB6);
    // Only the low byte goes out, so 0x28A is recorded as 0x8A.
    _outp(0x42, 0x28A);
    EXPECT_EQ(_inp(0x61), 0x33);
    // Both scripted values are used up, so the fallback answers.
    EXPECT_EQ(_inp(0x61), 0x10);
    EXPECT_EQ(_inp(0x42), 0x10);
    EXPECT_EQ(ports.calls,
              (Calls{PortCall::In(0x61, 0x30), PortCall::Out(0x61, 0x33), PortCall::Out(0x43, 0xB6),
                     PortCall::Out(0x42, 0x8A), PortCall::In(0x61, 0x33), PortCall::In(0x61, 0x10),
                     PortCall::In(0x42, 0x10)}));
}

TEST(PortIo, InertPortsAreBackWhenTheRecorderGoes) {
    {
        RecordingPorts ports;
        ports.fallback = 0xFF;
        EXPECT_EQ(_inp(0x61), 0xFF);
    }
    EXPECT_EQ(_inp(0x61), 0);
}

} // namespace
