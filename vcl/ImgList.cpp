// TCustomImageList: the images' pixels at their stored sizes, and the system
// image list filled from them for the current resolution.
#include "vcl/ImgList.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "vcl/core/FormReader.h"

namespace {

// How many images the system list grows by when it is full.
constexpr int kGrowBy = 4;
constexpr size_t kBytesPerPixel = 4;
constexpr size_t kAlpha = 3; // the alpha byte's place in a pixel
constexpr uint8_t kOpaque = 255;
constexpr int kAlphaBits = 32; // bits per pixel of the bitmaps that carry alpha

// Owns a GDI bitmap for the length of a call.
struct BitmapHolder {
    HBITMAP Handle = nullptr;
    ~BitmapHolder() {
        if (Handle) DeleteObject(Handle);
    }
};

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

size_t PixelAt(int x, int y, int width) {
    return (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * kBytesPerPixel;
}

// Appends the image to a system list of its size. The colour image is a
// top-down 32-bit DIB with the transparent pixels black (the system paints
// the colour over the masked background, so they must add nothing); the
// mask is a monochrome bitmap, set bits transparent, rows padded to 16 bits
// as monochrome bitmaps are.
void AppendToHandle(HIMAGELIST list, const TBgraImage& image) {
    const int w = image.Width, h = image.Height;
    BITMAPINFO bi = TopDown32(w, h);
    void* bits = nullptr;
    BitmapHolder colour{CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0)};
    if (!colour.Handle || !bits) throw EOutOfResources(u"Cannot create a bitmap for the image list");

    const size_t maskStride = static_cast<size_t>((w + 15) / 16) * 2;
    std::vector<uint8_t> maskBits(maskStride * static_cast<size_t>(h), 0);
    auto* out = static_cast<uint8_t*>(bits);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t at = PixelAt(x, y, w);
            if (image.Pixels[at + kAlpha] == 0) {
                std::memset(out + at, 0, kBytesPerPixel);
                maskBits[static_cast<size_t>(y) * maskStride + static_cast<size_t>(x / 8)] |=
                    static_cast<uint8_t>(0x80 >> (x % 8));
            } else {
                std::memcpy(out + at, image.Pixels.data() + at, kBytesPerPixel);
            }
        }
    }
    GdiFlush();
    BitmapHolder mask{CreateBitmap(w, h, 1, 1, maskBits.data())};
    if (!mask.Handle) throw EOutOfResources(u"Cannot create a bitmap for the image list");
    if (ImageList_Add(list, colour.Handle, mask.Handle) < 0)
        throw EImageListError(u"Cannot add the image to the image list");
}

BITMAP BitmapInfo(HBITMAP bitmap) {
    BITMAP info{};
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) throw EImageListError(u"Cannot read the image's bitmap");
    return info;
}

// All of a bitmap's pixels as 32-bit top-down rows (a monochrome one's set
// bits come out white).
std::vector<uint8_t> ReadBits(HBITMAP bitmap, const BITMAP& info) {
    BITMAPINFO bi = TopDown32(info.bmWidth, info.bmHeight);
    std::vector<uint8_t> bits(PixelAt(0, info.bmHeight, info.bmWidth));
    HDC dc = GetDC(nullptr);
    const int lines = GetDIBits(dc, bitmap, 0, static_cast<UINT>(info.bmHeight), bits.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    if (lines != info.bmHeight) throw EImageListError(u"Cannot read the image's bitmap");
    return bits;
}

} // namespace

// ---------------------------------------------------------------- TChangeLink

TChangeLink::~TChangeLink() {
    if (FSender) FSender->UnRegisterChanges(this);
}

// ---------------------------------------------------------------- TCustomImageList

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}

TCustomImageList::~TCustomImageList() {
    Destroying();
    for (TChangeLink* link : FLinks) link->FSender = nullptr;
    FLinks.clear();
    FreeHandle();
}

void TCustomImageList::FreeHandle() {
    if (FHandle) ImageList_Destroy(FHandle);
    FHandle = nullptr;
}

HIMAGELIST TCustomImageList::MakeHandle(const std::vector<TImageData>& images, int width, int height) {
    HIMAGELIST list = ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, static_cast<int>(images.size()), kGrowBy);
    if (!list) throw EOutOfResources(u"Cannot create an image list");
    try {
        for (const TImageData& image : images) AppendToHandle(list, image.At(width, height));
    } catch (...) {
        ImageList_Destroy(list);
        throw;
    }
    return list;
}

