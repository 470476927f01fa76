/*
 * Reads and writes text in the Windows registry through one open key, and builds on it the
 * section, ident and value view of an INI file: a section is a subkey, an ident a value name. Work
 * on values needs an open key, and OpenedKey raises when there is none. TRegistry's OpenKey,
 * DeleteKey and DeleteValue return false and leave the system's code in FLastError, while failed
 * reads and writes of text raise ERegistryException. TRegIniFile opens its key in the constructor,
 * reads through handles closed when the call ends, and keeps one section handle between writes.
 */
#include "vcl/Registry.h"

#include <algorithm>
#include <cstring>
#include <vector>

const TClassInfo TRegistry::StaticClass{u"TRegistry", &TObject::StaticClass};
const TClassInfo TRegIniFile::StaticClass{u"TRegIniFile", &TRegistry::StaticClass};

namespace {

// The predefined root handles are not real handles: they are never closed.
bool IsPredefinedKey(HKEY key) {
    // The system's root handles are fixed numbers counted up from HKEY_CLASSES_ROOT,
    // HKEY_CURRENT_USER being the next one. A range test over 256 values therefore recognises them
    // without listing each.
    const auto value = reinterpret_cast<ULONG_PTR>(key);
    return value >= reinterpret_cast<ULONG_PTR>(HKEY_CLASSES_ROOT) &&
           value <= reinterpret_cast<ULONG_PTR>(HKEY_CLASSES_ROOT) + 0xFF;
}

// A key handle closed when it goes out of scope. Opening "" below a key may
// give back the very handle it was opened from, which the owner of that
// handle still needs; such a handle, and a predefined one, is not closed.
class KeyHandle {
public:
    KeyHandle() = default;
    ~KeyHandle() { Reset(); }
    // A copy would hold the same handle and close it a second time, when the number may already
    // belong to another key.
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;

