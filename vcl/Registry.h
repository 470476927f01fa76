// Access to the Windows registry: TRegistry works on one open key at a time,
// TRegIniFile presents an open key as an INI-style file whose sections are
// its subkeys and whose entries are the values in those subkeys.
//
// Text values are read and written with the W functions, so they are stored
// as UTF-16 REG_SZ data. Programs that use the ANSI functions on the same
// values see them converted to their code page by the system, and names
// outside that code page survive intact for everyone else.
//
// Win32 only.
#pragma once

// The class library's headers come first: <windows.h> renames identifiers
// such as GetObject, which must not reach the declarations in them.
#include "vcl/core/Classes.h"
#include "vcl/core/SysUtils.h"

#include <windows.h>

#include <vector>

// Raised by the registry classes. The message names the key or value and,
// where the system gave one, its reason.
class ERegistryException : public Exception { using Exception::Exception; };

// One value of a section as TRegIniFile::ReadSectionEntries lists it.
struct TRegIniEntry {
    String Name;
    DWORD Type = REG_NONE;
    // The text of a REG_SZ or REG_EXPAND_SZ value, unexpanded and cut at the
    // first zero; empty for other types.
    String Text;
    DWORD Size = 0; // of the stored data, in bytes
    bool IsText() const { return Type == REG_SZ || Type == REG_EXPAND_SZ; }
    // A REG_SZ value holding its text and one terminating zero, nothing
    // more, as WriteString stores it.
    bool IsPlainText() const { return Type == REG_SZ && Size == (Text.size() + 1) * sizeof(Char); }
};

class TRegistry : public TObject {
    VCL_CLASS_INFO
public:
    // Root HKEY_CURRENT_USER, no key open.
    explicit TRegistry(REGSAM access = KEY_ALL_ACCESS);
    ~TRegistry() override;
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // Changing the root closes the open key.
    HKEY RootKey() const { return FRootKey; }
    void SetRootKey(HKEY value);
    // The access that OpenKey asks for; takes effect at the next OpenKey.
    REGSAM Access() const { return FAccess; }
    void SetAccess(REGSAM value) { FAccess = value; }

    // The open key, null when none is open.
    HKEY CurrentKey() const { return FCurrentKey; }
    // Path of the open key below the root, without a leading "\".
    const String& CurrentPath() const { return FCurrentPath; }

    // Opens `key` with Access(), creating missing levels (non-volatile)
    // when canCreate is set, and makes it the open key. A path that starts
    // with "\" is taken from the root (that one "\" dropped), any other from
    // the open key, or from the root when none is open. An empty path opens
    // the base key itself. Returns false and keeps the previous key open
    // when the system refuses; LastError() then holds its error code.
    bool OpenKey(const String& key, bool canCreate);
    void CloseKey();
    LONG LastError() const { return FLastError; }

    // Paths as for OpenKey.
    bool KeyExists(const String& key) const;
    // Deletes the key with all its values and subkeys; false when it does
    // not exist or cannot be deleted.
    bool DeleteKey(const String& key);

    // Values of the open key. Raise ERegistryException when no key is open.
    // Names in the order the system enumerates them.
    void GetValueNames(TStrings& names) const;
    bool ValueExists(const String& name) const;
    // False when the value does not exist. A REG_SZ or REG_EXPAND_SZ value
    // yields its text, unexpanded and cut at the first zero; any other type
    // raises ERegistryException naming the value.
    bool TryReadString(const String& name, String& value) const;
    // As TryReadString, an empty text for a missing value.
    String ReadString(const String& name) const;
    // Stores the text as REG_SZ (with its terminating zero).
    void WriteString(const String& name, const String& value);
    bool DeleteValue(const String& name);

protected:
    // The open key; raises ERegistryException when none is open.
    HKEY OpenedKey() const;
    // "HKEY_CURRENT_USER\path" for messages.
    String KeyDisplayName(const String& path) const;

private:
    HKEY FRootKey = HKEY_CURRENT_USER;
    REGSAM FAccess;
    HKEY FCurrentKey = nullptr;
    String FCurrentPath;
    LONG FLastError = ERROR_SUCCESS;

    // Splits a path given to OpenKey & co. into the key it starts from and
    // the rest, and gives the full path below the root.
    HKEY BaseKeyFor(const String& key, String& relative, String& fullPath) const;
};

// An open key seen as an INI file: a section is a subkey of the open key,
// an entry a value in that subkey.
class TRegIniFile : public TRegistry {
    VCL_CLASS_INFO
public:
    // Opens (creating missing levels) `fileName` below HKEY_CURRENT_USER
    // with `access`; one leading "\" is dropped and an empty name opens the
    // root itself. Raises ERegistryException naming the key when it can be
    // neither opened nor created: the sections must never end up somewhere
    // else than where the caller asked.
    explicit TRegIniFile(const String& fileName, REGSAM access = KEY_ALL_ACCESS);
    ~TRegIniFile() override;
    const String& FileName() const { return FFileName; }

    using TRegistry::DeleteKey;
    using TRegistry::ReadString;
    using TRegistry::TryReadString;
    using TRegistry::WriteString;

    // The value names of the section in enumeration order (the list is
    // cleared first); none when the section does not exist.
    void ReadSection(const String& section, TStrings& names) const;
    // "name=text" for each name of ReadSection, in that order, leaving out
    // the values whose text is empty.
    void ReadSectionValues(const String& section, TStrings& values) const;
    // Every value of the section with its type and text, in enumeration
    // order, read in one pass over the section (the list is cleared first;
    // none when the section does not exist). With `textOnly` a value of
    // another type raises ERegistryException naming it and its type.
    void ReadSectionEntries(const String& section, std::vector<TRegIniEntry>& entries, bool textOnly) const;
    // The names of the subkeys of the section; none when it does not exist.
    void ReadSubSections(const String& section, TStrings& names) const;
    // Deletes the value `ident` of the section; nothing happens when it does
    // not exist. Any other failure raises ERegistryException.
    void DeleteKey(const String& section, const String& ident);
    // Deletes the section with all its values and subkeys; nothing happens
    // when it does not exist. Any other failure raises ERegistryException.
    void EraseSection(const String& section);
    // `defaultValue` when the section or the value does not exist; else as
    // TRegistry::TryReadString (a value of another type raises).
    String ReadString(const String& section, const String& ident, const String& defaultValue) const;
    // As ReadString, false when the section or the value does not exist.
    bool TryReadString(const String& section, const String& ident, String& value) const;
    // Creates the section when missing and stores the text as REG_SZ;
    // raises ERegistryException on failure.
    void WriteString(const String& section, const String& ident, const String& value);

private:
    String FFileName;
    // The section that WriteString and DeleteKey last worked in, kept open
    // for the next call on it (a list is rewritten value by value). Valid
    // while the open key and the section name are the same.
    HKEY FSectionKey = nullptr;
    HKEY FSectionParent = nullptr;
    String FSectionParentPath;
    String FSectionName;

    // The section opened for changing its values; created when missing and
    // `create` is set, else null when it does not exist.
    HKEY SectionForWriting(const String& section, bool create, const String& sectionDisplayName);
    void ForgetSection();
};
