// Reading whole files natively: the bytes as they are, a size limit that
// keeps a large file unread, and errors that name the file and the reason.
#include "vcl/core/Classes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Gives each test a fresh folder and removes it afterwards. The process id in its name keeps test
// processes running side by side out of each other's files.
class ReadFile : public testing::Test {
protected:
    fs::path Dir;
    void SetUp() override {
        Dir = fs::temp_directory_path() / ("vcl-readfile-" + std::to_string(getpid()));
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }

    String Make(const char* name, const std::string& bytes) {
        fs::path p = Dir / name;
        // Binary mode writes line breaks unchanged, and the temporary stream closes at the end of
        // this statement, so the file is complete before its path is returned.
        std::ofstream(p, std::ios::binary) << bytes;
        return Utf8ToString(p.string());
    }
    static String MessageOf(const String& name) {
        try {
            ReadFileBytes(name);
        } catch (const EFOpenError& e) {
            return e.Message();
        }
        // Reached when nothing was thrown; the text matches no expected message, so a missing
        // error fails the comparison.
        return u"(no error)";
    }
};

TEST_F(ReadFile, GivesTheBytesUpToTheLimit) {
    // The explicit length is needed because the bytes contain a NUL, where the literal would
    // otherwise end.
    const std::string bytes("a\0\xFF\r\nb", 6);
    String name = Make("six.bin", bytes);
    EXPECT_EQ(ReadFileBytes(name), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_EQ(ReadFileBytesUpTo(name, 6), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    // The limit is inclusive, and a file one byte over it gives no value rather than its first
    // five bytes.
    EXPECT_EQ(ReadFileBytesUpTo(name, 5), std::nullopt);
    EXPECT_EQ(ReadFileBytes(Make("empty.txt", "")), std::vector<uint8_t>{});
}

TEST_F(ReadFile, ErrorsNameTheFileAndTheReason) {
    const String missing = Utf8ToString((Dir / "missing.txt").string());
    const String folder = Utf8ToString(Dir.string());
    EXPECT_EQ(MessageOf(missing), u"Cannot open file " + missing + u"\nNo such file or directory.");
    EXPECT_EQ(MessageOf(folder), u"Cannot open file " + folder + u"\nIt is a folder, not a file.");
    EXPECT_EQ(MessageOf(u"/dev/null"), u"Cannot open file /dev/null\nIt is a device, not a file.");
}

TEST_F(ReadFile, FailedLoadLeavesTheListAsItWas) {
    TStringList list;
    list.LoadFromFile(Make("two.txt", "one\ntwo"));
    ASSERT_EQ(list.Text(), u"one\r\ntwo\r\n");
    EXPECT_THROW(list.LoadFromFile(Utf8ToString((Dir / "gone.txt").string())), EFOpenError);
    EXPECT_EQ(list.Text(), u"one\r\ntwo\r\n");
}

} // namespace
