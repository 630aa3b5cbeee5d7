#include "server/ConnectionGate.h"

#include <gtest/gtest.h>

#include <vector>

using KestrelServer::ConnectionGate;

TEST(ConnectionGate, EachAddressGetsItsShareAndTheServerItsTotal)
{
    std::vector<std::string> log;
    ConnectionGate gate(5, 2, [&log](const std::string& line) { log.push_back(line); });
    struct Step {
        const char* address;
        bool open; // false: a connection from it closes
        bool admitted;
    };
    const Step steps[] = {
        {"10.0.0.1", true, true},
        {"10.0.0.1", true, true},
        {"10.0.0.1", true, false}, // its share is two
        {"10.0.0.2", true, true},  // another address is not held back
        {"10.0.0.1", false, true},
        {"10.0.0.1", true, true},  // a place given back is a place again
        {"10.0.0.3", true, true},
        {"10.0.0.4", true, true},  // five in all
        {"10.0.0.5", true, false}, // the server is full
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.address);
        if (step.open) {
            EXPECT_EQ(gate.Admit(step.address, std::string("ws ") + step.address + ":1"), step.admitted);
        } else {
            gate.Release(step.address);
        }
    }
    EXPECT_EQ(gate.Open(), 5u);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "connection from ws 10.0.0.1:1 refused: 2 connections from 10.0.0.1 already");
    EXPECT_EQ(log[1], "connection from ws 10.0.0.5:1 refused: the server is full");
    // Releasing an address that holds nothing changes nothing.
    gate.Release("10.0.0.9");
    EXPECT_EQ(gate.Open(), 5u);
}
