#pragma once

#include <cstdint>
#include <string_view>

// The numbered client errors that end a game or refuse an action, each with the fixed
// message the error dialog shows.
enum class ClientErrorType : std::int32_t {
    LostConnectionToServer = 1001,
    RoomNoLongerExists = 2001,
    UnableToRollbackToRequiredFrame = 3001,
    ServerReceivedOldInputData = 3002,
    ConnectionTooUnstable = 3003,
    SendingInfoAsAnotherPlayer = 3004,
    FailedToLoadRom = 3005,
    // The game kept differing from the room's after two repairs within a minute.
    GameOutOfSync = 3006,
};

// The message of a client error code; empty for a code that is none of them.
constexpr std::string_view ClientErrorMessage(std::int32_t code)
{
    switch (static_cast<ClientErrorType>(code)) {
    case ClientErrorType::LostConnectionToServer: return "Disconnected from game server.";
    case ClientErrorType::RoomNoLongerExists: return "Room no longer exists, refreshing.";
    case ClientErrorType::UnableToRollbackToRequiredFrame: return "Received old data from server, unable to roll back that far!";
    case ClientErrorType::ServerReceivedOldInputData: return "Packet loss detected, server received old data.";
    case ClientErrorType::ConnectionTooUnstable: return "Unstable connection detected, removing from room.";
    case ClientErrorType::SendingInfoAsAnotherPlayer: return "Server synchronization error detected.";
    case ClientErrorType::FailedToLoadRom: return "Error loading rom, image incomplete or unsupported.";
    case ClientErrorType::GameOutOfSync: return "Your game kept drifting from the other players', leaving the room.";
    }
    return {};
}