HIMAGELIST TCustomImageList::Handle() {
    if (!FHandle) FHandle = MakeHandle(FImages, FWidth, FHeight);
    return FHandle;
}

// Clients still hold the old system list until they hear of the change: it
// goes only after they have been told.
void TCustomImageList::ChangeHandle(HIMAGELIST handle) {
    struct Old {
        HIMAGELIST List;
        ~Old() {
            if (List) ImageList_Destroy(List);
        }
    } old{FHandle};
    FHandle = handle;
    Change();
}

void TCustomImageList::SetWidth(int value) {
    if (value == FWidth) return;
    if (value < 1 || value > MaxImageSide) throw EImageListError(u"Invalid image size");
    FWidth = value;
    FWidth96 = std::max(1, MulDiv(value, kDefaultPixelsPerInch, FPixelsPerInch));
    FImages.clear();
    ChangeHandle(nullptr);
}

void TCustomImageList::SetHeight(int value) {
    if (value == FHeight) return;
    if (value < 1 || value > MaxImageSide) throw EImageListError(u"Invalid image size");
    FHeight = value;
    FHeight96 = std::max(1, MulDiv(value, kDefaultPixelsPerInch, FPixelsPerInch));
    FImages.clear();
    ChangeHandle(nullptr);
}

// The new system list is made before anything changes, so a failure leaves
// the list as it was.
void TCustomImageList::SetPixelsPerInch(int ppi) {
    if (ppi == FPixelsPerInch) return;
    const int width = ppi > 0 ? ScaleValue(FWidth96, ppi) : 0;
    const int height = ppi > 0 ? ScaleValue(FHeight96, ppi) : 0;
    if (width < 1 || width > MaxImageSide || height < 1 || height > MaxImageSide)
        throw EImageListError(Format(u"Images cannot be drawn for %s pixels per inch", {IntToStr(ppi)}));
    if (width == FWidth && height == FHeight) {
        FPixelsPerInch = ppi;
        return;
    }
    HIMAGELIST handle = FHandle ? MakeHandle(FImages, width, height) : nullptr;
    FPixelsPerInch = ppi;
    FWidth = width;
    FHeight = height;
    ChangeHandle(handle);
}

void TCustomImageList::CheckIndex(int index) const {
    if (index < 0 || index >= Count())
        throw EImageListError(Format(u"Image index %s out of range", {IntToStr(index)}));
}

// The system list takes the images first: if it fails, those it took are
// dropped again and the list is as it was.
int TCustomImageList::AddImages(std::vector<TImageData> images) {
    const int first = Count();
    if (FHandle) {
        try {
            for (const TImageData& image : images) AppendToHandle(FHandle, image.At(FWidth, FHeight));
        } catch (...) {
            ImageList_SetImageCount(FHandle, static_cast<UINT>(first));
            throw;
        }
    }
    std::move(images.begin(), images.end(), std::back_inserter(FImages));
    Change();
    return first;
}

std::vector<TImageData> TCustomImageList::ReadBitmap(HBITMAP image, HBITMAP mask, const COLORREF* maskColor) const {
    const BITMAP info = BitmapInfo(image);
    if (info.bmWidth < FWidth || info.bmHeight < FHeight)
        throw EImageListError(u"The bitmap is smaller than an image of the image list");
    const std::vector<uint8_t> colour = ReadBits(image, info);
    BITMAP maskInfo{};
    std::vector<uint8_t> maskBits;
    if (mask) {
        maskInfo = BitmapInfo(mask);
        if (maskInfo.bmWidth < info.bmWidth || maskInfo.bmHeight < FHeight)
            throw EImageListError(u"The mask is smaller than its bitmap");
        maskBits = ReadBits(mask, maskInfo);
    }
    auto transparent = [&](int x, int y) {
        const uint8_t* p = &colour[PixelAt(x, y, info.bmWidth)]; // B, G, R
        if (maskColor && RGB(p[2], p[1], p[0]) == *maskColor) return true;
        return mask && maskBits[PixelAt(x, y, maskInfo.bmWidth)] != 0;
    };

    std::vector<TImageData> images;
    const auto rowBytes = static_cast<std::ptrdiff_t>(PixelAt(FWidth, 0, 0));
    for (int left = 0; left + FWidth <= info.bmWidth; left += FWidth) {
        TBgraImage pixels{FWidth, FHeight, {}};
        pixels.Pixels.reserve(PixelAt(0, FHeight, FWidth));
        for (int y = 0; y < FHeight; ++y) {
            const auto row = colour.begin() + static_cast<std::ptrdiff_t>(PixelAt(left, y, info.bmWidth));
            pixels.Pixels.insert(pixels.Pixels.end(), row, row + rowBytes);
        }
        // Only a 32-bit bitmap has alpha, and an image without any reads
        // back as 0 throughout: it is opaque.
        bool hasAlpha = false;
        for (size_t at = kAlpha; at < pixels.Pixels.size(); at += kBytesPerPixel) hasAlpha |= pixels.Pixels[at] != 0;
        hasAlpha &= info.bmBitsPixel == kAlphaBits;
        for (int y = 0; y < FHeight; ++y) {
            for (int x = 0; x < FWidth; ++x) {
                uint8_t* p = &pixels.Pixels[PixelAt(x, y, FWidth)];
                if (transparent(left + x, y))
                    std::memset(p, 0, kBytesPerPixel);
                else if (!hasAlpha)
                    p[kAlpha] = kOpaque;
            }
        }
        images.emplace_back(std::move(pixels));
    }
    return images;
}

