// Controls on real windows under the simulated input of tests/support: the
// message path, keys, mouse, CM_CANCELMODE, focus, alignment, fonts and
// painting.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/WinTest.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace {

// A control of the library's own that records what the tests look for.
class TProbe : public TCustomControl {
public:
    // Tab stop is on from the start so that SetFocus and Tab can reach a probe; a test wanting one
    // that Tab skips must turn it off.
    explicit TProbe(TComponent* owner) : TCustomControl(owner) {
        SetTabStop(true);
        SetBounds(0, 0, 60, 40);
    }
    // One entry for each CM_CANCELMODE received, in order. An entry is null when the message names
    // no control, as when a menu opens.
    std::vector<TControl*> CancelSenders;
    // Mouse calls in the order they arrive. Each override writes its entry before calling the
    // inherited method, so whatever the inherited method triggers is logged after it.
    std::vector<std::string> Log;
    TWinControl* Owner = nullptr; // FocusOwner, when set

    // The form makes the control returned here active when this one gets the focus, so a probe
    // with Owner set holds the focus while Owner is the active control.
    TWinControl* FocusOwner() override { return Owner ? Owner : this; }

protected:
    void CMCancelMode(TMessage& m) override { CancelSenders.push_back(msg::CancelModeSender(m.LParam)); }
    void Paint() override {
        Canvas().Brush().SetColor(Color());
        Canvas().FillRect(ClientRect());
    }
    // The button is logged as its enum value, so a left press at 7,9 gives "down 0 7,9", and the
    // second press of a double-click at 3,4 gives "down 0 double 3,4".
    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
        Log.push_back("down " + std::to_string(static_cast<int>(b)) + ((s & ssDouble) ? " double" : "") + " " +
                      std::to_string(x) + "," + std::to_string(y));
        TCustomControl::MouseDown(b, s, x, y);
    }
    void MouseUp(TMouseButton b, TShiftState s, int x, int y) override {
        Log.push_back("up " + std::to_string(static_cast<int>(b)));
        TCustomControl::MouseUp(b, s, x, y);
    }
    void Click() override {
        Log.push_back("click");
        TCustomControl::Click();
    }
    void DblClick() override {
        Log.push_back("dblclick");
        TCustomControl::DblClick();
    }
};

// An edit whose overrides take part in its key handling.
class TKeyEdit : public TCustomEdit {
public:
    using TCustomEdit::TCustomEdit;
    WORD ConsumeKey = 0;             // KeyDown sets it to 0
    Char MapFrom = 0, MapTo = 0;     // KeyPress changes the one into the other
    Char SwallowChar = 0;            // WndProc keeps WM_CHAR of it to itself
    int KeyUps = 0;                  // named handler override
    int Changes = 0;
    bool Marked = false;             // paints a red mark at its right end

    // Returning before the inherited WndProc keeps the character from KeyPress and from the native
    // edit alike. Only WM_CHAR is dropped: the key's down and up messages still pass, so KeyUps
    // counts the keystroke.
    void WndProc(TMessage& m) override {
        if (m.Msg == WM_CHAR && SwallowChar && m.WParam == SwallowChar) return;
        TCustomEdit::WndProc(m);
    }

protected:
    // The key is a reference: zeroing it tells the caller that the keystroke is used up, and the
    // native edit then never acts on it. With ConsumeKey at 0 no real key matches.
    void KeyDown(WORD& key, TShiftState shift) override {
        if (key == ConsumeKey) key = 0;
        TCustomEdit::KeyDown(key, shift);
    }
    // The character is replaced before the inherited call, so that an OnKeyPress handler and the
    // native edit both get the mapped one.
    void KeyPress(Char& key) override {
        if (key == MapFrom) key = MapTo;
        TCustomEdit::KeyPress(key);
    }
    void WMKeyUp(TMessage& m) override {
        ++KeyUps;
        TCustomEdit::WMKeyUp(m);
    }
    void Change() override {
        ++Changes;
        TCustomEdit::Change();
    }
    // As a cell editor draws a button: its own part, clipped out, then the
    // native control on the same DC.
    void WMPaint(TMessage& m) override {
        // PaintHandler supplies a DC and calls PaintWindow with it, which is how the mark gets
        // drawn; the inherited WMPaint serves the plain edit.
        if (Marked)
            PaintHandler(m);
        else
            TCustomEdit::WMPaint(m);
    }
    void PaintWindow(HDC dc) override {
        RECT r = ClientRect();
        // The mark is a strip 12 pixels wide along the right edge, over the full client height.
        r.left = r.right - 12;
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &r, red);
        DeleteObject(red);
        // The strip must leave the clip region before the native control paints on this DC, or the
        // edit's background would cover the red.
        ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
        TCustomEdit::PaintWindow(dc);
    }
};

