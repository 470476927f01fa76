#include "MRUFiles/MRUFiles.h"

#include "vcl/core/FormReader.h"
#include "vcl/Registry.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

const TClassInfo TMRUFiles::StaticClass{
    u"TMRUFiles",
    &TComponent::StaticClass,
    {
        {u"KeyName", Prop<&TMRUFiles::SetKeyName>},
        {u"MaxCount", Prop<&TMRUFiles::SetMaxCount>},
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


// Waits for `mutex` for at most `timeoutMs`. Meanwhile the thread's windows
// go on painting and answering the messages sent to them (by the system and
// other programs), so a wait on a slow holder looks like no hang; input and
// posted messages stay queued, so no command of the user's runs in the
// middle of an operation on the list.
DWORD WaitAnswering(HANDLE mutex, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        // PeekMessage also delivers the sent messages.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT)) DispatchMessageW(&message);
        const DWORD waited = GetTickCount() - start;
        const DWORD left = waited >= timeoutMs ? 0 : timeoutMs - waited;
        const DWORD result = MsgWaitForMultipleObjects(1, &mutex, FALSE, left, QS_PAINT | QS_SENDMESSAGE);
        if (result != WAIT_OBJECT_0 + 1) return result;
    }
}

// Holds the key's lock for its lifetime. A mutex left by a program that
// ended while holding it (WAIT_ABANDONED) counts as acquired: such a program
// must not block every other one.
class TMRULock {
public:
    TMRULock(HANDLE mutex, const String& keyName) : FMutex(mutex) {
        DWORD result = WaitAnswering(FMutex, LockTimeoutMs);
        if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED) {
            const DWORD error = result == WAIT_FAILED ? GetLastError() : result;
            if (result == WAIT_TIMEOUT)
                throw ERegistryException(
                    Format(u"Timed out waiting for another program to release the registry key %s",
                           {KeyPath(keyName)}));
            throw ERegistryException(Format(u"Failed to lock the registry key %s (system error %s)",
                                            {KeyPath(keyName), IntToStr(error)}));
        }
    }
    ~TMRULock() { ReleaseMutex(FMutex); }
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

// The position an entry name stands for: "0", "1", ... as AddFile writes
// them, without sign or leading zeros; -1 for any other name.
int32_t PositionOf(const String& name) {
    if (!IsDecimal(name) || name.size() > 9 || (name.size() > 1 && name.front() == u'0')) return -1;
    int32_t position = 0;
    for (Char c : name) position = position * 10 + (c - u'0');
    return position;
}

struct TEntry {
    String Name;
    String Text;
};

// The section's text entries in the numeric order of their names, which is
// the order AddFile wrote them in whatever order the registry lists them
// (Wine sorts by name: "0", "1", "10", "2"). Names that are not decimal
// numbers follow, in the registry's order.
std::vector<TEntry> InListOrder(const std::vector<TRegIniEntry>& values) {
    std::vector<TEntry> entries;
    entries.reserve(values.size());
    for (const TRegIniEntry& value : values) entries.push_back({value.Name, value.Text});
    std::stable_sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
        bool da = IsDecimal(a.Name), db = IsDecimal(b.Name);
        if (da != db) return da;
        return da && DecimalLess(a.Name, b.Name);
    });
    return entries;
}

// The section's entries in list order; a value that is not a string raises
// ERegistryException before anything has been changed.
std::vector<TEntry> ReadEntries(const TRegIniFile& store) {
    std::vector<TRegIniEntry> values;
    store.ReadSectionEntries(SectionName, values, true);
    return InListOrder(values);
}

// The files of the list: the entries' texts in order, without the empty ones
// and without a text that repeats an earlier one. AddFile never stores a
// file twice; a repeat is what a rewrite that was cut off leaves (see
// Rewrite), and dropping it gives the list back whole.
std::vector<String> FilesOf(const std::vector<TEntry>& entries) {
    std::vector<String> files;
    std::unordered_set<String> seen;
    for (const TEntry& entry : entries)
        if (!entry.Text.empty() && seen.insert(entry.Text).second) files.push_back(entry.Text);
    return files;
}

bool HasRepeats(const std::vector<TEntry>& entries) {
    std::unordered_set<String> seen;
    for (const TEntry& entry : entries)
        if (!entry.Text.empty() && !seen.insert(entry.Text).second) return true;
    return false;
}

// Whether the section has the form AddFile (or a rewrite cut off) leaves:
// plain REG_SZ values named "0" to the count less one.
bool IsAsWritten(const std::vector<TRegIniEntry>& values) {
    std::vector<bool> named(values.size());
    for (const TRegIniEntry& value : values) {
        const int32_t p = PositionOf(value.Name);
        if (!value.IsPlainText() || p < 0 || p >= static_cast<int32_t>(values.size()) || named[p]) return false;
        named[p] = true;
    }
    return true;
}

