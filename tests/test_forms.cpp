// Forms read from resource text, the memo and its Lines, message boxes and
// the application's error box, on real windows under Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "tests/support/WinTest.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

// Found by the assertions' argument-dependent lookup, so in RECT's namespace.
static bool operator==(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

namespace {

// A form class that resource text can name. The tables in StaticClass tie the text's Memo1 and
// FormCreate to the members here, so a renamed member or resource name has to be changed in both
// places.
class TfrmTest : public TForm {
    VCL_CLASS_INFO
public:
    explicit TfrmTest(TComponent* owner) : TForm(owner) {}
    // Stays null until the setter in StaticClass stores the memo that was read from the resource.
    TMemo* Memo1 = nullptr;
    int Creates = 0;
    // Remains -1 if the handler never ran, or ran before Memo1 was set; a count of 0 would mean
    // that the memo was there without its lines.
    int LinesAtCreate = -1;
    // Records how far the reading had come when the event fired. It also replaces the caption, so
    // that a test can tell whether the handler or the resource had the last word.
    void FormCreate(TObject*) {
        ++Creates;
        LinesAtCreate = Memo1 ? Memo1->Lines().Count() : -1;
        SetCaption(u"Created");
    }
};

const TClassInfo TfrmTest::StaticClass{
    u"TfrmTest",
    &TForm::StaticClass,
    {},
    nullptr,
    {{u"Memo1",
      [](TComponent& root, TComponent* c) {
          // A component of another class gives null here, and the setter then reports failure
          // instead of storing a wrong pointer. The cast of root has no such check: it relies on
          // the root being a TfrmTest.
          auto* m = dynamic_cast<TMemo*>(c);
          static_cast<TfrmTest&>(root).Memo1 = m;
          return m != nullptr;
      }}},
    {{u"FormCreate", [](TObject& f) -> std::any {
          // The event travels in a std::any, which gives its value back only as the exact type
          // stored. It therefore has to be wrapped as TNotifyEvent here and not left as a bare
          // member pointer.
          return TNotifyEvent(&static_cast<TfrmTest&>(f), &TfrmTest::FormCreate);
      }}}};

// The form settings of both programs, with the bounds and position given.
String Resource(const std::string& bounds, const std::string& position) {
    // Both arguments are inserted as they are, so each has to be made of complete lines ending in
    // CR LF, or be empty.
    return Utf8ToString("object frmTest: TfrmTest\r\n" + bounds +
                        "  Caption = 'Form test'\r\n"
                        "  Color = clBtnFace\r\n"
                        "  Font.Charset = DEFAULT_CHARSET\r\n"
                        "  Font.Color = clWindowText\r\n"
                        "  Font.Height = -11\r\n"
                        "  Font.Name = 'MS Sans Serif'\r\n"
                        "  Font.Style = []\r\n"
                        "  OldCreateOrder = False\r\n" +
                        position +
                        "  OnCreate = FormCreate\r\n"
                        "  PixelsPerInch = 96\r\n"
                        "  TextHeight = 13\r\n"
                        "  object Memo1: TMemo\r\n"
                        "    Left = 0\r\n"
                        "    Top = 105\r\n"
                        "    Width = 460\r\n"
                        "    Height = 198\r\n"
                        "    Align = alClient\r\n"
                        "    Lines.Strings = (\r\n"
                        "      'Useful Events:'\r\n"
                        "      '  OnGetEditStyle - occurs before cell becomes editable.'\r\n"
                        "      '                     fkCurrency / '\r\n"
                        "      '                     fkDate     ]')\r\n"
                        "    ReadOnly = True\r\n"
                        "    TabOrder = 1\r\n"
                        "  end\r\n"
                        "end\r\n");
}

// What the memo must hold after reading the resource: every line ends in a break, the last one
// included, and the leading spaces and the space after "fkCurrency /" are kept.
const String kMemoText = u"Useful Events:\r\n"
                         u"  OnGetEditStyle - occurs before cell becomes editable.\r\n"
                         u"                     fkCurrency / \r\n"
                         u"                     fkDate     ]\r\n";

// Asks the window itself, so a test can compare what the control shows with what the component
// object reports.
String WindowText(HWND h) {
    int n = GetWindowTextLengthW(h);
    // The length leaves out the terminating null that GetWindowTextW writes, hence the extra
    // element.
    std::wstring buf(static_cast<size_t>(n) + 1, L'\0');
    int got = GetWindowTextW(h, buf.data(), n + 1);
    // The count actually copied is used, because the length asked for beforehand may be larger
    // than the text.
    return FromW(buf.c_str(), static_cast<size_t>(got));
}

class Forms : public testing::Test {
protected:
    // Deleting a null form is harmless, so tests may free it themselves and reset the pointer.
    // Messages left behind are handled before the next test starts, and the handler is reset
    // because Application is shared by all tests.
    void TearDown() override {
        delete form;
        PumpUntilIdle();
        Application->OnException = nullptr;
    }
    TfrmTest* Read(const String& text) {
        // The form is stored before the text is read, so TearDown still frees it if reading
        // throws. An earlier pointer is overwritten, so a test that reads several forms has to
        // delete each one first.
        form = new TfrmTest(nullptr);
        form->InitializeFormFromText(text);
        return form;
    }
    TfrmTest* form = nullptr;
};

TEST_F(Forms, AFormShowsWhereItsResourceSays) {
    const std::string outer = "  Left = 353\r\n  Top = 172\r\n  Width = 468\r\n  Height = 330\r\n";
    struct Case {
        const char* what;
        std::string bounds, position;
        int left, top; // -1: centred on the screen
        // A width of -1 selects the comparison of client sizes instead of outer sizes, since a
        // resource gives one or the other.
        int width, height, clientWidth, clientHeight;
    } cases[] = {
        {"designed", outer, "", 353, 172, 468, 330, -1, -1},
        {"screen centre", outer, "  Position = poScreenCenter\r\n", -1, -1, 468, 330, -1, -1},
        {"client size", "  Left = 40\r\n  Top = 30\r\n  ClientWidth = 300\r\n  ClientHeight = 200\r\n", "", 40, 30, -1,
         -1, 300, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Read(Resource(c.bounds, c.position));
        form->Show();
        PumpUntilIdle();
        RECT r, cr;
        GetWindowRect(form->Handle(), &r);
        GetClientRect(form->Handle(), &cr);
        int w = r.right - r.left, h = r.bottom - r.top;
        if (c.width >= 0) {
            EXPECT_EQ(c.width, w);
            EXPECT_EQ(c.height, h);
        } else {
            EXPECT_EQ(c.clientWidth, cr.right);
            EXPECT_EQ(c.clientHeight, cr.bottom);
        }
        // On a screen 1024 pixels wide, a centred form of width 468 starts at (1024 - 468) / 2 =
        // 278, whatever Left the resource gives.
        EXPECT_EQ(c.left >= 0 ? c.left : (GetSystemMetrics(SM_CXSCREEN) - w) / 2, r.left);
        EXPECT_EQ(c.top >= 0 ? c.top : (GetSystemMetrics(SM_CYSCREEN) - h) / 2, r.top);
        EXPECT_EQ(form->Left(), r.left);
        EXPECT_EQ(form->Width(), w);
        // The memo fills the client area, below nothing.
        RECT mr;
        GetWindowRect(form->Memo1->Handle(), &mr);
        // The resource places the memo at Top 105 with a size of 460 by 198, but alClient
        // overrides this and stretches it over the whole client area.
        EXPECT_EQ(cr.right, mr.right - mr.left);
        EXPECT_EQ(cr.bottom, mr.bottom - mr.top);
        delete form;
        // Without the reset, TearDown would delete the last form again.
        form = nullptr;
        PumpUntilIdle();
    }
}

TEST_F(Forms, TheResourceIsReadBeforeOnCreateAndTheMemoHoldsItsLinesExactly) {
    Read(Resource("  Left = 10\r\n  Top = 10\r\n  Width = 400\r\n  Height = 300\r\n", ""));
    EXPECT_EQ(1, form->Creates);
    // Four lines seen from inside the handler show that the memo was complete before OnCreate ran.
    EXPECT_EQ(4, form->LinesAtCreate);
    // The resource says 'Form test', so this also shows that the handler's caption was not
    // overwritten afterwards.
    EXPECT_EQ(u"Created", form->Caption());
    EXPECT_EQ(u"MS Sans Serif", form->Memo1->Font().Name());
    EXPECT_EQ(form, form->Memo1->Parent());
    form->Show();
    PumpUntilIdle();
    EXPECT_EQ(u"Created", WindowText(form->Handle()));
    // Compared again once the window is shown, as the text has to reach the native control
    // unchanged.
    EXPECT_EQ(kMemoText, WindowText(form->Memo1->Handle()));
    TStrings& lines = form->Memo1->Lines();
    ASSERT_EQ(4, lines.Count());
    // A single line comes without its break but with its trailing space.
    EXPECT_EQ(u"                     fkCurrency / ", lines[2]);
    EXPECT_EQ(form->Memo1, form->ActiveControl()) << "the only control takes the focus";
}

// A resource's sizes are at its PixelsPerInch (96 when it names none) and
// are scaled once, to the resolution the program runs at; Scaled = False
// keeps them as they stand. Fonts given in points convert at the design
// resolution and scale with the rest.
TEST_F(Forms, AResourceIsScaledFromItsDesignResolutionOnce) {
    const int ppi = SystemPixelsPerInch();
    struct Case {
        const char* what;
        std::string settings;
        int design; // the resolution the sizes below are at; 0: not scaled
    } cases[] = {
        {"96 dpi", "  PixelsPerInch = 96\r\n", 96},
        {"no PixelsPerInch", "", 96},
        {"192 dpi", "  PixelsPerInch = 192\r\n", 192},
        {"120 dpi", "  PixelsPerInch = 120\r\n", 120},
        {"192 dpi, not scaled", "  PixelsPerInch = 192\r\n  Scaled = False\r\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        delete form;
        form = nullptr;
        Read(Utf8ToString("object frmTest: TfrmTest\r\n"
                          "  Left = 10\r\n  Top = 20\r\n  ClientWidth = 400\r\n  ClientHeight = 300\r\n"
                          "  Font.Height = -22\r\n" +
                          c.settings +
                          "  object Memo1: TMemo\r\n"
                          "    Left = 20\r\n    Top = 40\r\n    Width = 200\r\n    Height = 100\r\n"
                          "    ParentFont = False\r\n    Font.Size = 12\r\n"
                          "  end\r\n"
                          "end\r\n"));
        // MulDiv rounds to the nearest whole number. At 96 dpi, 400 designed at 192 becomes 200,
        // and 300 designed at 120 becomes 240.
        auto scale = [&](int v) { return c.design ? MulDiv(v, ppi, c.design) : v; };
        EXPECT_EQ(ppi, form->CurrentPPI());
        EXPECT_EQ(ppi, form->Memo1->CurrentPPI());
        EXPECT_EQ(10, form->Left()) << "a form's place on the screen is not a size";
        EXPECT_EQ(20, form->Top());
        EXPECT_EQ(scale(400), form->ClientWidth());
        EXPECT_EQ(scale(300), form->ClientHeight());
        const RECT memo = form->Memo1->BoundsRect();
        EXPECT_EQ(scale(20), memo.left);
        EXPECT_EQ(scale(40), memo.top);
        EXPECT_EQ(scale(200), memo.right - memo.left);
        EXPECT_EQ(scale(100), memo.bottom - memo.top);
        // A height is in pixels and scales like any size, its negative sign included. The memo's
        // size in points takes another way: 12 points are 16 pixels at 96 dpi, but 12 * 192 / 72 =
        // 32 when a 192 dpi design is left unscaled.
        EXPECT_EQ(scale(-22), form->Font().Height());
        // 12 points are 12 points at any resolution, unless nothing scales.
        EXPECT_EQ(c.design ? -MulDiv(12, ppi, 72) : -MulDiv(12, 192, 72), form->Memo1->Font().Height());
        form->Show();
        PumpUntilIdle();
        EXPECT_EQ(ppi, form->CurrentPPI()) << "showing the window scales nothing again";
        EXPECT_EQ(scale(400), form->ClientWidth());
        EXPECT_EQ(scale(20), form->Memo1->Left());
    }
}

// After a move to another resolution, a control made in code takes the
// form's: sizes given before it has a parent are 96-dpi sizes and scale,
// sizes given afterwards are pixels. Moving back scales everything back,
// each control once.
TEST_F(Forms, AControlMadeInCodeFollowsItsFormsResolution) {
    Read(Resource("  Left = 10\r\n  Top = 10\r\n  Width = 400\r\n  Height = 300\r\n", ""));
    form->Show();
    PumpUntilIdle();
    // Picks a resolution that is sure to differ from the current one, so that the message really
    // causes a change.
    const int ppi = form->CurrentPPI(), other = ppi == 96 ? 144 : 96;
    RECT r;
    GetWindowRect(form->Handle(), &r);
    // The rectangle the system would suggest: same top left corner, outer size scaled. From 96 to
    // 144 dpi a width of 400 becomes 600.
    const RECT moved{r.left, r.top, r.left + MulDiv(r.right - r.left, other, ppi),
                     r.top + MulDiv(r.bottom - r.top, other, ppi)};
    // SendMessageW returns only after the form has handled the message, so the new state can be
    // checked at once.
    SendMessageW(form->Handle(), WM_DPICHANGED, msg::PackDpi(other), msg::PackRect(&moved));
    EXPECT_EQ(other, form->CurrentPPI());
    EXPECT_EQ(other, form->Memo1->CurrentPPI());
    EXPECT_EQ(moved.right - moved.left, form->Width()) << "the window takes the suggested rectangle";

    auto* before = new TEdit(form); // sized, then given its parent
    before->SetBounds(10, 10, 100, 20);
    before->SetParent(form);
    auto* after = new TEdit(form); // given its parent, then sized
    after->SetParent(form);
    after->SetBounds(10, 40, 100, 20);
    auto scale = [&](int v) { return MulDiv(v, other, 96); };
    // With 144 as the other resolution, the bounds 10, 10, 100, 20 become the rectangle 15, 15,
    // 165, 45. The extra parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ((RECT{scale(10), scale(10), scale(110), scale(30)}), before->BoundsRect());
    EXPECT_EQ((RECT{10, 40, 110, 60}), after->BoundsRect());
    EXPECT_EQ(form->Font().Height(), before->Font().Height()) << "it takes the form's font at the form's resolution";
    EXPECT_EQ(MulDiv(-11, other, 96), before->Font().Height());

    SendMessageW(form->Handle(), WM_DPICHANGED, msg::PackDpi(ppi), msg::PackRect(&r));
    EXPECT_EQ((RECT{10, 10, 110, 30}), before->BoundsRect());
    auto back = [&](int v) { return MulDiv(v, ppi, other); };
    // Position and size are scaled apart and then added, which can differ from scaling the edge.
    // From 144 to 96 dpi, 10 and 100 become 7 and 67, so the right edge is 74, while 110 alone
    // would give 73.
    EXPECT_EQ((RECT{back(10), back(40), back(10) + back(100), back(40) + back(20)}), after->BoundsRect());
    EXPECT_EQ(-11, form->Font().Height());
    RECT now;
    GetWindowRect(form->Handle(), &now);
    EXPECT_TRUE(EqualRect(&r, &now));
}

// Before a move the system asks for the window's size at the new
// resolution: the client area scaled, with that resolution's frame.
TEST_F(Forms, TheSizeAskedForAnotherResolutionScalesTheClientArea) {
    Read(Resource("  Left = 10\r\n  Top = 10\r\n  Width = 400\r\n  Height = 300\r\n", ""));
    form->Show();
    PumpUntilIdle();
    const int ppi = form->CurrentPPI();
    // The frame's thickness depends on the window's styles, so the expected size has to be worked
    // out from the real ones.
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(form->Handle(), GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(form->Handle(), GWL_EXSTYLE));
    for (int to : {120, 144, 192}) {
        SCOPED_TRACE(to);
        SIZE size{0, 0};
        // The resolution goes in wParam, and the answer comes back through the SIZE. A nonzero
        // result tells the system to use that size.
        EXPECT_TRUE(SendMessageW(form->Handle(), WM_GETDPISCALEDSIZE, static_cast<WPARAM>(to),
                                 reinterpret_cast<LPARAM>(&size)));
        // Starting from an empty rectangle, what remains after the call is the frame alone. A
        // client width of 392 at 96 dpi thus asks for 490 plus the frame's width at 120.
        RECT frame{0, 0, 0, 0};
        AdjustWindowRectForPPI(frame, style, exStyle, to);
        EXPECT_EQ(MulDiv(form->ClientWidth(), to, ppi) + (frame.right - frame.left), size.cx);
        EXPECT_EQ(MulDiv(form->ClientHeight(), to, ppi) + (frame.bottom - frame.top), size.cy);
    }
    EXPECT_EQ(ppi, form->CurrentPPI()) << "asking changes nothing";
}

TEST_F(Forms, AReadOnlyMemoRefusesTypedText) {
    Read(Resource("  Left = 10\r\n  Top = 10\r\n  Width = 400\r\n  Height = 300\r\n", ""));
    form->Show();
    PumpUntilIdle();
    HWND memo = form->Memo1->Handle();
    SetFocus(memo);
    TypeText(memo, u"xyz");
    // Delete and Enter would change the text in other ways than typed letters do, so they are
    // tried too.
    PressKey(memo, VK_DELETE);
    PressKey(memo, VK_RETURN);
    EXPECT_EQ(kMemoText, WindowText(memo));
    // The handle taken above is used again afterwards, so switching read-only off must work on the
    // existing window and not create a new one.
    form->Memo1->SetReadOnly(false);
    // Puts the caret at the start, so the typed letters are expected in front of the old text.
    SendMessageW(memo, EM_SETSEL, 0, 0);
    TypeText(memo, u"xy");
    EXPECT_EQ(u"xy" + kMemoText, WindowText(memo));
}

// ---------------------------------------------------------------- Lines

class MemoLines : public testing::Test {
protected:
    // The form is not shown here, so each test chooses whether it works with or without a visible
    // window. The memo is owned by the form, and TearDown deletes just the form.
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(50, 50, 400, 300);
        memo = new TMemo(form);
        memo->SetParent(form);
        memo->SetAlign(TAlign::alClient);
    }
    void TearDown() override {
        delete form;
        PumpUntilIdle();
    }
    // A file in the temporary folder; the test removes it.
    std::wstring MakeFile(const std::wstring& name, const std::string& bytes) {
        wchar_t dir[MAX_PATH];
        GetTempPathW(MAX_PATH, dir);
        CreateDirectoryW(dir, nullptr); // a new Wine prefix may not have it yet
        // GetTempPathW returns a path that ends in a backslash, so the name can follow directly.
        std::wstring path = std::wstring(dir) + name;
        // CREATE_ALWAYS empties an existing file, so one name can serve several cases in turn.
        HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        // An ASSERT can't be used here, because it returns without a value and this function has
        // to return the path.
        EXPECT_NE(INVALID_HANDLE_VALUE, f);
        DWORD written = 0;
        if (!bytes.empty()) WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(f);
        return path;
    }
    TForm* form = nullptr;
    TMemo* memo = nullptr;
};

TEST_F(MemoLines, EditsWorkOnLogicalLinesBeforeAndAfterTheWindowExists) {
    // The cases fix how the final break behaves. Adding to "a\r\nb" keeps the text without a break
    // at the end, adding to text that ends in one keeps it, and the first line added to an empty
    // memo gets one. An empty line in the middle or at the end still counts.
    struct Case {
        const char* what;
        String start;
        std::function<void(TStrings&)> edit;
        String expected;
        int count;
    } cases[] = {
        {"add after a break", u"a\r\nb\r\n", [](TStrings& l) { l.Add(u"c"); }, u"a\r\nb\r\nc\r\n", 3},
        {"add after a last line", u"a\r\nb", [](TStrings& l) { l.Add(u"c"); }, u"a\r\nb\r\nc", 3},
        {"add to nothing", u"", [](TStrings& l) { l.Add(u"c"); }, u"c\r\n", 1},
        {"insert first", u"a\r\nb\r\n", [](TStrings& l) { l.Insert(0, u"z"); }, u"z\r\na\r\nb\r\n", 3},
        {"delete middle", u"a\r\nb\r\nc\r\n", [](TStrings& l) { l.Delete(1); }, u"a\r\nc\r\n", 2},
        {"delete last", u"a\r\nb", [](TStrings& l) { l.Delete(1); }, u"a\r\n", 1},
        {"put", u"a\r\nb\r\n", [](TStrings& l) { l.Put(1, u"long line "); }, u"a\r\nlong line \r\n", 2},
        {"empty line kept", u"a\r\n\r\n", [](TStrings&) {}, u"a\r\n\r\n", 2},
        {"breaks stored as CR LF", u"", [](TStrings& l) { l.SetText(u"a\nb\rc\r\n"); }, u"a\r\nb\r\nc\r\n", 3},
        {"clear", u"a\r\n", [](TStrings& l) { l.Clear(); }, u"", 0},
    };
    // The pass without a window has to come first: once shown, the form stays shown for the rest
    // of the test.
    for (bool window : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (window ? " (window)" : " (no window)"));
            if (window) form->Show();
            // Each case starts from its own text, so nothing carries over from the case before.
            memo->SetText(c.start);
            c.edit(memo->Lines());
            EXPECT_EQ(c.expected, memo->Text());
            if (window) {
                EXPECT_EQ(c.expected, WindowText(memo->Handle()));
            }
            EXPECT_EQ(c.count, memo->Lines().Count());
        }
    }
    // The last case cleared the memo, so index 5 lies past the end.
    EXPECT_THROW(memo->Lines().Get(5), EStringListError);
}

TEST_F(MemoLines, AWrappedLineIsStillOneLine) {
    form->Show();
    String longLine(400, u'w');
    // A space at every sixth place makes words of five letters, which gives the control places to
    // wrap.
    for (size_t i = 5; i < longLine.size(); i += 6) longLine[i] = u' ';
    memo->Lines().SetText(longLine + u"\r\nshort");
    // EM_GETLINECOUNT counts displayed rows. Having more than three proves that wrapping took
    // place, without which the checks below would show nothing.
    ASSERT_GT(SendMessageW(memo->Handle(), EM_GETLINECOUNT, 0, 0), 3) << "the control wraps it into rows";
    ASSERT_EQ(2, memo->Lines().Count());
    EXPECT_EQ(longLine, memo->Lines()[0]);
    EXPECT_EQ(u"short", memo->Lines()[1]);
}

TEST_F(MemoLines, LoadFromFileReplacesTheTextOrLeavesIt) {
    // Bytes that are not valid UTF-8 are read as ANSI, and a lone CR or LF becomes CR LF. One
    // literal is split before its "b" because the hex escape would otherwise take that letter as
    // another digit. The case with a NUL gives its length, as a plain literal would end there.
    struct Case {
        const char* what;
        std::string bytes;
        String expected;
    } cases[] = {
        {"UTF-8 with BOM", "\xEF\xBB\xBFh\xC3\xA9llo\r\nw\xC3\xB6rld", u"h\u00E9llo\r\nw\u00F6rld"},
        {"UTF-8 without BOM, LF", "a\xE2\x82\xAC" "b\nc\n", u"a\u20ACb\r\nc\r\n"},
        {"ANSI fall-back, CR", "caf\xE9\rx", u"caf\u00E9\r\nx"},
        {"empty file", "", u""},
        {"NUL shown, rest kept", std::string("a\0b", 3), u"a\uFFFDb"},
    };
    for (bool window : {false, true}) {
        if (window) form->Show();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (window ? " (window)" : " (no window)"));
            // With other text in place first, a load that did nothing would be noticed, even for
            // the empty file.
            memo->SetText(u"old text");
            // The name mixes a Latin letter with an umlaut and a Cyrillic one, so the path has to
            // stay in Unicode all the way to the system.
            std::wstring path = MakeFile(L"vcl-memo-\u00FC\u0444.txt", c.bytes);
            memo->Lines().LoadFromFile(FromW(path.c_str()));
            EXPECT_EQ(c.expected, memo->Text());
            if (window) {
                EXPECT_EQ(c.expected, WindowText(memo->Handle()));
            }
            DeleteFileW(path.c_str());
        }
    }

    memo->SetText(u"keep\r\n");
    String missing = u"C:\\no such folder\\missing.txt";
    // Caught by hand instead of with EXPECT_THROW, because the message is examined as well.
    try {
        memo->Lines().LoadFromFile(missing);
        ADD_FAILURE() << "no error";
    } catch (const EFOpenError& e) {
        // "Cannot open file " has 17 characters and the line break is one more, hence 18. Anything
        // after the break is not compared.
        EXPECT_EQ(u"Cannot open file " + missing + u"\n", e.Message().substr(0, missing.size() + 18));
    }
    // The window is still open from the second pass, so the native text can be read. A failed load
    // must not have emptied it.
    EXPECT_EQ(u"keep\r\n", WindowText(memo->Handle()));

}

