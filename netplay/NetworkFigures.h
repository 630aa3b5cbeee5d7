#pragma once

#include <cstdint>
#include <string>

// What the network panel shows of a game: the connection's and the frame loop's figures
// as the game keeps them, read a few times a second.
struct NetworkFigures {
    bool online = false;
    // Offline: the displayed frame's time and the core's time for one step, smoothed.
    float frameMilliseconds = 0.0f;
    float coreStepMilliseconds = 0.0f;
    // Online: the transport and the server's address.
    std::string server;
    std::int32_t lastRoundTrip = 0;
    // -1 before the first measurement.
    std::int32_t averageRoundTrip = -1;
    // This client's clock less the server's, in milliseconds.
    std::int64_t clockOffsetMilliseconds = 0;
    std::int32_t inputLatency = 0;
    // Steps this client is ahead of the room's clock; negative behind.
    std::int32_t stepsAhead = 0;
    std::int32_t rollbacksLastMinute = 0;
    // The most steps one replay ran again.
    std::int32_t deepestReplay = 0;
    std::int32_t bigCatchups = 0;
    std::int32_t silentCatchups = 0;
    std::int32_t restoreFramesServed = 0;
    int hashesSent = 0;
    int hashesDiffered = 0;
    int repairs = 0;
};
