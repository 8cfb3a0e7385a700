/*
 * Reads a file's device, inode and link count with stat on Unix; elsewhere every existing file
 * gets the same fixed identity {0, 0, 1}.
 */
#include "core/common/file_identity.h"

#ifdef Q_OS_UNIX
#include <QFile>

#include <sys/stat.h>
#else
#include <QFileInfo>
#endif

namespace rx42 {

std::optional<FileIdentity> file_identity(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{quint64(st.st_dev), quint64(st.st_ino), quint64(st.st_nlink)};
#else
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return FileIdentity{0, 0, 1};
#endif
}

}  // namespace rx42
