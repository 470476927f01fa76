// The image list at several resolutions: the drawing it picks or resamples
// for each, the system list it rebuilds and the notice it sends, images
// added at run time, sizes set at a resolution, and Pemblin's folder at
// every size its resource holds.
#include "vcl/core/FormReader.h"
#include "vcl/ImgList.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

namespace {

constexpr COLORREF kBackground = RGB(0, 255, 255);
constexpr int kSizes[] = {16, 20, 24, 32, 48};

// B, G, R bytes of an opaque pixel.
std::array<uint8_t, 4> Opaque(COLORREF c) { return {GetBValue(c), GetGValue(c), GetRValue(c), 255}; }

TBgraImage Image(int width, int height, const std::function<std::array<uint8_t, 4>(int x, int y)>& pixel) {
    TBgraImage image{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto p = pixel(x, y);
            image.Pixels.insert(image.Pixels.end(), p.begin(), p.end());
        }
    return image;
}

BITMAPINFO TopDown32(int width, int height) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return bi;
}

// The stored drawings: image 0 has its left half in a colour of its size
// and the right half transparent (with a colour the mask must hide);
// image 1 is all one other colour of its size.
TBgraImage Stored(int size, int index) {
    const COLORREF colour = index == 0 ? RGB(255 - size, 40, size * 5) : RGB(size * 4, 200, 10);
    return Image(size, size, [=](int x, int) {
        return index == 0 && x >= size / 2 ? std::array<uint8_t, 4>{9, 9, 9, 0} : Opaque(colour);
    });
}

std::vector<uint8_t> AllSizes() {
    std::vector<uint8_t> data;
    for (int size : kSizes) {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < 2; ++i) {
            const TBgraImage image = Stored(size, i);
            pixels.insert(pixels.end(), image.Pixels.begin(), image.Pixels.end());
        }
        const std::vector<uint8_t> block = EncodeImageListData(size, size, 2, pixels);
        data.insert(data.end(), block.begin(), block.end());
    }
    return data;
}

// Draws the image on the background and compares it with `expected`:
// opaque pixels must show its colour, transparent ones the background;
// partly transparent ones blend and are not compared. Returns the number of
// pixels that differ.
int DrawnDiffers(TCustomImageList& list, int index, const TBgraImage& expected) {
    EXPECT_EQ(list.Width(), expected.Width);
    EXPECT_EQ(list.Height(), expected.Height);
    const int w = expected.Width, h = expected.Height;
    BITMAPINFO bi = TopDown32(w, h);
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bmp);
    HBRUSH brush = CreateSolidBrush(kBackground);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    TCanvas canvas;
    canvas.SetHandle(dc);
    list.Draw(canvas, 0, 0, index);
    canvas.SetHandle(nullptr);
    GdiFlush();
    int differ = 0;
    const auto* got = static_cast<const uint8_t*>(bits);
    for (size_t at = 0; at < expected.Pixels.size(); at += 4) {
        const uint8_t* want = &expected.Pixels[at];
        const COLORREF g = RGB(got[at + 2], got[at + 1], got[at]);
        if (want[3] == 255)
            differ += g != RGB(want[2], want[1], want[0]);
        else if (want[3] == 0)
            differ += g != kBackground;
    }
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    return differ;
}

SIZE SystemSize(TCustomImageList& list) {
    int cx = 0, cy = 0;
    ImageList_GetIconSize(list.Handle(), &cx, &cy);
    return SIZE{cx, cy};
}

class ImageListTest : public testing::Test {
protected:
    TImageList List{nullptr};
    TChangeLink Link;
    int Changes = 0;

    void SetUp() override {
        List.ReadData(AllSizes());
        List.RegisterChanges(&Link);
        Link.OnChange = [this](TObject* sender) {
            EXPECT_EQ(sender, &List);
            ++Changes;
        };
    }
};

// A stored size gives exactly its pixels; another is resampled from the
// nearest larger set, or the largest; the system list is rebuilt at the
// new size and the clients hear of it once.
TEST_F(ImageListTest, EachResolutionGetsTheStoredSetOrOneResampled) {
    List.Handle(); // made at 96 dpi, so each change rebuilds it
    const struct {
        int ppi, size, source;
    } cases[] = {
        {120, 20, 20}, {144, 24, 24}, {192, 32, 32}, {168, 28, 32}, {240, 40, 48},
        {288, 48, 48}, {384, 64, 48}, {72, 12, 16},  {96, 16, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ppi << " dpi");
        const int before = Changes;
        List.SetPixelsPerInch(c.ppi);
        EXPECT_EQ(Changes, before + 1);
        EXPECT_EQ(List.PixelsPerInch(), c.ppi);
        EXPECT_EQ(List.Width(), c.size);
        EXPECT_EQ(List.Height(), c.size);
        const SIZE system = SystemSize(List);
        EXPECT_EQ(system.cx, c.size);
        EXPECT_EQ(system.cy, c.size);
        ASSERT_EQ(List.Count(), 2);
        EXPECT_EQ(ImageList_GetImageCount(List.Handle()), 2);
        for (int i = 0; i < 2; ++i) {
            const TBgraImage expected = ResampleImage(Stored(c.source, i), c.size, c.size);
            if (c.size == c.source) {
                EXPECT_EQ(expected, Stored(c.size, i));
            }
            EXPECT_EQ(DrawnDiffers(List, i, expected), 0) << "image " << i;
        }
    }
    // Nothing to change: no notice, even when the resolution is new but
    // the size is not.
    List.SetPixelsPerInch(96);
    List.SetPixelsPerInch(97);
    EXPECT_EQ(List.PixelsPerInch(), 97);
    EXPECT_EQ(List.Width(), 16);
    EXPECT_EQ(Changes, static_cast<int>(std::size(cases)));
}

