// TCustomImageList over the system image list, and its resource layout.
#include "vcl/ImgList.h"

#include <algorithm>
#include <cstring>

#include "vcl/FormReader.h"

namespace {

constexpr uint8_t kMagic[4] = {'I', 'L', '3', '2'};
constexpr size_t kHeaderSize = 16;
// Far beyond any real list; keeps a corrupt count from asking for gigabytes.
constexpr uint32_t kMaxImages = 65536;

uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Owns a GDI bitmap for the length of a call.
struct BitmapHolder {
    HBITMAP Handle = nullptr;
    ~BitmapHolder() {
        if (Handle) DeleteObject(Handle);
    }
};

} // namespace

std::vector<uint8_t> EncodeImageListData(int width, int height, int count, const std::vector<uint8_t>& pixels) {
    if (width < 1 || height < 1 || count < 0 ||
        pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(count) * 4)
        throw EImageListError(u"Image data does not match its size");
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    PutU32(out, static_cast<uint32_t>(width));
    PutU32(out, static_cast<uint32_t>(height));
    PutU32(out, static_cast<uint32_t>(count));
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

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

HIMAGELIST TCustomImageList::Handle() {
    if (!FHandle) {
        FHandle = ImageList_Create(FWidth, FHeight, ILC_COLOR32 | ILC_MASK, 4, 4);
        if (!FHandle) throw EOutOfResources(u"Cannot create an image list");
    }
    return FHandle;
}

void TCustomImageList::SetWidth(int value) {
    if (value == FWidth) return;
    if (value < 1) throw EImageListError(u"Invalid image size");
    FWidth = value;
    FreeHandle();
    Change();
}

void TCustomImageList::SetHeight(int value) {
    if (value == FHeight) return;
    if (value < 1) throw EImageListError(u"Invalid image size");
    FHeight = value;
    FreeHandle();
    Change();
}

int TCustomImageList::Count() const { return FHandle ? ImageList_GetImageCount(FHandle) : 0; }

void TCustomImageList::CheckIndex(int index) const {
    if (index < 0 || index >= Count())
        throw EImageListError(Format(u"Image index %s out of range", {IntToStr(index)}));
}

int TCustomImageList::Add(HBITMAP image, HBITMAP mask) {
    int index = ImageList_Add(Handle(), image, mask);
    if (index < 0) throw EImageListError(u"Cannot add the image to the image list");
    Change();
    return index;
}

int TCustomImageList::AddMasked(HBITMAP image, TColor maskColor) {
    int index = ImageList_AddMasked(Handle(), image, ColorToRGB(maskColor));
    if (index < 0) throw EImageListError(u"Cannot add the image to the image list");
    Change();
    return index;
}

// The colour image is a top-down 32-bit DIB with the transparent pixels
// black (the system paints the colour over the masked background, so they
// must add nothing); the mask is a monochrome bitmap, set bits transparent,
// rows padded to 16 bits as monochrome bitmaps are.
int TCustomImageList::AddPixels(const uint8_t* bgra) {
    const int w = FWidth, h = FHeight;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    BitmapHolder colour{CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0)};
    if (!colour.Handle || !bits) throw EOutOfResources(u"Cannot create a bitmap for the image list");

    const size_t maskStride = static_cast<size_t>((w + 15) / 16) * 2;
    std::vector<uint8_t> maskBits(maskStride * static_cast<size_t>(h), 0);
    auto* out = static_cast<uint8_t*>(bits);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
            if (bgra[at + 3] == 0) {
                std::memset(out + at, 0, 4);
                maskBits[static_cast<size_t>(y) * maskStride + static_cast<size_t>(x / 8)] |=
                    static_cast<uint8_t>(0x80 >> (x % 8));
            } else {
                std::memcpy(out + at, bgra + at, 4);
            }
        }
    }
    GdiFlush();
    BitmapHolder mask{CreateBitmap(w, h, 1, 1, maskBits.data())};
    if (!mask.Handle) throw EOutOfResources(u"Cannot create a bitmap for the image list");
    return Add(colour.Handle, mask.Handle);
}

void TCustomImageList::Delete(int index) {
    CheckIndex(index);
    ImageList_Remove(FHandle, index);
    Change();
}

void TCustomImageList::Clear() {
    if (FHandle && Count() > 0) {
        ImageList_Remove(FHandle, -1);
        Change();
    }
}

void TCustomImageList::Draw(TCanvas& canvas, int x, int y, int index) {
    CheckIndex(index);
    if (!canvas.Handle()) throw EImageListError(u"No device context to draw the image on");
    ImageList_Draw(FHandle, index, canvas.Handle(), x, y, ILD_TRANSPARENT);
}

// All of the data is checked before any image is replaced.
void TCustomImageList::ReadData(const std::vector<uint8_t>& data) {
    if (data.size() < kHeaderSize || !std::equal(kMagic, kMagic + 4, data.begin()))
        throw EImageListError(u"Image list data has an unknown format");
    const uint32_t w = ReadU32(&data[4]), h = ReadU32(&data[8]), count = ReadU32(&data[12]);
    if (w != static_cast<uint32_t>(FWidth) || h != static_cast<uint32_t>(FHeight))
        throw EImageListError(Format(u"Image data of %s by %s pixels does not fit an image list of %s by %s",
                                     {IntToStr(static_cast<int64_t>(w)), IntToStr(static_cast<int64_t>(h)),
                                      IntToStr(FWidth), IntToStr(FHeight)}));
    const uint64_t imageBytes = uint64_t{w} * h * 4;
    if (count > kMaxImages || data.size() - kHeaderSize != imageBytes * count)
        throw EImageListError(u"Image list data does not hold the images its header announces");
    Clear();
    for (uint32_t i = 0; i < count; ++i) AddPixels(data.data() + kHeaderSize + imageBytes * i);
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
