#pragma once

// A libretro core driven with nothing around it: callbacks that do nothing, no host. The
// baseline against which the host's own cost per frame is measured. It opens a private
// copy of the library file, so that it has its own globals beside a hosted instance of
// the same core in the same process.
#include <libretro-common/libretro.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace KestrelBench {

class BareCore {
public:
    BareCore(const std::filesystem::path& library, const std::filesystem::path& privateFolder,
             const std::vector<std::uint8_t>& game);
    BareCore(const BareCore&) = delete;
    BareCore& operator=(const BareCore&) = delete;
    ~BareCore();

    void Run() { m_run(); }
    std::size_t SerializeSize() { return m_serializeSize(); }
    bool Serialize(std::vector<std::uint8_t>& state) { return m_serialize(state.data(), state.size()); }
    bool Unserialize(const std::vector<std::uint8_t>& state) { return m_unserialize(state.data(), state.size()); }

private:
    template <class Function>
    Function Entry(const char* name);

    void* m_handle = nullptr;
    decltype(&retro_run) m_run = nullptr;
    decltype(&retro_serialize_size) m_serializeSize = nullptr;
    decltype(&retro_serialize) m_serialize = nullptr;
    decltype(&retro_unserialize) m_unserialize = nullptr;
};

} // namespace KestrelBench
