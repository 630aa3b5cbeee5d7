#pragma once

// A core's shared library, opened on the first entry point asked of it; each entry point
// is looked up once and kept. A library that cannot be opened, or lacks an entry point,
// fails the lookup with an error naming the library's path and the entry point. Once
// opened, a library stays loaded for the rest of the program.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace Libretro {

class CoreLibrary {
public:
    explicit CoreLibrary(std::filesystem::path path);
    CoreLibrary(const CoreLibrary&) = delete;
    CoreLibrary& operator=(const CoreLibrary&) = delete;
    ~CoreLibrary();

    const std::filesystem::path& Path() const { return m_path; }

    // Found in the cache without allocating, so calling a core costs no allocation.
    template <class Function>
    Function Entry(std::string_view name)
    {
        return reinterpret_cast<Function>(Symbol(name));
    }

    // The open library's handle, the same for every CoreLibrary of the same file.
    void* Handle(const std::string& neededFor);

private:
    void* Symbol(std::string_view name);

    std::filesystem::path m_path;
    void* m_handle = nullptr;
    std::map<std::string, void*, std::less<>> m_symbols;
};

} // namespace Libretro
