// The MRU components against the bare registry calls they must make for
// the same result. Two floors:
//
//   the store's floor, the calls the list's own contract needs: every
//     operation opens the key and closes it again (the list is shared with
//     other programs and never cached), AddFile reads the section, erases
//     it and writes it anew, the pop-up asks for the count and then for each
//     entry, each a separate operation;
//   the bare minimum, the fewest calls for the same end state, one key
//     opened once, values overwritten in place.
//
//   AddFile on a full list of ten, recording a file that is not in it;
//   the pop-up rebuild (TMRUPopupMenu's pop-up hook: read the count and
//     every entry, build the items) with ten entries, the newest of them the
//     current file, separator and clear item on; both floors also create a
//     native popup menu with the same eleven items.
//
// Ours and the floor take turns in each round; each sample is the mean of a
// batch of operations, and the table shows the median over the rounds.
//
//   mru_bench [--rounds=N] [--batch=K]
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "MRUFiles/MRUFiles.h"
#include "MRUFiles/MRUPopupMenu.h"

using bench::Median;
using bench::NowMs;

namespace {

const wchar_t* const kKey = L"Software\\VclBench\\MRU";
constexpr int kFull = 10;
constexpr int kNames = kFull + 1;  // the one left out is always new

std::wstring FileName(int i) { return L"C:\\Users\\bench\\Documents\\report " + std::to_wstring(i) + L".txt"; }

// The pop-up hook made callable.
class BenchMenu : public TMRUPopupMenu {
public:
    using TMRUPopupMenu::TMRUPopupMenu;
    void Rebuild() { DoPopup(this); }
};

// Stores the names 0..9 ("0" the newest), as AddFile leaves them.
void StoreFullList() {
    RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    HKEY section;
    RegCreateKeyExW(HKEY_CURRENT_USER, (std::wstring(kKey) + L"\\MRU_Files").c_str(), 0, nullptr,
                    REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &section, nullptr);
    for (int i = 0; i < kFull; ++i) {
        const std::wstring text = FileName(i);
        RegSetValueExW(section, std::to_wstring(i).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    RegCloseKey(section);
}

// A native popup menu filled item by item, as the floors build theirs.
class NativeMenu {
public:
    NativeMenu() : FMenu(CreatePopupMenu()) {}
    ~NativeMenu() { DestroyMenu(FMenu); }
    NativeMenu(const NativeMenu&) = delete;
    NativeMenu& operator=(const NativeMenu&) = delete;
    void Insert(UINT type, const wchar_t* text, UINT id) {
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_FTYPE | MIIM_ID | (text ? MIIM_STRING : 0);
        item.fType = type;
        item.wID = id;
        item.dwTypeData = const_cast<wchar_t*>(text);
        InsertMenuItemW(FMenu, FPosition++, TRUE, &item);
    }

private:
    HMENU FMenu;
    UINT FPosition = 0;
};

// The floor of AddFile for a name that is not stored, on a full list.
void BareAddFile(const std::wstring& fileName) {
    HKEY key, section;
    RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
    RegOpenKeyExW(key, L"MRU_Files", 0, KEY_ALL_ACCESS, &section);
    std::vector<std::wstring> list{fileName};
    wchar_t name[32];
    wchar_t data[MAX_PATH + 1];
    for (DWORD i = 0;; ++i) {
        DWORD nameLength = std::size(name), type, size = sizeof data;
        if (RegEnumValueW(section, i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) !=
            ERROR_SUCCESS)
            break;
        list.emplace_back(data);
    }
    list.resize(kFull);
    for (size_t i = 0; i < list.size(); ++i)
        RegSetValueExW(section, std::to_wstring(i).c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(list[i].c_str()),
                       static_cast<DWORD>((list[i].size() + 1) * sizeof(wchar_t)));
    RegCloseKey(section);
    RegCloseKey(key);
}

// The floor of the pop-up rebuild: the reads and a native menu of the same
// items.
void BareRebuild(const std::wstring& current) {
    HKEY key, section;
    RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
    RegOpenKeyExW(key, L"MRU_Files", 0, KEY_READ, &section);
    DWORD count = 0;
    RegQueryInfoKeyW(section, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                     nullptr, nullptr);
    NativeMenu menu;
    for (DWORD i = 0; i < count; ++i) {
        wchar_t data[MAX_PATH + 1];
        DWORD type, size = sizeof data;
        if (RegQueryValueExW(section, std::to_wstring(i).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data),
                             &size) != ERROR_SUCCESS)
            continue;
        if (CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, data, -1, current.c_str(), -1) == CSTR_EQUAL)
            continue;
        menu.Insert(MFT_STRING, data, i + 1);
    }
    menu.Insert(MFT_SEPARATOR, nullptr, 100);
    menu.Insert(MFT_STRING, L"Empty MRU Files", 101);
    RegCloseKey(section);
    RegCloseKey(key);
}

// Opens the key and its section as each operation of the list does.
struct SectionKey {
    HKEY Key = nullptr, Section = nullptr;
    explicit SectionKey(REGSAM sectionAccess = KEY_ALL_ACCESS) {
        RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &Key,
                        nullptr);
        RegOpenKeyExW(Key, L"MRU_Files", 0, sectionAccess, &Section);
    }
    ~SectionKey() {
        if (Section) RegCloseKey(Section);
        RegCloseKey(Key);
    }
};