// Each test gets a form that is not yet shown, adds its controls, and then calls Show. Controls
// may therefore be set up before any window exists, and some tests depend on that order. Every
// control is created with the form as owner, so deleting the form frees those still alive; a test
// may delete one earlier.
class Controls : public testing::Test {
protected:
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(60, 60, 420, 320);
        form->SetCaption(u"Controls test");
    }
    void TearDown() override {
        delete form;
        // Drains what the destroyed windows left in the thread's queue, so that the next test
        // starts with no stale messages.
        PumpUntilIdle();
        // Application outlives the test, and a handler set by one may capture that test's locals
        // by reference, so it must not stay for the next.
        Application->OnException = nullptr;
    }
    void Show() {
        form->Show();
        PumpUntilIdle();
    }
    // T needs a constructor taking the owner. The parent is set before the bounds, so left and top
    // are in the form's client coordinates.
    template <class T>
    T* Add(int left, int top, int width, int height) {
        T* c = new T(form);
        c->SetParent(form);
        c->SetBounds(left, top, width, height);
        return c;
    }
    // Asks the window itself and not the control's Text, so a test sees what the native edit
    // really holds. Text beyond 511 characters is cut off.
    static String TextOf(HWND h) {
        wchar_t buf[512] = {};
        GetWindowTextW(h, buf, 512);
        return FromW(buf);
    }

    TForm* form = nullptr;
};

TEST_F(Controls, KeysPassThroughOverridesBeforeTheNativeEdit) {
    auto* edit = Add<TKeyEdit>(10, 10, 200, 24);
    Show();
    HWND h = edit->Handle();
    edit->SetFocus();

    edit->SetText(u"abc");
    // The caret goes to the start, so a Delete that gets through removes the "a" and leaves "bc".
    edit->SetSel(0, 0);
    edit->ConsumeKey = VK_DELETE;
    PressKey(h, VK_DELETE);
    EXPECT_EQ(u"abc", TextOf(h)) << "KeyDown consumed Delete: the edit never saw it";
    edit->ConsumeKey = 0;
    PressKey(h, VK_DELETE);
    EXPECT_EQ(u"bc", TextOf(h));

    edit->SetText(String());
    edit->MapFrom = u'a';
    edit->MapTo = u'q';
    edit->SwallowChar = u'z';
    // The two Delete presses above have already raised KeyUps, so only the difference is compared:
    // three typed keys, three key-ups, the swallowed z included.
    int upsBefore = edit->KeyUps;
    TypeText(h, u"abz");
    EXPECT_EQ(u"qb", TextOf(h)) << "KeyPress changed a to q; WndProc kept z from everyone";
    EXPECT_EQ(3, edit->KeyUps - upsBefore);
}

TEST_F(Controls, ChangeFiresOnceForATextSetAsAWholeAndForTyping) {
    auto* edit = Add<TKeyEdit>(10, 10, 200, 24);
    // No window exists yet, and the change must be reported all the same; creating the window
    // later hands over the same text and must not count again.
    edit->SetText(u"before a window");
    EXPECT_EQ(1, edit->Changes);
    Show();
    EXPECT_EQ(1, edit->Changes) << "making the window reports nothing";
    edit->SetText(u"whole");
    EXPECT_EQ(2, edit->Changes);
    edit->SetText(u"whole");
    EXPECT_EQ(2, edit->Changes) << "the same text again is no change";
    edit->SetFocus();
    // With the caret behind the fifth character, "!" is appended to "whole" and not inserted or
    // typed over a selection.
    edit->SetSel(5, 5);
    TypeText(edit->Handle(), u"!");
    EXPECT_EQ(3, edit->Changes);
    EXPECT_EQ(u"whole!", edit->Text());
}