int TCustomImageList::Add(HBITMAP image, HBITMAP mask) { return AddImages(ReadBitmap(image, mask, nullptr)); }

int TCustomImageList::AddMasked(HBITMAP image, TColor maskColor) {
    const COLORREF colour = ColorToRGB(maskColor);
    return AddImages(ReadBitmap(image, nullptr, &colour));
}

int TCustomImageList::AddPixels(const uint8_t* bgra) {
    std::vector<TImageData> images;
    images.emplace_back(TBgraImage{FWidth, FHeight, std::vector<uint8_t>(bgra, bgra + PixelAt(0, FHeight, FWidth))});
    return AddImages(std::move(images));
}

void TCustomImageList::Delete(int index) {
    CheckIndex(index);
    if (FHandle) ImageList_Remove(FHandle, index);
    FImages.erase(FImages.begin() + index);
    Change();
}

void TCustomImageList::Clear() {
    if (FImages.empty()) return;
    if (FHandle) ImageList_Remove(FHandle, -1);
    FImages.clear();
    Change();
}

void TCustomImageList::Draw(TCanvas& canvas, int x, int y, int index) {
    CheckIndex(index);
    if (!canvas.Handle()) throw EImageListError(u"No device context to draw the image on");
    ImageList_Draw(Handle(), index, canvas.Handle(), x, y, ILD_TRANSPARENT);
}

// All of the data is checked, and the new system list made, before
// anything is replaced.
void TCustomImageList::ReadData(const std::vector<uint8_t>& data) {
    std::vector<TImageData> images = ReadImageListData(data, FWidth96, FHeight96);
    HIMAGELIST handle = FHandle ? MakeHandle(images, FWidth, FHeight) : nullptr;
    FImages = std::move(images);
    ChangeHandle(handle);
}

void TCustomImageList::RegisterChanges(TChangeLink* link) {
    if (!link || link->FSender == this) return;
    if (link->FSender) link->FSender->UnRegisterChanges(link);
    FLinks.push_back(link);
    link->FSender = this;
}

void TCustomImageList::UnRegisterChanges(TChangeLink* link) {
    if (!link) return;
    FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), link), FLinks.end());
    if (link->FSender == this) link->FSender = nullptr;
}

// A handler may unregister links (its own or others): only links still
// registered when their turn comes are told.
void TCustomImageList::Change() {
    if (IsDestroying()) return;
    std::vector<TChangeLink*> links = FLinks;
    for (TChangeLink* link : links)
        if (std::find(FLinks.begin(), FLinks.end(), link) != FLinks.end() && link->OnChange) link->OnChange(this);
}

// ---------------------------------------------------------------- published

const TClassInfo TCustomImageList::StaticClass{
    u"TCustomImageList",
    &TComponent::StaticClass,
    {
        {u"Width", Prop<&TCustomImageList::SetWidth>},
        {u"Height", Prop<&TCustomImageList::SetHeight>},
        {u"Bitmap", Prop<&TCustomImageList::ReadData>},
    }};

const TClassInfo TImageList::StaticClass{u"TImageList", &TCustomImageList::StaticClass, {}, VclFactory<TImageList>};

TImgListUnit::TImgListUnit() = default;
