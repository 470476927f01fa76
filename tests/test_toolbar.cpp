// The toolbar with its buttons, the image list and the actions, on a form
// read from a resource text, driven with simulated input.
#include "vcl/ActnList.h"
#include "vcl/ComCtrls.h"
#include "vcl/core/FormReader.h"
#include "vcl/Forms.h"
#include "vcl/ImgList.h"
#include "vcl/StdCtrls.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "tests/support/WinTest.h"

namespace {

// A drop-down menu that records where it was asked to show itself instead
// of tracking a native menu.
class TRecordingMenu : public TPopupMenu {
    VCL_CLASS_INFO
public:
    explicit TRecordingMenu(TComponent* AOwner) : TPopupMenu(AOwner) {}
    void Popup(int X, int Y) override {
        ++Shown;
        At = POINT{X, Y};
    }
    int Shown = 0;
    POINT At{0, 0};
};
const TClassInfo TRecordingMenu::StaticClass{u"TRecordingMenu", &TPopupMenu::StaticClass, {},
                                            VclFactory<TRecordingMenu>};

class TToolForm : public TForm {
    VCL_CLASS_INFO
public:
    explicit TToolForm(TComponent* AOwner) : TForm(AOwner) {}
    TToolBar* Bar = nullptr;
    TToolButton* Button = nullptr;
    TToolButton* Plain = nullptr;
    TEdit* Edit = nullptr;
    TRecordingMenu* Menu = nullptr;
    TImageList* Images = nullptr;
    TActionList* Actions = nullptr;
    TAction* act = nullptr;
    int Executed = 0;
    void actExecute(TObject* Sender) {
        EXPECT_EQ(Sender, act);
        ++Executed;
    }
};
const TClassInfo TToolForm::StaticClass{
    u"TToolForm",
    &TForm::StaticClass,
    {},
    VclFactory<TToolForm>,
    {{u"Bar", SetField<&TToolForm::Bar>},
     {u"Button", SetField<&TToolForm::Button>},
     {u"Plain", SetField<&TToolForm::Plain>},
     {u"Edit", SetField<&TToolForm::Edit>},
     {u"Menu", SetField<&TToolForm::Menu>},
     {u"Images", SetField<&TToolForm::Images>},
     {u"Actions", SetField<&TToolForm::Actions>},
     {u"act", SetField<&TToolForm::act>}},
    {{u"actExecute", BindMethod<TNotifyEvent, &TToolForm::actExecute>}}};

constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kBackground = RGB(0, 255, 255);

// Image 0: left half red, right half transparent; image 1: all blue.
std::vector<uint8_t> TwoImages(int size = 16) {
    std::vector<uint8_t> pixels;
    for (int image = 0; image < 2; ++image)
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                if (image == 1)
                    pixels.insert(pixels.end(), {255, 0, 0, 255});
                else if (x < size / 2)
                    pixels.insert(pixels.end(), {0, 0, 255, 255});
                else
                    pixels.insert(pixels.end(), {9, 9, 9, 0});
            }
    return EncodeImageListData(size, size, 2, pixels);
}

String Hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char buf[3];
    for (uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        text += buf;
    }
    return AsciiToString(text);
}

String FormText(const String& edgeBorders) {
    return u"object ToolForm: TToolForm\n"
           u"  Left = 120\n  Top = 120\n  Width = 320\n  Height = 200\n  Caption = 'Toolbar test'\n"
           u"  object Bar: TToolBar\n"
           u"    AutoSize = True\n    Images = Images\n    ShowCaptions = False\n" +
           edgeBorders +
           u"    object Button: TToolButton\n"
           u"      Left = 77\n      Action = act\n      DropdownMenu = Menu\n      Style = tbsDropDown\n"
           u"    end\n"
           u"    object Plain: TToolButton\n      ImageIndex = 1\n    end\n"
           u"  end\n"
           u"  object Edit: TEdit\n    Left = 8\n    Top = 80\n    TabOrder = 1\n  end\n"
           u"  object Menu: TRecordingMenu\n  end\n"
           u"  object Images: TImageList\n    Bitmap = {" +
           Hex(TwoImages()) +
           u"}\n  end\n"
           u"  object Actions: TActionList\n    Images = Images\n"
           u"    object act: TAction\n      Caption = 'Go'\n      Hint = 'Go on'\n      ImageIndex = 0\n"
           u"      ShortCut = 16455\n      OnExecute = actExecute\n    end\n"
           u"  end\n"
           u"end\n";
}

