// What the built programs carry as Windows programs: version information,
// the icon the shell shows, and the manifest the loader reads, checked on
// the .exe files themselves. Also: a form takes its program's icon.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include <set>
#include <string>
#include <vector>

#include "vcl/Forms.h"

namespace {

// One row of test data. A ProgramFile test receives a row as its parameter, so what it expects of
// a program belongs here and not in the test bodies.
struct Program {
    const char* exe; // path in the build tree, as the build system names it
    const wchar_t* name;
    const wchar_t* description;
};

// Every TEST_P below runs once per row, so adding a program here puts it under all of these
// checks.
const Program kPrograms[] = {
    {ORTAVO_EXE, L"Ortavo", L"Ortavo grid demo"},
    {PEMBLIN_EXE, L"Pemblin", L"Pemblin text viewer"},
};

// Each char becomes one wchar_t with no code page conversion, so the input has to be ASCII.
std::wstring Widen(const char* ascii) { return std::wstring(ascii, ascii + strlen(ascii)); }
// The reverse cut: only the low part of each wchar_t survives. It serves test names and failure
// messages, not comparisons.
std::string Narrow(const wchar_t* ascii) { return std::string(ascii, ascii + wcslen(ascii)); }

// The build tree's Unix path as Wine sees it.
std::wstring WinePath(const char* unixPath) {
    // Wine's default drive Z: is the Unix root, so "/build/a.exe" becomes "Z:\build\a.exe". The
    // input must therefore be an absolute path.
    std::wstring path = L"Z:" + Widen(unixPath);
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

// The executable mapped for its resources only; nothing of it runs.
class ResourceModule {
public:
    // As a data file the module is mapped without resolving its imports or calling its entry
    // point. On failure h is null, so a test must assert h before using the object.
    explicit ResourceModule(const std::wstring& path) : h(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
    ~ResourceModule() {
        if (h) FreeLibrary(h);
    }
    // The destructor frees the handle, so a copy would free it a second time.
    ResourceModule(const ResourceModule&) = delete;
    ResourceModule& operator=(const ResourceModule&) = delete;

    // Returns a copy of the resource's bytes, which stays valid after the module is freed. A
    // missing resource and an empty one both give an empty vector, so callers check the size
    // before casting the data.
    std::vector<BYTE> Data(LPCWSTR name, LPCWSTR type) const {
        HRSRC res = FindResourceW(h, name, type);
        if (!res) return {};
        auto* p = static_cast<const BYTE*>(LockResource(LoadResource(h, res)));
        return p ? std::vector<BYTE>(p, p + SizeofResource(h, res)) : std::vector<BYTE>{};
    }

    HMODULE h;
};

#pragma pack(push, 2)
// The 2-byte packing matters for the size: the fields take 14 bytes, and natural alignment would
// pad them to 16 because of the DWORD. An array of entries would then drift by 2 bytes with each
// element.
struct GroupIconEntry {
    BYTE width, height, colors, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
// Six bytes, with the entries following directly behind them in the resource.
struct GroupIconHeader {
    WORD reserved, type, count;
};
#pragma pack(pop)

class ProgramFile : public testing::TestWithParam<Program> {
protected:
    // GetParam() works only inside a running parameterised test, so this must not be called from
    // static code.
    std::wstring Path() const { return WinePath(GetParam().exe); }
};

INSTANTIATE_TEST_SUITE_P(Programs, ProgramFile, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<Program>& info) {
                             // The returned text becomes the suffix of the test's name. GoogleTest
                             // accepts only letters, digits and underscores there, and each suffix
                             // must be unique, so a program name with a space would not do.
                             return Narrow(info.param.name);
                         });

// Explorer's Details tab and version checks read these, through the
// translation the file announces.
TEST_P(ProgramFile, VersionInformationNamesTheProgramAndTheProjectVersion) {
    std::wstring path = Path();
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
    ASSERT_NE(0u, size) << "no version information, error " << GetLastError();
    // VerQueryValueW hands out pointers into this buffer instead of copies. It must outlive fixed,
    // translation and the strings read below.
    std::vector<BYTE> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &len));
    EXPECT_EQ(0xFEEF04BDu, fixed->dwSignature);
    // MAKELONG takes the low word first, so the minor number comes before the major. Version 2.5.7
    // gives 0x00020005 here, and 0x00070000 in the lower half, where the patch number sits above a
    // zero.
    EXPECT_EQ(DWORD(MAKELONG(VERSION_MINOR, VERSION_MAJOR)), fixed->dwFileVersionMS);
    EXPECT_EQ(DWORD(MAKELONG(0, VERSION_PATCH)), fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileVersionMS, fixed->dwProductVersionMS);
    EXPECT_EQ(fixed->dwFileVersionLS, fixed->dwProductVersionLS);
    EXPECT_EQ(DWORD(VFT_APP), fixed->dwFileType);

    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &len));
    // The value is a list of WORD pairs, language then code page, and len counts bytes: 4 bytes
    // are one pair. Only the first pair is used.
    ASSERT_GE(len, 4u);
    wchar_t block[64];
    // Language 0x0409 with code page 0x04B0 gives "\StringFileInfo\040904b0\". The trailing
    // backslash lets a key be appended directly.
    swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\", translation[0], translation[1]);

    std::wstring exeName = std::wstring(GetParam().name) + L".exe";
    std::wstring version = Widen(PROGRAM_VERSION);
    const struct {
        const wchar_t* key;
        std::wstring expected;
    } strings[] = {
        {L"FileDescription", GetParam().description}, {L"ProductName", GetParam().name},
        {L"OriginalFilename", exeName},               {L"InternalName", GetParam().name},
        {L"FileVersion", version},                    {L"ProductVersion", version},
    };
    for (const auto& s : strings) {
        wchar_t* value = nullptr;
        ASSERT_TRUE(VerQueryValueW(info.data(), (std::wstring(block) + s.key).c_str(), reinterpret_cast<void**>(&value),
                                   &len))
            << "no " << Narrow(s.key);
        EXPECT_EQ(s.expected, std::wstring(value)) << Narrow(s.key);
    }
    wchar_t* copyright = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), (std::wstring(block) + L"LegalCopyright").c_str(),
                               reinterpret_cast<void**>(&copyright), &len));
    // The wording is left open; the entry just has to exist and hold text.
    EXPECT_GT(wcslen(copyright), 0u);
}