// Far beyond the native edit control's default limit, in one piece.
TEST_F(MemoLines, ALargeFileLoadsInOnePiece) {
    // The window exists before loading, so the text has to pass through the native control and its
    // limit.
    form->Show();
    std::string line = "0123456789 abcdefghij ABCDEFGHIJ 0123456789 abcdefghij ABCDEFGHIJ 0123456789 abcdefg\r\n";
    std::string bytes;
    // Whole lines are added up to 256 KiB. At 86 bytes each, 3048 lines fit, which makes 262128
    // bytes.
    bytes.reserve(256u << 10);
    while (bytes.size() + line.size() <= (256u << 10)) bytes += line;
    std::wstring path = MakeFile(L"vcl-memo-big.txt", bytes);
    memo->Lines().LoadFromFile(FromW(path.c_str()));
    DeleteFileW(path.c_str());
    // The text is plain ASCII with CR LF breaks, so neither decoding nor break conversion changes
    // its length, and bytes can be compared with characters.
    EXPECT_EQ(static_cast<int>(bytes.size()), GetWindowTextLengthW(memo->Handle()));
    EXPECT_EQ(static_cast<int>(bytes.size() / line.size()), memo->Lines().Count());
}

// ---------------------------------------------------------------- boxes

struct BoxSeen {
    std::wstring caption, text;
    RECT rect{};
    HWND owner = nullptr;
    WORD key = 0;     // what to press; 0: close the box instead
    // Set when the timer found the box. While it is false, the fields filled in from the box mean
    // nothing, so tests assert it first.
    bool found = false;
};
// A timer callback has no argument for data of one's own, so Answered passes its record through
// this pointer. It is set only while Answered runs.
BoxSeen* g_box = nullptr;

