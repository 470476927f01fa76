// Image lists: equally sized images, each with a transparency mask, kept in
// a system image list (HIMAGELIST) that toolbars draw from.
//
// Images are stored as colour plus mask (ILC_COLOR32 | ILC_MASK): where the
// mask is set the image is transparent, whatever background it is drawn on.
//
// The list keeps every image's pixels (B, G, R, A) at each size it was given
// in, and fills the system list from them for the resolution it is drawn
// for (PixelsPerInch): a form resource may hold the images drawn at several
// sizes, and images added at run time survive a change of resolution.
//
// Form resources store the images in the binary property "Bitmap", in the
// layout vcl/core/ImageData.h describes: one or more blocks, each "IL32", width,
// height, image count and the pixels; the first block's size must equal the
// list's Width and Height at 96 dpi, further blocks hold the same images at
// other sizes. Alpha 0 makes a pixel transparent (its mask bit set, its
// colour black); any other alpha makes it opaque in the mask and stays in
// the colour image, where 32-bit drawing uses it to blend edges. Width and
// Height come before "Bitmap" in a resource. Data that does not fit this
// layout raises EImageListError (the reader reports it with the property
// and line).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <vector>

#include "vcl/core/Classes.h"
#include "vcl/Graphics.h"
#include "vcl/core/ImageData.h"

class TCustomImageList;

// A client's subscription to an image list's changes (images added,
// deleted or replaced, the size changed). The link unregisters itself when
// it is destroyed; when the list goes first, Sender() becomes null.
class TChangeLink {
public:
    TChangeLink() = default;
    ~TChangeLink();
    TChangeLink(const TChangeLink&) = delete;
    TChangeLink& operator=(const TChangeLink&) = delete;

    TCustomImageList* Sender() const { return FSender; }
    // Fired after every change, with the image list as Sender.
    TNotifyEvent OnChange;

private:
    TCustomImageList* FSender = nullptr;
    friend class TCustomImageList;
};

class TCustomImageList : public TComponent {
    VCL_CLASS_INFO
public:
    // 16 by 16 pixels at 96 dpi, no images. The system list is made on
    // first use.
    explicit TCustomImageList(TComponent* AOwner);
    ~TCustomImageList() override;

    // Image size in pixels at the current resolution. Setting it (1 to
    // MaxImageSide, else EImageListError) deletes every image; the size at
    // 96 dpi becomes MulDiv(value, 96, PixelsPerInch()) (at least 1), from
    // which other resolutions scale.
    int Width() const { return FWidth; }
    void SetWidth(int value);
    int Height() const { return FHeight; }
    void SetHeight(int value);

    // The resolution the images are drawn for (96 at first). Width and
    // Height become the 96-dpi size scaled to it (MulDiv(size96, ppi, 96));
    // the images come from the stored set of exactly that size, otherwise
    // from the nearest larger set scaled down (else the largest scaled up),
    // alpha kept (ResampleImage in vcl/core/ImageData.h). Images added at run
    // time are stored at the size they were added at and chosen the same
    // way. Fires the change notice when anything changed. A resolution that
    // gives a size out of range raises EImageListError and changes nothing.
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int ppi);

    int Count() const { return static_cast<int>(FImages.size()); }
    // The system image list; created when first asked for. A new size or
    // new data puts another in its place: clients take it up on the change
    // notice (the old one lasts until they have been told).
    HIMAGELIST Handle();
    bool HandleAllocated() const { return FHandle != nullptr; }

    // Appends an image of Width x Height (a bitmap holding several images
    // side by side appends them all) with its monochrome mask (set bits
    // transparent; null: opaque). Returns the index of the first image
    // added. The bitmaps stay the caller's and must not be selected into a
    // device context. Their pixels are read at this size: a 32-bit bitmap
    // with alpha in an image keeps it, any other image is opaque where the
    // mask is clear. A bitmap narrower or lower than one image raises
    // EImageListError.
    int Add(HBITMAP image, HBITMAP mask);
    // Same, the mask made from the pixels of `maskColor`.
    int AddMasked(HBITMAP image, TColor maskColor);
    // Appends one image from Width * Height pixels of B, G, R, A bytes as
    // the resource layout describes them. Returns its index.
    int AddPixels(const uint8_t* bgra);
    // Indexes out of range raise EImageListError "Image index %d out of range".
    void Delete(int index);
    void Clear();

    // Draws the image with its mask at (x, y) of the canvas's device
    // context: the masked pixels leave what is there.
    void Draw(TCanvas& canvas, int x, int y, int index);

    // Replaces the images with those of the resource layout (every size
    // it holds). Bad data raises EImageListError and changes nothing.
    void ReadData(const std::vector<uint8_t>& data);

    void RegisterChanges(TChangeLink* link);
    void UnRegisterChanges(TChangeLink* link);

protected:
    // Tells every registered link.
    virtual void Change();

private:
    int FWidth = 16; // at the current resolution
    int FHeight = 16;
    int FWidth96 = 16;
    int FHeight96 = 16;
    int FPixelsPerInch = 96;
    std::vector<TImageData> FImages;
    HIMAGELIST FHandle = nullptr; // holds FImages at FWidth x FHeight
    std::vector<TChangeLink*> FLinks;

    void CheckIndex(int index) const;
    void FreeHandle();
    // A system list of width x height holding the images.
    static HIMAGELIST MakeHandle(const std::vector<TImageData>& images, int width, int height);
    // Puts `handle` in the place of the system list and tells the clients.
    void ChangeHandle(HIMAGELIST handle);
    // Appends the images; returns the index of the first.
    int AddImages(std::vector<TImageData> images);
    // The images of a bitmap (see Add); masked where `mask` has set bits
    // or, if given, the pixels are of `maskColor`.
    std::vector<TImageData> ReadBitmap(HBITMAP image, HBITMAP mask, const COLORREF* maskColor) const;
};

class TImageList : public TCustomImageList {
    VCL_CLASS_INFO
public:
    explicit TImageList(TComponent* AOwner) : TCustomImageList(AOwner) {}
};

// A program that includes this header links this unit, whose class tables
// register TImageList for form resources (a static library member
// that nothing calls would otherwise be left out, and the reader would not
// find the classes).
struct TImgListUnit {
    TImgListUnit();
};
static const TImgListUnit vclImgListUnit;
