/*
 * Fixes the one-byte message numbers and the API key as compile-time constants, with a test for
 * whether a received byte is one of those numbers.
 */
#pragma once

#include "net/ApiKey.h"

#include <cstdint>

namespace Kestrel {

// The identifiers of the server protocol: byte 0 of every message names one of these.
// Also holds the API key the client announces itself with.
class ID {
public:
    // The class holds only static constants, so no object of it can be made.
    ID() = delete;

    // The values are written out because they travel in byte 0: both ends must use the same number
    // for a message, so renumbering one here alone would make the other end misread it.
    static constexpr std::uint8_t NewConnection = 0;
    static constexpr std::uint8_t ConfirmedConnection = 1;
    static constexpr std::uint8_t ConnectionDeniedAPI = 2;
    static constexpr std::uint8_t ConnectionDeniedKey = 3;
    static constexpr std::uint8_t HeartBeat = 4;
    static constexpr std::uint8_t HeartBeatReply = 5;
    static constexpr std::uint8_t QueryRoomList = 6;
    static constexpr std::uint8_t CreateRoom = 7;
    static constexpr std::uint8_t TryJoinRoom = 8;
    static constexpr std::uint8_t NoRoomsFound = 9;
    static constexpr std::uint8_t RoomDefinition = 10;
    static constexpr std::uint8_t JoinRoomSuccess = 11;
    static constexpr std::uint8_t JoinRoomFailed = 12;
    static constexpr std::uint8_t RequestLaunchData = 13;
    static constexpr std::uint8_t LaunchDataReady = 14;
    static constexpr std::uint8_t RestoreFrame = 15;
    static constexpr std::uint8_t TryTakeSlot = 16;
    static constexpr std::uint8_t SpectateGame = 17;
    static constexpr std::uint8_t LeaveGame = 18;
    static constexpr std::uint8_t RequestRestoreFrame = 19;
    static constexpr std::uint8_t LaunchDataSync = 20;
    static constexpr std::uint8_t SpectatorJoined = 21;
    static constexpr std::uint8_t SpectatorLeft = 22;
    static constexpr std::uint8_t PlayerLeft = 23;
    static constexpr std::uint8_t SpectatorToPlayer = 24;
    static constexpr std::uint8_t PlayerToSpecator = 25;
    static constexpr std::uint8_t SendSyncHash = 26;
    static constexpr std::uint8_t ErrorHashFailed = 27;
    static constexpr std::uint8_t ErrorGameOldData = 28;
    static constexpr std::uint8_t ErrorGameIncorrectPlayer = 29;
    static constexpr std::uint8_t PendingReconnect = 30;
    // The highest number in use, on which IsKnown relies; an id added after it has to become the
    // new bound there.
    static constexpr std::uint8_t InputSync = 31;

    // Set at build time (KESTREL_API_KEY); the server refuses a client whose key differs.
    static constexpr std::int32_t APIKey = KESTREL_API_KEY_VALUE;

    // One comparison is enough because the ids run from 0 to 31 without a gap and the type is
    // unsigned: 31 is known, 32 is not.
    static constexpr bool IsKnown(std::uint8_t id) { return id <= InputSync; }
};

} // namespace Kestrel