// The store's floor of AddFile: read the names, then each value, erase the
// section, write the new list.
void StoreAddFile(const std::wstring& fileName) {
    std::vector<std::wstring> list{fileName};
    {
        SectionKey k;
        std::vector<std::wstring> names;
        wchar_t name[32];
        for (DWORD i = 0;; ++i) {
            DWORD nameLength = std::size(name);
            if (RegEnumValueW(k.Section, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            names.emplace_back(name);
        }
        for (const std::wstring& n : names) {
            wchar_t data[MAX_PATH + 1];
            DWORD type, size = sizeof data;
            if (RegQueryValueExW(k.Section, n.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data), &size) ==
                ERROR_SUCCESS)
                list.emplace_back(data);
        }
        RegCloseKey(k.Section);
        k.Section = nullptr;
        RegDeleteTreeW(k.Key, L"MRU_Files");
        list.resize(kFull);
        HKEY section;
        RegCreateKeyExW(k.Key, L"MRU_Files", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &section,
                        nullptr);
        for (size_t i = 0; i < list.size(); ++i)
            RegSetValueExW(section, std::to_wstring(i).c_str(), 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(list[i].c_str()),
                           static_cast<DWORD>((list[i].size() + 1) * sizeof(wchar_t)));
        RegCloseKey(section);
    }
}

// The store's floor of the pop-up rebuild: the count, then each entry, each
// through its own opening of the key.
void StoreRebuild(const std::wstring& current) {
    DWORD count = 0;
    {
        SectionKey k(KEY_READ);
        RegQueryInfoKeyW(k.Section, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                         nullptr, nullptr);
    }
    NativeMenu menu;
    for (DWORD i = 0; i < count; ++i) {
        wchar_t data[MAX_PATH + 1];
        DWORD type, size = sizeof data;
        LSTATUS status;
        {
            SectionKey k(KEY_READ);
            status = RegQueryValueExW(k.Section, std::to_wstring(i).c_str(), nullptr, &type,
                                      reinterpret_cast<BYTE*>(data), &size);
        }
        if (status != ERROR_SUCCESS) continue;
        if (CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, data, -1, current.c_str(), -1) == CSTR_EQUAL)
            continue;
        menu.Insert(MFT_STRING, data, i + 1);
    }
    menu.Insert(MFT_SEPARATOR, nullptr, 100);
    menu.Insert(MFT_STRING, L"Empty MRU Files", 101);
}

