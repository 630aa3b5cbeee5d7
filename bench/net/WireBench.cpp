// Messages per second through the wire code for the two messages that matter most: the
// input record every player sends every frame, and the room join with four slots. The
// baseline copies an array of the same size, the least any encoding must do.
#include "net/AnyMessage.h"

#include <benchmark/benchmark.h>

using namespace Kestrel;

namespace {

InputSync MakeInputSync()
{
    return InputSync{{}, InputData{123456, 2, 0x0A0F}};
}

JoinRoomSuccess MakeFourSlotJoin()
{
    return JoinRoomSuccess{{}, 42, 7, "sf2ce", 0, 638000000000000000, {7, 9, -1, 12},
        {"Kestrel", "Merlin", "", "Peregrine"}, 3, 80};
}

template <class Message>
void Encode(benchmark::State& state, const Message& message)
{
    for (auto _ : state) {
        auto bytes = message.Encode();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations());
}

template <class Message>
void Decode(benchmark::State& state, const Message& message)
{
    const auto bytes = message.Encode();
    for (auto _ : state) {
        auto decoded = Message::FromBytes(bytes);
        benchmark::DoNotOptimize(decoded);
    }
    state.SetItemsProcessed(state.iterations());
}

void DecodeByDispatch(benchmark::State& state, const std::vector<std::uint8_t>& bytes)
{
    for (auto _ : state) {
        auto decoded = DecodeMessage(bytes);
        benchmark::DoNotOptimize(decoded);
    }
    state.SetItemsProcessed(state.iterations());
}

void CopyBaseline(benchmark::State& state, std::size_t size)
{
    const std::vector<std::uint8_t> source(size, 0x5A);
    for (auto _ : state) {
        std::vector<std::uint8_t> copy(source);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(CopyBaseline, InputSyncSize, std::size_t(MakeInputSync().GetDataSize()));
BENCHMARK_CAPTURE(Encode, InputSync, MakeInputSync());
BENCHMARK_CAPTURE(Decode, InputSync, MakeInputSync());
BENCHMARK_CAPTURE(DecodeByDispatch, InputSync, MakeInputSync().Encode());
BENCHMARK_CAPTURE(CopyBaseline, JoinRoomSuccessSize, std::size_t(MakeFourSlotJoin().GetDataSize()));
BENCHMARK_CAPTURE(Encode, JoinRoomSuccessFourSlots, MakeFourSlotJoin());
BENCHMARK_CAPTURE(Decode, JoinRoomSuccessFourSlots, MakeFourSlotJoin());
BENCHMARK_CAPTURE(DecodeByDispatch, JoinRoomSuccessFourSlots, MakeFourSlotJoin().Encode());

} // namespace
