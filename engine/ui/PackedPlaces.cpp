/*
 * Remembers the position each object had when handed to SetItems, and Pack then deals the first of
 * those places to whichever objects are active.
 */
#include "engine/ui/PackedPlaces.h"

#include <cmath>

namespace Oak {

void PackedPlaces::SetItems(const std::vector<GameObject*>& items, GameObject* fitted)
{
    m_items.clear();
    m_places.clear();
    for (GameObject* item : items) {
        m_items.emplace_back(item);
        m_places.push_back(item->GetRectTransform().anchoredPosition);
    }
    m_fitted = fitted;
    m_fittedSize = fitted ? fitted->GetRectTransform().sizeDelta : Vector2{};
}

std::size_t PackedPlaces::Pack()
{
    std::size_t shown = 0;
    for (const Ref<GameObject>& item : m_items) {
        GameObject* object = item.Get();
        if (object && object->IsActiveSelf()) {
            object->GetRectTransform().anchoredPosition = m_places[shown++];
        }
    }
    if (GameObject* fitted = m_fitted.Get(); fitted && m_places.size() >= 2) {
        Vector2 step = m_places[1] - m_places[0];
        float empty = static_cast<float>(m_places.size() - shown);
        // Taken from the size stored by SetItems, so repeated packing does not shrink it further:
        // five places 40 apart with three shown take off 80.
        fitted->GetRectTransform().sizeDelta = m_fittedSize - Vector2{std::abs(step.x), std::abs(step.y)} * empty;
    }
    return shown;
}

} // namespace Oak