    HKEY Get() const { return FKey; }
    void Reset() {
        // Closes only an owned handle. Clearing FKey afterwards makes a second Reset, or the
        // destructor after it, do nothing.
        if (FKey && FOwned) RegCloseKey(FKey);
        FKey = nullptr;
    }
    // Takes a handle that RegOpenKeyExW/RegCreateKeyExW returned for a path
    // below `parent`.
    void Adopt(HKEY key, HKEY parent) {
        // The old handle must go first, while FOwned still describes it; setting FOwned for the
        // new key beforehand could leak the old one or close a handle that belongs to someone
        // else.
        Reset();
        FKey = key;
        FOwned = key != parent && !IsPredefinedKey(key);
    }

private:
    HKEY FKey = nullptr;
    bool FOwned = false;
};

// A registry status in a message: the system's words, then the code.
String StatusText(LONG code) {
    // Trailing full stops and spaces are cut so that the code can follow the words: "Access is
    // denied." with code 5 becomes "Access is denied (5)".
    String text = SysErrorMessage(static_cast<uint32_t>(code));
    while (!text.empty() && (text.back() == u'.' || text.back() == u' ')) text.pop_back();
    if (text.empty()) text = u"system error";
    return text + u" (" + IntToStr(code) + u")";
}

// Runs `fill` between the list's BeginUpdate and EndUpdate, also when it
// raises.
template <typename Fill>
void InUpdate(TStrings& list, Fill fill) {
    // An exception leaves the list with whatever `fill` had put in so far; only the pairing of
    // BeginUpdate and EndUpdate is restored before the exception goes on to the caller.
    list.BeginUpdate();
    try {
        fill();
    } catch (...) {
        list.EndUpdate();
        throw;
    }
    list.EndUpdate();
}

// One value's type and raw data. Returns the system's code:
// ERROR_FILE_NOT_FOUND when there is no such value.
LONG QueryValue(HKEY key, const String& name, DWORD& type, std::vector<BYTE>& data) {
    // 512 bytes hold a usual value in one call. A value of 600 bytes reports that size and the
    // next try uses max(600, 1024) = 1024; one of 5000 bytes goes straight to 5000. Doubling at
    // least makes the buffer grow on each round. On success `data` is cut to the bytes really
    // stored, so its size can be relied on; after another error its contents mean nothing.
    DWORD size = 512;
    for (;;) {
        data.resize(size);
        DWORD got = size;
        LONG result = RegQueryValueExW(key, WStr(name), nullptr, &type, data.data(), &got);
        if (result == ERROR_MORE_DATA) {
            // The value may grow again between two calls; loop until it fits.
            size = std::max<DWORD>(got, size * 2);
            continue;
        }
        if (result == ERROR_SUCCESS) data.resize(got);
        return result;
    }
}

// The text of REG_SZ/REG_EXPAND_SZ data: UTF-16 units up to the first zero
// (an odd trailing byte cannot be part of a unit and is dropped).
String TextOf(const std::vector<BYTE>& data) {
    // The registry does not guarantee a terminating zero, so the length comes from the data size
    // and a zero only shortens it. Seven bytes give three units; no data gives an empty text, and
    // the copy is skipped.
    String text(data.size() / sizeof(Char), u'\0');
    if (!text.empty()) std::memcpy(text.data(), data.data(), text.size() * sizeof(Char));
    size_t zero = text.find(u'\0');
    if (zero != String::npos) text.resize(zero);
    return text;
}

String TypeName(DWORD type) {
    switch (type) {
    case REG_NONE: return u"REG_NONE";
    case REG_SZ: return u"REG_SZ";
    case REG_EXPAND_SZ: return u"REG_EXPAND_SZ";
    case REG_BINARY: return u"REG_BINARY";
    case REG_DWORD: return u"REG_DWORD";
    case REG_DWORD_BIG_ENDIAN: return u"REG_DWORD_BIG_ENDIAN";
    case REG_LINK: return u"REG_LINK";
    case REG_MULTI_SZ: return u"REG_MULTI_SZ";
    case REG_QWORD: return u"REG_QWORD";
    // Types without a case are shown by number, such as "type 8". Widening to 64 bits keeps a
    // number above the signed 32-bit range from showing as negative.
    default: return u"type " + IntToStr(static_cast<int64_t>(type));
    }
}

// A value that was to be read as text holds another type. The message says
// which value, where, and what it holds, so that the user can mend it.
ERegistryException NotTextError(const String& name, DWORD type, const String& keyDisplayName) {
    return ERegistryException(Format(u"Invalid data type for the registry value '%s' in %s: it holds %s data, not text",
                                     {name, keyDisplayName, TypeName(type)}));
}

String RootName(HKEY root) {
    // The root keys are casts to a handle type, not integer constants, so they cannot be the
    // labels of a switch.
    if (root == HKEY_CURRENT_USER) return u"HKEY_CURRENT_USER";
    if (root == HKEY_LOCAL_MACHINE) return u"HKEY_LOCAL_MACHINE";
    if (root == HKEY_CLASSES_ROOT) return u"HKEY_CLASSES_ROOT";
    if (root == HKEY_USERS) return u"HKEY_USERS";
    if (root == HKEY_CURRENT_CONFIG) return u"HKEY_CURRENT_CONFIG";
    return u"(root key)";
}

String JoinPath(const String& parent, const String& child) {
    // An empty part adds no separator, so an empty section name yields the parent's path itself
    // and a key opened at the root gets no leading backslash.
    if (parent.empty()) return child;
    if (child.empty()) return parent;
    return parent + u"\\" + child;
}

// The value names of `key` in enumeration order.
void EnumValueNames(HKEY key, TStrings& names, const String& keyDisplayName) {
    // Names are appended; callers clear the list first. The reported maximum leaves out the
    // terminating zero, hence the one extra character in the buffer. A key's default value, when
    // set, is listed under an empty name.
    DWORD maxNameLength = 0;
    LONG result = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   &maxNameLength, nullptr, nullptr, nullptr);
    if (result != ERROR_SUCCESS)
        throw ERegistryException(Format(u"Failed to read the value names of %s: %s",
                                        {keyDisplayName, StatusText(result)}));
    std::vector<wchar_t> buffer(maxNameLength + 1);
    for (DWORD index = 0;;) {
        // The call overwrites `length` with the length of the name found, so it must be set to the
        // full buffer size again before each call. After ERROR_MORE_DATA the index stays put and
        // the same value is asked for again.
        DWORD length = static_cast<DWORD>(buffer.size());
        result = RegEnumValueW(key, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS) return;
        if (result == ERROR_MORE_DATA) {
            // A longer name was added meanwhile; the system's limit is 16383.
            buffer.resize(std::max<size_t>(buffer.size() * 2, 16384));
            continue;
        }
        if (result != ERROR_SUCCESS)
            throw ERegistryException(Format(u"Failed to read the value names of %s: %s",
                                            {keyDisplayName, StatusText(result)}));
        names.Add(FromW(buffer.data(), length));
        ++index;
    }
}

