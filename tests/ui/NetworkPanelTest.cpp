/*
 * Checks the text NetworkPanel makes from a set of figures and the F3 key that shows or hides the
 * panel. The first test needs no scene: it compares the whole result of the static Describe with
 * expected lines. The second runs a "Game" scene in a test host, scripts key presses by frame
 * number, and reloads the scene to see that the stored setting carries the choice over.
 */
#include "engine/KeyCode.h"
#include "engine/Text.h"
#include "engine/headless/TestHost.h"
#include "shell/EventManager.h"
#include "shell/LocalSettings.h"
#include "ui/NetworkPanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A connected baseline. One hash of 30 differed, so the panel is expected to show the agreed count
// as 30 - 1, "29 of 30".
NetworkFigures Online()
{
    NetworkFigures figures;
    figures.online = true;
    figures.server = "WebSocket to ws://10.0.0.2:7001";
    figures.lastRoundTrip = 42;
    figures.averageRoundTrip = 38;
    figures.clockOffsetMilliseconds = -7;
    figures.inputLatency = 3;
    figures.stepsAhead = 2;
    figures.rollbacksLastMinute = 14;
    figures.deepestReplay = 9;
    figures.bigCatchups = 1;
    figures.silentCatchups = 4;
    figures.restoreFramesServed = 2;
    figures.hashesSent = 30;
    figures.hashesDiffered = 1;
    figures.repairs = 1;
    return figures;
}

} // namespace

TEST(NetworkPanel, TheTextShowsEachFigureOnItsLine)
{
    NetworkFigures offline;
    // Rounding differs by line: 16.67 shows as 16.7 with one decimal, 0.234 as 0.23 with two.
    offline.frameMilliseconds = 16.67f;
    offline.coreStepMilliseconds = 0.234f;
    NetworkFigures behind = Online();
    // The sign picks the word, not a minus: -5 reads "5 behind", while the baseline's 2 reads "2
    // ahead".
    behind.stepsAhead = -5;
    // A negative average stands for no average so far; the last round trip of 42 ms is still shown
    // beside it.
    behind.averageRoundTrip = -1;
    behind.clockOffsetMilliseconds = 12;
    behind.server.clear();
    struct Case {
        const char* what;
        NetworkFigures figures;
        std::vector<std::string> lines;
    } cases[] = {
        {"offline", offline, {"Offline", "Frame time: 16.7 ms", "Core time per step: 0.23 ms"}},
        {"online",
         Online(),
         {"Online: WebSocket to ws://10.0.0.2:7001", "Round trip: 42 ms (average 38 ms)", "Server clock offset: -7 ms",
          "Input latency: 3 steps", "Room clock: 2 ahead", "Rollbacks last minute: 14 (deepest 9 steps)", "Catch-ups: 1 big, 4 silent",
          "Restore frames served: 2", "Sync hashes agreed: 29 of 30, repairs: 1"}},
        {"behind, before the first heartbeat reply",
         behind,
         {"Online: server unknown", "Round trip: 42 ms (average none yet)", "Server clock offset: +12 ms", "Input latency: 3 steps",
          "Room clock: 5 behind", "Rollbacks last minute: 14 (deepest 9 steps)", "Catch-ups: 1 big, 4 silent",
          "Restore frames served: 2", "Sync hashes agreed: 29 of 30, repairs: 1"}},
    };
    for (const Case& c : cases) {
        std::string expected;
        for (const std::string& line : c.lines) {
            // The line break goes before a line unless it is the first, so the expected text has
            // no trailing break.
            expected += (expected.empty() ? "" : "\n") + line;
        }
        EXPECT_EQ(NetworkPanel::Describe(c.figures), expected) << c.what;
    }
}

TEST(NetworkPanel, F3ShowsAndHidesItAndTheSettingKeepsTheChoiceForTheNextGame)
{
    Oak::TestHost host;
    auto build = [](Oak::Scene& scene) {
        scene.CreateGameObject("EventManager").AddComponent<EventManager>();
        Oak::GameObject& canvas = scene.CreateGameObject("NetworkCanvas");
        Oak::GameObject& panel = canvas.CreateChild("NetworkPanel");
        Oak::Text& text = panel.CreateChild("Figures").AddComponent<Oak::Text>();
        canvas.AddComponent<NetworkPanel>().SetControls({nullptr, &panel, &text});
    };
    host.Scenes().Register("Game", build);
    host.Scenes().LoadSceneAsync("Game");
    host.RunFrames(2);
    // Looked up again at each call, because the unload below destroys the component and a kept
    // pointer would outlive it.
    auto panel = [&] { return host.Scenes().GetSceneByName("Game")->Find("NetworkCanvas")->GetComponent<NetworkPanel>(); };
    EXPECT_FALSE(panel()->IsShown()) << "hidden until asked for";

    int f3 = static_cast<int>(Oak::KeyCode::F3);
    // The press is scripted for a frame still to come, counted from those already run.
    host.Script().Hold(host.FramesRun() + 1, f3, 1);
    host.RunFrames(2);
    EXPECT_TRUE(panel()->IsShown());
    EXPECT_EQ(LocalSettings::Instance().TryGetIntProperty(LocalSettingType::SettingNetworkPanel), 1);

    // The next game screen opens with it shown; F3 hides it again.
    host.Scenes().UnloadSceneAsync("Game");
    host.RunFrames(1);
    host.Scenes().LoadSceneAsync("Game");
    host.RunFrames(2);
    EXPECT_TRUE(panel()->IsShown());
    host.Script().Hold(host.FramesRun() + 1, f3, 1);
    host.RunFrames(2);
    EXPECT_FALSE(panel()->IsShown());
    EXPECT_EQ(LocalSettings::Instance().TryGetIntProperty(LocalSettingType::SettingNetworkPanel), 0);
}
