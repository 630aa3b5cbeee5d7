/*
 * Keeps preferences in memory as one JSON object, read from the file at construction and written
 * back by Save. Setters and DeleteKey change the memory alone, so their changes are lost unless
 * Save follows. One mutex guards the object in the public calls that touch it. A file that cannot
 * be used goes through SetAside, which also decides whether later saves are allowed.
 */
#include "engine/PreferenceStore.h"

#include "engine/OakUtils.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <sstream>
#include <unistd.h>

namespace Oak {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Defined here so that the header does not need the JSON library.
struct PreferenceStore::Values {
    Json json = Json::object();
};

namespace {

// Loops because write may take just part of the text; an interrupted call is tried again. On
// false, part of the text may already be in the file.
bool WriteAll(int fd, const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return true;
}

// Syncing the folder makes the rename itself last through a power loss. It is a best effort: a
// failure here does not make Save fail.
void SyncFolder(const fs::path& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

PreferenceStore::PreferenceStore(fs::path file) : m_file(std::move(file)), m_values(std::make_unique<Values>())
{
    // Needs no lock, as no other thread can know the object yet.
    Load();
}

// Stands here because the unique_ptr can delete Values only where that type is complete.
PreferenceStore::~PreferenceStore() = default;

bool PreferenceStore::HasKey(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    return m_values->json.contains(key);
}

int PreferenceStore::GetInt(std::string_view key, int fallback) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_values->json.find(key);
    if (found == m_values->json.end() || !found->is_number_integer()) {
        return fallback;
    }
    // The parser stores non-negative integers as unsigned, while SetInt stores signed ones, so
    // both forms occur. Each is checked against int's range: 3000000000 gives the fallback, not a
    // wrapped number.
    if (found->is_number_unsigned()) {
        auto value = found->get<std::uint64_t>();
        return value <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? static_cast<int>(value) : fallback;
    }
    auto value = found->get<std::int64_t>();
    bool fits = value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
    return fits ? static_cast<int>(value) : fallback;
}

float PreferenceStore::GetFloat(std::string_view key, float fallback) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_values->json.find(key);
    // An integer is not converted: a file holding 2 gives the fallback, while 2.0 is read.
    // SetFloat's whole values are written with the ".0" and so come back as floats.
    return found != m_values->json.end() && found->is_number_float() ? found->get<float>() : fallback;
}

std::string PreferenceStore::GetString(std::string_view key, std::string fallback) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_values->json.find(key);
    return found != m_values->json.end() && found->is_string() ? found->get<std::string>() : fallback;
}

void PreferenceStore::SetInt(std::string_view key, int value)
{
    std::lock_guard lock(m_mutex);
    m_values->json[std::string(key)] = value;
}

void PreferenceStore::SetFloat(std::string_view key, float value)
{
    // JSON has no form for infinity or NaN; the library would write null, and the value would be
    // gone after the next load.
    if (!std::isfinite(value)) {
        OakUtils::LogWarning("Preference " + std::string(key) + " not set: the value is not a finite number");
        return;
    }
    std::lock_guard lock(m_mutex);
    m_values->json[std::string(key)] = static_cast<double>(value);
}

void PreferenceStore::SetString(std::string_view key, std::string_view value)
{
    std::lock_guard lock(m_mutex);
    m_values->json[std::string(key)] = std::string(value);
}

void PreferenceStore::DeleteKey(std::string_view key)
{
    std::lock_guard lock(m_mutex);
    auto found = m_values->json.find(key);
    if (found != m_values->json.end()) {
        m_values->json.erase(found);
    }
}

bool PreferenceStore::Save()
{
    std::lock_guard lock(m_mutex);
    if (!m_writable) {
        OakUtils::LogError("Preferences not saved: " + m_file.string() + " could not be read and is left as it was");
        return false;
    }
    // Texts that are not valid UTF-8 are written with replacement characters rather than lost.
    std::string text = m_values->json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    std::error_code error;
    fs::path folder = m_file.parent_path();
    if (!folder.empty()) {
        fs::create_directories(folder, error);
    }
    // The temporary file sits beside the real one, because rename cannot cross file systems. The
    // process id keeps two running programs from writing to the same temporary file.
    fs::path temporary = m_file;
    temporary += ".tmp" + std::to_string(::getpid());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        OakUtils::LogError("Preferences not saved: cannot write " + temporary.string() + ": " + std::strerror(errno));
        return false;
    }
    // The data must reach the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    // Saved at once, since close may change errno before the reason is logged.
    int writeErrno = errno;
    // close comes first in the condition so that it runs even after a failed write.
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), m_file.c_str()) != 0) {
        std::string reason = std::strerror(written ? errno : writeErrno);
        ::unlink(temporary.c_str());
        OakUtils::LogError("Preferences not saved to " + m_file.string() + ": " + reason);
        return false;
    }
    SyncFolder(folder.empty() ? fs::path(".") : folder);
    return true;
}

// A missing file is the normal first start and leaves the store empty without a warning. An empty
// file is not valid JSON and is set aside.
void PreferenceStore::Load()
{
    std::error_code error;
    if (!fs::exists(m_file, error)) {
        return;
    }
    std::ifstream in(m_file, std::ios::binary);
    std::stringstream text;
    if (in.is_open()) {
        text << in.rdbuf();
    }
    if (!in.is_open() || in.bad()) {
        SetAside("it cannot be read");
        return;
    }
    // The false turns exceptions off; bad text then gives a discarded value, which is tested next.
    Json parsed = Json::parse(text.str(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        SetAside("it is not a JSON object");
        return;
    }
    m_values->json = std::move(parsed);
}

void PreferenceStore::SetAside(std::string_view reason)
{
    fs::path aside = m_file;
    aside += ".corrupt";
    std::error_code error;
    // Finds a free name so that earlier damaged files are kept: ".corrupt", then ".corrupt.1",
    // ".corrupt.2" and so on.
    for (int n = 1; fs::exists(aside, error); ++n) {
        aside = m_file;
        aside += ".corrupt." + std::to_string(n);
    }
    fs::rename(m_file, aside, error);
    if (error) {
        // The unreadable file is still in place, and a save would replace it, so Save refuses from
        // now on.
        m_writable = false;
        OakUtils::LogWarning("Preferences file " + m_file.string() + " is unusable (" + std::string(reason)
                             + ") and could not be moved aside (" + error.message() + "); starting with empty preferences that will not be saved");
        return;
    }
    OakUtils::LogWarning("Preferences file " + m_file.string() + " is unusable (" + std::string(reason) + "); kept as "
                         + aside.string() + " and starting with empty preferences");
}

} // namespace Oak
