/*
 * Builds one constant theme on first use and shares it by reference.
 */
#include "engine/ui/Theme.h"

namespace Oak {

const Theme& Theme::Current()
{
    static const Theme theme;
    return theme;
}

} // namespace Oak
