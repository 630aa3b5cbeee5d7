#pragma once

#include "netplay/ReplayFormat.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct z_stream_s;

// Records one game into a replay file as it goes: where it starts, every step's input
// words and a state hash once a second. What it wrote is flushed to the file once a
// second, so a recording cut off by a crash reads up to its last second.
class ReplayWriter {
public:
    static constexpr const char* EXTENSION = ".krpl";
    static constexpr std::int32_t STEPS_PER_RECORD = 60;
    static constexpr std::size_t PAYLOAD_RESERVE = 4 + STEPS_PER_RECORD * ReplayFormat::SLOTS * 2;

    // A new recording in `folder`, named after the time and the ROM set; none, with the
    // reason in the log, when the file cannot be made.
    static std::unique_ptr<ReplayWriter> Create(const std::filesystem::path& folder, const ReplayFormat::Game& game);
    // Removes the oldest recordings in `folder` until `keep` are left.
    static void Prune(const std::filesystem::path& folder, std::size_t keep);

    ReplayWriter(const ReplayWriter&) = delete;
    ReplayWriter& operator=(const ReplayWriter&) = delete;
    // Without Finish the file stays readable up to its last flush, as a crash leaves it.
    ~ReplayWriter();

    // The game goes on from `step` with `state`; empty for the freshly loaded or reset game.
    void Start(std::int32_t step, std::span<const std::uint8_t> state);
    // The input words of the next step; other steps are ignored.
    void Step(std::int32_t step, const ReplayFormat::Words& words);
    // The hash of the state as `step` is about to run: the next step.
    void Hash(std::int32_t step, std::uint32_t hash);
    // The game ended: the file is complete.
    void Finish();

    // The step whose input comes next; none before Start.
    std::int32_t NextStep() const { return m_firstPending + std::int32_t(m_pending.size()); }
    bool IsStarted() const { return m_started; }
    const std::filesystem::path& File() const { return m_file; }

private:
    ReplayWriter(std::FILE* file, std::filesystem::path path);
    // The payload buffer, emptied; reused so that recording a step allocates nothing.
    std::vector<std::uint8_t>& Payload();
    void WriteRecord(ReplayFormat::Record type, std::span<const std::uint8_t> payload);
    void WritePendingInput();
    void Deflate(std::span<const std::uint8_t> bytes, int flush);

    std::FILE* m_out;
    std::filesystem::path m_file;
    std::unique_ptr<z_stream_s> m_stream;
    bool m_started = false;
    bool m_finished = false;
    std::int32_t m_firstPending = 0;
    std::vector<ReplayFormat::Words> m_pending;
    std::vector<std::uint8_t> m_payload;
};
