/*
 * Replaces files through a temporary file and a rename, clears away temporaries that were left
 * behind, makes private folders and maps files for reading. A replacement is constructed, written
 * to any number of times and then committed; FFile is its state, and -1 means that it is committed
 * or given up. The lock taken at construction is what the clean-up tests to tell a file being
 * filled from an abandoned one. Failures of replacements and mappings end in fail, which raises
 * EFileStreamError, while the folder functions report through their return values.
 */
#include "shared/stream/FileStreams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace yuf {

namespace {

// The error number is a parameter because clean-up calls made before raising can change errno.
[[noreturn]] void fail(const QString& what, const QString& file, int err)
{
    throw EFileStreamError((what + QLatin1String(" \"") + file + QLatin1String("\": ") +
                            QString::fromLocal8Bit(std::strerror(err)))
                               .toStdString());
}

// The process's file-creation mask, read without changing it (umask() would briefly change it
// for every thread).
mode_t processUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // The value is octal text: "0022" gives 18, which is 022.
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return static_cast<mode_t>(mask & 0777);
            }
        }
    }
    // Used when the status file cannot be read or has no usable line.
    return 022;
}

} // namespace

// ---- TyufFileReplacement -------------------------------------------------------------------------

TyufFileReplacement::TyufFileReplacement(const QString& aFileName, Access anAccess, bool aCreateFolders)
    : FFileName(aFileName)
{
    const QFileInfo info(aFileName);
    const QString folder = info.absolutePath();
    if (aCreateFolders && !QDir().mkpath(folder))
        fail(QStringLiteral("cannot create the folder of"), aFileName, errno ? errno : EACCES);
    // Absolute names are fixed here, so a later change of the working directory does not move the
    // target or the temporary file.
    FTarget = QFile::encodeName(info.absoluteFilePath());
    FFolder = QFile::encodeName(folder);
    // In the target's own folder, because rename cannot cross file systems. mkostemp overwrites
    // the six X in place, so FTemporary then holds the real name.
    FTemporary = QFile::encodeName(folder + QLatin1String("/.") + info.fileName() + QLatin1String(".XXXXXX"));

    // The mode is only chosen here and is applied in commit. A new file under a umask of 027 gets
    // 0644 & ~027 = 0640.
    struct stat st {};
    if (anAccess == Access::OwnerOnly)
        FMode = 0600;
    else if (::stat(FTarget.constData(), &st) == 0)
        FMode = st.st_mode & 07777;
    else
        FMode = 0644 & ~processUmask();

    FFile = ::mkostemp(FTemporary.data(), O_CLOEXEC); // created 0600: nobody else reads it meanwhile
    if (FFile < 0)
        fail(QStringLiteral("cannot create a temporary file for"), aFileName, errno);
    // Held until the file is renamed or removed (or this process ends): a file nobody holds was
    // left behind (RemoveStaleReplacementFiles). Without locks on the file system, age alone tells.
    ::flock(FFile, LOCK_EX | LOCK_NB);
}

// Removes the temporary file only while FFile is still open; after commit or abandon there is
// nothing left to do.
TyufFileReplacement::~TyufFileReplacement()
{
    if (FFile >= 0) {
        ::close(FFile);
        ::unlink(FTemporary.constData());
    }
}

// Drops the temporary file and raises. With FFile at -1, later calls of write or commit fail with
// EBADF and the destructor leaves the name alone.
void TyufFileReplacement::abandon(const char* aWhat, int anError)
{
    if (FFile >= 0) {
        ::close(FFile);
        ::unlink(FTemporary.constData());
        FFile = -1;
    }
    fail(QString::fromLatin1(aWhat), FFileName, anError);
}

void TyufFileReplacement::write(const void* aData, std::size_t aSize)
{
    if (FFile < 0)
        fail(QStringLiteral("cannot write"), FFileName, EBADF);
    const auto* p = static_cast<const char*>(aData);
    // The system may take fewer bytes than offered: if 4096 of 10000 are taken, the next round
    // offers the remaining 5904.
    while (aSize > 0) {
        const ssize_t n = ::write(FFile, p, aSize);
        if (n < 0) {
            // A signal interrupted the call before any byte was written, so the same piece is
            // tried again.
            if (errno == EINTR)
                continue;
            abandon("cannot write", errno);
        }
        // No progress and no error would loop forever, so it is treated as a full disk.
        if (n == 0)
            abandon("cannot write", ENOSPC);
        p += n;
        aSize -= static_cast<std::size_t>(n);
        FWritten += static_cast<std::uint64_t>(n);
    }
}