TEST_F(Controls, AnErrorInAHandlerReachesTheApplicationAndTheProgramGoesOn) {
    auto* edit = Add<TKeyEdit>(10, 10, 200, 24);
    std::vector<std::string> errors;
    Application->OnException = [&](TObject*, const std::exception& e) { errors.push_back(e.what()); };
    // Throws from within the dispatch of a WM_CHAR. The library has to catch it there and pass it
    // to OnException, or it would leave the pump and end the test at "!" before "b" is typed.
    edit->OnKeyPress = [](TObject*, Char& key) {
        if (key == u'!') throw Exception(u"boom in handler");
    };
    Show();
    edit->SetFocus();
    TypeText(edit->Handle(), u"a!b");
    // Has to be an ASSERT, since errors[0] below would be out of range on an empty vector.
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ("boom in handler", errors[0]);
    EXPECT_EQ(u"ab", edit->Text()) << "the failed key went nowhere; the next one worked";
}

TEST_F(Controls, CancelModeGoesToTheActiveControlNamingWhatWasPressed) {
    auto* active = Add<TProbe>(10, 10, 80, 40);
    auto* other = Add<TProbe>(100, 10, 80, 40);
    auto* memo = Add<TMemo>(10, 100, 200, 80);
    Show();
    active->SetFocus();
    ASSERT_EQ(active, form->ActiveControl());

    // A probe does not take the focus when clicked, so `active` stays the active control and hears
    // all three presses: one from the click and two from the double-click.
    ClickAt(other->Handle(), 5, 5);
    DoubleClickAt(other->Handle(), 5, 5);
    EXPECT_EQ((std::vector<TControl*>{other, other, other}), active->CancelSenders)
        << "a press, and both presses of a double-click";

    active->CancelSenders.clear();
    ClickAt(memo->Handle(), 5, 5);
    EXPECT_EQ((std::vector<TControl*>{memo}), active->CancelSenders) << "sent before the memo took the focus";
    EXPECT_EQ(memo, form->ActiveControl());

    active->SetFocus();
    active->CancelSenders.clear();
    // HTNOWHERE makes this a frame press without a frame part, so default processing has no reason
    // to start a move or size loop, which would block the test.
    SendMessageW(form->Handle(), WM_NCLBUTTONDOWN, HTNOWHERE, 0);
    SendMessageW(form->Handle(), WM_ENTERMENULOOP, FALSE, 0);
    SendMessageW(form->Handle(), WM_EXITMENULOOP, FALSE, 0);
    // Three messages give two entries: the form for the frame press and null for the menu's
    // opening. Leaving the menu loop sends nothing.
    EXPECT_EQ((std::vector<TControl*>{form, nullptr}), active->CancelSenders) << "frame press, then a menu";
}

TEST_F(Controls, MouseOperationsClickAndDoubleClick) {
    auto* probe = Add<TProbe>(10, 10, 80, 40);
    Show();
    ClickAt(probe->Handle(), 7, 9);
    // "click" comes before "up 0" because Click is called ahead of MouseUp, not from inside it.
    EXPECT_EQ((std::vector<std::string>{"down 0 7,9", "click", "up 0"}), probe->Log);

    probe->Log.clear();
    MouseDownAt(probe->Handle(), 5, 5);
    EXPECT_TRUE(probe->MouseCapture());
    // x = 200 lies outside the probe, which is 80 wide; the release still arrives there because
    // the press took the mouse capture.
    MouseUpAt(probe->Handle(), 200, 5);
    EXPECT_FALSE(probe->MouseCapture());
    EXPECT_EQ((std::vector<std::string>{"down 0 5,5", "up 0"}), probe->Log) << "released outside: no click";

    probe->Log.clear();
    DoubleClickAt(probe->Handle(), 3, 4, MouseButton::Left);
    // The first press and release make a full click. The second press calls DblClick and then
    // MouseDown with ssDouble, and its release adds only "up 0".
    EXPECT_EQ((std::vector<std::string>{"down 0 3,4", "click", "up 0", "dblclick", "down 0 double 3,4", "up 0"}),
              probe->Log)
        << "the second release of a double-click is no click";

    probe->Log.clear();
    ClickAt(probe->Handle(), 1, 2, MouseButton::Right);
    // The right button, value 1, reports down and up but never a click.
    EXPECT_EQ((std::vector<std::string>{"down 1 1,2", "up 1"}), probe->Log);
}