class ToolBarTest : public testing::Test {
protected:
    std::unique_ptr<TToolForm> Form;

    void Load(const String& edgeBorders = u"    EdgeBorders = []\n") {
        Form = std::make_unique<TToolForm>(nullptr);
        Form->InitializeFormFromText(FormText(edgeBorders));
    }
    void ShowForm() {
        Form->Show();
        SetForegroundWindow(Form->Handle());
        Form->Edit->SetFocus();
        PumpUntilIdle();
    }
    HWND BarWnd() { return Form->Bar->Handle(); }
    RECT NativeRect(TToolButton* b) {
        RECT r{};
        SendMessageW(BarWnd(), TB_GETRECT, b->CommandId(), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    void TearDown() override {
        Form.reset();
        PumpUntilIdle();
    }
};

TEST_F(ToolBarTest, ResourceLinksButtonsActionAndImages) {
    Load();
    TToolForm& f = *Form;
    EXPECT_EQ(f.Bar->Align(), TAlign::alTop);
    ASSERT_EQ(f.Bar->ButtonCount(), 2);
    EXPECT_EQ(f.Bar->Buttons(0), f.Button);
    EXPECT_EQ(f.Bar->Buttons(1), f.Plain);
    EXPECT_EQ(f.Bar->Images(), f.Images);
    EXPECT_EQ(f.Images->Count(), 2);
    ASSERT_EQ(f.Actions->ActionCount(), 1);
    EXPECT_EQ(f.Actions->Actions(0), f.act);
    EXPECT_EQ(f.act->ActionList(), f.Actions);
    EXPECT_EQ(f.Actions->Images(), f.Images);
    EXPECT_EQ(f.act->ShortCut(), scCtrl | 'G');
    // The action's properties are the button's.
    EXPECT_EQ(f.Button->Action(), f.act);
    EXPECT_EQ(f.Button->Caption(), u"Go");
    EXPECT_EQ(f.Button->Hint(), u"Go on");
    EXPECT_EQ(f.Button->ImageIndex(), 0);
    EXPECT_EQ(f.Button->DropdownMenu(), f.Menu);
    EXPECT_EQ(f.Button->Style(), TToolButtonStyle::tbsDropDown);
}

// The edges take their width from the client area on their sides, and
// AutoSize makes the bar exactly as high as its buttons plus the edges.
TEST_F(ToolBarTest, EdgeBordersAndAutoSize) {
    struct Case {
        const char16_t* Stored;
        int Left, Top, Right, Bottom;
    } cases[] = {
        {u"    EdgeBorders = []\n", 0, 0, 0, 0},
        {u"", 0, 2, 0, 0}, // the default: a line at the top
        {u"    EdgeBorders = [ebLeft, ebTop, ebRight, ebBottom]\n", 2, 2, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StringToUtf8(c.Stored));
        Load(c.Stored);
        ShowForm();
        RECT window, client;
        GetWindowRect(BarWnd(), &window);
        GetClientRect(BarWnd(), &client);
        MapWindowPoints(BarWnd(), nullptr, reinterpret_cast<POINT*>(&client), 2);
        EXPECT_EQ(client.left - window.left, c.Left);
        EXPECT_EQ(client.top - window.top, c.Top);
        EXPECT_EQ(window.right - client.right, c.Right);
        EXPECT_EQ(window.bottom - client.bottom, c.Bottom);
        RECT button = NativeRect(Form->Button);
        EXPECT_EQ(Form->Bar->Height(), button.bottom + c.Top + c.Bottom);
        // The button reports where the bar put it, not its stored Left.
        EXPECT_EQ(Form->Button->Left(), button.left);
        EXPECT_EQ(Form->Button->Top(), button.top);
        // The edit below the bar is not covered by it.
        EXPECT_EQ(Form->Bar->Top(), 0);
        EXPECT_EQ(Form->Bar->Width(), Form->ClientWidth());
    }
}

// A click on the main part executes the action; on the arrow it shows the
// drop-down menu at the bottom left of the button, without executing.
TEST_F(ToolBarTest, MainPartExecutesArrowDropsMenuBelowButton) {
    Load();
    ShowForm();
    TToolForm& f = *Form;
    RECT r = NativeRect(f.Button);
    ASSERT_GT(r.right - r.left, 23) << "the drop-down arrow widens the button";

    ClickAt(BarWnd(), r.left + 6, (r.top + r.bottom) / 2);
    EXPECT_EQ(f.Executed, 1);
    EXPECT_EQ(f.Menu->Shown, 0);

    ClickAt(BarWnd(), r.right - 4, (r.top + r.bottom) / 2);
    EXPECT_EQ(f.Executed, 1);
    ASSERT_EQ(f.Menu->Shown, 1);
    POINT corner{r.left, r.bottom};
    ClientToScreen(BarWnd(), &corner);
    EXPECT_EQ(f.Menu->At.x, corner.x);
    EXPECT_EQ(f.Menu->At.y, corner.y);
    EXPECT_EQ(f.Menu->PopupComponent(), f.Button);
}

// The button follows its action: disabled, it is greyed and its clicks do
// nothing; the native button shows the action's image.
TEST_F(ToolBarTest, ButtonFollowsActionChanges) {
    Load();
    ShowForm();
    TToolForm& f = *Form;
    auto nativeImage = [&] {
        TBBUTTONINFOW info{};
        info.cbSize = sizeof info;
        info.dwMask = TBIF_IMAGE;
        SendMessageW(BarWnd(), TB_GETBUTTONINFOW, f.Button->CommandId(), reinterpret_cast<LPARAM>(&info));
        return info.iImage;
    };
    EXPECT_EQ(nativeImage(), 0);
    f.act->SetImageIndex(1);
    f.act->SetCaption(u"Went");
    EXPECT_EQ(nativeImage(), 1);
    EXPECT_EQ(f.Button->Caption(), u"Went");

    f.act->SetEnabled(false);
    EXPECT_FALSE(f.Button->Enabled());
    EXPECT_FALSE(SendMessageW(BarWnd(), TB_ISBUTTONENABLED, f.Button->CommandId(), 0));
    RECT r = NativeRect(f.Button);
    ClickAt(BarWnd(), r.left + 6, (r.top + r.bottom) / 2);
    EXPECT_EQ(f.Executed, 0);

    f.act->SetEnabled(true);
    EXPECT_TRUE(SendMessageW(BarWnd(), TB_ISBUTTONENABLED, f.Button->CommandId(), 0));
}

// The shortcut runs from the focused control of the form, the key is used
// up (no character reaches the edit), and only the exact combination counts.
TEST_F(ToolBarTest, ActionShortCutFromFocusedControl) {
    Load();
    ShowForm();
    TToolForm& f = *Form;
    ASSERT_EQ(GetFocus(), f.Edit->Handle());
    PressKey(f.Edit->Handle(), 'G', Mod::Ctrl);
    EXPECT_EQ(f.Executed, 1);
    EXPECT_EQ(f.Edit->Text(), u"");

    PressKey(f.Edit->Handle(), 'G', Mod::Ctrl | Mod::Shift);
    PressKey(f.Edit->Handle(), 'G');
    EXPECT_EQ(f.Executed, 1);
    EXPECT_EQ(f.Edit->Text(), u"g");

    // A disabled action leaves the key to the control.
    f.act->SetEnabled(false);
    EXPECT_FALSE(f.Actions->IsShortCut(scCtrl | 'G'));
    PressKey(f.Edit->Handle(), 'G', Mod::Ctrl);
    EXPECT_EQ(f.Executed, 1);
}

// Masked pixels keep the background; the bar draws the action's image.
TEST_F(ToolBarTest, ImagesDrawWithTransparency) {
    Load();
    TCustomImageList& images = *Form->Images;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 40, 20);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bmp);
    HBRUSH brush = CreateSolidBrush(kBackground);
    RECT all{0, 0, 40, 20};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    TCanvas canvas;
    canvas.SetHandle(dc);
    images.Draw(canvas, 2, 2, 0);
    images.Draw(canvas, 20, 2, 1);
    canvas.SetHandle(nullptr);
    EXPECT_EQ(GetPixel(dc, 2 + 3, 2 + 3), kRed);
    EXPECT_EQ(GetPixel(dc, 2 + 12, 2 + 3), kBackground);
    EXPECT_EQ(GetPixel(dc, 20 + 12, 2 + 3), kBlue);
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    EXPECT_THROW(images.Draw(canvas, 0, 0, 2), EImageListError);

