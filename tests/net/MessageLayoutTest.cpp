/*
 * Pins the bytes of the wire format, so that a change to a message's fields shows up as a failed
 * comparison with hex written out by hand. The table at the top goes through EncodeMessage,
 * GetDataSize and DecodeMessage in one loop, so both directions are held to the same bytes and not
 * merely to each other. The later tests cover what a table of good messages cannot: input that is
 * empty, cut short, unknown or followed by stray bytes, and room lists, whose records follow one
 * another without a count.
 */
#include "net/AnyMessage.h"
#include "tests/net/Bytes.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Kestrel;
using KestrelTest::Bytes;
using KestrelTest::Concat;
using KestrelTest::Hex;

namespace {

// Shared by the LaunchDataSync and InputSync rows. It takes six bytes on the wire: 70000 is
// 0x011170, sent as the three bytes 70 11 01, then the slot 01, then 0x0103 as 03 01.
const InputData RECORD{70000, 1, 0x0103};

// The hex string is the authority here. Its spaces only set the fields apart for the reader; the
// name appears in the failure trace.
struct LayoutCase {
    const char* name;
    AnyMessage message;
    const char* hex;
};

// One message of each kind with distinct field values, and its bytes on the wire.
const LayoutCase LAYOUTS[] = {
    {"NewConnection", NewConnection{{}, 0x01020304, "abc"}, "00 04030201 0300 616263"},
    {"ConfirmedConnection", ConfirmedConnection{{}, 7, -1}, "01 07000000 FFFFFFFF"},
    {"HeartBeat", HeartBeat{{}, 0x0102030405060708, 80}, "04 0807060504030201 50000000"},
    {"HeartBeatReply", HeartBeatReply{{}, 1, -1}, "05 0100000000000000 FFFFFFFFFFFFFFFF"},
    {"CreateRoom", CreateRoom{{}, "R", "sf2", 60, 2, 0}, "07 0100 52 0300 736632 3C000000 02 00"},
    {"TryJoinRoom", TryJoinRoom{{}, 258}, "08 02010000"},
    {"RoomDefinition", RoomList{{RoomDefinition{{}, 5, "a", "b", 1, 2, 3}}}, "0A 05000000 0100 61 0100 62 01 02 03000000"},
    {"JoinRoomSuccess", JoinRoomSuccess{{}, 9, 4, "abc", 1, 0x1122334455667788, {4, -1}, {"bob", ""}, 2, 100},
        "0B 09000000 04000000 0300 616263 01 8877665544332211 02000000 04000000 FFFFFFFF"
        "   02000000 0300 626F62 0000 02000000 64000000"},
    {"JoinRoomFailed", JoinRoomFailed{{}, 9}, "0C 09000000"},
    {"RestoreFrame", RestoreFrame{{}, 600, {1, 2, 3}}, "0F 58020000 03000000 010203"},
    {"TryTakeSlot", TryTakeSlot{{}, 2}, "10 02000000"},
    {"LaunchDataSync", LaunchDataSync{{}, {RECORD}, {3, -1}, 120, {0xAA}, 1},
        "14 01000000 701101 01 0301 02000000 03000000 FFFFFFFF 78000000 01000000 AA 01000000"},
    {"SpectatorJoined", SpectatorJoined{{}, 3, 1}, "15 03000000 01000000"},
    {"SpectatorLeft", SpectatorLeft{{}, 3, 0}, "16 03000000 00000000"},
    {"PlayerLeft", PlayerLeft{{}, 3, {-1, 4}, 50}, "17 03000000 02000000 FFFFFFFF 04000000 32000000"},
    {"SpectatorToPlayer", SpectatorToPlayer{{}, 3, "amy", 0, {3}, 50},
        "18 03000000 0300 616D79 00000000 01000000 03000000 32000000"},
    {"PlayerToSpecator", PlayerToSpecator{{}, 3, 1, {-1}, 50}, "19 03000000 01000000 01000000 FFFFFFFF 32000000"},
    {"SendSyncHash", SendSyncHash{{}, std::int32_t(0xDEADBEEF), 60}, "1A EFBEADDE 3C000000"},
    {"ErrorHashFailed", ErrorHashFailed{{}, 60, 5}, "1B 3C000000 05000000"},
    {"InputSync", InputSync{{}, RECORD}, "1F 701101 01 0301"},
    {"QueryRoomList", BareMessage{ID::QueryRoomList}, "06"},
};

} // namespace

