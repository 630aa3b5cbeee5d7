#pragma once

#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Vector2.h"

#include <cstddef>
#include <vector>

namespace Oak {

// A row or column of objects built at evenly spaced places, of which only some may be
// shown: the shown ones move, in order, into the first places, so that hidden ones leave
// no gap. The places are those the objects were built at, so packing again is the same.
class PackedPlaces {
public:
    // The objects in order, at their built places. `fitted`, when given (the panel they sit
    // in), shrinks by one spacing for each place left empty.
    void SetItems(const std::vector<GameObject*>& items, GameObject* fitted = nullptr);
    // Packs the active objects; how many there are.
    std::size_t Pack();

private:
    std::vector<Ref<GameObject>> m_items;
    std::vector<Vector2> m_places;
    Ref<GameObject> m_fitted;
    Vector2 m_fittedSize;
};

} // namespace Oak