    ShowForm();
    RECT r = NativeRect(Form->Button);
    int red = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) red += ReadPixel(BarWnd(), x, y) == kRed;
    EXPECT_GE(red, 8 * 16 - 16) << "the red half of image 0 on the button";
}

// The bar takes the list's images at the size of its resolution: the
// stored 24-pixel set at 144 dpi, the 16-pixel one back at 96.
TEST_F(ToolBarTest, ImagesFollowTheListsResolution) {
    Load();
    std::vector<uint8_t> data = TwoImages(), larger = TwoImages(24);
    data.insert(data.end(), larger.begin(), larger.end());
    Form->Images->ReadData(data);
    ShowForm();
    auto redOnButton = [&] {
        RECT r = NativeRect(Form->Button);
        int red = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) red += ReadPixel(BarWnd(), x, y) == kRed;
        return red;
    };
    const struct { int ppi, size; } steps[] = {{96, 16}, {144, 24}, {96, 16}};
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << step.ppi << " dpi");
        Form->Images->SetPixelsPerInch(step.ppi);
        PumpUntilIdle();
        auto* held = reinterpret_cast<HIMAGELIST>(SendMessageW(BarWnd(), TB_GETIMAGELIST, 0, 0));
        EXPECT_EQ(held, Form->Images->Handle());
        int cx = 0, cy = 0;
        ImageList_GetIconSize(held, &cx, &cy);
        EXPECT_EQ(cx, step.size);
        EXPECT_EQ(cy, step.size);
        const int half = step.size / 2 * step.size;
        EXPECT_GE(redOnButton(), half - step.size) << "the red half of image 0";
        EXPECT_LE(redOnButton(), half);
    }
}

