#pragma once

#include "engine/Component.h"

// Shows the program's version on the text control of its object: "v" and the version
// the build gives (v1.2.0).
class VersionNumber : public Oak::Component {
protected:
    void Awake() override;
};
