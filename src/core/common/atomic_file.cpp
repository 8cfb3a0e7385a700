#include "core/common/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#ifdef Q_OS_UNIX
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
#endif

namespace rx42 {

namespace {

const QLatin1String kTempMarker(".rx42tmp-");
constexpr int kTempSuffixLength = 6;

}  // namespace

QString atomic_write_leftover_pattern(const QString& file_name)
{
    return QRegularExpression::anchoredPattern(QRegularExpression::escape(file_name + kTempMarker)
                                               + QStringLiteral("[A-Za-z0-9]{%1}").arg(kTempSuffixLength));
}

#ifdef Q_OS_UNIX

namespace {

// The file a path names, its symbolic links followed.
QString resolved_target(const QString& path)
{
    QFileInfo info(path);
    int depth = 128;
    while (info.isSymLink() && --depth > 0)
        info.setFile(info.symLinkTarget());
    return depth > 0 ? info.absoluteFilePath() : QFileInfo(path).absoluteFilePath();
}

QString random_suffix()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < kTempSuffixLength; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return suffix;
}

bool write_all(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

bool sync_fd(int fd)
{
    int result;
    do
        result = ::fsync(fd);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Temporary files of earlier writes to `name` in `folder` whose writer was killed. A writer holds
// a lock on its temporary file from its creation until it has been renamed, so a file that can be
// locked here has no live writer.
void remove_leftovers(const QString& folder, const QString& name)
{
    const QRegularExpression pattern(atomic_write_leftover_pattern(name));
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (!pattern.match(entry).hasMatch())
            continue;
        const QByteArray leftover = QFile::encodeName(folder + QLatin1Char('/') + entry);
        struct stat named;
        if (::lstat(leftover.constData(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != ::geteuid())
            continue;
        const int fd = ::open(leftover.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat opened;
        if (::fstat(fd, &opened) == 0 && same_file(named, opened) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(leftover.constData());
        ::close(fd);
    }
}

// Creates and locks a new temporary file beside `target`; -1 when none can be made.
int create_temporary(const QString& target, QByteArray& temp_path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_path = QFile::encodeName(target + kTempMarker + random_suffix());
        const int fd = ::open(temp_path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST || errno == EINTR)
                continue;
            return -1;
        }
        // Another write's clean-up may have taken the file before the lock: then make another.
        struct stat opened;
        struct stat named;
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &opened) == 0 && ::lstat(temp_path.constData(), &named) == 0
            && same_file(opened, named))
            return fd;
        ::close(fd);
    }
    return -1;
}

}  // namespace

bool write_file_atomically(const QString& path, const QByteArray& contents)
{
    const QString target = resolved_target(path);
    const QFileInfo info(target);
    const QByteArray target_path = QFile::encodeName(target);
    remove_leftovers(info.absolutePath(), info.fileName());

    QByteArray temp_path;
    const int fd = create_temporary(target, temp_path);
    if (fd < 0)
        return false;
    // The old file's permissions, or a new file's under the umask (the temporary file was made
    // with them); never writable by the group or by others.
    struct stat old_file;
    struct stat temp_file;
    mode_t mode = 0600;
    if (::stat(target_path.constData(), &old_file) == 0 && S_ISREG(old_file.st_mode))
        mode = old_file.st_mode & 0777;
    else if (::fstat(fd, &temp_file) == 0)
        mode = temp_file.st_mode & 0777;
    mode &= ~mode_t(S_IWGRP | S_IWOTH);

    const bool written = ::fchmod(fd, mode) == 0 && write_all(fd, contents.constData(), contents.size())
        && sync_fd(fd) && ::rename(temp_path.constData(), target_path.constData()) == 0;
    if (!written) {
        ::unlink(temp_path.constData());
        ::close(fd);
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int folder = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        sync_fd(folder);
        ::close(folder);
    }
    ::close(fd);
    return true;
}

#else

bool write_file_atomically(const QString& path, const QByteArray& contents)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(contents) != contents.size()
        || file.error() != QFileDevice::NoError || !file.commit()) {
        file.cancelWriting();
        return false;
    }
    return true;
}

#endif

}  // namespace rx42
