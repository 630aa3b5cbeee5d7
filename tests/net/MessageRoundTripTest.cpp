/*
 * Checks the encoding of the listed message types by rules instead of fixed bytes: a random
 * message survives the round trip, differs when one field differs, fails when cut short and
 * ignores what follows it. RandomFields walks the tuple from Message::Fields and picks a Fill
 * overload by field type; WithFieldChanged walks the same tuple with Change. A message type added
 * to Messages is thus covered by all the typed tests, and needs new overloads only for a new field
 * type. Seeds are fixed, so a failing case can be repeated.
 */
#include "net/AnyMessage.h"
#include "tests/net/Bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <tuple>
#include <utility>

using namespace Kestrel;
using KestrelTest::Bytes;
using KestrelTest::Concat;

namespace {

// How big the strings and arrays of a random message are.
enum class Extent { Empty, Small, Large };

// Length of a Large array whose element type has no Fill overload of its own for vectors, such as
// InputData.
constexpr std::size_t LARGE_ARRAY = 4096;
constexpr std::size_t LARGE_BYTE_ARRAY = 1 << 20;

// Fills message fields with random values. Strings are valid UTF-8 mixing one- to
// four-byte characters; a Large string is the longest the wire carries, while strings
// inside arrays stay small.
class RandomFields {
public:
    RandomFields(unsigned seed, Extent extent) : m_random(seed), m_extent(extent) {}

    template <class Message>
    Message Make()
    {
        Message message;
        // Fields has to yield references, or Fill would write to copies. The comma fold runs from
        // left to right, so the fields draw their numbers in tuple order.
        std::apply([this](auto&... field) { (Fill(field), ...); }, Message::Fields(message));
        return message;
    }

