#include "libretro/CoreLibrary.h"

#include "libretro/CoreError.h"

#include <dlfcn.h>

namespace Libretro {

namespace {

std::string LastLoaderError()
{
    const char* error = ::dlerror();
    return error ? error : "unknown error";
}

} // namespace

CoreLibrary::CoreLibrary(std::filesystem::path path) : m_path(std::move(path)) {}

CoreLibrary::~CoreLibrary()
{
    if (m_handle) {
        ::dlclose(m_handle);
    }
}

void* CoreLibrary::Handle(const std::string& neededFor)
{
    if (!m_handle) {
        // Local binding keeps one core's symbols from resolving another's. The library
        // stays mapped once opened: cores keep state in globals and may leave threads or
        // exit handlers behind, which must not find their code gone.
        m_handle = ::dlopen(m_path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!m_handle) {
            throw CoreError("Cannot call " + neededFor + ": the core library " + m_path.string() +
                            " could not be loaded (" + LastLoaderError() + ")");
        }
    }
    return m_handle;
}

void* CoreLibrary::Symbol(std::string_view name)
{
    if (auto found = m_symbols.find(name); found != m_symbols.end()) {
        return found->second;
    }
    std::string entry(name);
    void* handle = Handle(entry);
    ::dlerror();
    void* symbol = ::dlsym(handle, entry.c_str());
    if (!symbol) {
        throw CoreError("The core library " + m_path.string() + " has no entry point " + entry);
    }
    m_symbols.emplace(std::move(entry), symbol);
    return symbol;
}

} // namespace Libretro
