// The most-recently-used file list, kept in the current user's registry.
//
// The list has no copy in memory: every operation opens the key, works and
// closes it, so every component and program naming the same key shares one
// list. Stored layout under HKEY_CURRENT_USER\<KeyName>\MRU_Files: string
// values "0", "1", ... holding file names, "0" the most recent, nothing else.
//
// Operations on the same key are held together by a named mutex (one per
// key, shared by all programs of the logon session): AddFile's read and
// rewrite, ClearFiles and GetFileCount, so no program loses another's entry
// or counts a list while it is rewritten. GetFile reads a single value,
// which a rewrite never leaves missing, and takes no lock.
// A program that ends in the middle of a rewrite (killed, say) leaves no
// list broken either: the rewrite overwrites entries in an order that keeps
// every file stored at every moment, at worst twice, and the next AddFile
// or GetFileCount drops the repeat.
#pragma once

#include <cstdint>

#include "vcl/core/Classes.h"

class TRegIniFile;

class TMRUFiles : public TComponent {
    VCL_CLASS_INFO
public:
    // KeyName "My_App_MRU_Files", MaxCount 10. Nothing is read or written
    // here or at destruction.
    explicit TMRUFiles(TComponent* AOwner);
    ~TMRUFiles() override;

    // Path of the key below HKEY_CURRENT_USER; one leading "\" is dropped,
    // "" is the root itself. Every later operation uses the new key.
    const String& KeyName() const { return FKeyName; }
    void SetKeyName(const String& value) { FKeyName = value; }
    // The most entries AddFile leaves; a negative value is ignored.
    int32_t MaxCount() const { return FMaxCount; }
    void SetMaxCount(int32_t value);

    // Records the file as the most recent one: an entry equal to it but for
    // the case of the letters a-z moves to the front with its stored
    // spelling, any other name is inserted at the front; the list is then
    // trimmed to MaxCount and rewritten. A file stored twice (left by a cut
    // off rewrite) is taken once, where it comes first. When the rewrite
    // fails the previous list is written back and the error passes on.
    void AddFile(const String& fileName);
    // The number of values in the section, whatever their names and types.
    // A list of text values that holds a file twice is first rewritten
    // without the repeat, and its new length counts.
    int32_t GetFileCount() const;
    // The text of the value named by the decimal form of `index`, or
    // "Error!!!" when the section or that value does not exist.
    String GetFile(int32_t index) const;
    // As GetFile, but false for a missing entry, which tells it from a file
    // that happens to have the name "Error!!!".
    bool TryGetFile(int32_t index, String& fileName) const;
    // Erases the section; the key stays.
    void ClearFiles();

    // Every operation raises ERegistryException when the key can be neither
    // opened nor created, or when the store refuses a read or write. The
    // ones that only read (GetFileCount, GetFile, TryGetFile) make do with
    // read access to a key that refuses more; GetFileCount then counts the
    // list as it is stored, without dropping a repeat.

    // The name of the mutex that holds the operations on the list under
    // `keyName` together (the same for every spelling of the key that the
    // registry takes as one). Another program sharing the list takes it
    // around its own changes; a holder that ends without releasing it
    // blocks no one. While an operation waits for it the thread's windows
    // go on painting and answering sent messages; after 30 s the operation
    // gives up with an ERegistryException naming the key. Raises
    // ERegistryException when the system cannot map the name.
    static String LockName(const String& keyName);

protected:
    // Writes the entry at `position` of the rewritten list. The one place
    // where AddFile writes an entry, so that a test can make a write fail.
    virtual void WriteEntry(TRegIniFile& store, int32_t position, const String& fileName);

private:
    int32_t FMaxCount;
    String FKeyName;
    // The open handle of the lock of the key FLockMutexKey (a KeyName);
    // opened by the first operation on a key, closed on the next key or at
    // destruction.
    mutable void* FLockMutex = nullptr;
    mutable String FLockMutexKey;

    void* LockMutex() const;
};