// Numbers go lowest byte first, so room 258 (0x0102) becomes 02 01 00 00. A string has a two-byte
// length before it and an array a four-byte count.
TEST(MessageLayout, EveryMessageHasItsIdentifierThenItsFieldsInOrderWithoutPadding)
{
    for (const LayoutCase& layout : LAYOUTS) {
        SCOPED_TRACE(layout.name);
        auto bytes = Hex(layout.hex);
        EXPECT_EQ(EncodeMessage(layout.message), bytes);
        // The size includes the identifier, and the visit reaches GetDataSize of whichever type
        // the variant holds.
        EXPECT_EQ(std::visit([](const auto& m) { return m.GetDataSize(); }, layout.message), int(bytes.size()));
        EXPECT_EQ(DecodeMessage(bytes), layout.message);
    }
}

TEST(MessageLayout, NewConnectionSendsTheBuildsApiKeyAndTheName)
{
    EXPECT_EQ(ID::APIKey, EXPECTED_API_KEY); // the build setting, passed down by CMake
    auto bytes = NewConnection{{}, ID::APIKey, "Ann"}.Encode();
    std::vector<std::uint8_t> key(4);
    // Encoding the key separately keeps the expected bytes right for whatever key the build was
    // given.
    Encoder::Int(ID::APIKey, 0, key);
    EXPECT_EQ(bytes, Concat(Concat({0}, key), Hex("0300 416E6E")));
    EXPECT_EQ(NewConnection{}.apiKey, ID::APIKey);
}

TEST(MessageLayout, HeartBeatsHaveOneSizeWhateverTheyHold)
{
    constexpr auto LOW = std::numeric_limits<std::int64_t>::min();
    constexpr auto HIGH = std::numeric_limits<std::int64_t>::max();
    // The cast to 32 bits keeps the low half, giving 0, 0 and -1 for the three values. Sizes are 1
    // + 8 + 4 = 13 and 1 + 8 + 8 = 17.
    for (std::int64_t value : {LOW, std::int64_t(0), HIGH}) {
        EXPECT_EQ((HeartBeat{{}, value, std::int32_t(value)}.Encode().size()), 13u);
        EXPECT_EQ((HeartBeatReply{{}, value, value}.Encode().size()), 17u);
    }
}

TEST(MessageLayout, JoinRoomSuccessWithTwoSlotsAndThreeLetterNamesIs57Bytes)
{
    // The sum is 1 for the identifier, 4 + 4, 5 for "sf2", 1 + 8, then 4 + 2 * 4 for the slots, 4
    // + 2 * 5 for the names and 4 + 4, which makes 57.
    JoinRoomSuccess joined{{}, 1, 2, "sf2", 0, 0, {2, 3}, {"Ann", "Bob"}, 0, 0};
    EXPECT_EQ(joined.GetDataSize(), 57);
    EXPECT_EQ(joined.Encode().size(), 57u);
}

TEST(MessageLayout, DecodeReadsFromByteOneIgnoringByteZeroAndWhatFollowsTheFields)
{
    // FF is not the identifier of TryTakeSlot, yet Decode accepts it: choosing the type by byte 0
    // is left to DecodeMessage. The result 5 counts that byte and the four of the slot.
    auto bytes = Concat(Hex("FF 02000000"), Bytes("stray"));
    TryTakeSlot slot;
    EXPECT_EQ(slot.Decode(bytes), 5);
    EXPECT_EQ(slot.slotIndex, 2);
}

TEST(MessageDispatch, AFieldlessMessageIsKnownByItsFirstByteAloneEvenWithStrayBytes)
{
    EXPECT_EQ(DecodeMessage(Hex("09 01 02 03")), AnyMessage(BareMessage{ID::NoRoomsFound}));
    for (std::uint8_t id : {ID::ConnectionDeniedAPI, ID::ConnectionDeniedKey, ID::QueryRoomList, ID::NoRoomsFound,
             ID::RequestLaunchData, ID::LaunchDataReady, ID::SpectateGame, ID::LeaveGame, ID::RequestRestoreFrame,
             ID::ErrorGameOldData, ID::ErrorGameIncorrectPlayer, ID::PendingReconnect}) {
        EXPECT_EQ(DecodeMessage(std::vector<std::uint8_t>{id}), AnyMessage(BareMessage{id})) << int(id);
    }
}

