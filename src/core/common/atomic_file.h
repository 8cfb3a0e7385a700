#pragma once

#include <QByteArray>
#include <QString>

namespace rx42 {

// Replaces the file at `path` with `contents` as one step: a new file is written beside it,
// synced to disk and renamed over the old one, so that whatever fails (a full disk, a crash, a
// folder without write access) the old file is either kept whole or replaced whole. Returns false
// when the file could not be written; the old file is then untouched. A symbolic link is followed:
// the file it points to is replaced.
//
// The new file keeps the old one's permissions, or gets those of a new file under the process's
// umask, but is never writable by the group or by others, whatever the umask.
//
// The new file is written as `<name>.rx42tmp-XXXXXX` beside the old one. A process killed while
// writing leaves it behind; the next write to the same file removes such leftovers (only regular
// files of that exact name pattern, owned by this user, that no live writer holds).
bool write_file_atomically(const QString& path, const QByteArray& contents);

// The name pattern of the temporary files of writes to `file_name` (a bare file name): a regular
// expression that matches the whole name.
QString atomic_write_leftover_pattern(const QString& file_name);

}  // namespace rx42
