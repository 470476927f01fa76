// Images at several sizes: the resource layout's blocks and its errors,
// choosing the drawing for a size, and area-average resampling.
#include "vcl/core/ImageData.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <utility>

namespace {

using TPixel = std::array<uint8_t, 4>; // B, G, R, A

// Pixels are appended row by row from the top and left to right within a row, four bytes each and
// with no padding, so pixel (x, y) starts at byte (y * width + x) * 4.
TBgraImage Image(int width, int height, const std::function<TPixel(int x, int y)>& pixel) {
    TBgraImage image{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const TPixel p = pixel(x, y);
            image.Pixels.insert(image.Pixels.end(), p.begin(), p.end());
        }
    return image;
}

TBgraImage Row(std::initializer_list<TPixel> pixels) {
    TBgraImage image{static_cast<int>(pixels.size()), 1, {}};
    for (const TPixel& p : pixels) image.Pixels.insert(image.Pixels.end(), p.begin(), p.end());
    return image;
}

// Opaque, so averaging greys is not weighted by alpha and the expected levels are plain means.
TPixel Grey(uint8_t level) { return {level, level, level, 255}; }

// A different picture for every size and image, with transparent pixels
// whose colour is not black (the layout keeps them as they are).
TBgraImage Pattern(int size, int index) {
    // The casts keep the low byte, so large coordinates wrap. Pixel (0, 0) of Pattern(16, 0) is
    // {0, 16, 48, 0}: fully transparent, yet coloured.
    return Image(size, size, [=](int x, int y) {
        return TPixel{static_cast<uint8_t>(x * 7 + index), static_cast<uint8_t>(y * 5 + size),
                      static_cast<uint8_t>(size * 3 + index * 50),
                      static_cast<uint8_t>((x + y + index) % 3 == 0 ? 0 : 255)};
    });
}

// One encoded block holding `count` patterns of one size, back to back in index order. A count of
// 0 encodes an empty pixel list.
std::vector<uint8_t> Block(int size, int count) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < count; ++i) {
        const TBgraImage image = Pattern(size, i);
        pixels.insert(pixels.end(), image.Pixels.begin(), image.Pixels.end());
    }
    return EncodeImageListData(size, size, count, pixels);
}

// A bare 16-byte block header without pixels: the magic, then three 32-bit values, low byte first.
// The count therefore starts at byte 12, which the malformed cases patch.
std::vector<uint8_t> Header(uint32_t width, uint32_t height, uint32_t count) {
    std::vector<uint8_t> out{'I', 'L', '3', '2'};
    for (uint32_t v : {width, height, count})
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return out;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Takes its data by value, so the caller's block stays whole. `bytes` must not exceed the size, or
// the unsigned subtraction wraps.
std::vector<uint8_t> Cut(std::vector<uint8_t> data, size_t bytes) {
    data.resize(data.size() - bytes);
    return data;
}

// ------------------------------------------------------------ the layout

TEST(ImageListData, EveryBlockGivesEachImageADrawing) {
    // The blocks are deliberately not in order of size: Sizes() must keep the order of the data.
    // The first block has to match the 16 by 16 passed in.
    const auto images = ReadImageListData(Join({Block(16, 2), Block(32, 2), Block(20, 2)}), 16, 16);
    ASSERT_EQ(images.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const auto& sizes = images[static_cast<size_t>(i)].Sizes();
        ASSERT_EQ(sizes.size(), 3u);
        EXPECT_EQ(sizes[0], Pattern(16, i));
        EXPECT_EQ(sizes[1], Pattern(32, i));
        EXPECT_EQ(sizes[2], Pattern(20, i));
    }
    const auto single = ReadImageListData(Block(24, 1), 24, 24);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].Sizes(), std::vector<TBgraImage>{Pattern(24, 0)});
    // Blocks with no images are valid and give an empty list, not an error.
    EXPECT_TRUE(ReadImageListData(Join({Block(16, 0), Block(20, 0)}), 16, 16).empty());
}