TEST(MessageDispatch, IgnoresEmptyMessagesAndIdentifiersOutsideTheProtocol)
{
    EXPECT_FALSE(DecodeMessage({}));
    // 32 is one past InputSync's 0x1F, the highest identifier in the table. The four zeros make
    // the messages long enough to hold a field, so length alone does not explain the refusal.
    for (int id : {32, 100, 255}) {
        EXPECT_FALSE(DecodeMessage(std::vector<std::uint8_t>{std::uint8_t(id), 0, 0, 0, 0})) << id;
    }
}

TEST(MessageDispatch, AMessageWithFieldsThatIsCutShortIsDropped)
{
    // Three bytes where the slot index needs four, then an identifier with no record behind it.
    EXPECT_FALSE(DecodeMessage(Hex("10 020000")));
    EXPECT_FALSE(DecodeMessage(Hex("1F")));
}

TEST(RoomList, TwoRoomsWithOneLetterNamesAre34BytesAndComeBackInOrder)
{
    // Each record is 1 + 4 + 3 + 3 + 1 + 1 + 4 = 17 bytes and repeats the identifier, so the
    // second one starts at byte 17.
    RoomList list{{RoomDefinition{{}, 1, "a", "x", 0, 1, 0}, RoomDefinition{{}, 2, "b", "y", 3, 2, 5}}};
    auto bytes = list.Encode();
    ASSERT_EQ(bytes.size(), 34u);
    EXPECT_EQ(bytes[0], ID::RoomDefinition);
    EXPECT_EQ(bytes[17], ID::RoomDefinition);

    auto decoded = RoomList::FromBytes(bytes);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->rooms.size(), 2u);
    EXPECT_EQ(decoded->rooms[0].roomID, 1);
    EXPECT_EQ(decoded->rooms[1].roomID, 2);
    EXPECT_EQ(*decoded, list);
    EXPECT_EQ(DecodeMessage(bytes), AnyMessage(list));
}

TEST(RoomList, ADamagedRecordDropsTheWholeList)
{
    // An intact first record does not rescue the list. In the second case the name claims five
    // bytes and two follow; in the third the extra 00 stands where another record would have to
    // begin.
    auto first = RoomDefinition{{}, 1, "a", "x", 0, 1, 0}.Encode();
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"the identifier alone", Hex("0A")},
        {"a second record cut short", Concat(first, Hex("0A 02000000 0500 6162"))},
        {"a stray byte after the last record", Concat(first, Hex("00"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(RoomList::FromBytes(c.bytes));
        EXPECT_FALSE(DecodeMessage(c.bytes));
    }
}

TEST(RoomList, DecodingReplacesTheRoomsItHeld)
{
    RoomList list{{RoomDefinition{{}, 7, "old", "old", 0, 0, 0}}};
    EXPECT_EQ(list.Decode(RoomDefinition{{}, 1, "a", "x", 0, 1, 0}.Encode()), 17);
    ASSERT_EQ(list.rooms.size(), 1u);
    EXPECT_EQ(list.rooms[0].roomID, 1);
}

TEST(LaunchDataSync, ARestoreStepOfZeroOrLessMeansNoSavedStateWhateverTheDataHolds)
{
    for (std::int32_t step : {0, -1}) {
        auto decoded = LaunchDataSync::FromBytes(LaunchDataSync{{}, {}, {}, step, {1, 2, 3}, 0}.Encode());
        ASSERT_TRUE(decoded);
        EXPECT_FALSE(decoded->HasRestoreState()) << step;
    }
    // Step 1 with empty data still counts as a saved state, so the step alone decides. The extra
    // parentheses keep the commas in the braces from splitting the macro's argument.
    EXPECT_TRUE((LaunchDataSync{{}, {}, {}, 1, {}, 0}.HasRestoreState()));
}