// Reads a text value; false when it does not exist.
bool ReadText(HKEY key, const String& name, String& value, const String& keyDisplayName) {
    // `value` is changed only on success, so a caller's preset text survives a missing value.
    // REG_EXPAND_SZ text comes back as stored, with names such as %PATH% not expanded. A value of
    // another type raises rather than counting as missing.
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    LONG result = QueryValue(key, name, type, data);
    if (result == ERROR_FILE_NOT_FOUND) return false;
    if (result != ERROR_SUCCESS)
        throw ERegistryException(Format(u"Failed to read the registry value '%s' in %s: %s",
                                        {name, keyDisplayName, StatusText(result)}));
    if (type != REG_SZ && type != REG_EXPAND_SZ) throw NotTextError(name, type, keyDisplayName);
    value = TextOf(data);
    return true;
}

void WriteText(HKEY key, const String& name, const String& value, const String& keyDisplayName) {
    // The size is in bytes and includes the terminating zero: "ab" is stored as (2 + 1) * 2 = 6
    // bytes.
    const DWORD size = static_cast<DWORD>((value.size() + 1) * sizeof(Char));
    LONG result = RegSetValueExW(key, WStr(name), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), size);
    if (result != ERROR_SUCCESS)
        throw ERegistryException(Format(u"Failed to set the registry value '%s' in %s: %s",
                                        {name, keyDisplayName, StatusText(result)}));
}

} // namespace

// ----------------------------------------------------------------- TRegistry

TRegistry::TRegistry(REGSAM access) : FAccess(access) {}

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::SetRootKey(HKEY value) {
    // Setting the same root again leaves the open key open. With a new root the key is closed,
    // because FCurrentPath is relative to the old one. CloseKey has to run before FRootKey
    // changes, since it compares the open key with the root to decide whether the handle may be
    // closed.
    if (value == FRootKey) return;
    CloseKey();
    FRootKey = value;
}

void TRegistry::CloseKey() {
    // OpenKey with an empty path can make the root handle itself the current key. That handle was
    // not opened here, so it is only forgotten.
    if (FCurrentKey && FCurrentKey != FRootKey && !IsPredefinedKey(FCurrentKey)) RegCloseKey(FCurrentKey);
    FCurrentKey = nullptr;
    FCurrentPath.clear();
}

// Splits a path into the handle to start from, the part to open below it, and the full path below
// the root. With "Software\App" open, "Sub" gives the open key, "Sub" and "Software\App\Sub",
// while "\Other" gives the root key, "Other" and "Other". Only one leading backslash is removed.
// The returned handle stays owned by this object.
HKEY TRegistry::BaseKeyFor(const String& key, String& relative, String& fullPath) const {
    if (!key.empty() && key.front() == u'\\') {
        relative = key.substr(1);
        fullPath = relative;
        return FRootKey;
    }
    relative = key;
    if (FCurrentKey) {
        fullPath = JoinPath(FCurrentPath, key);
        return FCurrentKey;
    }
    fullPath = key;
    return FRootKey;
}

