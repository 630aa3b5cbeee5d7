/*
 * Checks a key-value store kept as a JSON object in one file: what it reads, what it writes back,
 * and what it does when the file is damaged or cannot be written. The fixture gives a test its own
 * temporary folder, where the test plants a file with Write or lets the store create it through
 * Save. Loading happens while a store is constructed, so reopening means building another store on
 * the same path, after a Save that the test asserts.
 */
#include "engine/PreferenceStore.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace Oak;
namespace fs = std::filesystem;

namespace {

class PreferenceStoreTest : public testing::Test {
protected:
    // The process id and the test name are part of the folder name, so test programs running side
    // by side do not share a folder. Leftovers of an earlier process with the same id are removed
    // first.
    PreferenceStoreTest()
    {
        folder = fs::temp_directory_path() / ("kestrel-prefs-" + std::to_string(::getpid()) + "-"
                                              + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        file = folder / "preferences.json";
    }
    ~PreferenceStoreTest() override { fs::remove_all(folder); }

    void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> FolderNames()
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        // A directory iterator gives its entries in no set order, and the result is compared with
        // a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder;
    fs::path file;
};

} // namespace

TEST_F(PreferenceStoreTest, AMissingFileStartsEmpty)
{
    PreferenceStore store(file);
    EXPECT_FALSE(store.HasKey("A"));
    EXPECT_EQ(store.GetInt("A", 7), 7);
    EXPECT_FALSE(fs::exists(file)) << "reading creates nothing";
}

TEST_F(PreferenceStoreTest, TypedValuesSurviveASaveAndAReopen)
{
    {
        PreferenceStore store(file);
        // The smallest int is spelled as a subtraction because 2147483648 does not fit an int
        // literal.
        store.SetInt("int", -2147483647 - 1);
        store.SetFloat("float", 0.1f);
        // A whole float written as a bare 2 would come back as an integer, which GetFloat answers
        // with its fallback.
        store.SetFloat("whole float", 2.0f);
        store.SetString("text", "Zoë \"quoted\"\n");
        store.SetString("empty", "");
        ASSERT_TRUE(store.Save());
    }
    PreferenceStore store(file);
    EXPECT_EQ(store.GetInt("int"), -2147483647 - 1);
    EXPECT_EQ(store.GetFloat("float"), 0.1f);
    EXPECT_EQ(store.GetFloat("whole float"), 2.0f);
    EXPECT_EQ(store.GetString("text"), "Zoë \"quoted\"\n");
    EXPECT_TRUE(store.HasKey("empty"));
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"preferences.json"}) << "no temporary file left behind";
}

TEST_F(PreferenceStoreTest, AValueOfAnotherTypeReadsAsTheFallback)
{
    // 4294967296 is 2 to the 32nd. Cut down to 32 bits it would read as 0, so getting -1 shows
    // that the range is checked.
    Write(file, R"({"int": 3, "float": 1.5, "text": "x", "big": 4294967296, "list": [1]})");
    PreferenceStore store(file);
    EXPECT_EQ(store.GetFloat("int", -1.0f), -1.0f);
    EXPECT_EQ(store.GetInt("float", -1), -1);
    EXPECT_EQ(store.GetInt("text", -1), -1);
    EXPECT_EQ(store.GetInt("big", -1), -1) << "outside the 32-bit range";
    EXPECT_EQ(store.GetString("list", "none"), "none");
}

TEST_F(PreferenceStoreTest, EntriesItDoesNotKnowAreKeptWhenItSaves)
{
    Write(file, R"({"list": [1, 2], "flag": true})");
    PreferenceStore store(file);
    store.SetInt("new", 1);
    ASSERT_TRUE(store.Save());
    PreferenceStore reopened(file);
    EXPECT_TRUE(reopened.HasKey("list"));
    EXPECT_TRUE(reopened.HasKey("flag"));
}

TEST_F(PreferenceStoreTest, AFileThatCannotBeParsedIsSetAsideAndTheStoreStartsEmpty)
{
    for (std::string damaged : {"{\"A\": 1,", "", "[1, 2, 3]", "\x01\x02garbage"}) {
        SCOPED_TRACE(damaged);
        // Without a fresh folder, the second round would find preferences.json.corrupt taken and
        // its file would be set aside as preferences.json.corrupt.1.
        fs::remove_all(folder);
        fs::create_directories(folder);
        Write(file, damaged);
        KestrelTest::LogCapture logs;
        PreferenceStore store(file);
        EXPECT_FALSE(store.HasKey("A"));
        EXPECT_EQ(logs.Count(LogLevel::Warning, "preferences.json.corrupt"), 1);
        EXPECT_EQ(Read(folder / "preferences.json.corrupt"), damaged) << "kept as it was";
        store.SetInt("A", 2);
        ASSERT_TRUE(store.Save());
        EXPECT_EQ(PreferenceStore(file).GetInt("A"), 2);
    }
}

TEST_F(PreferenceStoreTest, ASecondDamagedFileDoesNotReplaceTheFirstSetAside)
{
    Write(file, "first");
    // Braces make this a temporary that loads, sets the file aside and is gone. With parentheses
    // the line would declare a new variable called file.
    PreferenceStore{file};
    Write(file, "second");
    PreferenceStore{file};
    EXPECT_EQ(Read(folder / "preferences.json.corrupt"), "first");
    EXPECT_EQ(Read(folder / "preferences.json.corrupt.1"), "second");
}

TEST_F(PreferenceStoreTest, ASaveThatCannotWriteReportsFailureAndKeepsTheValues)
{
    // A plain file stands where the folder would be, so nothing can be created below it, whatever
    // rights the test runs with.
    Write(folder / "not-a-folder", "");
    PreferenceStore store(folder / "not-a-folder" / "preferences.json");
    store.SetInt("A", 1);
    KestrelTest::LogCapture logs;
    EXPECT_FALSE(store.Save());
    EXPECT_EQ(logs.Count(LogLevel::Error, "not saved"), 1);
    EXPECT_EQ(store.GetInt("A"), 1);
}

TEST_F(PreferenceStoreTest, NonFiniteFloatsAreRefused)
{
    PreferenceStore store(file);
    store.SetFloat("f", 1.0f);
    // JSON has no form for NaN or infinity. A refused call leaves the earlier 1.0 in place.
    store.SetFloat("f", std::nanf(""));
    store.SetFloat("f", INFINITY);
    EXPECT_EQ(store.GetFloat("f"), 1.0f);
}

TEST_F(PreferenceStoreTest, DeletingAKeyRemovesIt)
{
    PreferenceStore store(file);
    store.SetString("k", "v");
    store.DeleteKey("k");
    store.DeleteKey("never there");
    EXPECT_FALSE(store.HasKey("k"));
}
