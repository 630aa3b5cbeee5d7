#pragma once

#include "tests/netplay/GameHarness.h"
#include "tests/netplay/OnlineHarness.h"

#include <gtest/gtest.h>

namespace KestrelTest {

// A game screen offline, and one online through a scripted server connection.
class GameFixture : public testing::Test, public GameHarness {};
class OnlineFixture : public testing::Test, public OnlineHarness {};

} // namespace KestrelTest
