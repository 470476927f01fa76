// Image lists: equally sized images, each with a transparency mask, kept in
// a system image list (HIMAGELIST) that toolbars draw from.
//
// Images are stored as colour plus mask (ILC_COLOR32 | ILC_MASK): where the
// mask is set the image is transparent, whatever background it is drawn on.
//
// Form resources store the images in the binary property "Bitmap", in this
// library's own layout (all numbers little-endian):
//
//   offset  size  content
//   0       4     the characters "IL32"
//   4       4     image width in pixels   (must equal the list's Width)
//   8       4     image height in pixels  (must equal the list's Height)
//   12      4     number of images
//   16      ...   the images one after another; each is width * height
//                 pixels, rows from the top, each pixel 4 bytes B, G, R, A.
//
// Alpha 0 makes a pixel transparent (its mask bit set, its colour black);
// any other alpha makes it opaque in the mask and stays in the colour image,
// where 32-bit drawing uses it to blend edges. Width and Height come before
// "Bitmap" in a resource. Data that does not fit this layout raises
// EImageListError (the reader reports it with the property and line).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/Graphics.h"

class EImageListError : public Exception { using Exception::Exception; };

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
    // 16 by 16 pixels, no images. The system list is made on first use.
    explicit TCustomImageList(TComponent* AOwner);
    ~TCustomImageList() override;

    // Image size in pixels, at least 1. Changing it deletes every image.
    int Width() const { return FWidth; }
    void SetWidth(int value);
    int Height() const { return FHeight; }
    void SetHeight(int value);

    int Count() const;
    // The system image list; created when first asked for.
    HIMAGELIST Handle();
    bool HandleAllocated() const { return FHandle != nullptr; }

    // Appends an image of Width x Height (a bitmap holding several images
    // side by side appends them all) with its monochrome mask (set bits
    // transparent; null: opaque). Returns the index of the first image
    // added. The bitmaps stay the caller's.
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

    // Replaces the images with those of the resource layout.
    void ReadData(const std::vector<uint8_t>& data);

    void RegisterChanges(TChangeLink* link);
    void UnRegisterChanges(TChangeLink* link);

protected:
    // Tells every registered link.
    virtual void Change();

private:
    int FWidth = 16;
    int FHeight = 16;
    HIMAGELIST FHandle = nullptr;
    std::vector<TChangeLink*> FLinks;

    void CheckIndex(int index) const;
    void FreeHandle();
};

class TImageList : public TCustomImageList {
    VCL_CLASS_INFO
public:
    explicit TImageList(TComponent* AOwner) : TCustomImageList(AOwner) {}
};

// The resource layout of `count` images of width x height: the header
// followed by `pixels` (count * width * height B, G, R, A quadruples).
std::vector<uint8_t> EncodeImageListData(int width, int height, int count, const std::vector<uint8_t>& pixels);

// A program that includes this header links this unit, whose class tables
// register TImageList for form resources (a static library member
// that nothing calls would otherwise be left out, and the reader would not
// find the classes).
struct TImgListUnit {
    TImgListUnit();
};
static const TImgListUnit vclImgListUnit;