// The shell shows the first icon group of the file; it must be ours, with
// a 32-bit image for each of the sizes the shell asks for, whose 1-bit mask
// agrees with the alpha channel (readers without alpha use the mask).
TEST_P(ProgramFile, TheFirstIconGroupIsTheProgramsIconAtEverySizeFrom16To48Pixels) {
    ResourceModule module(Path());
    ASSERT_TRUE(module.h) << "error " << GetLastError();

    std::vector<std::wstring> groups;
    // The callback can't capture anything, because it is passed as a plain function pointer. The
    // vector's address travels through the LONG_PTR argument instead.
    EnumResourceNamesW(
        module.h, reinterpret_cast<LPCWSTR>(RT_GROUP_ICON),
        [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR list) -> BOOL {
            // A numeric id arrives as a small integer in the pointer itself and must not be read
            // as a string. It is written as "#1" for id 1.
            reinterpret_cast<std::vector<std::wstring>*>(list)->push_back(
                IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name)) : name);
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&groups));
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(L"MAINICON", groups.front());

    std::vector<BYTE> group = module.Data(L"MAINICON", reinterpret_cast<LPCWSTR>(RT_GROUP_ICON));
    ASSERT_GE(group.size(), sizeof(GroupIconHeader));
    auto* header = reinterpret_cast<const GroupIconHeader*>(group.data());
    ASSERT_EQ(1, header->type);
    // The exact size is checked before the loop, so count can't lead it past the end of the data.
    // Five images need 6 + 5 * 14 = 76 bytes.
    ASSERT_EQ(group.size(), sizeof(GroupIconHeader) + header->count * sizeof(GroupIconEntry));
    auto* entries = reinterpret_cast<const GroupIconEntry*>(header + 1);

    std::set<int> sizes;
    for (int i = 0; i < header->count; ++i) {
        const GroupIconEntry& e = entries[i];
        // The width is a single byte in this format, which is enough for the sizes expected here,
        // up to 48.
        const int px = e.width;
        sizes.insert(px);
        SCOPED_TRACE(testing::Message() << px << " px");
        EXPECT_EQ(e.width, e.height);
        EXPECT_EQ(32, e.bitCount);
        // The group holds only descriptions. The pixels of each image are in a separate RT_ICON
        // resource, found by the entry's id.
        std::vector<BYTE> image = module.Data(MAKEINTRESOURCEW(e.id), reinterpret_cast<LPCWSTR>(RT_ICON));
        ASSERT_EQ(e.bytes, image.size());
        auto* bih = reinterpret_cast<const BITMAPINFOHEADER*>(image.data());
        ASSERT_EQ(px, bih->biWidth);
        ASSERT_EQ(2 * px, bih->biHeight) << "colour and mask";
        ASSERT_EQ(32, bih->biBitCount);
        // Mask rows hold one bit per pixel and are padded to 32 bits: 20 pixels take 4 bytes, 48
        // pixels take 8. A 16 pixel image is thus 40 + 1024 + 64 = 1128 bytes in all.
        const size_t maskStride = (px + 31) / 32 * 4;
        ASSERT_EQ(sizeof(BITMAPINFOHEADER) + px * px * 4 + maskStride * px, image.size());

        // A 32-bit image has no palette, so the colours start right after the header. Four bytes
        // per pixel also mean that these rows need no padding.
        const BYTE* bgra = image.data() + sizeof(BITMAPINFOHEADER);
        const BYTE* mask = bgra + px * px * 4;
        int opaque = 0, disagreeing = 0;
        for (int y = 0; y < px; ++y)
            for (int x = 0; x < px; ++x) {
                BYTE alpha = bgra[(y * px + x) * 4 + 3];
                // The leftmost pixel is the highest bit of its byte: x = 10 is tested in byte 1
                // with 0x80 >> 2 = 0x20. Colour and mask store their rows in the same order, so
                // one y serves both.
                bool masked = mask[y * maskStride + x / 8] & (0x80 >> (x % 8));
                opaque += alpha == 255;
                // A set mask bit means transparent. It must be set exactly where alpha is 0, so
                // partly transparent pixels count as unmasked.
                disagreeing += masked != (alpha == 0);
            }
        EXPECT_GT(opaque, px * px / 3) << "a picture, not an empty square";
        EXPECT_EQ(0, disagreeing);

        // The function takes the RT_ICON bytes without the group, and 0x00030000 is the format
        // version it requires.
        HICON icon = CreateIconFromResourceEx(image.data(), static_cast<DWORD>(image.size()), TRUE, 0x00030000, px, px,
                                              LR_DEFAULTCOLOR);
        EXPECT_TRUE(icon) << "the system cannot decode it";
        if (icon) DestroyIcon(icon);
    }
    // Comparing whole sets catches a missing size as well as an unexpected one.
    EXPECT_EQ((std::set<int>{16, 20, 24, 32, 48}), sizes);
}

