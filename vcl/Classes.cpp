/*
 * Implements component ownership, string lists, whole-file reading and case-insensitive
 * comparison. An owner lists its components and deletes them; removal notices travel down that
 * tree through Notification and sideways through the free-notification lists, so references can be
 * dropped before an object is gone. TStrings builds its bulk operations from small steps such as
 * Insert, Delete and Clear, bracketed by BeginUpdate and EndUpdate, and TStringList stores the
 * items and holds OnChange back until the outermost bracket closes. LoadFromFile runs file bytes
 * through DecodeText into SetText. File failures are raised as EFOpenError, while a file over the
 * size limit gives an empty result.
 */
#include "vcl/Classes.h"

#include "vcl/FormReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

const TClassInfo TObject::StaticClass{u"TObject", nullptr};
const TClassInfo& TObject::ClassType() const { return StaticClass; }

const TClassInfo TPersistent::StaticClass{u"TPersistent", &TObject::StaticClass};

// Non-visual components carry a designer position in form resources; it has
// no effect when the program runs, so the reader accepts and drops it.
static void IgnoreValue(TPersistent&, const TValue&, TReader&) {}

// Each entry pairs a property name with a setter that gets the object as TPersistent. The cast
// inside is unchecked, so the table may be applied to TComponent and its descendants only.
const TClassInfo TComponent::StaticClass{
    u"TComponent",
    &TPersistent::StaticClass,
    {
        {u"Tag", [](TPersistent& o, const TValue& v, TReader& r) {
             static_cast<TComponent&>(o).SetTag(static_cast<intptr_t>(r.Integer(v)));
         }},
        {u"Left", IgnoreValue},
        {u"Top", IgnoreValue},
        {u"DesignInfo", IgnoreValue},
    }};

// ---------------------------------------------------------------- TComponent

TComponent::TComponent(TComponent* AOwner) {
    // Runs while the derived part is not yet constructed: a handler of the owner's opInsert notice
    // must not treat the component as its final class.
    if (AOwner) AOwner->InsertComponent(this);
}

// The derived part is already destroyed here, so virtual calls on this object reach TComponent's
// own versions. The order matters: outside listeners first, then owned components, then the owner,
// and the guards at the end.
TComponent::~TComponent() {
    Destroying();
    // Tell everyone who asked, then let the owner tell its components.
    while (!FFreeNotifies.empty()) {
        TComponent* c = FFreeNotifies.back();
        // Popped before the calls, because the listener may change this list while it handles the
        // notice.
        FFreeNotifies.pop_back();
        // Drops the listener's link back to this object; otherwise the listener's own destructor
        // would later notify a dead component.
        c->RemoveNotification(this);
        c->Notification(this, TOperation::opRemove);
    }
    // Owned components go last first; each removes itself from our list.
    while (!FComponents.empty()) delete FComponents.back();
    // Taking the component off the owner's list is also what ends the loop above when the owner is
    // the one deleting it. The owner passes opRemove on to its other components.
    if (FOwner) FOwner->RemoveComponent(this);
    // What remains registered was taken by code that is waiting for the call
    // that destroys us to return; it reads the guard then.
    for (TComponentGuard* guard : FGuards) guard->FComponent = nullptr;
}

// Lets code find out after a call whether the component survived it: the component's destructor
// clears FComponent in each guard still registered. A null component is accepted and registers
// nothing.
TComponentGuard::TComponentGuard(TComponent* component) : FComponent(component) {
    if (FComponent) FComponent->FGuards.push_back(this);
}

TComponentGuard::~TComponentGuard() {
    // Null also when the component died first; its guard list no longer exists then.
    if (!FComponent) return;
    auto& guards = FComponent->FGuards;
    // Guards nest with the calls that take them: the newest is last.
    auto it = std::find(guards.rbegin(), guards.rend(), this);
    // erase needs a forward iterator, and base() of a reverse iterator points one element further
    // on; stepping once first corrects that. With three guards and this one last, next(it).base()
    // is position 2.
    if (it != guards.rend()) guards.erase(std::next(it).base());
}

void TComponent::SetName(const String& value) { FName = value; }

TComponent* TComponent::Components(int index) const {
    if (index < 0 || index >= ComponentCount())
        throw EStringListError(Format(u"List index out of bounds (%s)", {IntToStr(index)}));
    return FComponents[static_cast<size_t>(index)];
}

