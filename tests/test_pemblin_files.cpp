// Pemblin opening files that are not plain text, not there, or not files at
// all, chosen as a user chooses them (typed into the open dialog or picked
// from the drop-down menu). Each either shows its text or shows an error box
// that names the file and the reason; then the memo keeps its text, the
// stored list is exactly as it was, and the next file opens as usual.
#include "tests/PemblinDriver.h"

#include <winioctl.h>

#include <utility>

namespace {

using namespace pemblintest;

// The system's wording of an error code, as the error box quotes it.
String Reason(DWORD code) { return SystemText(code); }

String CannotOpen(const String& path, const String& reason) { return u"Cannot open file " + path + u"\n" + reason; }

int Breaks(const String& text) {
    int n = 0;
    for (size_t i = 0; (i = text.find(u"\r\n", i)) != String::npos; i += 2) ++n;
    return n;
}

// How the user names the file: typed into the open dialog (which records
// it when it loads), or chosen from the drop-down menu as its first file
// (which records nothing).
enum class Route { Dialog, Menu };

class PemblinFilesTest : public PemblinWindow {
protected:
    const String Previous = u"previous text\r\n";
    String Known; // a plain file, recorded before each case

    void SetUp() override {
        PemblinWindow::SetUp();
        Known = MakeFile("known.txt", "known\r\n");
    }
    void TearDown() override {
        for (auto it = FCleanups.rbegin(); it != FCleanups.rend(); ++it) (*it)();
        PemblinWindow::TearDown();
    }

    // What the control itself holds (TextOf reads only the first 2048).
    String WindowText() const {
        HWND h = F->meText->Handle();
        std::wstring text(static_cast<size_t>(GetWindowTextLengthW(h)) + 1, L'\0');
        text.resize(static_cast<size_t>(GetWindowTextW(h, text.data(), static_cast<int>(text.size()))));
        return FromW(text.c_str(), text.size());
    }

    // A fresh start for a case: the memo shows Previous; the stored list is
    // `files` (entry "0" first), written as another program would.
    void Reset(const Items& files) {
        F->meText->Lines().SetText(Previous);
        RegDeleteTreeW(HKEY_CURRENT_USER, WStr(Key));
        TMRUFiles other(nullptr);
        other.SetKeyName(Key);
        for (auto it = files.rbegin(); it != files.rend(); ++it) other.AddFile(*it);
        ASSERT_EQ(Stored(), files);
    }

    // Opens `path` by `route` (by the menu it must be entry "0"). The text
    // of an error box that follows goes to the result; "" when none came.
    String OpenBy(Route route, const String& path) {
        String error;
        std::vector<Step> steps;
        if (route == Route::Dialog) {
            steps.push_back(TypeIntoOpenDialog(path));
        } else {
            steps.push_back([] {
                HWND menu = MenuWindow();
                if (!menu) return false;
                PostKey(menu, VK_DOWN);
                PostKey(menu, VK_RETURN);
                return true;
            });
        }
        // Never done when the load succeeds: the handler then returns with
        // no box shown, and the responder goes with it.
        steps.push_back(ReadMessageBox(error));
        Responder responder(steps);
        if (route == Route::Dialog)
            PressKey(F->meText->Handle(), 'O', Mod::Ctrl);
        else
            ClickArrow();
        PumpUntilIdle();
        return error;
    }

    // `path` is refused with `message`: the memo, its window and the stored
    // list stay as they were, and a plain file opens afterwards.
    void ExpectRefused(Route route, const String& path, const String& message) {
        Reset(route == Route::Menu ? Items{path, Known} : Items{Known});
        const std::vector<RawValue> before = RawValues(Section());
        ASSERT_FALSE(before.empty());

        EXPECT_EQ(OpenBy(route, path), message);
        EXPECT_EQ(MemoText(), Previous);
        EXPECT_EQ(WindowText(), Previous);
        EXPECT_EQ(RawValues(Section()), before) << "the stored list changed";

        EXPECT_EQ(OpenBy(Route::Dialog, Known), u"") << "the program goes on";
        EXPECT_EQ(MemoText(), u"known\r\n");
        EXPECT_EQ(Stored()[0], Known);
    }

