#pragma once

#include "net/ID.h"
#include "net/messages/InputSync.h"
#include "net/messages/JoinRoomSuccess.h"
#include "net/messages/LaunchDataSync.h"
#include "net/messages/SpectatorToPlayer.h"
#include "netplay/EmulatorCore.h"
#include "tests/netplay/FakeServerLink.h"
#include "tests/netplay/GameHarness.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace KestrelTest {

// A game screen playing online through a scripted server connection: this client is
// client 7; a room is joined whose step 0 began some steps ago (half a step off a step
// boundary, so frames of 1/60 s never straddle one).
class OnlineHarness : public GameHarness {
public:
    static constexpr std::int32_t CLIENT = 7;
    static constexpr std::int32_t OTHER = 9;

    OnlineHarness()
    {
        link->clientID = CLIENT;
        link->averagePing = 80;
        extendGame = [this](Oak::Scene&, EmulatorCore& core) { core.SetServerLink(link); };
    }

    // The ticks of a number of steps.
    static std::int64_t StepTicks(double steps) { return std::llround(steps * 1e7 / 60.0); }

    EmulatorCore& Join(double stepsAgo, std::vector<std::int32_t> slots = {OTHER, -1}, std::int32_t hostClient = OTHER)
    {
        Kestrel::JoinRoomSuccess joined;
        joined.roomID = 3;
        joined.hostClientID = hostClient;
        joined.romName = "demo";
        joined.playerSlots = std::move(slots);
        joined.numSpectators = 1;
        Flow().QueuePendingOnlineGame(joined, rom.string(), link->UtcNow() - StepTicks(stepsAgo + 0.5));
        Flow().RequestFlowState(FlowState::Game);
        host.RunFrames(2);
        return Game();
    }

    static std::vector<std::uint8_t> LaunchData(std::vector<Kestrel::InputData> input = {}, std::int32_t restoreStep = 0,
                                                std::vector<std::uint8_t> restoreData = {})
    {
        Kestrel::LaunchDataSync launch;
        launch.input = std::move(input);
        launch.playerSlots = {OTHER, -1};
        launch.restoreStep = restoreStep;
        launch.restoreData = std::move(restoreData);
        launch.numSpectators = 1;
        return launch.Encode();
    }

    static std::vector<std::uint8_t> Input(std::int32_t step, std::uint8_t slot, std::uint16_t word)
    {
        Kestrel::InputSync sync;
        sync.input.step = step;
        sync.input.slot = slot;
        sync.input.input = word;
        return sync.Encode();
    }

    // Joins, takes the launch data without a saved state and runs frames until the
    // game has started.
    EmulatorCore& Play(double stepsAgo = 0)
    {
        EmulatorCore& game = Join(stepsAgo);
        link->Deliver(LaunchData());
        host.RunUntil([&] { return game.GetState() == GameState::STARTED; }, 120);
        return game;
    }

    // The server moves this client, watching so far, into slot 1 beside the other player.
    void TakeSlot1()
    {
        Kestrel::SpectatorToPlayer taken;
        taken.clientID = CLIENT;
        taken.playerName = "me";
        taken.playerSlots = {OTHER, CLIENT};
        link->Deliver(taken.Encode());
    }

    // Counts the steps the core runs.
    void CountSteps(EmulatorCore& game)
    {
        game.GetCore()->InputPoll.Attach(this, [this] { ++steps; });
    }

    std::shared_ptr<FakeServerLink> link = std::make_shared<FakeServerLink>();
    int steps = 0;
};

} // namespace KestrelTest
