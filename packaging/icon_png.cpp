// Build tool: writes the program's icon as PNG files for the icon theme of the desktop.
// Usage: rx42_icon_png FOLDER SIZE... writes FOLDER/<SIZE>x<SIZE>/apps/rx42.png for each size.

#include "gui/main_window/program_icon.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: rx42_icon_png FOLDER SIZE...\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
        if (!ok || size <= 0 || !QDir().mkpath(folder)
            || !rx42::program_icon_pixmap(size).save(folder + QStringLiteral("/rx42.png"), "PNG")) {
            std::fprintf(stderr, "rx42_icon_png: cannot write the %s icon into %s\n", argv[i],
                         folder.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
