#pragma once

#include "shell/EventIndex.h"

#include <cstdint>

// One raised event waiting in the bus's queue.
struct OakEventArgs {
    EventIndex m_eventIndex;
    std::int32_t m_value;
};