// An EnumThreadWindows callback: FALSE ends the search at the first match, TRUE goes on. "#32770"
// is the system's window class for dialogs, message boxes included.
BOOL CALLBACK FindDialog(HWND h, LPARAM out) {
    wchar_t cls[32];
    if (IsWindowVisible(h) && GetClassNameW(h, cls, 32) && std::wstring(cls) == L"#32770") {
        *reinterpret_cast<HWND*>(out) = h;
        return FALSE;
    }
    return TRUE;
}

// Runs inside the box's modal loop: notes what the box shows, then answers
// it with a keystroke posted to its focused button (the box's own loop turns
// it into the button's command, as for a real key).
void CALLBACK AnswerBox(HWND, UINT, UINT_PTR id, DWORD) {
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&box));
    // The box may not be up yet. The timer keeps running, so the next tick tries again.
    if (!box) return;
    // Stopped before answering, so that a later tick can't answer the same box twice.
    KillTimer(nullptr, id);
    wchar_t buf[256] = {};
    GetWindowTextW(box, buf, 256);
    g_box->caption = buf;
    // The message is read from the control with id 0xFFFF, the 16-bit form of IDC_STATIC (-1).
    GetDlgItemTextW(box, 0xFFFF, buf, 256);
    g_box->text = buf;
    GetWindowRect(box, &g_box->rect);
    g_box->owner = GetWindow(box, GW_OWNER);
    g_box->found = true;
    if (!g_box->key) {
        // Posted and not sent, so this callback returns before the box starts to close.
        PostMessageW(box, WM_CLOSE, 0, 0);
        return;
    }
    HWND focus = GetFocus();
    // The scan code belongs in bits 16 to 23 and the repeat count in the low word. Enter, with
    // scan code 0x1C, gives 0x001C0001.
    LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(g_box->key, MAPVK_VK_TO_VSC)) << 16;
    PostMessageW(focus, WM_KEYDOWN, g_box->key, scan | 1);
    // Bits 30 and 31 mark a key that was down and is now being released, as in a real key-up
    // message.
    PostMessageW(focus, WM_KEYUP, g_box->key, scan | 1 | (LPARAM(3) << 30));
}