TEST_F(Controls, ActiveControlFollowsTheFocusAndTabMovesItInTabOrder) {
    auto* a = Add<TKeyEdit>(10, 10, 100, 24);
    auto* b = Add<TKeyEdit>(10, 40, 100, 24);
    auto* c = Add<TKeyEdit>(10, 70, 100, 24);
    auto* notStop = Add<TProbe>(10, 100, 40, 20);
    notStop->SetTabStop(false);
    // Moving c to the front pushes the others back by one: a goes from 0 to 1 and b from 1 to 2.
    c->SetTabOrder(0); // c, a, b (notStop last, skipped)
    EXPECT_EQ(1, a->TabOrder());
    EXPECT_EQ(2, b->TabOrder());
    Show();
    EXPECT_EQ(c, form->ActiveControl()) << "the first control in tab order has the focus";
    EXPECT_EQ(c->Handle(), GetFocus());

    ClickAt(b->Handle(), 3, 3);
    EXPECT_EQ(b, form->ActiveControl());
    // A null target sends the key to whatever has the focus, so each Tab starts from where the
    // previous one ended.
    PressKey(nullptr, VK_TAB);
    EXPECT_EQ(c, form->ActiveControl()) << "wrapped around";
    PressKey(nullptr, VK_TAB);
    EXPECT_EQ(a, form->ActiveControl());
    PressKey(nullptr, VK_TAB, Mod::Shift);
    EXPECT_EQ(c, form->ActiveControl());
    EXPECT_EQ(u"", a->Text() + b->Text() + c->Text()) << "Tab typed nothing";

    // A control that is part of another makes that one active.
    auto* part = new TProbe(form);
    part->SetParent(notStop->Parent());
    part->Owner = a;
    part->SetFocus();
    EXPECT_EQ(part->Handle(), GetFocus());
    EXPECT_EQ(a, form->ActiveControl());
    delete a;
    EXPECT_EQ(nullptr, form->ActiveControl()) << "a control leaving the form is not active";
}

TEST_F(Controls, HidingTheFocusedControlGivesTheFocusToItsParent) {
    auto* parent = Add<TProbe>(10, 10, 200, 100);
    auto* child = new TKeyEdit(form);
    child->SetParent(parent);
    child->SetBounds(5, 5, 100, 24);
    Show();
    child->SetFocus();
    ASSERT_EQ(child->Handle(), GetFocus());
    EXPECT_EQ(child, form->ActiveControl());
    // Hiding a focused window would otherwise leave the keyboard with a control nobody can see.
    // The parent here is a probe, which can take the focus itself.
    child->Hide();
    EXPECT_EQ(parent->Handle(), GetFocus());
    EXPECT_EQ(parent, form->ActiveControl());
}

TEST_F(Controls, AlignedChildrenFillTheClientAreaAndFollowResizing) {
    auto* top = Add<TProbe>(0, 0, 10, 30);
    auto* client = Add<TMemo>(0, 0, 10, 10);
    auto* bottom = Add<TProbe>(0, 0, 10, 20);
    auto* left = Add<TProbe>(0, 0, 25, 10);
    auto* right = Add<TProbe>(0, 0, 35, 10);
    client->SetAlign(TAlign::alClient); // created before the others, laid out after them
    top->SetAlign(TAlign::alTop);
    bottom->SetAlign(TAlign::alBottom);
    left->SetAlign(TAlign::alLeft);
    right->SetAlign(TAlign::alRight);
    Show();

    // The first pass checks the layout made on showing, the second the one made by the resize at
    // the end of the first. The expected rectangles are built anew from the current client size
    // each time.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "shown" : "resized");
        RECT cr;
        GetClientRect(form->Handle(), &cr);
        int w = cr.right, h = cr.bottom;
        struct Case {
            TControl* c;
            // Top and bottom take the full width, left and right the height that remains, and the
            // client control the rest: w - 60 wide (25 + 35) and h - 50 high (30 + 20).
            RECT expected;
        } cases[] = {
            {top, {0, 0, w, 30}},
            {bottom, {0, h - 20, w, h}},
            {left, {0, 30, 25, h - 20}},
            {right, {w - 35, 30, w, h - 20}},
            {client, {25, 30, w - 35, h - 20}},
        };
        for (const Case& c : cases) {
            RECT r;
            GetWindowRect(static_cast<TWinControl*>(c.c)->Handle(), &r);
            // Maps the rectangle as two points, from screen to the form's client coordinates, in
            // which the expected values are given.
            MapWindowPoints(nullptr, form->Handle(), reinterpret_cast<POINT*>(&r), 2);
            EXPECT_EQ(c.expected.left, r.left);
            EXPECT_EQ(c.expected.top, r.top);
            EXPECT_EQ(c.expected.right, r.right);
            EXPECT_EQ(c.expected.bottom, r.bottom);
            // The control's own idea of its width must agree with the real window's.
            EXPECT_EQ(c.expected.right - c.expected.left, c.c->Width());
        }
        SetWindowPos(form->Handle(), nullptr, 0, 0, 500, 360, SWP_NOMOVE | SWP_NOZORDER);
        PumpUntilIdle();
    }
}

