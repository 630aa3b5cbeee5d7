#pragma once

namespace Oak {
class GameObject;
}

// Empties a container at once: its children leave it and are destroyed at the end of the
// frame, so the container can be filled again in the same frame, even from a click of one
// of the children.
void ClearChildren(Oak::GameObject& container);