// Mean milliseconds of `batch` calls of `op`.
template <class Op>
double Batch(int batch, Op op) {
    const double t0 = NowMs();
    for (int k = 0; k < batch; ++k) op(k);
    return (NowMs() - t0) / batch;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const int rounds = bench::IntArg(argc, argv, L"--rounds", 15);
    const int batch = bench::IntArg(argc, argv, L"--batch", 20);

    TMRUFiles files(nullptr);
    files.SetKeyName(FromW(kKey));
    files.SetMaxCount(kFull);
    BenchMenu menu(nullptr);
    menu.SetMRUFiles(&files);
    menu.SetAllowEmptyMRUFiles(true);
    menu.SetCurrentFile(FromW(FileName(0).c_str()));

    // Each AddFile records the name that dropped off the end last time, so
    // the list stays full and every call inserts and trims.
    int next = kFull;
    auto ourAdd = [&](int) {
        files.AddFile(FromW(FileName(next).c_str()));
        next = (next + 1) % kNames;
    };
    auto bareAdd = [&](int) {
        BareAddFile(FileName(next));
        next = (next + 1) % kNames;
    };
    auto storeAdd = [&](int) {
        StoreAddFile(FileName(next));
        next = (next + 1) % kNames;
    };
    const std::wstring current = FileName(0);
    auto ourRebuild = [&](int) { menu.Rebuild(); };
    auto bareRebuild = [&](int) { BareRebuild(current); };
    auto storeRebuild = [&](int) { StoreRebuild(current); };

    std::vector<double> add, addFloor, addBare, pop, popFloor, popBare;
    for (int round = -1; round < rounds; ++round) {  // round -1 warms up
        StoreFullList();
        next = kFull;
        const double a = Batch(batch, ourAdd);
        StoreFullList();
        next = kFull;
        const double af = Batch(batch, storeAdd);
        StoreFullList();
        next = kFull;
        const double ab = Batch(batch, bareAdd);
        StoreFullList();
        const double p = Batch(batch, ourRebuild);
        const double pf = Batch(batch, storeRebuild);
        const double pb = Batch(batch, bareRebuild);
        if (round < 0) continue;
        add.push_back(a);
        addFloor.push_back(af);
        addBare.push_back(ab);
        pop.push_back(p);
        popFloor.push_back(pf);
        popBare.push_back(pb);
    }
    if (files.GetFileCount() != kFull || menu.Items()->Count() != kFull + 1) {
        std::fprintf(stderr, "unexpected state: %d entries, %d items\n", files.GetFileCount(), menu.Items()->Count());
        return 1;
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, kKey);

    std::printf("MRU, %d rounds of %d operations, medians of the per-operation means:\n", rounds, batch);
    std::printf("  AddFile %.3f ms, store's floor %.3f ms, bare minimum %.3f ms\n", Median(add), Median(addFloor),
                Median(addBare));
    std::printf("  rebuild %.3f ms, store's floor %.3f ms, bare minimum %.3f ms\n", Median(pop), Median(popFloor),
                Median(popBare));
    const std::string r = " (" + std::to_string(rounds) + " x " + std::to_string(batch) + ")";
    bench::Row("AddFile, full list of ten" + r, "floor (the store's registry calls)", bench::FormatMs(Median(addFloor)),
               1.0, "-", -1);
    bench::Row("AddFile, full list of ten" + r, "bare minimum (one open, overwrite)", bench::FormatMs(Median(addBare)),
               Median(addBare) / Median(addFloor), "-", -1);
    bench::Row("AddFile, full list of ten" + r, "TMRUFiles::AddFile", bench::FormatMs(Median(add)),
               Median(add) / Median(addFloor), "<= 1.5", Median(add) / Median(addFloor) <= 1.5);
    bench::Row("pop-up rebuild, ten entries" + r, "floor (the store's reads + InsertMenuItemW)",
               bench::FormatMs(Median(popFloor)), 1.0, "-", -1);
    bench::Row("pop-up rebuild, ten entries" + r, "bare minimum (one open)", bench::FormatMs(Median(popBare)),
               Median(popBare) / Median(popFloor), "-", -1);
    bench::Row("pop-up rebuild, ten entries" + r, "TMRUPopupMenu rebuild", bench::FormatMs(Median(pop)),
               Median(pop) / Median(popFloor), "<= 1.5", Median(pop) / Median(popFloor) <= 1.5);
    return 0;
}
