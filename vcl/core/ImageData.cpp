// Images at several sizes: the resource layout, choosing and resampling.
#include "vcl/core/ImageData.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr uint8_t kMagic[4] = {'I', 'L', '3', '2'};
constexpr size_t kMagicSize = sizeof kMagic;
constexpr size_t kHeaderSize = 16;
constexpr size_t kWidthAt = 4, kHeightAt = 8, kCountAt = 12; // in a block's header
constexpr size_t kBytesPerPixel = 4;
constexpr size_t kColours = 3; // B, G, R, then alpha
constexpr size_t kAlpha = kColours;
// Far beyond any real list; keeps a corrupt count from asking for gigabytes.
constexpr uint32_t kMaxImages = 65536;

// Takes 64-bit sides so that both callers' types fit: a 32-bit value read from data, such as
// 4294967295, stays positive and fails the upper limit instead of turning into -1.
bool ValidSize(int64_t width, int64_t height) {
    return width >= 1 && width <= MaxImageSide && height >= 1 && height <= MaxImageSide;
}

size_t PixelAt(int x, int y, int width) {
    return (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * kBytesPerPixel;
}

// Asks for the offset of the row just past the last one, which is the byte count of the whole
// image: 2 by 3 pixels give (3 * 2 + 0) * 4 = 24.
size_t ImageBytes(int width, int height) { return PixelAt(0, height, width); }

// The size must be checked first: ImageBytes casts the sides to size_t, where a negative one would
// become huge.
void CheckImage(const TBgraImage& image) {
    if (!ValidSize(image.Width, image.Height)) throw EImageListError(u"Invalid image size");
    if (image.Pixels.size() != ImageBytes(image.Width, image.Height))
        throw EImageListError(u"Image data does not match its size");
}

// The casts come before the shifts because a byte is promoted to signed int, which a value of 128
// or more shifted by 24 would not fit. The caller makes sure that four bytes are there.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

String SizeText(uint32_t width, uint32_t height) {
    return Format(u"%s by %s", {IntToStr(int64_t{width}), IntToStr(int64_t{height})});
}

// How much of each source pixel one target pixel covers along one axis.
// Lengths are counted so that both grids are whole: a source pixel is `to`
// long, a target pixel `from`; a target pixel's weights add up to `from`.
struct TCover {
    int Source;
    uint32_t Weight;
};

// Going from 3 pixels to 2, target 0 spans 0 to 3 and takes weight 2 of source 0 and 1 of source
// 1; target 1 spans 3 to 6 and takes 1 of source 1 and 2 of source 2. Each target's weights add up
// to 3.
std::vector<std::vector<TCover>> AxisCover(int from, int to) {
    std::vector<std::vector<TCover>> cover(static_cast<size_t>(to));
    for (int i = 0; i < to; ++i) {
        const int64_t start = int64_t{i} * from, end = start + from;
        // Starts at the source pixel that contains `start`. The strict comparison leaves out a
        // pixel that merely touches `end`, so weights are at least 1 and j stays below `from`.
        for (int64_t j = start / to; j * to < end; ++j) {
            const int64_t weight = std::min(end, (j + 1) * to) - std::max(start, j * to);
            cover[static_cast<size_t>(i)].push_back({static_cast<int>(j), static_cast<uint32_t>(weight)});
        }
    }
    return cover;
}

} // namespace

// ---------------------------------------------------------------- TImageData

TImageData::TImageData(TBgraImage image) {
    // Checked before the move, while the pixels are still here. From now on FSizes has an entry,
    // which Source needs for its front().
    CheckImage(image);
    FSizes.push_back(std::move(image));
}

void TImageData::AddSize(TBgraImage image) {
    CheckImage(image);
    for (const TBgraImage& s : FSizes)
        if (s.Width == image.Width && s.Height == image.Height)
            throw EImageListError(u"The image is there at that size already");
    FSizes.push_back(std::move(image));
}

// With drawings of 16, 32 and 48 pixels square, a request for 20 by 20 gets the 32 and one for 64
// by 64 the 48. The reference points into FSizes, so a later AddSize may invalidate it.
const TBgraImage& TImageData::Source(int width, int height) const {
    auto area = [](const TBgraImage& s) { return int64_t{s.Width} * s.Height; };
    const TBgraImage* larger = nullptr;
    const TBgraImage* largest = &FSizes.front();
    for (const TBgraImage& s : FSizes) {
        if (s.Width == width && s.Height == height) return s;
        // The strict comparison lets the drawing added first win when two have the same area.
        if (s.Width >= width && s.Height >= height && (!larger || area(s) < area(*larger))) larger = &s;
        if (area(s) > area(*largest)) largest = &s;
    }
    return larger ? *larger : *largest;
}

TBgraImage TImageData::At(int width, int height) const { return ResampleImage(Source(width, height), width, height); }

// ---------------------------------------------------------------- resampling

