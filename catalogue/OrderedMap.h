#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

// A map from text keys to values that keeps its entries in the order they were added.
// Keys are compared exactly (byte for byte); entries never move, so references to them
// stay valid until the map is cleared.
template <class Value>
class OrderedMap {
public:
    using Entry = std::pair<const std::string, Value>;
    using value_type = Entry;
    using const_iterator = typename std::deque<Entry>::const_iterator;

    // Adds the entry unless the key is present already; true when it was added.
    bool TryAdd(std::string key, Value value)
    {
        if (Contains(key)) {
            return false;
        }
        m_index.emplace(key, m_entries.size());
        m_entries.emplace_back(std::move(key), std::move(value));
        return true;
    }

    // The value under `key`, or null.
    const Value* Find(std::string_view key) const
    {
        auto found = m_index.find(key);
        return found == m_index.end() ? nullptr : &m_entries[found->second].second;
    }

    bool Contains(std::string_view key) const { return m_index.find(key) != m_index.end(); }
    std::size_t Count() const { return m_entries.size(); }

    void Clear()
    {
        m_index.clear();
        m_entries.clear();
    }

    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }

private:
    // Lets the index be searched with a string_view without making a string.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };

    std::deque<Entry> m_entries;
    std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> m_index;
};
