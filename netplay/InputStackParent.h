#pragma once

#include "net/InputData.h"

#include <cstdint>

// What the input stack needs of the frame loop that owns it: the next step to run, a
// replay when input arrives for a step that already ran, and online the way to the
// server for the local player's input.
class InputStackParent {
public:
    virtual std::int32_t GetActualStep() const = 0;
    virtual void RequestRollback(std::int32_t step) = 0;
    virtual void SendInput(const Kestrel::InputData& input) = 0;

protected:
    ~InputStackParent() = default;
};
