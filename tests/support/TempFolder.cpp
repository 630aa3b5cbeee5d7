/*
 * Creates a uniquely named folder and deletes it recursively at the end.
 */
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace KestrelTest {

TempFolder::TempFolder()
{
    // mkdtemp overwrites the X characters in place, so m_path is set afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrel-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
}

} // namespace KestrelTest
