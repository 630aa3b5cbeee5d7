#pragma once

#include <cstddef>
#include <utility>

namespace Oak {

// The value paired with `key` in a small constant table, or `otherwise`.
template <class Key, class Value, std::size_t N>
constexpr Value TableLookup(const std::pair<Key, Value> (&table)[N], Key key, Value otherwise)
{
    for (const auto& [entryKey, value] : table) {
        if (entryKey == key) {
            return value;
        }
    }
    return otherwise;
}

} // namespace Oak