// The new key is opened before the old one is closed, because the old one may be the base of the
// path. A failure therefore leaves the previous key and path in place.
bool TRegistry::OpenKey(const String& key, bool canCreate) {
    String relative, fullPath;
    HKEY base = BaseKeyFor(key, relative, fullPath);
    HKEY opened = nullptr;
    LONG result;
    // An empty path opens the base key itself, which always exists.
    if (canCreate && !relative.empty())
        result = RegCreateKeyExW(base, WStr(relative), 0, nullptr, REG_OPTION_NON_VOLATILE, FAccess, nullptr,
                                 &opened, nullptr);
    else
        result = RegOpenKeyExW(base, WStr(relative), 0, FAccess, &opened);
    FLastError = result;
    if (result != ERROR_SUCCESS) return false;

    // "" below the open key may give back the open key's own handle.
    if (opened == FCurrentKey) return true;
    CloseKey();
    FCurrentKey = opened;
    FCurrentPath = fullPath;
    return true;
}

bool TRegistry::KeyExists(const String& key) const {
    String relative, fullPath;
    HKEY base = BaseKeyFor(key, relative, fullPath);
    HKEY opened = nullptr;
    // Asks only for the right to query values, not for FAccess, and leaves the open key and
    // FLastError as they are. The temporary handle is closed on return unless it is the base key
    // itself.
    LONG result = RegOpenKeyExW(base, WStr(relative), 0, KEY_QUERY_VALUE, &opened);
    if (result == ERROR_SUCCESS) {
        KeyHandle handle;
        handle.Adopt(opened, base);
        return true;
    }
    return result == ERROR_ACCESS_DENIED; // there, but not ours to read
}

bool TRegistry::DeleteKey(const String& key) {
    String relative, fullPath;
    HKEY base = BaseKeyFor(key, relative, fullPath);
    // An empty path would empty the base key instead of deleting a subkey.
    if (relative.empty()) return false;
    // Deletes the key with its values and everything below it, not just an empty key.
    FLastError = RegDeleteTreeW(base, WStr(relative));
    return FLastError == ERROR_SUCCESS;
}

HKEY TRegistry::OpenedKey() const {
    if (!FCurrentKey) throw ERegistryException(u"No registry key is open");
    return FCurrentKey;
}

String TRegistry::KeyDisplayName(const String& path) const { return JoinPath(RootName(FRootKey), path); }

void TRegistry::GetValueNames(TStrings& names) const {
    // Fetched before the list is touched: without an open key the call raises and the list keeps
    // its old contents.
    HKEY key = OpenedKey();
    InUpdate(names, [&] {
        names.Clear();
        EnumValueNames(key, names, KeyDisplayName(FCurrentPath));
    });
}