    void Fill(std::uint8_t& value) { value = std::uint8_t(Number(0, 255)); }
    void Fill(std::int32_t& value)
    {
        // Drawn as a 64-bit number, so both ends of the 32-bit range can come up.
        value = std::int32_t(Number(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    }
    // The shift binds tighter than the XOR: one draw fills the upper 32 bits and the other the
    // lower, which gives negative values as well.
    void Fill(std::int64_t& value) { value = std::int64_t(m_random()) << 32 ^ std::int64_t(m_random()); }
    // The wire carries 24 bits of the step, so only such steps come back as they went.
    void Fill(InputData& value)
    {
        value = {std::int32_t(Number(0, 0xFFFFFF)), std::uint8_t(Number(0, 255)), std::uint16_t(Number(0, 0xFFFF))};
    }
    // The length counts bytes, not characters: 1 to 16 for Small, exactly MAX_STRING_BYTES for
    // Large.
    void Fill(std::string& value) { value = Text(Length(Encoder::MAX_STRING_BYTES, 16)); }
    void Fill(std::vector<std::uint8_t>& values) { FillArray(values, LARGE_BYTE_ARRAY); }
    // Int and string arrays hold one element per player slot.
    void Fill(std::vector<std::int32_t>& values) { FillArray(values, WireField::MAX_SLOTS, WireField::MAX_SLOTS); }
    void Fill(std::vector<std::string>& values) { FillArray(values, WireField::MAX_SLOTS, WireField::MAX_SLOTS); }
    // Catches the remaining element types; for bytes, ints and strings the overloads above are
    // preferred because they are not templates.
    template <class Element>
    void Fill(std::vector<Element>& values) { FillArray(values, LARGE_ARRAY); }

private:
    template <class Element>
    void FillArray(std::vector<Element>& values, std::size_t large, std::size_t small = 6)
    {
        values.resize(Length(large, small));
        // The array's own length is drawn before this switch, so a Large array is long while the
        // strings and arrays within its elements stay small. Otherwise 4096 elements could each
        // carry strings of the greatest length.
        Extent outer = std::exchange(m_extent, Extent::Small);
        for (Element& value : values) {
            Fill(value);
        }
        // Put back so that the message's later fields are filled at the extent asked for.
        m_extent = outer;
    }

    std::size_t Length(std::size_t large, std::size_t small)
    {
        switch (m_extent) {
        case Extent::Empty: return 0;
        // Starts at 1, which leaves the empty case to Extent::Empty.
        case Extent::Small: return std::size_t(Number(1, std::int64_t(small)));
        case Extent::Large: return large;
        }
        return 0;
    }

    // Exactly `bytes` bytes of UTF-8.
    std::string Text(std::size_t bytes)
    {
        // The first code point and the span of each UTF-8 width (surrogates left out).
        static constexpr std::int64_t FIRST[] = {0x20, 0x80, 0xE000, 0x10000};
        // Stops at 0x7E to leave out the delete character and at 0xFFFD to leave out the two
        // noncharacters after it.
        static constexpr std::int64_t LAST[] = {0x7E, 0x7FF, 0xFFFD, 0x10FFFF};
        std::string text;
        while (text.size() < bytes) {
            // The width never exceeds the bytes still wanted, so the text ends exactly on the
            // length without a split character: with 2 bytes left, only widths 1 and 2 can be
            // drawn.
            std::size_t width = std::size_t(Number(1, std::int64_t(std::min<std::size_t>(4, bytes - text.size()))));
            Append(text, char32_t(Number(FIRST[width - 1], LAST[width - 1])));
        }
        return text;
    }

    static void Append(std::string& text, char32_t c)
    {
        if (c < 0x80) {
            text += char(c);
            return;
        }
        // The number of continuation bytes, each holding six bits. U+00E9 has one: the lead byte
        // is 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
        int trail = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
        static constexpr unsigned char LEAD[] = {0, 0xC0, 0xE0, 0xF0};
        text += char(LEAD[trail] | (c >> (6 * trail)));
        for (int k = trail - 1; k >= 0; --k) {
            text += char(0x80 | ((c >> (6 * k)) & 0x3F));
        }
    }

    std::int64_t Number(std::int64_t low, std::int64_t high)
    {
        return std::uniform_int_distribution<std::int64_t>(low, high)(m_random);
    }

    std::mt19937 m_random;
    Extent m_extent;
};

template <class Message>
class EveryMessage : public ::testing::Test {};

using Messages = ::testing::Types<NewConnection, ConfirmedConnection, HeartBeat, HeartBeatReply, CreateRoom, TryJoinRoom,
    RoomDefinition, JoinRoomSuccess, JoinRoomFailed, RestoreFrame, TryTakeSlot, LaunchDataSync, SpectatorJoined,
    SpectatorLeft, PlayerLeft, SpectatorToPlayer, PlayerToSpecator, SendSyncHash, ErrorHashFailed, InputSync>;
TYPED_TEST_SUITE(EveryMessage, Messages);

constexpr unsigned SEEDS = 25;

template <class Message>
void ExpectRoundTrip(const Message& message)
{
    auto bytes = message.Encode();
    // Asserted because the next line reads the first byte. A failure leaves only this helper, and
    // the caller goes on with its next seed.
    ASSERT_EQ(int(bytes.size()), message.GetDataSize());
    EXPECT_EQ(bytes[0], Message::MESSAGE_ID);

    Message decoded;
    EXPECT_EQ(decoded.Decode(bytes), int(bytes.size()));
    EXPECT_EQ(decoded, message);
    // A RoomDefinition on its own is a room list of one.
    if constexpr (std::is_same_v<Message, RoomDefinition>) {
        EXPECT_EQ(DecodeMessage(bytes), AnyMessage(RoomList{{message}}));
    } else {
        EXPECT_EQ(DecodeMessage(bytes), AnyMessage(message));
    }
}

} // namespace

TYPED_TEST(EveryMessage, RoundTripsWithRandomValuesAndEmptyAndLargestStringsAndArrays)
{
    for (unsigned seed = 0; seed < SEEDS; ++seed) {
        SCOPED_TRACE(seed);
        ExpectRoundTrip(RandomFields(seed, Extent::Small).Make<TypeParam>());
    }
    // The lengths are fixed here, so the seed decides only the contents.
    for (Extent extent : {Extent::Empty, Extent::Large}) {
        SCOPED_TRACE(int(extent));
        ExpectRoundTrip(RandomFields(99, extent).Make<TypeParam>());
    }
}

namespace {

// Changes one value so that it is sure to differ from what it was.
void Change(std::uint8_t& value) { value = std::uint8_t(value + 1); }
// Flipping a bit cannot overflow, where adding 1 to the greatest value would.
void Change(std::int32_t& value) { value ^= 1; }
// Bit 40 lies above the lower 32 bits, so code that kept or compared only those would be caught.
void Change(std::int64_t& value) { value ^= std::int64_t(1) << 40; }
void Change(InputData& value) { value.input ^= 0x8000; }
void Change(std::string& value) { value += 'x'; }
template <class Element>
void Change(std::vector<Element>& values)
{
    // An empty array grows by one default element; otherwise the length stays and only the last
    // element changes, which tests the comparison of contents.
    if (values.empty()) {
        values.emplace_back();
    } else {
        Change(values.back());
    }
}

// Message with field `index` (in wire order) changed.
template <class Message>
Message WithFieldChanged(Message message, std::size_t index)
{
    std::size_t k = 0;
    // k counts the fields as the fold passes them, so exactly one is changed. The void() gives
    // both branches the same type. The message is a copy, so the caller's stays as it was.
    std::apply([&](auto&... field) { ((k++ == index ? Change(field) : void()), ...); }, Message::Fields(message));
    return message;
}

} // namespace

TYPED_TEST(EveryMessage, EqualityComparesEveryField)
{
    auto message = RandomFields(3, Extent::Small).Make<TypeParam>();
    // The call stands inside decltype and never runs; the field count comes from the tuple type
    // alone.
    constexpr std::size_t FIELDS = std::tuple_size_v<decltype(TypeParam::Fields(message))>;
    EXPECT_EQ(message, TypeParam(message));
    for (std::size_t index = 0; index < FIELDS; ++index) {
        SCOPED_TRACE(index);
        auto changed = WithFieldChanged(message, index);
        EXPECT_NE(changed, message);
        // The first check covers the comparison itself; this one and the next show that the change
        // also survives the wire, by the type's own decoder and by the general one.
        EXPECT_NE(TypeParam::FromBytes(changed.Encode()), message);
        EXPECT_NE(DecodeMessage(changed.Encode()), DecodeMessage(message.Encode()));
    }
}

TYPED_TEST(EveryMessage, CutAtEveryShorterLengthFailsToDecode)
{
    for (unsigned seed = 0; seed < 5; ++seed) {
        auto bytes = RandomFields(seed, Extent::Small).Make<TypeParam>().Encode();
        // Begins at 0, so empty input must be refused too, and stops one byte short of the whole
        // message.
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            SCOPED_TRACE(length);
            // A copy of exactly the cut length, so the sanitizer sees any read beyond it.
            std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(length));
            EXPECT_FALSE(TypeParam::FromBytes(cut));
            EXPECT_FALSE(DecodeMessage(cut));
        }
    }
}

