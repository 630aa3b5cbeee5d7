#pragma once

#include "net/messages/BareMessage.h"
#include "net/messages/ConfirmedConnection.h"
#include "net/messages/CreateRoom.h"
#include "net/messages/ErrorHashFailed.h"
#include "net/messages/HeartBeat.h"
#include "net/messages/HeartBeatReply.h"
#include "net/messages/InputSync.h"
#include "net/messages/JoinRoomFailed.h"
#include "net/messages/JoinRoomSuccess.h"
#include "net/messages/LaunchDataSync.h"
#include "net/messages/NewConnection.h"
#include "net/messages/PlayerLeft.h"
#include "net/messages/PlayerToSpecator.h"
#include "net/messages/RestoreFrame.h"
#include "net/messages/RoomList.h"
#include "net/messages/SendSyncHash.h"
#include "net/messages/SpectatorJoined.h"
#include "net/messages/SpectatorLeft.h"
#include "net/messages/SpectatorToPlayer.h"
#include "net/messages/TryJoinRoom.h"
#include "net/messages/TryTakeSlot.h"

#include <cstdint>
#include <optional>
#include <span>
#include <variant>

namespace Kestrel {

// Any message of the protocol, as a receiver holds it once byte 0 has said which one it
// is: the fieldless ones as a BareMessage, a RoomDefinition message as the RoomList it
// carries, every other one as its own type. Handle it with std::visit.
using AnyMessage = std::variant<BareMessage, NewConnection, ConfirmedConnection, HeartBeat, HeartBeatReply, CreateRoom,
    TryJoinRoom, RoomList, JoinRoomSuccess, JoinRoomFailed, RestoreFrame, TryTakeSlot, LaunchDataSync, SpectatorJoined,
    SpectatorLeft, PlayerLeft, SpectatorToPlayer, PlayerToSpecator, SendSyncHash, ErrorHashFailed, InputSync>;

// The message that byte 0 of `bytes` names, decoded; none for an empty message, an
// identifier outside the protocol or a message that is cut short or malformed.
std::optional<AnyMessage> DecodeMessage(std::span<const std::uint8_t> bytes);

// The message's bytes, exactly as its own Encode() gives them.
std::vector<std::uint8_t> EncodeMessage(const AnyMessage& message);

} // namespace Kestrel