TEST_F(Controls, ChildrenFollowTheParentFontUntilGivenTheirOwn) {
    auto* follows = Add<TMemo>(10, 10, 100, 50);
    auto* own = Add<TMemo>(10, 70, 100, 50);
    // Changing any part of its font gives a control a font of its own, which switches ParentFont
    // off.
    own->Font().SetName(u"Courier New");
    EXPECT_FALSE(own->ParentFont());
    Show();
    // The form's font changes only after the windows exist, so the new font has to reach native
    // controls already made.
    form->Font().SetHeight(-17);
    form->Font().SetStyle(fsBold);
    EXPECT_TRUE(follows->ParentFont());
    EXPECT_EQ(-17, follows->Font().Height());
    EXPECT_EQ(fsBold, follows->Font().Style());
    // -11 is the height the control had before; the form's -17 must not reach it.
    EXPECT_EQ(-11, own->Font().Height());
    EXPECT_EQ(reinterpret_cast<LRESULT>(follows->Font().Handle()),
              SendMessageW(follows->Handle(), WM_GETFONT, 0, 0))
        << "the native control got the new font";

    auto* late = new TMemo(form);
    late->SetParent(form);
    EXPECT_EQ(-17, late->Font().Height()) << "taken when parented";
}

// A raster face gives the sizes it has; for one it lacks (text at 192 dpi)
// an outline face stands in, so text is as large as asked. Outline faces
// are taken as they are.
TEST(Fonts, ARasterFaceWithoutTheSizeAskedForGivesWayToAnOutlineFace) {
    struct Case {
        const char16_t* face;
        int height;
        // Null skips the check of the face name; the height is checked in every case.
        const wchar_t* expectedFace;
    } cases[] = {
        {u"MS Sans Serif", -11, L"MS Sans Serif"}, // its 96-dpi size
        {u"MS Sans Serif", -22, L"Tahoma"},
        {u"MS Sans Serif", -29, L"Tahoma"},
        {u"Tahoma", -22, L"Tahoma"},
        {u"Courier New", -30, nullptr}, // whatever outline face the system has for it
    };
    HDC dc = GetDC(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.height));
        TFont font;
        font.SetName(c.face);
        font.SetHeight(c.height);
        HGDIOBJ old = SelectObject(dc, font.Handle());
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        wchar_t face[LF_FACESIZE] = {};
        GetTextFaceW(dc, LF_FACESIZE, face);
        // The font has to leave the DC before `font` goes out of scope at the end of the pass,
        // since a GDI font should not be deleted while selected.
        SelectObject(dc, old);
        if (c.expectedFace) EXPECT_STREQ(c.expectedFace, face);
        // A negative height asks for the character height, which is the cell height less internal
        // leading: for -22 that difference must come to 22, give or take one pixel of rounding.
        EXPECT_NEAR(-c.height, tm.tmHeight - tm.tmInternalLeading, 1) << "the character height asked for";
    }
    ReleaseDC(nullptr, dc);
}

TEST_F(Controls, ChildrenFollowTheParentBiDiModeUntilGivenTheirOwn) {
    constexpr DWORD kRightToLeftStyles = WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR;
    auto* follows = Add<TProbe>(10, 10, 100, 80);
    auto* inner = new TProbe(form);
    inner->SetParent(follows);
    auto* own = Add<TProbe>(120, 10, 100, 80);
    // The mode set is the one it already has; the call still counts as a choice of its own and
    // cuts the control off from the form's mode.
    own->SetBiDiMode(TBiDiMode::bdLeftToRight);
    EXPECT_FALSE(own->ParentBiDiMode()) << "a mode of its own, even the one it had";
    form->SetBiDiMode(TBiDiMode::bdRightToLeft);
    EXPECT_TRUE(follows->ParentBiDiMode());
    EXPECT_EQ(TBiDiMode::bdRightToLeft, follows->BiDiMode());
    EXPECT_EQ(TBiDiMode::bdRightToLeft, inner->BiDiMode()) << "through every level";
    EXPECT_EQ(TBiDiMode::bdLeftToRight, own->BiDiMode());

    auto* late = new TProbe(form);
    late->SetParent(form);
    EXPECT_EQ(TBiDiMode::bdRightToLeft, late->BiDiMode()) << "taken when parented";
    Show();
    EXPECT_EQ(kRightToLeftStyles, GetWindowLongPtrW(late->Handle(), GWL_EXSTYLE) & kRightToLeftStyles)
        << "the window is made with the mode's styles";
    EXPECT_EQ(0, GetWindowLongPtrW(own->Handle(), GWL_EXSTYLE) & kRightToLeftStyles);

    // Following the parent again takes over its current mode at once, and its later changes too.
    own->SetParentBiDiMode(true);
    EXPECT_EQ(TBiDiMode::bdRightToLeft, own->BiDiMode());
    form->SetBiDiMode(TBiDiMode::bdRightToLeftReadingOnly);
    EXPECT_EQ(TBiDiMode::bdRightToLeftReadingOnly, own->BiDiMode());
    EXPECT_EQ(TBiDiMode::bdRightToLeftReadingOnly, inner->BiDiMode());
}

