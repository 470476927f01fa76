#include "MRUFiles/MRUFiles.h"

#include "vcl/FormReader.h"
#include "vcl/Registry.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

const TClassInfo TMRUFiles::StaticClass{
    u"TMRUFiles",
    &TComponent::StaticClass,
    {
        {u"KeyName",
         [](TPersistent& self, const TValue& value, TReader& reader) {
             static_cast<TMRUFiles&>(self).SetKeyName(reader.Str(value));
         }},
        {u"MaxCount",
         [](TPersistent& self, const TValue& value, TReader& reader) {
             static_cast<TMRUFiles&>(self).SetMaxCount(reader.Int32(value));
         }},
    },
    VclFactory<TMRUFiles>};

namespace {

const String SectionName = u"MRU_Files";
const String MissingEntryText = u"Error!!!";

// How long an operation waits for another program to finish with the list.
// The operations hold the lock for a few registry calls only, so running
// into this means the holder hangs; an error is better than hanging too.
constexpr DWORD LockTimeoutMs = 30000;

// Longest key part kept readable in a lock name; object names are limited
// to MAX_PATH characters.
constexpr size_t LockNameKeyChars = 180;

String KeyPath(const String& keyName) {
    return !keyName.empty() && keyName.front() == u'\\' ? keyName.substr(1) : keyName;
}


// Holds the key's lock for its lifetime. A mutex left by a program that
// ended while holding it (WAIT_ABANDONED) counts as acquired: such a program
// must not block every other one.
class TMRULock {
public:
    explicit TMRULock(const String& keyName) {
        const String name = TMRUFiles::LockName(keyName);
        FMutex = CreateMutexW(nullptr, FALSE, WStr(name));
        if (!FMutex)
            throw ERegistryException(Format(u"Failed to create the lock %s of the registry key %s (system error %s)",
                                            {name, KeyPath(keyName), IntToStr(GetLastError())}));
        DWORD result = WaitForSingleObject(FMutex, LockTimeoutMs);
        if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED) {
            const DWORD error = result == WAIT_FAILED ? GetLastError() : result;
            CloseHandle(FMutex);
            if (result == WAIT_TIMEOUT)
                throw ERegistryException(
                    Format(u"Timed out waiting for another program to release the registry key %s",
                           {KeyPath(keyName)}));
            throw ERegistryException(Format(u"Failed to lock the registry key %s (system error %s)",
                                            {KeyPath(keyName), IntToStr(error)}));
        }
    }
    ~TMRULock() {
        ReleaseMutex(FMutex);
        CloseHandle(FMutex);
    }
    TMRULock(const TMRULock&) = delete;
    TMRULock& operator=(const TMRULock&) = delete;

private:
    HANDLE FMutex;
};

bool IsDecimal(const String& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](Char c) { return c >= u'0' && c <= u'9'; });
}

// Numeric order of two decimal names of any length.
bool DecimalLess(const String& a, const String& b) {
    size_t za = std::min(a.find_first_not_of(u'0'), a.size());
    size_t zb = std::min(b.find_first_not_of(u'0'), b.size());
    size_t la = a.size() - za, lb = b.size() - zb;
    if (la != lb) return la < lb;
    return a.compare(za, la, b, zb, lb) < 0;
}

struct TEntry {
    String Name;
    String Text;
};

// The section's entries in the numeric order of their names, which is the
// order AddFile wrote them in whatever order the registry lists them (Wine
// sorts by name: "0", "1", "10", "2"). Names that are not decimal numbers
// follow, in the registry's order. A value that is not a string raises
// ERegistryException.
std::vector<TEntry> ReadEntries(const TRegIniFile& store) {
    TStringList names;
    store.ReadSection(SectionName, names);
    std::vector<TEntry> entries;
    entries.reserve(static_cast<size_t>(names.Count()));
    for (int i = 0; i < names.Count(); ++i) entries.push_back({names[i], String()});
    std::stable_sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
        bool da = IsDecimal(a.Name), db = IsDecimal(b.Name);
        if (da != db) return da;
        return da && DecimalLess(a.Name, b.Name);
    });
    for (TEntry& entry : entries) entry.Text = store.ReadString(SectionName, entry.Name, String());
    return entries;
}

