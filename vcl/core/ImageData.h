// Images as B, G, R, A pixels, without windows: the image list's resource
// layout, a picture kept at each size it was drawn at, and resampling to
// the sizes it was not. TCustomImageList (vcl/ImgList.h) builds on it.
//
// The resource layout (all numbers little-endian) is one block or several
// one after another, each:
//
//   offset  size  content
//   0       4     the characters "IL32"
//   4       4     image width in pixels
//   8       4     image height in pixels
//   12      4     number of images
//   16      ...   the images one after another; each is width * height
//                 pixels, rows from the top, each pixel 4 bytes B, G, R, A.
//
// Every block holds the same images, drawn at its size: the same number of
// them, in the same order, each size once. The first block's size is the
// list's size at 96 dpi. Sides run from 1 to MaxImageSide.
#pragma once

#include <cstdint>
#include <vector>

#include "vcl/core/SysUtils.h"

class EImageListError : public Exception { using Exception::Exception; };

// Far beyond any real image; keeps corrupt sizes from asking for gigabytes.
constexpr int MaxImageSide = 1024;

// One image at one size: Width * Height pixels, rows from the top, 4 bytes
// each (B, G, R, A; alpha not premultiplied, 0 transparent).
struct TBgraImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Pixels;
    bool operator==(const TBgraImage&) const = default;
};

// One picture at each size it was drawn at (at least one).
class TImageData {
public:
    // Raises EImageListError when the pixels do not match the size or the
    // size is out of range (here and in AddSize).
    explicit TImageData(TBgraImage image);
    // Another drawing of the picture; its size must be new.
    void AddSize(TBgraImage image);
    const std::vector<TBgraImage>& Sizes() const { return FSizes; }

    // The drawing At uses for width x height: the one of exactly that
    // size, else the smallest one at least as wide and as high, else the
    // largest.
    const TBgraImage& Source(int width, int height) const;
    // The picture at width x height: Source resampled (ResampleImage).
    TBgraImage At(int width, int height) const;

private:
    std::vector<TBgraImage> FSizes;
};

// The image at width x height. Each new pixel is the average of the area of
// the image it covers, weighted by alpha (premultiplied), so that colours
// keep their strength at soft edges and a pixel stays fully transparent
// where all of its area was. Enlarging uses the same rule: whole multiples
// repeat pixels exactly; other factors blend the one pixel that straddles
// a boundary. The same size returns the pixels unchanged.
TBgraImage ResampleImage(const TBgraImage& image, int width, int height);

// The images of resource data whose first block must be width x height:
// each with the drawings of every block. Raises EImageListError for data
// that does not fit the layout (unknown magic, a block cut short or bytes
// after the last one, a size out of range or given twice, blocks with
// different numbers of images, a first block of another size).
std::vector<TImageData> ReadImageListData(const std::vector<uint8_t>& data, int width, int height);

// One block of the layout: `count` images of width x height, `pixels`
// holding them one after another. Blocks of other sizes may follow it.
std::vector<uint8_t> EncodeImageListData(int width, int height, int count, const std::vector<uint8_t>& pixels);