TEST(ImageListData, MalformedDataIsRejectedForItsFault) {
    const std::vector<uint8_t> good = Join({Block(16, 2), Block(20, 2)});
    auto withByte = [](std::vector<uint8_t> d, size_t at, uint8_t value) {
        d[at] = value;
        return d;
    };
    // Offset of the second block, so `second + 3` is the last byte of its magic.
    const size_t second = Block(16, 2).size();
    // The same fault can surface differently. With the count raised from 2 to 3, a lone block runs
    // out of data. With a block following, the third image swallows 1024 bytes of it, and the next
    // header is looked for among pixels, where the magic is not found. Likewise three stray zero
    // bytes fail on the magic, while ten bytes of a real block pass it and fail on the header's
    // length.
    const struct {
        const char* name;
        std::vector<uint8_t> data;
        const char16_t* fault; // a part of the message
    } cases[] = {
        {"empty", {}, u"unknown format"},
        {"unknown magic", withByte(good, 0, 'X'), u"unknown format"},
        {"unknown magic in the second block", withByte(good, second + 3, '6'), u"unknown format"},
        {"first block of another size than the list", Join({Block(20, 2), Block(16, 2)}), u"does not fit"},
        {"a size given twice", Join({good, Block(20, 2)}), u"20 by 20 pixels twice"},
        {"the first size again", Join({good, Block(16, 2)}), u"16 by 16 pixels twice"},
        {"counts differ", Join({Block(16, 2), Block(20, 1)}), u"2 images at one size and 1"},
        {"trailing bytes", Join({good, {0, 0, 0}}), u"unknown format"},
        {"a header cut short", Join({good, Cut(Block(24, 2), Block(24, 2).size() - 10)}), u"inside a block header"},
        {"pixels cut short", Cut(good, 1), u"does not hold the images"},
        {"first block's pixels cut short", Join({Cut(Block(16, 2), 1)}), u"does not hold the images"},
        {"width 0", Join({good, Header(0, 20, 2)}), u"images of 0 by 20 pixels"},
        {"height 0", Join({good, Header(20, 0, 2)}), u"images of 20 by 0 pixels"},
        {"absurd width", Join({good, Header(MaxImageSide + 1, 1, 2)}), u"images of 1025 by 1 pixels"},
        {"absurd count", Header(16, 16, 0x10000001), u"does not hold the images"},
        {"count over the data", withByte(Block(16, 2), 12, 3), u"does not hold the images"},
        {"count over the data, a block following", withByte(good, 12, 3), u"unknown format"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ReadImageListData(c.data, 16, 16);
            // Reached only when nothing was thrown. It does not end the test, so the remaining
            // cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const EImageListError& e) {
            EXPECT_NE(e.Message().find(c.fault), String::npos) << e.what();
        }
    }
}

// ------------------------------------------------------------ choosing

TEST(ImageData, TakesTheStoredSizeElseTheNearestLargerElseTheLargest) {
    // Sizes are added out of order, so the choice cannot lean on the order of insertion.
    TImageData picture(Pattern(16, 0));
    for (int size : {48, 20, 32, 24}) picture.AddSize(Pattern(size, 0));
    const struct {
        // `source` is the side of the stored square that must be chosen. For 17 by 30, the 20 and
        // 24 squares are wide enough but too low, so 32 is taken; for 49 by 8 even 48 is too
        // narrow, so the largest is used.
        int width, height, source;
    } cases[] = {
        {16, 16, 16}, {20, 20, 20}, {24, 24, 24}, {32, 32, 32}, {48, 48, 48}, // stored: exactly those pixels
        {28, 28, 32}, {40, 40, 48}, {12, 12, 16}, {17, 17, 20},               // the nearest larger, scaled down
        {17, 30, 32}, {17, 40, 48},                                           // larger both ways
        {64, 64, 48}, {49, 8, 48},                                            // nothing larger: the largest, scaled up
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const TBgraImage& source = picture.Source(c.width, c.height);
        EXPECT_EQ(source, Pattern(c.source, 0));
        EXPECT_EQ(picture.At(c.width, c.height), ResampleImage(source, c.width, c.height));
    }
    // A stored size comes back byte for byte, including the colour of transparent pixels, which
    // averaging would turn black.
    EXPECT_EQ(picture.At(24, 24), Pattern(24, 0));

    // The pixels differ from the stored 20 by 20 picture, so it is the size alone that makes a
    // duplicate.
    EXPECT_THROW(picture.AddSize(Pattern(20, 1)), EImageListError) << "a size it has";
    // Two by two pixels need 16 bytes; this has 15.
    EXPECT_THROW(picture.AddSize(TBgraImage{2, 2, std::vector<uint8_t>(15)}), EImageListError) << "pixels short";
    EXPECT_THROW(TImageData(TBgraImage{0, 1, {}}), EImageListError) << "no size";
    // The rejected additions left nothing behind: still the five sizes from the start.
    EXPECT_EQ(picture.Sizes().size(), 5u);
}

// ------------------------------------------------------------ resampling

