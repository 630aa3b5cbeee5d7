#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"
#include "libretro/Core.h"
#include "libretro/Display.h"
#include "netplay/ReplayReader.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Plays a recording back, one step per displayed frame: loads its game into the core,
// feeds it the recorded input, checks the recorded hashes as it goes and ends the run
// with its verdict: 0 all matched, 1 the game took another course, 2 the recording or
// its game could not be played through (a file cut off, a missing ROM or core).
class ReplayPlayer : public Oak::Component {
public:
    static constexpr int MATCHED = 0;
    static constexpr int DIVERGED = 1;
    static constexpr int UNPLAYABLE = 2;

    struct Outcome {
        int status = UNPLAYABLE;
        std::string message;
        std::int64_t steps = 0;
        std::size_t hashesChecked = 0;
    };

    // `core` is the library to play with; the core locator's arcade core when empty.
    ReplayPlayer(ReplayReader::Replay replay, std::filesystem::path core, std::shared_ptr<Outcome> outcome)
        : m_replay(std::move(replay)), m_corePath(std::move(core)), m_outcome(std::move(outcome))
    {
    }

    void SetDisplay(Libretro::Display* display) { m_display = display; }

protected:
    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    bool LoadGame();
    bool EnterSegment();
    // False when a recorded hash of this step differs.
    bool CheckHashes();
    void RunStep();
    void End(int status, const std::string& message);
    bool Held(std::uint8_t port, std::int32_t button) const;

    ReplayReader::Replay m_replay;
    std::filesystem::path m_corePath;
    std::shared_ptr<Outcome> m_outcome;
    Oak::Ref<Libretro::Display> m_display;
    std::unique_ptr<Libretro::Core> m_core;
    std::size_t m_segment = 0;
    std::int32_t m_step = 0;
    std::size_t m_nextHash = 0;
    bool m_segmentEntered = false;
    bool m_ended = false;
    std::vector<std::uint8_t> m_state;
};