// Runs show, which has to bring up a modal box on this thread, and returns what the box displayed.
// The call blocks until AnswerBox has answered it.
BoxSeen Answered(WORD key, const std::function<void()>& show) {
    BoxSeen seen;
    seen.key = key;
    g_box = &seen;
    // With no window given, the system chooses the timer's id. The callback runs only when
    // messages are dispatched, and during show the box's own loop does that.
    UINT_PTR timer = SetTimer(nullptr, 0, 30, AnswerBox);
    show();
    // If no box came up the timer is still running, and a later tick would find g_box null. If
    // AnswerBox has already stopped it, this call just fails.
    KillTimer(nullptr, timer);
    g_box = nullptr;
    return seen;
}

void ExpectCentred(const RECT& r) {
    // Halving an odd difference may round either way, so one pixel is allowed.
    EXPECT_NEAR((GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2, r.left, 1);
    EXPECT_NEAR((GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2, r.top, 1);
}

TEST(MessageDlg, AnswersAndCaptionsAsTheUserChooses) {
    TForm owner(nullptr);
    owner.SetBounds(0, 0, 300, 200); // a form in the corner: the box still centres on the screen
    owner.Show();
    PumpUntilIdle();
    struct Case {
        const char* what;
        TMsgDlgType type;
        TMsgDlgButtons buttons;
        // A key of 0 makes AnswerBox close the box by its window instead of pressing anything.
        WORD key;
        int result;
        const wchar_t* caption;
    } cases[] = {
        {"Enter", TMsgDlgType::mtInformation, mbOK | mbCancel, VK_RETURN, mrOk, L"Information"},
        {"Escape", TMsgDlgType::mtInformation, mbOK | mbCancel, VK_ESCAPE, mrCancel, L"Information"},
        {"close box", TMsgDlgType::mtInformation, mbOK | mbCancel, 0, mrCancel, L"Information"},
        {"Escape, yes/no/cancel", TMsgDlgType::mtConfirmation, mbYesNoCancel, VK_ESCAPE, mrCancel, L"Confirmation"},
        {"Enter, warning", TMsgDlgType::mtWarning, mbYes | mbNo, VK_RETURN, mrYes, L"Warning"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // None of the expected results is -1, so a call that never assigned its answer would show
        // up.
        int result = -1;
        BoxSeen seen = Answered(c.key, [&] { result = MessageDlg(u"Push Ok Or Cancel Button!", c.type, c.buttons, 0); });
        ASSERT_TRUE(seen.found);
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.caption, seen.caption);
        EXPECT_EQ(L"Push Ok Or Cancel Button!", seen.text);
        // The open form owns the box, although the box is centred on the screen and not over that
        // form.
        EXPECT_EQ(owner.Handle(), seen.owner);
        ExpectCentred(seen.rect);
    }
    // The native message box has no button set with both OK and Yes, so an exception is expected.
    // No timer is set up to answer, so a box shown here would wait for a user.
    EXPECT_THROW(MessageDlg(u"x", TMsgDlgType::mtError, mbOK | mbYes, 0), Exception);
}

TEST(ApplicationErrors, AnUncaughtErrorIsShownInABoxAndTheProgramGoesOn) {
    TForm form(nullptr);
    form.SetBounds(100, 100, 300, 200);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->OnKeyPress = [](TObject*, Char& key) {
        // Only "!" fails, so the same handler lets the later text through.
        if (key == u'!') throw EFOpenError(u"Cannot open file C:\\gone.txt");
    };
    form.Show();
    PumpUntilIdle();
    edit->SetFocus();
    // The exception is thrown while the typed character is being handled, so the error box
    // appears, and is answered, inside this call.
    BoxSeen seen = Answered(VK_RETURN, [&] { TypeText(edit->Handle(), u"!"); });
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(L"Cannot open file C:\\gone.txt", seen.text);
    EXPECT_EQ(std::wstring(WStr(Application->Title())), seen.caption);
    EXPECT_EQ(u"FormsTest", Application->Title()) << "the program file's name";
    TypeText(edit->Handle(), u"ok");
    // The "!" is absent because its handler threw before the edit took it, and the control still
    // accepts input afterwards.
    EXPECT_EQ(u"ok", edit->Text());
}

TEST(FormClosing, OnCloseDecidesWhatCloseDoes) {
    struct Case {
        const char* what;
        TCloseAction action;
        bool visible, destroyed;
    } cases[] = {
        {"hide", TCloseAction::caHide, false, false},
        {"none", TCloseAction::caNone, true, false},
        {"free", TCloseAction::caFree, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made with new because closing with caFree deletes the form.
        auto* f = new TForm(nullptr);
        // The OnDestroy handler writes to this by reference, so it must outlive the form.
        bool destroyed = false;
        f->OnDestroy = [&](TObject*) { destroyed = true; };
        f->InitializeFormFromText(u"object F: TForm\r\n  Caption = 'closing'\r\nend\r\n");
        f->OnClose = [&](TObject*, TCloseAction& a) { a = c.action; };
        f->Show();
        PumpUntilIdle();
        // The handle is saved while the form surely exists. After closing, f may be dangling, so
        // only this handle and the flag are consulted.
        HWND h = f->Handle();
        SendMessageW(h, WM_CLOSE, 0, 0);
        // A deletion that is queued as a message gets its turn here, before the results are read.
        PumpUntilIdle();
        EXPECT_EQ(c.destroyed, destroyed);
        EXPECT_EQ(c.destroyed, !IsWindow(h));
        // Only a form that survived may be asked about or deleted; after caFree a second delete
        // would free it twice.
        if (!c.destroyed) {
            EXPECT_EQ(c.visible, IsWindowVisible(h) != 0);
            delete f;
            EXPECT_TRUE(destroyed) << "OnDestroy runs when the form goes";
        }
        PumpUntilIdle();
    }
}

} // namespace