using TWriteEntry = std::function<void(int32_t position, const String& fileName)>;

// Turns the section holding `stored` (as read, in list order) into `files`
// stored as "0", "1", .... Setting a value replaces it in one step, but a
// program can end between two steps (killed, or its machine stopped), and
// the list must then still be whole for the next program. So nothing is
// erased first; the steps go in this order:
//  1. an entry whose place is overwritten before its new place is written
//     (one that moves towards the front) or that will not stay (trimmed) is
//     first copied past the end of the stored list;
//  2. the new list is written from its last position to its first, so an
//     entry that moves back is written at its new place before its old place
//     is overwritten;
//  3. the values that are not part of the new list (the copies, trimmed
//     entries, names of other forms) and any subkeys are deleted.
// Cut off anywhere, the section holds every file of the list before or of
// the list after, some of them twice; FilesOf drops the later of two equal
// entries and gives back one of the two lists, except that an entry that
// was moving to the front may be found at the end.
void Rewrite(TRegIniFile& store, const std::vector<TEntry>& stored, const std::vector<String>& files,
             const TWriteEntry& write) {
    const int32_t count = static_cast<int32_t>(files.size());
    if (count == 0) {
        store.EraseSection(SectionName); // with an empty list the section stays absent
        return;
    }
    std::unordered_map<String, int32_t> newPosition;
    for (int32_t p = 0; p < count; ++p) newPosition.emplace(files[static_cast<size_t>(p)], p);
    int32_t firstCopy = count;
    for (const TEntry& entry : stored) firstCopy = std::max(firstCopy, PositionOf(entry.Name) + 1);

    int32_t nextCopy = firstCopy;
    for (const TEntry& entry : stored) {
        const int32_t p = PositionOf(entry.Name);
        if (p < 0 || p >= count || entry.Text.empty()) continue; // not overwritten, or nothing to keep
        auto found = newPosition.find(entry.Text);
        if (found == newPosition.end() || found->second < p) write(nextCopy++, entry.Text);
    }
    for (int32_t p = count - 1; p >= 0; --p) write(p, files[static_cast<size_t>(p)]);
    for (const TEntry& entry : stored)
        if (PositionOf(entry.Name) < 0 || PositionOf(entry.Name) >= count) store.DeleteKey(SectionName, entry.Name);
    for (int32_t p = firstCopy; p < nextCopy; ++p) store.DeleteKey(SectionName, IntToStr(p));
    TStringList subkeys;
    store.ReadSubSections(SectionName, subkeys);
    for (int i = 0; i < subkeys.Count(); ++i) store.EraseSection(SectionName + u"\\" + subkeys[i]);
}

// Puts the section back as it was read, as far as the store lets us; the
// error that made the rewrite fail is what the caller has to hear about.
void RestoreEntries(TRegIniFile& store, const std::vector<TEntry>& entries) noexcept {
    try {
        std::unordered_set<String> names;
        for (const TEntry& entry : entries) {
            store.WriteString(SectionName, entry.Name, entry.Text);
            names.insert(entry.Name);
        }
        TStringList now;
        store.ReadSection(SectionName, now);
        for (int i = 0; i < now.Count(); ++i)
            if (!names.count(now[i])) store.DeleteKey(SectionName, now[i]);
        if (entries.empty()) store.EraseSection(SectionName);
    } catch (...) {
    }
}

// The store for an operation that only reads. Full access is asked first,
// as for every operation, so that a missing key is created as before; a key
// the user may only read is then read with read access. When that fails too
// the error of the first attempt is the one to report.
std::unique_ptr<TRegIniFile> OpenForReading(const String& keyName) {
    try {
        return std::make_unique<TRegIniFile>(keyName);
    } catch (const ERegistryException&) {
        const std::exception_ptr refused = std::current_exception();
        try {
            return std::make_unique<TRegIniFile>(keyName, KEY_READ);
        } catch (const ERegistryException&) {
        }
        std::rethrow_exception(refused);
    }
}

// Whether the values of the section may be changed through `store`.
bool MayWriteSection(const TRegIniFile& store) {
    if ((store.Access() & KEY_SET_VALUE) != KEY_SET_VALUE) return false;
    HKEY section = nullptr;
    if (RegOpenKeyExW(store.CurrentKey(), WStr(SectionName), 0, KEY_SET_VALUE, &section) != ERROR_SUCCESS)
        return false;
    RegCloseKey(section);
    return true;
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
            length = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, WStr(path), static_cast<int>(path.size()),
                                   reinterpret_cast<wchar_t*>(upper.data()), length, nullptr, nullptr, 0);
        }
        // A name not mapped would be no name of this key's: keys that
        // differ would share a lock, or keys the registry takes as one
        // would not.
        if (length <= 0)
            throw ERegistryException(Format(u"Failed to make the lock name of the registry key %s (system error %s)",
                                            {path, IntToStr(GetLastError())}));
        upper.resize(static_cast<size_t>(length));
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