// The sums fit 64 bits easily: the weights of one target pixel add up to
// the source's area (at most MaxImageSide squared), times alpha and colour
// (each under 256).
TBgraImage ResampleImage(const TBgraImage& image, int width, int height) {
    CheckImage(image);
    // At passes its size on unchecked through Source, so this is where a bad one is refused.
    if (!ValidSize(width, height)) throw EImageListError(u"Invalid image size");
    if (width == image.Width && height == image.Height) return image;

    // The two axes are independent: the weight of a source pixel is its row weight times its
    // column weight, so one table per axis serves all target pixels.
    const auto columns = AxisCover(image.Width, width), rows = AxisCover(image.Height, height);
    const uint64_t area = uint64_t{static_cast<uint32_t>(image.Width)} * static_cast<uint32_t>(image.Height);
    TBgraImage out{width, height, std::vector<uint8_t>(ImageBytes(width, height), 0)};
    uint8_t* target = out.Pixels.data();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, target += kBytesPerPixel) {
            uint64_t alpha = 0, colour[kColours] = {};
            for (const TCover& row : rows[static_cast<size_t>(y)]) {
                for (const TCover& column : columns[static_cast<size_t>(x)]) {
                    const uint8_t* p = &image.Pixels[PixelAt(column.Source, row.Source, image.Width)];
                    const uint64_t weighted = uint64_t{row.Weight} * column.Weight * p[kAlpha];
                    alpha += weighted;
                    for (size_t c = 0; c < kColours; ++c) colour[c] += weighted * p[c];
                }
            }
            // Adding half the divisor rounds to nearest. Halving 2 by 2 pixels of which one is
            // opaque (255) and the others clear gives (255 + 2) / 4 = 64.
            const auto a = static_cast<uint8_t>((alpha + area / 2) / area);
            // This also keeps the division below from dividing by zero. The loop header advances
            // `target`, so skipping the rest loses no step.
            if (a == 0) continue; // transparent pixels stay black
            // Dividing by the summed alpha instead of the area undoes the premultiplication: one
            // opaque pixel of colour 200 among three clear ones gives (51000 + 127) / 255 = 200,
            // not a quarter of it.
            for (size_t c = 0; c < kColours; ++c) target[c] = static_cast<uint8_t>((colour[c] + alpha / 2) / alpha);
            target[kAlpha] = a;
        }
    }
    return out;
}

// ---------------------------------------------------------------- the layout

std::vector<TImageData> ReadImageListData(const std::vector<uint8_t>& data, int width, int height) {
    std::vector<TImageData> images;
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    uint32_t count = 0;
    size_t at = 0;
    // The body runs at least once, so empty data fails the magic check instead of passing as an
    // empty list.
    do {
        const size_t left = data.size() - at;
        if (left < kMagicSize ||
            !std::equal(kMagic, kMagic + kMagicSize, data.begin() + static_cast<std::ptrdiff_t>(at)))
            throw EImageListError(u"Image list data has an unknown format");
        if (left < kHeaderSize) throw EImageListError(u"Image list data ends inside a block header");
        const uint32_t w = ReadU32(&data[at + kWidthAt]), h = ReadU32(&data[at + kHeightAt]),
                       n = ReadU32(&data[at + kCountAt]);
        // The first block sets the image count that later blocks are held to. A negative requested
        // side could match here after the cast, but the range check below then refuses it.
        if (at == 0) {
            if (w != static_cast<uint32_t>(width) || h != static_cast<uint32_t>(height))
                throw EImageListError(
                    Format(u"Image data of %s pixels does not fit an image list of %s",
                           {SizeText(w, h), SizeText(static_cast<uint32_t>(width), static_cast<uint32_t>(height))}));
            count = n;
        }
        if (!ValidSize(w, h)) throw EImageListError(u"Image list data has images of " + SizeText(w, h) + u" pixels");
        // Equal counts are what makes images[i] exist when a later block adds its drawings.
        if (n != count)
            throw EImageListError(Format(u"Image list data holds %s images at one size and %s at another",
                                         {IntToStr(int64_t{count}), IntToStr(int64_t{n})}));
        // AddSize would refuse a repeated size too, but it is not called when the blocks hold no
        // images.
        if (std::find(sizes.begin(), sizes.end(), std::pair{w, h}) != sizes.end())
            throw EImageListError(u"Image list data holds images of " + SizeText(w, h) + u" pixels twice");
        sizes.emplace_back(w, h);
        const size_t imageBytes = ImageBytes(static_cast<int>(w), static_cast<int>(h));
        // The subtraction cannot wrap, as a whole header was found above. Surplus bytes pass here
        // and are read as the next block, where they must start with the magic.
        if (n > kMaxImages || left - kHeaderSize < imageBytes * n)
            throw EImageListError(u"Image list data does not hold the images its header announces");

        const uint8_t* pixels = data.data() + at + kHeaderSize;
        for (uint32_t i = 0; i < n; ++i) {
            TBgraImage image{static_cast<int>(w), static_cast<int>(h),
                             std::vector<uint8_t>(pixels + imageBytes * i, pixels + imageBytes * (i + 1))};
            if (at == 0)
                images.emplace_back(std::move(image));
            else
                images[i].AddSize(std::move(image));
        }
        // Moves on by at least the header, even for a block without images, so the loop ends.
        at += kHeaderSize + imageBytes * n;
    } while (at < data.size());
    return images;
}

std::vector<uint8_t> EncodeImageListData(int width, int height, int count, const std::vector<uint8_t>& pixels) {
    // The negative count must be ruled out before the cast to size_t. A count of 0 with no pixels
    // is accepted and gives a bare 16-byte header.
    if (!ValidSize(width, height) || count < 0 ||
        pixels.size() != ImageBytes(width, height) * static_cast<size_t>(count))
        throw EImageListError(u"Image data does not match its size");
    std::vector<uint8_t> out(kMagic, kMagic + kMagicSize);
    PutU32(out, static_cast<uint32_t>(width));
    PutU32(out, static_cast<uint32_t>(height));
    PutU32(out, static_cast<uint32_t>(count));
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}
