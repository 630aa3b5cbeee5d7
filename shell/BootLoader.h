#pragma once

#include "engine/Component.h"

// Marks the root of the "Boot" scene, whose objects live until the next restart.
class BootLoader : public Oak::Component {};