// Looks at directly owned components, not at theirs. Of several with the same name the one
// earliest in the list wins; unnamed components are never found, as an empty name is refused up
// front.
TComponent* TComponent::FindComponent(StringView name) const {
    if (name.empty()) return nullptr;
    for (TComponent* c : FComponents)
        if (SameTextAscii(c->Name(), name)) return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
    // A component has one owner at a time. The old owner sends its opRemove before the new one
    // sends opInsert; inserting again into the same owner moves the component to the end.
    if (component->FOwner) component->FOwner->RemoveComponent(component);
    FComponents.push_back(component);
    component->FOwner = this;
    Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
    auto it = std::find(FComponents.begin(), FComponents.end(), component);
    if (it == FComponents.end()) return;
    // Sent while the component is still listed and still has its owner, so handlers can look at
    // both.
    Notification(component, TOperation::opRemove);
    // The notice may have changed the list; look again.
    it = std::find(FComponents.begin(), FComponents.end(), component);
    if (it != FComponents.end()) FComponents.erase(it);
    component->FOwner = nullptr;
}

// Registration is mutual: whichever of the two dies first notifies the other. A repeated call adds
// nothing, so the notice comes once, and registering with oneself is ignored.
void TComponent::FreeNotification(TComponent* component) {
    if (!component || component == this) return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component) == FFreeNotifies.end())
        FFreeNotifies.push_back(component);
    if (std::find(component->FFreeNotifies.begin(), component->FFreeNotifies.end(), this) ==
        component->FFreeNotifies.end())
        component->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
    RemoveNotification(component);
    if (component) component->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* component) {
    FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), component), FFreeNotifies.end());
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    // Covers notices that arrive through the owner: the departing component must not stay in this
    // list, or the destructor would call into it later.
    if (Operation == TOperation::opRemove) RemoveNotification(AComponent);
    // A notice may destroy components; walk by index and re-check the bound.
    for (size_t i = FComponents.size(); i-- > 0;) {
        // Say five components are listed and the notice to number 4 destroys three: two remain, so
        // 3 and 2 are skipped and the walk goes on with 1.
        if (i >= FComponents.size()) continue;
        FComponents[i]->Notification(AComponent, Operation);
    }
}

void TComponent::Loaded() { FComponentState &= ~(csLoading | csReading); }

// ---------------------------------------------------------------- TStrings

// "Lines.Strings = ( ... )" in a form resource replaces the whole list.
const TClassInfo TStrings::StaticClass{
    u"TStrings",
    &TPersistent::StaticClass,
    {
        {u"Strings", [](TPersistent& o, const TValue& v, TReader& r) {
             auto& list = static_cast<TStrings&>(o);
             // Converted before the list is cleared, so a value the reader rejects with an
             // exception leaves the old lines in place.
             std::vector<String> lines = r.Strings(v);
             list.BeginUpdate();
             try {
                 list.Clear();
                 for (const String& line : lines) list.Add(line);
             } catch (...) {
                 // Without this the update count would stay above zero after an exception, and a
                 // TStringList would never fire OnChange again.
                 list.EndUpdate();
                 throw;
             }
             list.EndUpdate();
         }},
    }};
const TClassInfo TStringList::StaticClass{u"TStringList", &TStrings::StaticClass};

// Never returns; the index checks in this unit rely on that and go straight on to use the index.
void TStrings::Error(int index) const {
    throw EStringListError(Format(u"List index out of bounds (%s)", {IntToStr(index)}));
}

