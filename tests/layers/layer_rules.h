#pragma once

#include <QString>
#include <QStringList>

// The rules of the layers, read off the sources under `src_root` (the repository's src folder):
// - a layer includes its own headers and those of the layers below it (core < platform < gui <
//   app), by their prefixed path ("core/…", "platform/…", "gui/…"), never by a relative path;
// - the core uses Qt Core and Qt SQL only;
// - Qt WebEngine is used in the platform layer only;
// - the operating system's own calls (POSIX headers, X11, globally qualified system calls) live in
//   the one OS file, the atomic-write file and the file-identity file.
// `qt_headers` is Qt's include folder, where a header such as <QWidget> is found to belong to
// its module. Each violation is one line: the file relative to `src_root`, its line, the rule.
QStringList layer_violations(const QString& src_root, const QString& qt_headers);