TMRUFiles::~TMRUFiles() {
    if (FLockMutex) CloseHandle(FLockMutex);
}

// The mutex handle stays open while the key stays the same: opening it for
// every operation would double the system calls the lock costs, and the
// pop-up menu makes one operation per entry.
void* TMRUFiles::LockMutex() const {
    if (FLockMutex && FKeyName == FLockMutexKey) return FLockMutex;
    if (FLockMutex) CloseHandle(FLockMutex);
    FLockMutex = nullptr;
    const String name = LockName(FKeyName);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, WStr(name));
    if (!mutex)
        throw ERegistryException(Format(u"Failed to create the lock %s of the registry key %s (system error %s)",
                                        {name, KeyPath(FKeyName), IntToStr(GetLastError())}));
    FLockMutex = mutex;
    FLockMutexKey = FKeyName;
    return FLockMutex;
}

void TMRUFiles::SetMaxCount(int32_t value) {
    if (value >= 0) FMaxCount = value;
}

void TMRUFiles::WriteEntry(TRegIniFile& store, int32_t position, const String& fileName) {
    store.WriteString(SectionName, IntToStr(position), fileName);
}

void TMRUFiles::AddFile(const String& fileName) {
    TMRULock lock(LockMutex(), FKeyName);
    TRegIniFile store(FKeyName);
    // Read everything before anything is changed: a value of another type
    // raises here and leaves the store as it was.
    const std::vector<TEntry> stored = ReadEntries(store);

    TStringList files;
    for (const String& file : FilesOf(stored)) files.Add(file);
    int found = -1;
    for (int i = 0; i < files.Count() && found < 0; ++i)
        if (SameTextAscii(files[i], fileName)) found = i;
    if (found >= 0)
        files.Move(found, 0); // the stored spelling stays
    else
        files.Insert(0, fileName);
    while (files.Count() > FMaxCount) files.Delete(files.Count() - 1);

    std::vector<String> newList;
    newList.reserve(static_cast<size_t>(files.Count()));
    for (int i = 0; i < files.Count(); ++i) newList.push_back(files[i]);
    try {
        Rewrite(store, stored, newList,
                [this, &store](int32_t position, const String& file) { WriteEntry(store, position, file); });
    } catch (...) {
        RestoreEntries(store, stored);
        throw;
    }
}

int32_t TMRUFiles::GetFileCount() const {
    TMRULock lock(LockMutex(), FKeyName);
    const std::unique_ptr<TRegIniFile> opened = OpenForReading(FKeyName);
    TRegIniFile& store = *opened;
    std::vector<TRegIniEntry> values;
    store.ReadSectionEntries(SectionName, values, false);
    // A list in the form AddFile writes, with a file in it twice, is what a
    // program that ended in the middle of a rewrite leaves; it is put right
    // before anyone counts on it (readers ask for the count first). Any
    // other section is counted as it is: a value of another type is for
    // GetFile and AddFile to report, and text in other forms was stored by
    // someone else. A user who may only read gets the list as stored.
    if (IsAsWritten(values) && MayWriteSection(store)) {
        const std::vector<TEntry> stored = InListOrder(values);
        if (HasRepeats(stored)) {
            const std::vector<String> files = FilesOf(stored);
            Rewrite(store, stored, files, [&store](int32_t position, const String& file) {
                store.WriteString(SectionName, IntToStr(position), file);
            });
            return static_cast<int32_t>(files.size());
        }
    }
    return static_cast<int32_t>(values.size());
}

// Without the lock: one value is read in one registry call, and a rewrite
// never removes a position below the new count before writing it (entries
// are overwritten in place), so a reader sees the old file or the new one
// there, never a gap. The lock could not hold a reader's count and its
// entries together anyway, since each is an operation of its own, and the
// pop-up menu makes one per entry.
String TMRUFiles::GetFile(int32_t index) const {
    String fileName;
    return TryGetFile(index, fileName) ? fileName : MissingEntryText;
}

bool TMRUFiles::TryGetFile(int32_t index, String& fileName) const {
    return OpenForReading(FKeyName)->TryReadString(SectionName, IntToStr(index), fileName);
}

void TMRUFiles::ClearFiles() {
    TMRULock lock(LockMutex(), FKeyName);
    TRegIniFile store(FKeyName);
    store.EraseSection(SectionName);
}
