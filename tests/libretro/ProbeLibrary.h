#pragma once

// The test's own handle on a probe core (tests/libretro/cores): the same loaded library
// that a Core of the same path binds, so the test can read what the core saw and make it
// call the host back. Resets the probe when opened.
#include <filesystem>
#include <stdexcept>
#include <string>

#include <dlfcn.h>

namespace KestrelTest {

class ProbeLibrary {
public:
    explicit ProbeLibrary(std::filesystem::path path) : m_path(std::move(path))
    {
        m_handle = ::dlopen(m_path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) {
            throw std::runtime_error("cannot open " + m_path.string());
        }
        Get<void (*)()>("probe_reset")();
    }
    ProbeLibrary(const ProbeLibrary&) = delete;
    ProbeLibrary& operator=(const ProbeLibrary&) = delete;
    ~ProbeLibrary() { ::dlclose(m_handle); }

    const std::filesystem::path& Path() const { return m_path; }

    template <class Function>
    Function Get(const char* name) const
    {
        void* symbol = ::dlsym(m_handle, name);
        if (!symbol) {
            throw std::runtime_error(std::string("the probe has no ") + name);
        }
        return reinterpret_cast<Function>(symbol);
    }

    std::string Calls() const { return Get<const char* (*)()>("probe_calls")(); }
    bool Environment(unsigned command, void* data) const { return Get<bool (*)(unsigned, void*)>("probe_env")(command, data); }

private:
    std::filesystem::path m_path;
    void* m_handle = nullptr;
};

} // namespace KestrelTest