// Replaces by deleting and inserting, carrying the object across. Reading the object first also
// checks the index before anything changes.
void TStrings::Put(int index, const String& s) {
    TObject* obj = Objects(index);
    BeginUpdate();
    try {
        Delete(index);
        InsertObject(index, s, obj);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// The base class stores no objects: a valid index gives null, and SetObjects drops what it is
// given. A list that keeps objects overrides both, as TStringList does.
TObject* TStrings::Objects(int index) const {
    if (index < 0 || index >= Count()) Error(index);
    return nullptr;
}

void TStrings::SetObjects(int, TObject*) {}

void TStrings::InsertObject(int index, const String& s, TObject* object) {
    Insert(index, s);
    SetObjects(index, object);
}

int TStrings::Add(const String& s) {
    int index = Count();
    Insert(index, s);
    return index;
}

int TStrings::AddObject(const String& s, TObject* object) {
    int index = Count();
    InsertObject(index, s, object);
    return index;
}

void TStrings::AddStrings(const TStrings& other) {
    BeginUpdate();
    try {
        for (int i = 0; i < other.Count(); ++i) AddObject(other.Get(i), other.Objects(i));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::Assign(const TStrings& other) {
    // Clearing first would empty the source as well.
    if (&other == this) return;
    BeginUpdate();
    try {
        Clear();
        for (int i = 0; i < other.Count(); ++i) AddObject(other.Get(i), other.Objects(i));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Ignores case, unlike Equals, which compares exactly. Returns the first match, or -1.
int TStrings::IndexOf(StringView s) const {
    for (int i = 0, n = Count(); i < n; ++i)
        if (SameText(Get(i), s)) return i;
    return -1;
}

// newIndex is the item's final position, counted after its removal: with A, B, C, D, Move(0, 2)
// deletes A and inserts it at 2, giving B, C, A, D. Both indexes are checked before the deletion,
// so a bad one loses nothing.
void TStrings::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex) return;
    if (curIndex < 0 || curIndex >= Count()) Error(curIndex);
    if (newIndex < 0 || newIndex >= Count()) Error(newIndex);
    BeginUpdate();
    try {
        String s = Get(curIndex);
        TObject* obj = Objects(curIndex);
        Delete(curIndex);
        InsertObject(newIndex, s, obj);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

bool TStrings::Equals(const TStrings& other) const {
    if (Count() != other.Count()) return false;
    for (int i = 0; i < Count(); ++i)
        if (Get(i) != other.Get(i)) return false;
    return true;
}

// Each line gets a CR LF, the last one too: "a" and "b" give "a\r\nb\r\n". An empty list gives an
// empty string.
String TStrings::Text() const {
    String result;
    for (int i = 0, n = Count(); i < n; ++i) {
        result += Get(i);
        result += u"\r\n";
    }
    return result;
}

// Accepts CR, LF and CR LF as line breaks. "a\r\n\r\nb" gives "a", "" and "b"; a break at the very
// end adds no empty line, so the result of Text reads back without an extra item.
void TStrings::SetText(StringView text) {
    BeginUpdate();
    try {
        Clear();
        size_t start = 0;
        while (start < text.size()) {
            size_t end = start;
            while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
            Add(String(text.substr(start, end - start)));
            // Taking an optional CR and then an optional LF makes CR LF one break, while LF CR
            // counts as two.
            if (end < text.size() && text[end] == u'\r') ++end;
            if (end < text.size() && text[end] == u'\n') ++end;
            start = end;
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::LoadFromFile(const String& fileName) {
    // Decode before touching the list, so a failed read leaves it as it was.
    String text = DecodeText(ReadFileBytes(fileName));
    SetText(text);
}

void TStrings::BeginUpdate() {
    // Calls nest; SetUpdateState hears of the outermost pair only.
    if (FUpdateCount++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
    // The count is already zero when SetUpdateState runs, which TStringList::Changed needs in
    // order to fire. An unmatched call does nothing.
    if (FUpdateCount > 0 && --FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

// ---------------------------------------------------------------- TStringList

String TStringList::Get(int index) const {
    if (index < 0 || index >= Count()) Error(index);
    return FItems[static_cast<size_t>(index)].Text;
}

// Overwrites the text in place, so the item keeps its object without the base class's delete and
// insert.
void TStringList::Put(int index, const String& s) {
    if (index < 0 || index >= Count()) Error(index);
    FItems[static_cast<size_t>(index)].Text = s;
    Changed();
}

TObject* TStringList::Objects(int index) const {
    if (index < 0 || index >= Count()) Error(index);
    return FItems[static_cast<size_t>(index)].Object;
}

void TStringList::SetObjects(int index, TObject* object) {
    if (index < 0 || index >= Count()) Error(index);
    FItems[static_cast<size_t>(index)].Object = object;
    Changed();
}

void TStringList::Insert(int index, const String& s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int index, const String& s, TObject* object) {
    // An index equal to Count is allowed and appends; Add depends on it.
    if (index < 0 || index > Count()) Error(index);
    FItems.insert(FItems.begin() + index, Item{s, object});
    Changed();
}

void TStringList::Delete(int index) {
    if (index < 0 || index >= Count()) Error(index);
    FItems.erase(FItems.begin() + index);
    Changed();
}

void TStringList::Clear() {
    if (FItems.empty()) return;
    FItems.clear();
    Changed();
}

void TStringList::SetUpdateState(bool updating) {
    // Fires once when the outermost update ends, even if nothing was changed in between.
    if (!updating) Changed();
}

void TStringList::Changed() {
    if (UpdateCount() == 0 && OnChange) OnChange(this);
}

// ---------------------------------------------------------------- files

namespace {

// The first line is the message as it has always read ("Cannot open file
// <name>"), the reason follows on a line of its own.
[[noreturn]] void FileError(const char16_t* what, const String& fileName, const String& reason) {
    throw EFOpenError(String(what) + u" " + fileName + u"\n" + reason);
}

const char16_t* const kIsFolder = u"It is a folder, not a file.";
const char16_t* const kIsDevice = u"It is a device, not a file.";
const char16_t* const kTooLargeForMemory = u"There is not enough memory to hold it.";

// Appends what `read(buffer, size)` gives until it gives 0. More than
// `maxSize` bytes (a file that grew after its size was taken) ends with no
// value; a failed read calls `readFailed`, which raises.
template <typename Read, typename Fail>
std::optional<std::vector<uint8_t>> ReadAll(uint64_t expected, uint64_t maxSize, Read read, Fail readFailed) {
    std::vector<uint8_t> bytes;
    try {
        // The expected size only saves reallocations; the loop below reads to the real end,
        // whether the file has grown or shrunk.
        bytes.reserve(static_cast<size_t>(expected));
    } catch (const std::exception&) {
        readFailed(kTooLargeForMemory);
    }
    uint8_t buffer[65536];
    for (;;) {
        size_t n = read(buffer, sizeof buffer);
        if (n == 0) break;
        // Tested before appending, so the result never exceeds the limit. With maxSize 100000, a
        // first block of 65536 passes and a second of 40000 makes 105536, which gives no value;
        // exactly 100000 would pass.
        if (bytes.size() + n > maxSize) return std::nullopt;
        try {
            bytes.insert(bytes.end(), buffer, buffer + n);
        } catch (const std::exception&) {
            readFailed(kTooLargeForMemory);
        }
    }
    return bytes;
}

#ifdef _WIN32

// The system's wording for an error code, as a sentence of its own.
String SystemMessage(DWORD code) {
    String text = SysErrorMessage(code);
    return text.empty() ? u"System error " + IntToStr(static_cast<int64_t>(code)) + u"." : text;
}

// The name to hand to CreateFileW. Without the "\\\\?\\" form the file
// functions refuse full paths of MAX_PATH characters and more (a short
// relative name in a deep folder too); that form takes only a full path with
// backslashes, hence the normalisation first.
std::wstring SystemPath(const String& fileName) {
    std::wstring name(WStr(fileName));
    // Names already in a device or extended form are passed through untouched.
    if (name.rfind(L"\\\\?\\", 0) == 0 || name.rfind(L"\\\\.\\", 0) == 0) return name;
    DWORD needed = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    // With no buffer the call returns the size including the terminator, so a full path of 259
    // characters gives 260 and takes the long form. Zero, a failure, also returns the name as
    // given, leaving CreateFileW to report the error.
    if (needed < MAX_PATH) return name;
    std::wstring full(needed, L'\0');
    DWORD length = GetFullPathNameW(name.c_str(), needed, full.data(), nullptr);
    // On success the length excludes the terminator and is below needed; a larger value means the
    // path grew between the two calls.
    if (length == 0 || length >= needed) return name;
    full.resize(length);
    // A network path needs its own prefix in place of its two leading backslashes:
    // \\server\share\x becomes \\?\UNC\server\share\x.
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

#endif

} // namespace

// No value means exactly one thing, that the file is larger than maxSize; other failures raise
// EFOpenError. A file of exactly maxSize bytes is read.
std::optional<std::vector<uint8_t>> ReadFileBytesUpTo(const String& fileName, uint64_t maxSize) {
    const char16_t* cannotOpen = u"Cannot open file";
    const char16_t* cannotRead = u"Cannot read file";
#ifdef _WIN32
    const std::wstring path = SystemPath(fileName);
    // Others may go on writing the file (a log being viewed), not delete it.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Saved at once, since the attribute query below may overwrite the last error.
        const DWORD code = GetLastError();
        // Windows refuses to open a folder as a file with "access denied".
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            FileError(cannotOpen, fileName, kIsFolder);
        FileError(cannotOpen, fileName, SystemMessage(code));
    }
    // Closes the handle on every way out, including the exceptions FileError throws.
    struct Closer {
        HANDLE H;
        ~Closer() { CloseHandle(H); }
    } closer{h};
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        FileError(cannotOpen, fileName, kIsFolder);
    // A console, pipe or port would block the reader until it closes.
    if (GetFileType(h) != FILE_TYPE_DISK) FileError(cannotOpen, fileName, kIsDevice);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size)) FileError(cannotRead, fileName, SystemMessage(GetLastError()));
    if (static_cast<uint64_t>(size.QuadPart) > maxSize) return std::nullopt;
    return ReadAll(
        static_cast<uint64_t>(size.QuadPart), maxSize,
        [&](uint8_t* buffer, size_t capacity) -> size_t {
            DWORD got = 0;
            if (!ReadFile(h, buffer, static_cast<DWORD>(capacity), &got, nullptr))
                FileError(cannotRead, fileName, SystemMessage(GetLastError()));
            return got;
        },
        [&](const String& reason) { FileError(cannotRead, fileName, reason); });
#else
    FILE* f = std::fopen(StringToUtf8(fileName).c_str(), "rb");
    if (!f) FileError(cannotOpen, fileName, Utf8ToString(std::strerror(errno)) + u".");
    struct Closer {
        FILE* F;
        ~Closer() { std::fclose(F); }
    } closer{f};
    struct stat st {};
    // Asks about the open stream rather than the name, so the checks apply to the very file being
    // read. Opening a folder for reading can succeed here, hence the folder test afterwards.
    if (fstat(fileno(f), &st) != 0) FileError(cannotRead, fileName, Utf8ToString(std::strerror(errno)) + u".");
    if (S_ISDIR(st.st_mode)) FileError(cannotOpen, fileName, kIsFolder);
    if (!S_ISREG(st.st_mode)) FileError(cannotOpen, fileName, kIsDevice);
    if (static_cast<uint64_t>(st.st_size) > maxSize) return std::nullopt;
    return ReadAll(
        static_cast<uint64_t>(st.st_size), maxSize,
        [&](uint8_t* buffer, size_t capacity) -> size_t {
            size_t got = std::fread(buffer, 1, capacity, f);
            // fread returns 0 both at the end and on an error; ferror tells them apart.
            if (got == 0 && std::ferror(f)) FileError(cannotRead, fileName, Utf8ToString(std::strerror(errno)) + u".");
            return got;
        },
        [&](const String& reason) { FileError(cannotRead, fileName, reason); });
#endif
}

std::vector<uint8_t> ReadFileBytes(const String& fileName) {
    // No size can exceed this limit, so the result always holds a value and may be dereferenced
    // unchecked.
    return *ReadFileBytesUpTo(fileName, std::numeric_limits<uint64_t>::max());
}

// ---------------------------------------------------------------- text compare

#ifndef _WIN32
static char32_t SimpleFold(char32_t c) {
    // Folds to upper case by fixed distances: U+0061 less 32 is U+0041. Characters outside the
    // ranges compare as themselves.
    if (c >= U'a' && c <= U'z') return c - 32;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;         // Latin-1
    if (c >= 0x100 && c <= 0x17F && (c & 1)) return c - 1;             // Latin Extended-A (mostly)
    // The final sigma, U+03C2, is left out because U+03A2, 32 below it, is not a letter.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;         // Greek
    if (c >= 0x430 && c <= 0x44F) return c - 32;                       // Cyrillic
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    return c;
}
#endif

bool SameText(StringView a, StringView b) {
#ifdef _WIN32
    // Compares by the user's locale. The lengths are passed explicitly because a StringView need
    // not end in a null character.
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, reinterpret_cast<const wchar_t*>(a.data()),
                          static_cast<int>(a.size()), reinterpret_cast<const wchar_t*>(b.data()),
                          static_cast<int>(b.size())) == CSTR_EQUAL;
#else
    // The folding here maps one unit to one unit, so texts of different length cannot match.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (SimpleFold(a[i]) != SimpleFold(b[i])) return false;
    return true;
#endif
}