bool TRegistry::ValueExists(const String& name) const {
    // No type or data is requested, so a value of whatever type counts as existing, even one that
    // TryReadString would raise on. A failure for another reason also reads as false.
    return RegQueryValueExW(OpenedKey(), WStr(name), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool TRegistry::TryReadString(const String& name, String& value) const {
    return ReadText(OpenedKey(), name, value, KeyDisplayName(FCurrentPath));
}

String TRegistry::ReadString(const String& name) const {
    String value;
    // The result is ignored on purpose: a missing value leaves the text empty. A value that is not
    // text still raises.
    TryReadString(name, value);
    return value;
}

void TRegistry::WriteString(const String& name, const String& value) {
    // An existing value is replaced and becomes REG_SZ, whatever type it had before.
    WriteText(OpenedKey(), name, value, KeyDisplayName(FCurrentPath));
}

bool TRegistry::DeleteValue(const String& name) {
    // A value that does not exist gives false too; FLastError then holds ERROR_FILE_NOT_FOUND.
    FLastError = RegDeleteValueW(OpenedKey(), WStr(name));
    return FLastError == ERROR_SUCCESS;
}

// --------------------------------------------------------------- TRegIniFile

TRegIniFile::TRegIniFile(const String& fileName, REGSAM access) : TRegistry(access), FFileName(fileName) {
    // The root comes first, because OpenKey resolves the path against it and a later change of
    // root would close the key again.
    SetRootKey(HKEY_CURRENT_USER);
    // From the root, whether or not the name starts with "\".
    String path = !fileName.empty() && fileName.front() == u'\\' ? fileName : u"\\" + fileName;
    if (!OpenKey(path, true))
        throw ERegistryException(Format(u"Failed to open or create the registry key %s: %s",
                                        {KeyDisplayName(path.substr(1)), StatusText(LastError())}));
}

namespace {

// Opens `section` below `key` for reading; false when it does not exist.
bool OpenSection(HKEY key, const String& section, KeyHandle& handle, const String& sectionDisplayName) {
    HKEY opened = nullptr;
    // An empty section name opens `key` itself; Adopt then sees whether the same handle came back
    // and leaves it open.
    LONG result = RegOpenKeyExW(key, WStr(section), 0, KEY_READ, &opened);
    if (result == ERROR_FILE_NOT_FOUND) return false;
    if (result != ERROR_SUCCESS)
        throw ERegistryException(Format(u"Failed to open the registry key %s: %s",
                                        {sectionDisplayName, StatusText(result)}));
    handle.Adopt(opened, key);
    return true;
}

} // namespace

void TRegIniFile::ReadSection(const String& section, TStrings& names) const {
    // A section that does not exist gives an empty list, not an error.
    HKEY key = OpenedKey();
    const String where = KeyDisplayName(JoinPath(CurrentPath(), section));
    InUpdate(names, [&] {
        names.Clear();
        KeyHandle handle;
        if (OpenSection(key, section, handle, where)) EnumValueNames(handle.Get(), names, where);
    });
}

void TRegIniFile::ReadSectionValues(const String& section, TStrings& values) const {
    HKEY key = OpenedKey();
    const String where = KeyDisplayName(JoinPath(CurrentPath(), section));
    InUpdate(values, [&] {
        values.Clear();
        KeyHandle handle;
        if (OpenSection(key, section, handle, where)) {
            // The names are collected first and the values read one by one afterwards. A value
            // that exists with empty text is left out as well. One value that is not text raises,
            // with the lines added before it still in the list.
            TStringList names;
            EnumValueNames(handle.Get(), names, where);
            for (int i = 0; i < names.Count(); ++i) {
                String text;
                // A value deleted since the listing reads as empty: left out.
                if (ReadText(handle.Get(), names[i], text, where) && !text.empty())
                    values.Add(names[i] + u"=" + text);
            }
        }
    });
}

// Gets name, type and data from a single call per value, so the three belong together. Values that
// are not text are kept with an empty Text, their type and their size in bytes, unless `textOnly`
// is set: then the first one raises, and the entries before it stay in the vector.
void TRegIniFile::ReadSectionEntries(const String& section, std::vector<TRegIniEntry>& entries,
                                     bool textOnly) const {
    HKEY key = OpenedKey();
    const String where = KeyDisplayName(JoinPath(CurrentPath(), section));
    entries.clear();
    KeyHandle handle;
    if (!OpenSection(key, section, handle, where)) return;
    DWORD maxNameLength = 0, maxDataSize = 0;
    LONG result = RegQueryInfoKeyW(handle.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   &maxNameLength, &maxDataSize, nullptr, nullptr);
    if (result != ERROR_SUCCESS)
        throw ERegistryException(Format(u"Failed to read the values of %s: %s", {where, StatusText(result)}));
    std::vector<wchar_t> name(maxNameLength + 1);
    // At least two bytes keep the buffer from being an empty vector when the section has no values
    // or only empty ones.
    std::vector<BYTE> data(std::max<DWORD>(maxDataSize, 2));
    for (DWORD index = 0;;) {
        // Both sizes are overwritten by the call and must be reset each round. If a value has
        // grown from 100 to 500 bytes, the data buffer becomes max(200, 500) = 500 and the same
        // index is read again.
        DWORD nameLength = static_cast<DWORD>(name.size()), size = static_cast<DWORD>(data.size()), type = REG_NONE;
        result = RegEnumValueW(handle.Get(), index, name.data(), &nameLength, nullptr, &type, data.data(), &size);
        if (result == ERROR_NO_MORE_ITEMS) return;
        if (result == ERROR_MORE_DATA) {
            // A longer name or value was written meanwhile; the name limit
            // is 16383 characters, the data's is reported in `size`.
            name.resize(std::max<size_t>(name.size(), 16384));
            data.resize(std::max<size_t>(data.size() * 2, size));
            continue;
        }
        if (result != ERROR_SUCCESS)
            throw ERegistryException(Format(u"Failed to read the values of %s: %s", {where, StatusText(result)}));
        TRegIniEntry entry{FromW(name.data(), nameLength), type, String(), size};
        if (entry.IsText())
            entry.Text = TextOf(std::vector<BYTE>(data.begin(), data.begin() + size));
        else if (textOnly)
            throw NotTextError(entry.Name, type, where);
        entries.push_back(std::move(entry));
        ++index;
    }
}

void TRegIniFile::ReadSubSections(const String& section, TStrings& names) const {
    HKEY key = OpenedKey();
    const String where = KeyDisplayName(JoinPath(CurrentPath(), section));
    InUpdate(names, [&] {
        names.Clear();
        KeyHandle handle;
        if (OpenSection(key, section, handle, where)) {
            for (DWORD index = 0;; ++index) {
                wchar_t name[256]; // key names hold at most 255 characters
                // Reset for each subkey, because the call replaces it with the length of the name.
                // The buffer never has to grow, since 255 characters and the terminating zero fit.
                DWORD length = 256;
                LONG result = RegEnumKeyExW(handle.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
                if (result == ERROR_NO_MORE_ITEMS) break;
                if (result != ERROR_SUCCESS)
                    throw ERegistryException(
                        Format(u"Failed to read the subkeys of %s: %s", {where, StatusText(result)}));
                names.Add(FromW(name, length));
            }
        }
    });
}

// The section handle is separate from the open key, which the base class's destructor closes
// afterwards.
TRegIniFile::~TRegIniFile() { ForgetSection(); }

void TRegIniFile::ForgetSection() {
    if (FSectionKey) RegCloseKey(FSectionKey);
    FSectionKey = nullptr;
    FSectionName.clear();
}

// Returns a handle that may only set and delete values, kept for the next call on the same section
// so that a run of writes opens it once. The caller must not close it. Null comes back only when
// `create` is false and the section does not exist.
HKEY TRegIniFile::SectionForWriting(const String& section, bool create, const String& sectionDisplayName) {
    HKEY key = OpenedKey();
    // The parent's path is compared as well as its handle, because the system may reuse a closed
    // handle's number for another key. The section name is compared with its case: "App" after
    // "app" merely opens the same key again.
    if (FSectionKey && FSectionParent == key && FSectionParentPath == CurrentPath() && FSectionName == section)
        return FSectionKey;
    ForgetSection();
    HKEY opened = nullptr;
    LONG result = create ? RegCreateKeyExW(key, WStr(section), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                           nullptr, &opened, nullptr)
                         : RegOpenKeyExW(key, WStr(section), 0, KEY_SET_VALUE, &opened);
    if (!create && result == ERROR_FILE_NOT_FOUND) return nullptr;
    if (result != ERROR_SUCCESS)
        throw ERegistryException(Format(create ? u"Failed to create the registry key %s: %s"
                                               : u"Failed to open the registry key %s: %s",
                                        {sectionDisplayName, StatusText(result)}));
    // An empty section name gives back the open key itself, which is not
    // ours to close: keep no handle of it.
    if (opened == key || IsPredefinedKey(opened)) return opened;
    FSectionKey = opened;
    FSectionParent = key;
    FSectionParentPath = CurrentPath();
    FSectionName = section;
    return FSectionKey;
}

// Removes one value, not a key; EraseSection removes a section. A missing section or value counts
// as done.
void TRegIniFile::DeleteKey(const String& section, const String& ident) {
    const String where = KeyDisplayName(JoinPath(CurrentPath(), section));
    for (int attempt = 0;; ++attempt) {
        HKEY handle = SectionForWriting(section, false, where);
        if (!handle) return;
        LONG result = RegDeleteValueW(handle, WStr(ident));
        // A kept handle outlives its key when the section is deleted elsewhere, and then each use
        // of it fails with ERROR_KEY_DELETED. Dropping it makes SectionForWriting open the section
        // anew, which returns null if it is really gone. One retry is the limit, so the loop
        // cannot run on.
        if (result == ERROR_KEY_DELETED && attempt == 0) { // erased since it was opened: look again
            ForgetSection();
            continue;
        }
        if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND && result != ERROR_KEY_DELETED)
            throw ERegistryException(Format(u"Failed to delete the registry value '%s' in %s: %s",
                                            {ident, where, StatusText(result)}));
        return;
    }
}

void TRegIniFile::EraseSection(const String& section) {
    // A handle kept past the deletion would refer to a deleted key, even if a section of the same
    // name were created later.
    ForgetSection(); // the section, or a key above it, may go
    LONG result = RegDeleteTreeW(OpenedKey(), WStr(section));
    if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND)
        throw ERegistryException(Format(u"Failed to delete the registry key %s: %s",
                                        {KeyDisplayName(JoinPath(CurrentPath(), section)), StatusText(result)}));
}

String TRegIniFile::ReadString(const String& section, const String& ident, const String& defaultValue) const {
    String value;
    // The default stands in only for a missing section or value; stored empty text is returned as
    // empty, and a failed read or a value that is not text raises.
    return TryReadString(section, ident, value) ? value : defaultValue;
}

bool TRegIniFile::TryReadString(const String& section, const String& ident, String& value) const {
    HKEY key = OpenedKey();
    const String where = KeyDisplayName(JoinPath(CurrentPath(), section));
    KeyHandle handle;
    return OpenSection(key, section, handle, where) && ReadText(handle.Get(), ident, value, where);
}

void TRegIniFile::WriteString(const String& section, const String& ident, const String& value) {
    const String where = KeyDisplayName(JoinPath(CurrentPath(), section));
    const DWORD size = static_cast<DWORD>((value.size() + 1) * sizeof(Char));
    for (int attempt = 0;; ++attempt) {
        // Creates the section when it is missing, so the handle is not null here: a failure raises
        // instead. After ERROR_KEY_DELETED the second round creates the section again and repeats
        // the write; a second such failure raises.
        HKEY handle = SectionForWriting(section, true, where);
        LONG result =
            RegSetValueExW(handle, WStr(ident), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), size);
        if (result == ERROR_KEY_DELETED && attempt == 0) { // erased since it was opened: create it again
            ForgetSection();
            continue;
        }
        if (result != ERROR_SUCCESS)
            throw ERegistryException(Format(u"Failed to set the registry value '%s' in %s: %s",
                                            {ident, where, StatusText(result)}));
        return;
    }
}