// Puts the section back as it was read, as far as the store lets us; the
// error that made the rewrite fail is what the caller has to hear about.
void RestoreEntries(TRegIniFile& store, const std::vector<TEntry>& entries) noexcept {
    try {
        store.EraseSection(SectionName);
        for (const TEntry& entry : entries) store.WriteString(SectionName, entry.Name, entry.Text);
    } catch (...) {
    }
}

} // namespace

// One lock per key path as the registry tells keys apart (letter case
// ignored), the same in every program of the logon session.
String TMRUFiles::LockName(const String& keyName) {
    String path = KeyPath(keyName);
    String upper = path;
    if (!path.empty()) {
        // The invariant mapping is the same in every process, whatever its
        // locale, and folds non-ASCII letters much as key names compare.
        int length = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, WStr(path), static_cast<int>(path.size()),
                                   nullptr, 0, nullptr, nullptr, 0);
        if (length > 0) {
            upper.assign(static_cast<size_t>(length), u'\0');
            LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, WStr(path), static_cast<int>(path.size()),
                          reinterpret_cast<wchar_t*>(upper.data()), length, nullptr, nullptr, 0);
        } else {
            for (Char& c : upper) c = AsciiUpCase(c);
        }
    }
    // "\" is not allowed in an object name below its namespace.
    std::replace(upper.begin(), upper.end(), u'\\', u'/');
    if (upper.size() > LockNameKeyChars) {
        // Keep the name short enough and still one per key: the start of
        // the path and a hash of all of it.
        uint64_t hash = 14695981039346656037ull; // FNV-1a
        for (Char c : upper) {
            hash = (hash ^ (c & 0xFF)) * 1099511628211ull;
            hash = (hash ^ (c >> 8)) * 1099511628211ull;
        }
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
        upper = upper.substr(0, LockNameKeyChars - 17) + u"#" + AsciiToString(hex);
    }
    return u"Local\\VclMRUFiles-" + upper;
}

TMRUFiles::TMRUFiles(TComponent* AOwner) : TComponent(AOwner), FMaxCount(10), FKeyName(u"My_App_MRU_Files") {}

void TMRUFiles::SetMaxCount(int32_t value) {
    if (value >= 0) FMaxCount = value;
}

void TMRUFiles::WriteEntry(TRegIniFile& store, int32_t position, const String& fileName) {
    store.WriteString(SectionName, IntToStr(position), fileName);
}

void TMRUFiles::AddFile(const String& fileName) {
    TMRULock lock(FKeyName);
    TRegIniFile store(FKeyName);
    // Read everything before anything is changed: a value of another type
    // raises here and leaves the store as it was.
    const std::vector<TEntry> saved = ReadEntries(store);

    TStringList files;
    for (const TEntry& entry : saved)
        if (!entry.Text.empty()) files.Add(entry.Text);
    int found = -1;
    for (int i = 0; i < files.Count() && found < 0; ++i)
        if (SameTextAscii(files[i], fileName)) found = i;
    if (found >= 0)
        files.Move(found, 0); // the stored spelling stays
    else
        files.Insert(0, fileName);
    while (files.Count() > FMaxCount) files.Delete(files.Count() - 1);

    try {
        store.EraseSection(SectionName);
        for (int position = 0; position < files.Count(); ++position) WriteEntry(store, position, files[position]);
    } catch (...) {
        RestoreEntries(store, saved);
        throw;
    }
}

int32_t TMRUFiles::GetFileCount() const {
    TMRULock lock(FKeyName);
    TRegIniFile store(FKeyName);
    TStringList names;
    store.ReadSection(SectionName, names);
    return names.Count();
}

String TMRUFiles::GetFile(int32_t index) const {
    TMRULock lock(FKeyName);
    TRegIniFile store(FKeyName);
    return store.ReadString(SectionName, IntToStr(index), MissingEntryText);
}

void TMRUFiles::ClearFiles() {
    TMRULock lock(FKeyName);
    TRegIniFile store(FKeyName);
    store.EraseSection(SectionName);
}