TEST_F(Controls, CoordinatesMapThroughTheWindows) {
    auto* probe = Add<TProbe>(30, 40, 50, 50);
    Show();
    // The library's mapping is checked against the system's for the same point, then back again,
    // which must return exactly 5,6.
    POINT p = probe->ClientToScreen(POINT{5, 6});
    POINT q{5, 6};
    ClientToScreen(probe->Handle(), &q);
    EXPECT_EQ(q.x, p.x);
    EXPECT_EQ(q.y, p.y);
    POINT back = probe->ScreenToClient(p);
    EXPECT_EQ(5, back.x);
    EXPECT_EQ(6, back.y);
    RECT cr = probe->ClientRect();
    EXPECT_EQ(50, cr.right);
}

TEST_F(Controls, RecreatingAWindowKeepsTextBoundsAndVisibility) {
    auto* memo = Add<TMemo>(10, 20, 150, 60);
    Show();
    memo->Lines().SetText(u"one\r\ntwo");
    HWND before = memo->Handle();
    memo->SetWordWrap(false); // remakes the window
    HWND after = memo->Handle();
    EXPECT_NE(before, after);
    EXPECT_FALSE(IsWindow(before));
    // The text was set on the old window, so it must have been saved before that was destroyed and
    // given to the new one.
    EXPECT_EQ(u"one\r\ntwo", TextOf(after));
    EXPECT_TRUE(IsWindowVisible(after));
    EXPECT_EQ(150, memo->Width());
    EXPECT_TRUE(GetWindowLongPtrW(after, GWL_STYLE) & ES_AUTOHSCROLL);
    // The lookup from window to control has to move to the new handle.
    EXPECT_EQ(memo, TWinControl::FromHandle(after));
}

TEST_F(Controls, PaintingReachesTheCanvasAndTheNativeControl) {
    auto* probe = Add<TProbe>(10, 10, 40, 30);
    // Colours are laid out as 0xBBGGRR, so 0x0000FF is red, RGB(255, 0, 0), and 0x00FFFF further
    // down is yellow, RGB(255, 255, 0).
    probe->SetColor(0x0000FF);
    auto* edit = Add<TKeyEdit>(10, 60, 200, 30);
    edit->SetColor(0x00FFFF); // answered through CN_CTLCOLOREDIT
    edit->SetText(u"WWWW");
    edit->Marked = true;
    Show();
    EXPECT_EQ(RGB(255, 0, 0), ReadPixel(probe->Handle(), 20, 15));
    probe->SetColor(0x00FF00);
    EXPECT_EQ(RGB(0, 255, 0), ReadPixel(probe->Handle(), 20, 15));

    RECT er = edit->ClientRect();
    // Four pixels in from the right edge lies within the 12-pixel mark. The point at x = 150 below
    // is past the short text and left of the mark, so it shows the plain background.
    EXPECT_EQ(RGB(255, 0, 0), ReadPixel(edit->Handle(), er.right - 4, 5));
    EXPECT_EQ(RGB(255, 255, 0), ReadPixel(edit->Handle(), 150, 5));
    HDC dc = GetDC(edit->Handle());
    int dark = 0;
    // Counts pure black pixels where the text starts. The threshold is low because only the
    // presence of glyphs matters, not their exact shape.
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 20; ++y)
            if (GetPixel(dc, x, y) == RGB(0, 0, 0)) ++dark;
    ReleaseDC(edit->Handle(), dc);
    EXPECT_GT(dark, 10) << "the edit control drew its text";
    SaveClientImage(form->Handle(), L"controls-paint");
}

} // namespace