TEST_F(ImageListTest, AResolutionOutOfRangeChangesNothing) {
    for (int ppi : {0, -96, 96 * 100}) {
        SCOPED_TRACE(ppi);
        EXPECT_THROW(List.SetPixelsPerInch(ppi), EImageListError);
        EXPECT_EQ(List.PixelsPerInch(), 96);
        EXPECT_EQ(List.Width(), 16);
        EXPECT_EQ(List.Count(), 2);
    }
    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(DrawnDiffers(List, 0, Stored(16, 0)), 0);
}

// Images added as pixels, as bitmaps with a mask and as bitmaps with a mask
// colour are kept at the size they came in: resampled at another
// resolution, exactly themselves back at theirs.
TEST_F(ImageListTest, ImagesAddedAtRunTimeSurviveAResolutionChange) {
    List.SetPixelsPerInch(120);
    constexpr int kSize = 20;
    const COLORREF green = RGB(0, 160, 0), red = RGB(255, 0, 0), blue = RGB(0, 0, 255), yellow = RGB(255, 255, 0);
    const COLORREF magenta = RGB(255, 0, 255);
    constexpr int kMasked = 5; // columns masked at the left of each bitmap image
    std::vector<TBgraImage> added = {
        Image(kSize, kSize, [&](int, int y) { return y < kSize / 2 ? Opaque(green) : std::array<uint8_t, 4>{}; }),
        Image(kSize, kSize, [&](int x, int) { return x < kMasked ? std::array<uint8_t, 4>{} : Opaque(red); }),
        Image(kSize, kSize, [&](int x, int) { return x < kMasked ? std::array<uint8_t, 4>{} : Opaque(blue); }),
        Image(kSize, kSize,
              [&](int x, int y) {
                  return x >= 4 && x < 14 && y >= 4 && y < 14 ? Opaque(yellow) : std::array<uint8_t, 4>{};
              }),
    };

    EXPECT_EQ(List.AddPixels(added[0].Pixels.data()), 2);

    // Two images side by side in a 32-bit DIB without alpha (as drawing
    // leaves one), and a monochrome mask, set bits transparent.
    BITMAPINFO bi = TopDown32(2 * kSize, kSize);
    void* bits = nullptr;
    HBITMAP pair = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* px = static_cast<uint32_t*>(bits);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < 2 * kSize; ++x) {
            const COLORREF c = x < kSize ? red : blue;
            px[y * 2 * kSize + x] = GetBValue(c) | GetGValue(c) << 8 | GetRValue(c) << 16;
        }
    const int maskStride = (2 * kSize + 15) / 16 * 2;
    std::vector<uint8_t> maskBits(static_cast<size_t>(maskStride * kSize), 0);
    for (int y = 0; y < kSize; ++y)
        for (int x : {0, kSize})
            for (int m = 0; m < kMasked; ++m) maskBits[y * maskStride + (x + m) / 8] |= 0x80 >> ((x + m) % 8);
    HBITMAP mask = CreateBitmap(2 * kSize, kSize, 1, 1, maskBits.data());
    EXPECT_EQ(List.Add(pair, mask), 3);

    // A device bitmap drawn on, magenta where it is to be transparent.
    HDC screen = GetDC(nullptr);
    HBITMAP drawn = CreateCompatibleBitmap(screen, kSize, kSize);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, drawn);
    for (auto [colour, rect] : {std::pair{magenta, RECT{0, 0, kSize, kSize}}, std::pair{yellow, RECT{4, 4, 14, 14}}}) {
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &rect, brush);
        DeleteObject(brush);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_EQ(List.AddMasked(drawn, static_cast<TColor>(magenta)), 5);

    // Bitmaps smaller than one image are refused.
    HBITMAP narrow = CreateBitmap(kSize - 1, kSize, 1, 32, nullptr);
    EXPECT_THROW(List.Add(narrow, nullptr), EImageListError);
    EXPECT_THROW(List.AddMasked(narrow, static_cast<TColor>(magenta)), EImageListError);
    for (HBITMAP b : {pair, mask, drawn, narrow}) DeleteObject(b);
    ASSERT_EQ(List.Count(), 6);

    auto expectAll = [&](int size) {
        for (size_t i = 0; i < added.size(); ++i)
            EXPECT_EQ(DrawnDiffers(List, static_cast<int>(i) + 2, ResampleImage(added[i], size, size)), 0)
                << "added image " << i << " at " << size;
        EXPECT_EQ(DrawnDiffers(List, 0, Stored(size, 0)), 0);
    };
    expectAll(kSize);
    List.SetPixelsPerInch(96);
    EXPECT_EQ(List.Count(), 6);
    expectAll(16);
    List.SetPixelsPerInch(192);
    expectAll(32);
    List.SetPixelsPerInch(120);
    expectAll(kSize);
}