TYPED_TEST(EveryMessage, BytesAfterTheLastFieldAreIgnored)
{
    auto message = RandomFields(7, Extent::Small).Make<TypeParam>();
    auto bytes = Concat(message.Encode(), Bytes("stray bytes"));
    TypeParam decoded;
    // Decode reports the bytes it used, not the size of the buffer it was given.
    EXPECT_EQ(decoded.Decode(bytes), message.GetDataSize());
    EXPECT_EQ(decoded, message);
}

TEST(RoomListRoundTrip, RandomListsComeBackWholeAndAListCutShortFailsUnlessItEndsAtARecord)
{
    for (unsigned seed = 0; seed < SEEDS; ++seed) {
        SCOPED_TRACE(seed);
        RoomList list;
        list.rooms.resize(1 + seed % 4);
        std::vector<std::size_t> recordEnds;
        std::size_t end = 0;
        for (RoomDefinition& room : list.rooms) {
            // A list has at most four rooms, so seeds ten apart never overlap: the third room of
            // seed 2 uses 22.
            room = RandomFields(seed * 10 + unsigned(recordEnds.size()), Extent::Small).Make<RoomDefinition>();
            // Keeps the running total: rooms of 40 and 50 bytes would give 40 and 90.
            recordEnds.push_back(end += std::size_t(room.GetDataSize()));
        }
        auto bytes = list.Encode();
        ASSERT_EQ(bytes.size(), end);
        EXPECT_EQ(RoomList::FromBytes(bytes), list);

        for (std::size_t length = 0; length < bytes.size(); ++length) {
            std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(length));
            auto decoded = RoomList::FromBytes(cut);
            // The index of the record that ends at this length, or the number of records if none
            // does. With ends at 40 and 90, a cut at 40 gives index 0 and must decode to one room;
            // a cut at 41 gives 2 and must fail. Length 0 ends no record, so it must fail as well.
            auto rooms = std::find(recordEnds.begin(), recordEnds.end(), length) - recordEnds.begin();
            if (std::size_t(rooms) < recordEnds.size()) {
                ASSERT_TRUE(decoded) << length;
                EXPECT_EQ(decoded->rooms, std::vector(list.rooms.begin(), list.rooms.begin() + rooms + 1));
            } else {
                EXPECT_FALSE(decoded) << length;
            }
        }
    }
}

TEST(SlotArrays, MoreElementsThanPlayerSlotsAreRefused)
{
    for (std::size_t count : {WireField::MAX_SLOTS, WireField::MAX_SLOTS + 1}) {
        SCOPED_TRACE(count);
        bool fits = count <= WireField::MAX_SLOTS;
        PlayerLeft left;
        left.playerSlots.assign(count, 7);
        EXPECT_EQ(PlayerLeft::FromBytes(left.Encode()).has_value(), fits);
        JoinRoomSuccess joined;
        // The slots stay within the limit, so only the number of names can cause a refusal.
        joined.playerSlots.assign(WireField::MAX_SLOTS, 1);
        joined.playerNames.assign(count, "Ann");
        EXPECT_EQ(JoinRoomSuccess::FromBytes(joined.Encode()).has_value(), fits);
    }
}