// One manifest, at the id the loader reads for a program; it asks for the
// version 6 common controls, and declares per-monitor DPI awareness with the
// older declarations as fall-backs: the forms scale themselves.
TEST_P(ProgramFile, TheManifestAsksForCommonControls6AndPerMonitorDpiAwareness) {
    ResourceModule module(Path());
    ASSERT_TRUE(module.h);

    int manifests = 0;
    EnumResourceNamesW(
        module.h, reinterpret_cast<LPCWSTR>(RT_MANIFEST),
        [](HMODULE m, LPCWSTR type, LPWSTR name, LONG_PTR count) -> BOOL {
            // One id can hold a manifest per language, so names alone would count too few. The
            // counter's address is passed on through both enumerations.
            EnumResourceLanguagesW(
                m, type, name,
                [](HMODULE, LPCWSTR, LPCWSTR, WORD, LONG_PTR n) -> BOOL {
                    ++*reinterpret_cast<int*>(n);
                    return TRUE;
                },
                count);
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&manifests));
    EXPECT_EQ(1, manifests) << "a second manifest (a toolchain default) would make the choice arbitrary";

    std::vector<BYTE> data = module.Data(MAKEINTRESOURCEW(1), reinterpret_cast<LPCWSTR>(RT_MANIFEST));
    ASSERT_FALSE(data.empty()) << "no manifest at CREATEPROCESS_MANIFEST_RESOURCE_ID";
    std::string text(data.begin(), data.end());
    EXPECT_NE(std::string::npos, text.find(R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")"));
    auto element = [&](const std::string& name) {
        // The space after the name keeps "dpiAware" from matching "dpiAwareness", and means the
        // tag must carry an attribute. From <dpiAware xmlns="...">true/pm</dpiAware> the result is
        // "true/pm".
        size_t at = text.find("<" + name + " ");
        if (at == std::string::npos) return std::string("(missing)");
        size_t value = text.find('>', at) + 1;
        return text.substr(value, text.find('<', value) - value);
    };
    EXPECT_EQ("true/pm", element("dpiAware"));
    EXPECT_EQ("PerMonitorV2, PerMonitor", element("dpiAwareness"));

    // The loader's own reading of it: in the context the manifest makes,
    // comctl32.dll comes from the 6.0 common-controls assembly.
    std::wstring path = Path();
    ACTCTXW ctx{};
    ctx.cbSize = sizeof ctx;
    ctx.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    ctx.lpSource = path.c_str();
    ctx.lpResourceName = MAKEINTRESOURCEW(1);
    HANDLE actctx = CreateActCtxW(&ctx);
    ASSERT_NE(INVALID_HANDLE_VALUE, actctx) << "the manifest does not parse, error " << GetLastError();
    ULONG_PTR cookie = 0;
    // FindActCtxSectionStringW searches the thread's active context, so the new context has to be
    // activated first.
    ASSERT_TRUE(ActivateActCtx(actctx, &cookie));
    ACTCTX_SECTION_KEYED_DATA redirect{};
    redirect.cbSize = sizeof redirect;
    BOOL found = FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, L"comctl32.dll",
                                          &redirect);
    std::wstring assembly;
    if (found) {
        DWORD index = redirect.ulAssemblyRosterIndex;
        SIZE_T needed = 0;
        // The first call has no buffer and is made only for the size it stores in needed, so its
        // result is ignored.
        QueryActCtxW(0, actctx, &index, AssemblyDetailedInformationInActivationContext, nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed);
        if (needed && QueryActCtxW(0, actctx, &index, AssemblyDetailedInformationInActivationContext, buffer.data(),
                                   needed, &needed)) {
            auto* detail = reinterpret_cast<ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION*>(buffer.data());
            // The identity string lies inside buffer, which ends with this block, hence the copy
            // into assembly.
            if (detail->lpAssemblyEncodedAssemblyIdentity) assembly = detail->lpAssemblyEncodedAssemblyIdentity;
        }
    }
    // The context is left before the assertions below: a failing ASSERT returns at once and would
    // leave it active for later tests.
    DeactivateActCtx(0, cookie);
    ReleaseActCtx(actctx);
    ASSERT_TRUE(found) << "comctl32.dll is not redirected";
    EXPECT_NE(std::wstring::npos, assembly.find(L"Microsoft.Windows.Common-Controls")) << Narrow(assembly.c_str());
    EXPECT_NE(std::wstring::npos, assembly.find(L"version=\"6.")) << Narrow(assembly.c_str());
}