// Width and Height are set in pixels at the current resolution, and the
// 96-dpi size follows from them; the resource's first block must have that.
TEST_F(ImageListTest, SizeSetAtAResolutionScalesWithIt) {
    List.SetPixelsPerInch(144);
    Changes = 0;
    List.SetWidth(30);
    List.SetHeight(36);
    EXPECT_EQ(Changes, 2);
    EXPECT_EQ(List.Count(), 0) << "a new size drops the images";
    EXPECT_EQ(SystemSize(List).cx, 30);
    EXPECT_EQ(SystemSize(List).cy, 36);
    List.SetPixelsPerInch(96);
    EXPECT_EQ(List.Width(), 20);
    EXPECT_EQ(List.Height(), 24);
    EXPECT_THROW(List.ReadData(AllSizes()), EImageListError) << "the first block is 16 by 16";
    std::vector<uint8_t> pixels(20 * 24 * 4, 0x80);
    List.ReadData(EncodeImageListData(20, 24, 1, pixels));
    EXPECT_EQ(List.Count(), 1);
    List.SetPixelsPerInch(144);
    EXPECT_EQ(List.Width(), 30);
    EXPECT_EQ(List.Height(), 36);
    EXPECT_THROW(List.SetWidth(0), EImageListError);
    EXPECT_THROW(List.SetHeight(MaxImageSide + 1), EImageListError);
    EXPECT_EQ(List.Width(), 30);
}

// Data read at another resolution than 96 dpi gives the images of that
// resolution; bad data leaves them as they were.
TEST(ImageListAtAResolution, ReadsTheSetOfItsSize) {
    TImageList list(nullptr);
    list.SetPixelsPerInch(144);
    EXPECT_EQ(list.Width(), 24);
    list.ReadData(AllSizes());
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(SystemSize(list).cx, 24);
    EXPECT_EQ(DrawnDiffers(list, 0, Stored(24, 0)), 0);
    std::vector<uint8_t> bad = AllSizes();
    bad.push_back(0);
    EXPECT_THROW(list.ReadData(bad), EImageListError);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(DrawnDiffers(list, 1, Stored(24, 1)), 0);
}

// The program carries its folder drawn at every size, crisp: every pixel
// one of the drawing's colours, fully opaque, or fully transparent.
TEST(PemblinFolderImage, TheFormResourceHoldsEverySize) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC res = FindResourceW(module, L"TFRMMAIN", MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    ASSERT_TRUE(res);
    const auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(module, res)));
    ASSERT_TRUE(p);
    const TFormNode form = ParseForm(DecodeText(std::vector<uint8_t>(p, p + SizeofResource(module, res))));
    std::vector<uint8_t> data;
    for (const TFormNode& child : form.Children)
        if (child.Name == u"ImageList1")
            for (const auto& [name, value] : child.Props)
                if (name == u"Bitmap") data = value.Bytes;
    const std::vector<TImageData> images = ReadImageListData(data, 16, 16);
    ASSERT_EQ(images.size(), 1u);
    std::vector<int> sizes;
    const std::set<COLORREF> palette{RGB(0, 0, 0), RGB(255, 255, 0), RGB(255, 255, 255), RGB(192, 160, 0)};
    for (const TBgraImage& drawing : images[0].Sizes()) {
        sizes.push_back(drawing.Width);
        EXPECT_EQ(drawing.Height, drawing.Width);
        int outside = 0, opaque = 0;
        for (size_t at = 0; at < drawing.Pixels.size(); at += 4) {
            const uint8_t* px = &drawing.Pixels[at];
            opaque += px[3] == 255;
            outside += px[3] != 0 && (px[3] != 255 || !palette.count(RGB(px[2], px[1], px[0])));
        }
        EXPECT_EQ(outside, 0) << drawing.Width << " px";
        EXPECT_GT(opaque, drawing.Width * drawing.Width / 3) << drawing.Width << " px";
    }
    EXPECT_EQ(sizes, std::vector<int>(std::begin(kSizes), std::end(kSizes)));

    TImageList list(nullptr);
    list.ReadData(data);
    for (int ppi : {96, 120, 144, 192, 288}) {
        list.SetPixelsPerInch(ppi);
        EXPECT_EQ(DrawnDiffers(list, 0, images[0].Source(list.Width(), list.Height())), 0) << ppi << " dpi";
    }
}

} // namespace
