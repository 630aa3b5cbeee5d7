#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>

// When an online game's settled steps are due for a sync hash, and what to do when the
// server says that this game differs from the room's. A step counts as settled for its
// hash OLD_INPUT_STEPS plus the input latency behind: almost all input has arrived by
// then, and the rest (the server takes input up to its own limit, which it works out per
// room from the round trips) causes a replay that corrects the hash sent. No input at all
// changes a step older than a client's ring of saved states: it can no longer replay it.
class SyncCheck {
public:
    // One hash a second, for the steps that are multiples of this, the same on every client.
    static constexpr std::int32_t HASH_INTERVAL_STEPS = 60;
    static constexpr std::int32_t OLD_INPUT_STEPS = 45;
    // Steps this far behind the one that runs next can never run again.
    static constexpr std::int32_t REPLAYABLE_STEPS = 60;
    // Repairs within REPAIR_WINDOW_TICKS after which another difference ends the game.
    static constexpr int MAX_FAILED_REPAIRS = 2;
    static constexpr std::int64_t REPAIR_WINDOW_TICKS = 60LL * 10'000'000;

    enum class Action { Ignore, Repair, GiveUp };

    // A hash this client sent, and the one its state has now.
    struct Sent {
        std::int32_t step = -1;
        std::uint32_t hash = 0;
    };

    // The newest step below which every step is settled for its hash, once `currentStep`
    // is next to run.
    static std::int32_t SettledBefore(std::int32_t currentStep, std::int32_t inputLatency)
    {
        return currentStep - OLD_INPUT_STEPS - inputLatency;
    }
    // The step below which no step can run again.
    static std::int32_t FinalBefore(std::int32_t currentStep) { return currentStep - REPLAYABLE_STEPS; }

    // The newest settled step due for a hash and not hashed yet, or none.
    std::optional<std::int32_t> DueStep(std::int32_t currentStep, std::int32_t inputLatency);
    void HashSent(std::int32_t step, std::uint32_t hash);
    // The last few hashes sent, newest last.
    std::span<const Sent> RecentlySent() const { return m_recent; }
    // Input that came later than the server's limit allowed for (a lossy link) made a
    // replay run a hashed step again: its state now has this hash.
    void Corrected(std::int32_t step, std::uint32_t hash);

    // The server says the hash sent for `step` differs from the room's, `expected`, at
    // clock `now`. Verdicts on steps hashed before the last repair began are stale, and
    // those on a step whose state a replay has since made the room's are out of date:
    // both are ignored.
    Action HashFailed(std::int32_t step, std::uint32_t expected, std::int64_t now);
    // The room's state has been restored: the repair is done.
    void Repaired() { m_repairing = false; }
    bool IsRepairing() const { return m_repairing; }

    int HashesSent() const { return m_sent; }
    // Differences the server reported that were acted on.
    int HashesFailed() const { return m_failed; }
    int Repairs() const { return m_repairs; }

private:
    std::int32_t m_lastDue = -1;
    // Verdicts on steps up to this one come from before the last repair.
    std::int32_t m_staleThrough = -1;
    bool m_repairing = false;
    std::deque<std::int64_t> m_repairTimes;
    std::array<Sent, 4> m_recent{};
    int m_sent = 0;
    int m_failed = 0;
    int m_repairs = 0;
};
