#pragma once
// Files as byte streams: a file replaced as a whole or not at all, written in pieces of any size
// (the sink of a binary writer), and a read-only view of a whole file for a binary reader; the
// removal of what interrupted replacements left, and folders for files only their owner reads.
//
//   TyufFileReplacement out(fileName);
//   out.write(bytes.data(), bytes.size());   // as often as needed
//   out.commit();                            // only now does fileName hold the new bytes
//
//   TyufMappedFile in(fileName);
//   BinaryReader r(in.bytes());

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace yuf {

// A file that cannot be created, written, replaced or read; the text names the file and the
// system's reason.
class EFileStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The new content of a file: the bytes go to a temporary file in the target's folder; commit()
// flushes it to disk, gives it its access rights, renames it over the target and flushes the
// folder. Until then the target keeps its old content whatever happens (a crash, a full disk, an
// exception): destroyed without commit(), the temporary file is removed. The temporary file is
// "." + the target's name + "." + six letters or digits, locked (flock) by its writer while it
// is filled; one that a process ended in the middle of a write leaves behind is removed by
// RemoveStaleReplacementFiles.
class TyufFileReplacement {
public:
    enum class Access : std::uint8_t {
        Keep,     // the rights of the file replaced, or those of a new file (0644 less the umask)
        OwnerOnly // 0600 (files that hold connection strings or passwords)
    };

    // Raises EFileStreamError when the temporary file cannot be created; with aCreateFolders the
    // target's folder and its missing parents are made first.
    explicit TyufFileReplacement(const QString& aFileName, Access anAccess = Access::Keep,
                                 bool aCreateFolders = false);
    ~TyufFileReplacement();
    TyufFileReplacement(const TyufFileReplacement&) = delete;
    TyufFileReplacement& operator=(const TyufFileReplacement&) = delete;

    // Appends the bytes; raises EFileStreamError (a full disk, a file-size limit, ...), after which
    // the replacement can only be abandoned.
    void write(const void* aData, std::size_t aSize);
    void write(const QByteArray& aData) { write(aData.constData(), static_cast<std::size_t>(aData.size())); }
    // Puts the new content in place (see above); raises EFileStreamError and leaves the target as it
    // was when any step fails.
    void commit();

    const QString& fileName() const { return FFileName; }
    std::uint64_t written() const { return FWritten; }

private:
    [[noreturn]] void abandon(const char* aWhat, int anError);

    QString FFileName;
    QByteArray FTarget;
    QByteArray FTemporary;
    QByteArray FFolder;
    int FFile = -1;
    unsigned FMode = 0644;
    std::uint64_t FWritten = 0;
};

// Removes, in `folder`, the temporary files of replacements that never ended (their process was
// killed or crashed): files named "." + a name matching one of `targetNames` (wildcards "*" and
// "?") + "." + six letters or digits, that no writer holds locked and that were not changed for
// `minAge`. Nothing else is touched: not other names, not links, folders or special files, not a
// file another writer is filling. Returns the paths removed.
QStringList RemoveStaleReplacementFiles(const QString& folder, const QStringList& targetNames,
                                        std::chrono::seconds minAge = std::chrono::seconds(60));

// Makes the folder and any missing parents. The parents get the usual rights; the folder itself,
// when it is made here, is its owner's only (0700): for files that hold configuration or keys.
// An existing folder keeps its rights. True when the folder exists afterwards.
bool MakeOwnerOnlyFolder(const QString& folder);

// The bytes of a whole regular file, mapped read-only (pages are read as they are touched, so a
// large file costs no copy and no heap). The file must not be truncated by another program while
// it is mapped; files replaced through TyufFileReplacement never are (the old content stays
// with the old file until the mapping goes).
class TyufMappedFile {
public:
    // Raises EFileStreamError when the file cannot be opened or is no regular file (a FIFO is
    // never waited on).
    explicit TyufMappedFile(const QString& aFileName);
    ~TyufMappedFile();
    TyufMappedFile(const TyufMappedFile&) = delete;
    TyufMappedFile& operator=(const TyufMappedFile&) = delete;

    std::span<const std::uint8_t> bytes() const { return {FData, FSize}; }
    std::size_t size() const { return FSize; }

private:
    const std::uint8_t* FData = nullptr;
    std::size_t FSize = 0;
    void* FMapping = nullptr;
};

} // namespace yuf
