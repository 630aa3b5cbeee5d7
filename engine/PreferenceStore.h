#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace Oak {

// The key-value preference store: integers, floats and texts under string keys, kept in
// one JSON file. Saving replaces the file atomically, so a crash leaves the old file or
// the new one, never half of one. A file that cannot be parsed is set aside under a
// ".corrupt" name and the store starts empty, so a damaged file neither stops the
// program nor gets lost.
class PreferenceStore {
public:
    explicit PreferenceStore(std::filesystem::path file);
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;
    ~PreferenceStore();

    bool HasKey(std::string_view key) const;
    // The stored value, or `fallback` when the key is absent or holds another type.
    int GetInt(std::string_view key, int fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0.0f) const;
    std::string GetString(std::string_view key, std::string fallback = {}) const;

    void SetInt(std::string_view key, int value);
    // Values that are not finite cannot be kept in the file and are refused.
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);

    // Writes the file now; false, with the reason logged, when it could not.
    bool Save();

    const std::filesystem::path& FilePath() const { return m_file; }

private:
    struct Values;

    void Load();
    void SetAside(std::string_view reason);

    std::filesystem::path m_file;
    std::unique_ptr<Values> m_values;
    // False when the file could be neither read nor moved aside: it is left alone.
    bool m_writable = true;
    mutable std::mutex m_mutex;
};

} // namespace Oak