// This test program carries a MAINICON of its own, as the programs do.
TEST(FormIcon, AFormsWindowShowsItsProgramsIcon) {
    // LoadIconW gives a shared icon: loading it again yields the same handle, which lets handles
    // be compared, and it must not be destroyed.
    HICON programIcon = LoadIconW(GetModuleHandleW(nullptr), L"MAINICON");
    ASSERT_TRUE(programIcon);
    auto* form = new TForm(nullptr);
    HWND window = form->Handle();
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(programIcon), GetClassLongPtrW(window, GCLP_HICON));

    // The caption's and the task switcher's icons are drawn for the
    // window's resolution, and follow it to another.
    auto iconSize = [&](WPARAM which) {
        auto icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, which, 0));
        ICONINFO info{};
        if (!icon || !GetIconInfo(icon, &info)) return 0;
        BITMAP bm{};
        GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
        if (info.hbmColor) DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        return static_cast<int>(bm.bmWidth);
    };
    const int ppi = form->CurrentPPI();
    EXPECT_EQ(GetSystemMetricsForPPI(SM_CXSMICON, ppi), iconSize(ICON_SMALL));
    EXPECT_EQ(GetSystemMetricsForPPI(SM_CXICON, ppi), iconSize(ICON_BIG));
    RECT r;
    GetWindowRect(window, &r);
    // Half as much resolution again, such as 144 after 96. The window's present rectangle is
    // passed as the suggested one, since only the icons matter here.
    SendMessageW(window, WM_DPICHANGED, msg::PackDpi(ppi * 3 / 2), msg::PackRect(&r));
    EXPECT_EQ(GetSystemMetricsForPPI(SM_CXSMICON, ppi * 3 / 2), iconSize(ICON_SMALL));
    EXPECT_EQ(GetSystemMetricsForPPI(SM_CXICON, ppi * 3 / 2), iconSize(ICON_BIG));
    delete form;
}

} // namespace