    void AtTearDown(std::function<void()> cleanup) { FCleanups.push_back(std::move(cleanup)); }

private:
    std::vector<std::function<void()>> FCleanups;
};

// ------------------------------------------------------------ shown

// Whatever the bytes, a file that opens shows text: NULs as U+FFFD, bytes
// that are not UTF-8 in the ANSI code page (Windows-1252 here), UTF-16 by
// its byte-order mark, every kind of line break as a row of the control.
TEST_F(PemblinFilesTest, EveryReadableFileShowsItsText) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        Route route;
        std::string bytes;
        String shown;
    } cases[] = {
        {"empty", Route::Dialog, "", u""},
        {"binary", Route::Menu, "\x89PNG\r\n\x1a\n\0\0\0\x0d"s "IHDR\xff\xd8"s,
         u"\u2030PNG\r\n\x1a\r\n\uFFFD\uFFFD\uFFFD\r\nIHDR\u00FF\u00D8"},
        {"NUL bytes in UTF-8", Route::Dialog, "a\0b\0\0\xE2\x82\xAC\n"s, u"a\uFFFDb\uFFFD\uFFFD\u20AC\r\n"},
        {"invalid UTF-8, no byte-order mark", Route::Menu, "caf\xC3\xA9 \xC3(", u"caf\u00C3\u00A9 \u00C3("},
        {"invalid UTF-8 after its byte-order mark", Route::Menu, "\xEF\xBB\xBFok\xFF" "end", u"ok\uFFFDend"},
        {"UTF-16 LE", Route::Dialog, "\xFF\xFEh\0i\0\n\0\xAC\x20"s, u"hi\r\n\u20AC"},
        {"UTF-16 BE", Route::Menu, "\xFE\xFF\0h\0i\0\r\0\n\xD8\x3D\xDE\x00"s, u"hi\r\n\U0001F600"},
        {"mixed line breaks", Route::Menu, "a\r\nb\nc\rd\n\re\r\n", u"a\r\nb\r\nc\r\nd\r\n\r\ne\r\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        String path = MakeFile(("case" + std::to_string(n++) + ".txt").c_str(), c.bytes);
        Reset(c.route == Route::Menu ? Items{path, Known} : Items{Known});
        const std::vector<RawValue> before = RawValues(Section());

        EXPECT_EQ(OpenBy(c.route, path), u"");
        EXPECT_EQ(MemoText(), c.shown);
        EXPECT_EQ(WindowText(), c.shown);
        EXPECT_EQ(SendMessageW(F->meText->Handle(), EM_GETLINECOUNT, 0, 0), Breaks(c.shown) + 1);
        if (c.route == Route::Dialog)
            EXPECT_EQ(Stored(), (Items{path, Known}));
        else
            EXPECT_EQ(RawValues(Section()), before);
    }
}