TEST(ImageResample, AveragesTheCoveredAreaWithPremultipliedAlpha) {
    const TPixel clear{0, 0, 0, 0};
    // Colours are weighted by alpha, then divided by the averaged alpha. For red at 255 and blue
    // at 85, alpha averages to 170; red is 127.5 * 255 / 170 = 191 and blue 42.5 * 255 / 170 = 64.
    // Partly covered pixels count by their share: in three to two, the first result is (0 * 1 + 90
    // * 0.5) / 1.5 = 30.
    const struct {
        const char* name;
        TBgraImage from;
        TBgraImage to;
    } cases[] = {
        // Premultiplied: the one red pixel stays pure red, a quarter opaque.
        {"one opaque pixel of four",
         Image(2, 2,
               [&](int x, int y) {
                   // x + y is zero only at the top left, the single opaque pixel.
                   return x + y ? clear : TPixel{0, 0, 255, 255};
               }),
         Row({{0, 0, 255, 64}})},
        {"red with half-transparent blue", Row({{0, 0, 255, 255}, {255, 0, 0, 85}}), Row({{64, 0, 191, 170}})},
        {"four greys",
         Image(2, 2,
               [](int x, int y) {
                   return Grey(static_cast<uint8_t>(std::array{0, 100, 200, 40}[y * 2 + x]));
               }),
         Row({Grey(85)})},
        {"three to two", Row({Grey(0), Grey(90), Grey(180)}), Row({Grey(30), Grey(150)})},
        {"two to three", Row({Grey(0), Grey(240)}), Row({Grey(0), Grey(120), Grey(240)})},
        {"whole multiples repeat", Row({Grey(10), Grey(20)}),
         Image(4, 2, [](int x, int) { return Grey(x < 2 ? 10 : 20); })},
        {"transparent stays black", Row({{9, 9, 9, 0}, {9, 9, 9, 0}}), Row({clear})},
        {"the same size is a copy", Row({{9, 9, 9, 0}, {1, 2, 3, 4}}), Row({{9, 9, 9, 0}, {1, 2, 3, 4}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ResampleImage(c.from, c.to.Width, c.to.Height), c.to);
    }
    EXPECT_THROW(ResampleImage(Row({clear}), 0, 1), EImageListError);
    EXPECT_THROW(ResampleImage(Row({clear}), MaxImageSide + 1, 1), EImageListError);
}

// An opaque square in a transparent frame, to several sizes: a pixel whose
// area lay wholly in the frame stays transparent, one wholly in the square
// keeps its colour, one across the edge keeps the colour, partly opaque.
TEST(ImageResample, TransparencyStaysWhereTheWholeAreaWasTransparent) {
    // The square spans source pixels 5 to 26 on both axes.
    constexpr int kSide = 32, kFrame = 5;
    const TPixel colour{40, 160, 220, 255};
    auto inSquare = [](int v) { return v >= kFrame && v < kSide - kFrame; };
    const TBgraImage from = Image(kSide, kSide, [&](int x, int y) {
        // The frame is transparent but not black, so any of its colour leaking into a result would
        // show.
        return inSquare(x) && inSquare(y) ? colour : TPixel{7, 7, 7, 0};
    });
    // None of these sizes divides 32 or is a multiple of it, so target pixels straddle source
    // pixels, both when shrinking and when enlarging.
    for (int size : {28, 20, 12, 40, 53}) {
        SCOPED_TRACE(size);
        const TBgraImage to = ResampleImage(from, size, size);
        ASSERT_EQ(to.Pixels.size(), static_cast<size_t>(size * size * 4));
        // Along one axis: 0 none of the covered source pixels in the square, 2 all, 1 some.
        auto coverage = [&](int v) {
            int in = 0, all = 0;
            // Walks the source pixels that target pixel v touches, in whole numbers to avoid
            // rounding at the borders. At size 20, v = 3 covers 4.8 to 6.4, so s runs over 4, 5
            // and 6; two of the three are in the square, giving 1. At least one pixel is always
            // visited, so `in == all` never means 0 of 0.
            for (int s = v * kSide / size; s * size < (v + 1) * kSide; ++s, ++all) in += inSquare(s);
            return in == 0 ? 0 : in == all ? 2 : 1;
        };
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const uint8_t* p = &to.Pixels[static_cast<size_t>((y * size + x) * 4)];
                const TPixel got{p[0], p[1], p[2], p[3]};
                const int cx = coverage(x), cy = coverage(y);
                SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
                // Missing the square on one axis is enough for the whole area to lie in the frame.
                if (cx == 0 || cy == 0) {
                    EXPECT_EQ(got, (TPixel{0, 0, 0, 0}));
                } else if (cx == 2 && cy == 2) {
                    EXPECT_EQ(got, colour);
                } else {
                    // Alpha is replaced by 255 to compare colour alone, which must be exact
                    // because only the square's pixels carry weight.
                    EXPECT_EQ((TPixel{got[0], got[1], got[2], 255}), colour);
                    // The smallest overlap is a corner at size 12, an eighth of the pixel on each
                    // axis: 255 / 64 is about 4, so alpha does not round to 0.
                    EXPECT_GT(got[3], 0);
                    EXPECT_LT(got[3], 255);
                }
            }
    }
}

} // namespace