void TyufFileReplacement::commit()
{
    if (FFile < 0)
        fail(QStringLiteral("cannot write"), FFileName, EBADF);
    // Set explicitly because mkostemp created the file 0600; unlike the mode given at creation,
    // fchmod is not reduced by the umask.
    if (::fchmod(FFile, FMode) != 0)
        abandon("cannot set the access rights of", errno);
    // The data must be on disk before the rename; otherwise a crash could leave the target's name
    // on a file with missing content.
    if (::fsync(FFile) != 0)
        abandon("cannot flush", errno);
    const int file = FFile;
    // Cleared before closing so that the destructor cannot close the same number again, which
    // another thread may have been given by then. From here on each failure removes the temporary
    // file itself.
    FFile = -1;
    if (::close(file) != 0) {
        const int err = errno;
        ::unlink(FTemporary.constData());
        fail(QStringLiteral("cannot write"), FFileName, err);
    }
    if (::rename(FTemporary.constData(), FTarget.constData()) != 0) {
        const int err = errno;
        ::unlink(FTemporary.constData());
        fail(QStringLiteral("cannot replace"), FFileName, err);
    }
    // Makes the rename itself durable. The new content is already in place, so a failure here is
    // not reported.
    const int folder = ::open(FFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

// ---- left-behind temporary files -----------------------------------------------------------------

QStringList RemoveStaleReplacementFiles(const QString& folder, const QStringList& targetNames,
                                        std::chrono::seconds minAge)
{
    // The greedy group runs up to the last dot: ".jep3D.ini.aB3xY9" gives "jep3D.ini".
    static const QRegularExpression temporaryName(QStringLiteral("^\\.(.+)\\.[A-Za-z0-9]{6}$"));
    QList<QRegularExpression> targets;
    for (const QString& name : targetNames)
        targets << QRegularExpression::fromWildcard(name, Qt::CaseSensitive); // the whole name
    QStringList removed;
    const QDir dir(folder);
    // Hidden is needed because the temporary names start with a dot.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& entry : entries) {
        const QRegularExpressionMatch m = temporaryName.match(entry);
        if (!m.hasMatch())
            continue;
        const QString target = m.captured(1);
        const bool ours = std::any_of(targets.cbegin(), targets.cend(),
                                      [&](const QRegularExpression& t) { return t.match(target).hasMatch(); });
        if (!ours)
            continue;
        const QString path = dir.filePath(entry);
        const QByteArray native = QFile::encodeName(path);
        // The entry may have changed since it was listed: a link is refused, and a FIFO does not
        // block the open.
        const int file = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (file < 0)
            continue;
        struct stat opened {};
        struct stat named {};
        // The tests run in order, so a file that is too young is never locked: changed 45 seconds
        // ago with a minAge of 60, it stays. The lock attempt does not wait and fails at once
        // while a writer holds the file.
        const bool stale = ::fstat(file, &opened) == 0 && S_ISREG(opened.st_mode) &&
                           ::time(nullptr) - opened.st_mtime >= static_cast<time_t>(minAge.count()) &&
                           ::flock(file, LOCK_EX | LOCK_NB) == 0; // no writer holds it
        // Removed only while the name still is the file examined and locked here.
        if (stale && ::lstat(native.constData(), &named) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino && ::unlink(native.constData()) == 0)
            removed << path;
        ::close(file);
    }
    return removed;
}

bool MakeOwnerOnlyFolder(const QString& folder)
{
    // Cleaned of a trailing slash, since QFileInfo would take "/a/b" as the folder part of "/a/b/"
    // and the parent below would be wrong.
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    if (QFileInfo(path).isDir())
        return true;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // Created with its final rights, so there is no moment at which others could open it.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0)
        return true;
    return errno == EEXIST && QFileInfo(path).isDir(); // made by another meanwhile
}

// ---- TyufMappedFile ------------------------------------------------------------------------------

TyufMappedFile::TyufMappedFile(const QString& aFileName)
{
    const QByteArray name = QFile::encodeName(aFileName);
    const int file = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0)
        fail(QStringLiteral("cannot open"), aFileName, errno);
    struct stat st {};
    if (::fstat(file, &st) != 0) {
        const int err = errno;
        ::close(file);
        fail(QStringLiteral("cannot read"), aFileName, err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(file);
        fail(QStringLiteral("cannot read"), aFileName, EINVAL);
    }
    FSize = static_cast<std::size_t>(st.st_size);
    // mmap rejects a length of 0, so an empty file stays unmapped and bytes() gives an empty span.
    if (FSize > 0) {
        void* p = ::mmap(nullptr, FSize, PROT_READ, MAP_PRIVATE, file, 0);
        if (p == MAP_FAILED) {
            const int err = errno;
            ::close(file);
            fail(QStringLiteral("cannot read"), aFileName, err);
        }
        ::madvise(p, FSize, MADV_SEQUENTIAL);
        // The mapping outlives the descriptor, which is closed below; only the destructor ends it.
        FMapping = p;
        FData = static_cast<const std::uint8_t*>(p);
    }
    ::close(file);
}

TyufMappedFile::~TyufMappedFile()
{
    if (FMapping)
        ::munmap(FMapping, FSize);
}

} // namespace yuf