// Past the classic path limit, through nested folders.
TEST_F(PemblinFilesTest, PathLongerThanMaxPathOpens) {
    String path = Dir;
    std::vector<String> folders;
    while (path.size() < 300) {
        path += u"a-folder-with-a-rather-long-name-" + IntToStr(static_cast<int>(folders.size())) + u"\\";
        folders.push_back(path);
        // (Left over from a run that was stopped, a folder may exist already.)
        ASSERT_TRUE(CreateDirectoryW(WStr(u"\\\\?\\" + path), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    }
    path += u"deep.txt";
    ASSERT_GT(path.size(), static_cast<size_t>(MAX_PATH));
    AtTearDown([path, folders] {
        DeleteFileW(WStr(u"\\\\?\\" + path));
        for (auto it = folders.rbegin(); it != folders.rend(); ++it) RemoveDirectoryW(WStr(u"\\\\?\\" + *it));
    });
    HANDLE h = CreateFileW(WStr(u"\\\\?\\" + path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, "deep\n", 5, &written, nullptr);
    CloseHandle(h);

    // Chosen from the menu: Wine's open dialog itself crashes on a typed
    // name this long (in COMDLG32_GetCanonicalPath, before it returns).
    Reset({path, Known});
    EXPECT_EQ(OpenBy(Route::Menu, path), u"");
    EXPECT_EQ(MemoText(), u"deep\r\n");
    EXPECT_EQ(Stored(), (Items{path, Known}));
}

// ------------------------------------------------------------ refused

TEST_F(PemblinFilesTest, FolderIsRefused) {
    String folder = Dir + u"folder.txt";
    ASSERT_TRUE(CreateDirectoryW(WStr(folder), nullptr));
    AtTearDown([folder] { RemoveDirectoryW(WStr(folder)); });
    // (Typed into the dialog a folder's name opens the folder there.)
    ExpectRefused(Route::Menu, folder, CannotOpen(folder, u"It is a folder, not a file."));
}

// Unreadable: held open by a program that shares it with nobody. (Wine
// runs as root here, who reads a file whatever its permissions.)
TEST_F(PemblinFilesTest, FileHeldWithoutSharingIsRefused) {
    String path = MakeFile("held.txt", "held");
    HANDLE held = CreateFileW(WStr(path), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    AtTearDown([held] { CloseHandle(held); });
    for (Route route : {Route::Dialog, Route::Menu}) {
        SCOPED_TRACE(route == Route::Dialog ? "dialog" : "menu");
        ExpectRefused(route, path, CannotOpen(path, Reason(ERROR_SHARING_VIOLATION)));
    }
}

// Chosen while it existed, gone when it is loaded: a recorded file deleted
// since, or a folder that went with it.
TEST_F(PemblinFilesTest, FileGoneBeforeLoadingIsRefused) {
    String path = MakeFile("gone.txt", "gone");
    ASSERT_TRUE(DeleteFileW(WStr(path)));
    ExpectRefused(Route::Menu, path, CannotOpen(path, Reason(ERROR_FILE_NOT_FOUND)));
    String inGoneFolder = Dir + u"gone\\a.txt";
    ExpectRefused(Route::Dialog, inGoneFolder, CannotOpen(inGoneFolder, Reason(ERROR_PATH_NOT_FOUND)));
}

// A file too big for any text the memo can hold (2^31 - 1 UTF-16 units,
// which no encoding packs into more than three bytes each) is refused before
// it is read. A sparse file costs no disk.
TEST_F(PemblinFilesTest, TextBeyondTheMemoCapacityIsRefused) {
    String huge = MakeFile("over-capacity.txt", "");
    HANDLE h = CreateFileW(WStr(huge), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD ignored = 0;
    DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    LARGE_INTEGER size;
    size.QuadPart = 3 * LONGLONG{TTextBuffer::MaxLength} + 16;
    ASSERT_TRUE(SetFilePointerEx(h, size, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(h));
    CloseHandle(h);
    ExpectRefused(Route::Menu, huge, u"Text exceeds memo capacity");
}

// What the native edit control could not take opens like any file: 50 MB
// on one line, shown up to its end.
TEST_F(PemblinFilesTest, FiftyMegabytesOnOneLineOpen) {
    std::string line(size_t{50} << 20, 'x');
    for (size_t i = 10; i < line.size(); i += 11) line[i] = ' ';
    line.replace(line.size() - 4, 4, "END.");
    String path = MakeFile("one-50MB-line.txt", line);
    line.clear();
    line.shrink_to_fit();
    Reset({path, Known});
    EXPECT_EQ(OpenBy(Route::Menu, path), u"");
    EXPECT_EQ(F->meText->Buffer().Length(), 50 << 20);
    EXPECT_EQ(F->meText->Lines().Count(), 1);
    HWND memo = F->meText->Handle();
    PressKey(memo, VK_END, Mod::Ctrl);
    EXPECT_EQ(F->meText->SelStart(), 50 << 20);
    // The last row is in view: the caret's position lies inside the window.
    const LRESULT at = SendMessageW(memo, EM_POSFROMCHAR, (50 << 20) - 1, 0);
    RECT client;
    GetClientRect(memo, &client);
    POINT p{msg::XPos(at), msg::YPos(at)};
    EXPECT_TRUE(PtInRect(&client, p)) << p.x << "," << p.y;
}

} // namespace