// Bad data raises and leaves the images as they were; so does a resource.
TEST_F(ToolBarTest, ImageDataIsChecked) {
    Load();
    TCustomImageList& images = *Form->Images;
    std::vector<uint8_t> good = TwoImages();
    auto withByte = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> d = good;
        d[at] = value;
        return d;
    };
    std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    const std::vector<uint8_t> bad[] = {{}, withByte(0, 'X'), withByte(4, 24), withByte(12, 3), truncated};
    for (const auto& data : bad) {
        EXPECT_THROW(images.ReadData(data), EImageListError);
        EXPECT_EQ(images.Count(), 2);
    }
    images.SetWidth(24);
    EXPECT_EQ(images.Count(), 0) << "a new size drops the images";
    EXPECT_THROW(images.ReadData(good), EImageListError);

    TToolForm other(nullptr);
    String text = FormText(u"");
    text.replace(text.find(u"Bitmap = {494C"), 14, u"Bitmap = {584C");
    EXPECT_THROW(other.InitializeFormFromText(text), EReadError);
}

// References let go of components that go away.
TEST_F(ToolBarTest, ReferencesClearedWhenTargetsGo) {
    Load();
    ShowForm();
    TToolForm& f = *Form;
    delete f.act;
    f.act = nullptr;
    EXPECT_EQ(f.Button->Action(), nullptr);
    EXPECT_EQ(f.Actions->ActionCount(), 0);
    delete f.Menu;
    f.Menu = nullptr;
    EXPECT_EQ(f.Button->DropdownMenu(), nullptr);
    delete f.Images;
    f.Images = nullptr;
    EXPECT_EQ(f.Bar->Images(), nullptr);
    EXPECT_EQ(f.Actions->Images(), nullptr);
    delete f.Plain;
    f.Plain = nullptr;
    EXPECT_EQ(f.Bar->ButtonCount(), 1);
    EXPECT_EQ(SendMessageW(BarWnd(), TB_BUTTONCOUNT, 0, 0), 1);
    // A click on the remaining button, without an action, does nothing.
    RECT r = NativeRect(f.Button);
    ClickAt(BarWnd(), r.left + 6, (r.top + r.bottom) / 2);
    EXPECT_EQ(f.Executed, 0);
}

} // namespace
