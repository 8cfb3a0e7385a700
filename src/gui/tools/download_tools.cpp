// Downloads: every download of the main window's browser lands in the user's documents folder
// under the name the browser suggests, made safe, with its progress in the status bar.

#include "gui/tools/download_tools.h"

#include "gui/main_window/main_window.h"
#include "platform/downloads/download_watch.h"
#include "platform/shell/handler_connection.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace rx42 {

namespace {

// The limit counts UTF-8 bytes, not characters: a name of Cyrillic letters, two bytes each, fits
// only 120 of them.
constexpr int kMaxNameBytes = 240;

// Only the part before the first dot is tested, trimmed and upper-cased. So "con.txt", " Nul .log"
// and "lpt1.tar.gz" match, while "COM0" (digit out of 1 to 9) and "COM10" (five characters) do
// not.
bool windows_device_name(const QString& name)
{
    static const QStringList devices = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                        QStringLiteral("NUL"), QStringLiteral("CLOCK$"), QStringLiteral("CONIN$"),
                                        QStringLiteral("CONOUT$")};
    const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    if (devices.contains(stem))
        return true;
    return stem.size() == 4 && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT")))
        && stem.at(3) >= QLatin1Char('1') && stem.at(3) <= QLatin1Char('9');
}

// Splits off the extension: the last one, or two for ".tar.gz" and the like.
void split_extension(const QString& name, QString& stem, QString& extension)
{
    // A dot at index 0 counts as no extension, so ".bashrc" is all stem and "a" has an empty
    // extension.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) {
        stem = name;
        extension.clear();
        return;
    }
    stem = name.left(dot);
    extension = name.mid(dot);
    // "data.tar.gz" gives stem "data" and extension ".tar.gz". The size check keeps a stem of
    // exactly ".tar" whole, so ".tar.gz" splits as ".tar" plus ".gz".
    if (stem.endsWith(QLatin1String(".tar"), Qt::CaseInsensitive) && stem.size() > 4) {
        stem.chop(4);
        extension.prepend(QLatin1String(".tar"));
    }
}

// Cuts the stem so that the whole name fits in kMaxNameBytes bytes of UTF-8.
QString fitted(const QString& name)
{
    if (name.toUtf8().size() <= kMaxNameBytes)
        return name;
    QString stem;
    QString extension;
    split_extension(name, stem, extension);
    // An extension over 60 bytes (a quarter of the limit) is not protected: the name is then cut
    // from its end like any other text, losing the extension's tail.
    if (extension.toUtf8().size() > kMaxNameBytes / 4) {
        stem = name;
        extension.clear();
    }
    // The loop removes one UTF-16 unit at a time. If the new last unit is a high surrogate, the
    // low half of its pair was just cut, so the high half goes too and no broken pair is left. The
    // extension is at most 60 bytes here, so the loop always stops with a fitting name.
    while (!stem.isEmpty() && (stem + extension).toUtf8().size() > kMaxNameBytes) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return stem + extension;
}

}  // namespace

QString download_file_name(const QString& suggested)
{
    // The last part of a path: nothing may land outside the folder.
    QString name = suggested;
    // Backslashes become slashes first so that both separators cut the path. "..\\evil/x.exe"
    // keeps only "x.exe", and a name ending in a separator becomes empty and later falls back to
    // "DownloadedFile".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);

    QString clean;
    for (const QChar c : name) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            continue;  // control characters, and direction marks that disguise an extension
        // Each of the seven characters becomes one "_": "a:b?.txt" gives "a_b_.txt".
        if (QStringLiteral("<>:\"|?*").contains(c))
            clean += QLatin1Char('_');
        else
            clean += c;
    }
    // No leading dot (hidden, "." and ".."), no trailing dots or blanks (Windows drops them).
    qsizetype start = 0;
    while (start < clean.size() && (clean.at(start) == QLatin1Char('.') || clean.at(start).isSpace()))
        ++start;
    qsizetype end = clean.size();
    while (end > start && (clean.at(end - 1) == QLatin1Char('.') || clean.at(end - 1).isSpace()))
        --end;
    // For example, "..hidden. " is trimmed to "hidden".
    clean = clean.mid(start, end - start);
    // A name made only of dots, blanks or removed characters, such as "..", ends up here.
    if (clean.isEmpty())
        return QStringLiteral("DownloadedFile");
    // The test comes after trimming, so "con." is first cut to "con" and is still caught, giving
    // "_con".
    if (windows_device_name(clean))
        clean.prepend(QLatin1Char('_'));
    // Fitting comes last, so any "_" added for a device name counts toward the byte limit.
    return fitted(clean);
}

// The loop has no upper bound; it ends only when `taken` is false. With "report.pdf" and "report
// (1).pdf" taken, the result is "report (2).pdf". Because the split keeps ".tar" with the
// extension, "data.tar.gz" goes to "data (1).tar.gz".
QString free_download_path(const QString& folder, const QString& name, const std::function<bool(const QString& path)>& taken)
{
    const QDir dir(folder);
    QString path = dir.filePath(name);
    if (!taken(path))
        return path;
    QString stem;
    QString extension;
    split_extension(name, stem, extension);
    for (int n = 1;; ++n) {
        path = dir.filePath(QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(extension));
        if (!taken(path))
            return path;
    }
}

// Empty and relative candidates are skipped. An existing folder is taken as it is, and a missing
// path is created with mkpath. An existing path that is not a folder, or one that cannot be
// created, moves on to the next candidate. The result is in cleanPath form, without a trailing
// separator.
QString usable_folder(const QStringList& candidates)
{
    for (const QString& candidate : candidates) {
        if (candidate.isEmpty() || !QDir::isAbsolutePath(candidate))
            continue;
        const QFileInfo info(candidate);
        if (info.isDir() || (!info.exists() && QDir().mkpath(candidate)))
            return QDir::cleanPath(candidate);
    }
    return QString();
}

QString downloads_folder()
{
    // writableLocation can return an empty string; usable_folder skips it.
    return usable_folder({QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                          QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)});
}

// The flags are tested in this order, so an item marked complete reports completed whatever else
// is set. A negative percentage falls back to the count of received bytes.
QString download_status_text(const DownloadItem& downloadItem)
{
    const QString path = QDir::toNativeSeparators(downloadItem.full_path);
    if (downloadItem.complete)
        return path + QStringLiteral(" completed");
    if (downloadItem.canceled)
        return path + QStringLiteral(" canceled");
    if (downloadItem.interrupted)
        return path + QStringLiteral(" failed: ") + downloadItem.interrupt_reason;
    if (downloadItem.in_progress) {
        if (downloadItem.percent_complete >= 0)
            return path + QStringLiteral(" : %1%").arg(downloadItem.percent_complete);
        return path + QStringLiteral(" : %1 bytes received").arg(downloadItem.received_bytes);
    }
    return QString();
}

// As a child of the window, the object is deleted together with it.
DownloadTools::DownloadTools(MainWindow& form)
    : QObject(&form)
    , form_(form)
{
}

void DownloadTools::browser_before_download(BrowserId browser, const DownloadItem& downloadItem, const QString& suggestedName,
                                            BeforeDownloadCallback& callback)
{
    // When this returns without calling the callback, the download is not given a path here.
    if (!form_.browser_component.is_same_browser(browser) || !downloadItem.IsValid())
        return;  // a pop-up's download is not carried out
    // A download id already in targets_ is a resumed one, so it keeps the path it was first given.
    if (const auto resumed = targets_.constFind(downloadItem.id); resumed != targets_.constEnd()) {
        callback.Continue(*resumed, false);
        return;
    }
    const QString name = download_file_name(suggestedName);
    const QString folder = downloads_folder();
    if (folder.isEmpty()) {
        form_.show_status_text(name + QStringLiteral(" failed: no documents or downloads folder to save it in"));
        return;
    }
    // The values are copied once, before the search; the lambda is used only inside
    // free_download_path, so capturing by reference stays valid.
    const QList<QString> under_way = targets_.values();
    const QString path = free_download_path(folder, name, [&under_way](const QString& candidate) {
        const QFileInfo file(candidate);
        // isSymLink also catches a link whose target is missing, for which exists() is false.
        return file.exists() || file.isSymLink() || under_way.contains(candidate);
    });
    // The path is recorded before the download continues, so another download with the same name
    // started meanwhile gets the next " (n)" name.
    targets_.insert(downloadItem.id, path);
    callback.Continue(path, false);
}

void DownloadTools::browser_download_updated(BrowserId browser, const DownloadItem& downloadItem)
{
    // The entry is removed before the browser check, so entries of any browser are dropped.
    // Interrupted items keep their entry.
    if (downloadItem.complete || downloadItem.canceled)
        targets_.remove(downloadItem.id);
    if (!form_.browser_component.is_same_browser(browser))
        return;
    const QString text = download_status_text(downloadItem);
    // An item in no reported state leaves the status bar as it was.
    if (!text.isEmpty())
        form_.show_status_text(text);
}

void bind_download_tools(MainWindow& form)
{
    auto* tools = new DownloadTools(form);
    connect_handler(&form.browser_component, &BrowserComponent::before_download, tools,
                     &DownloadTools::browser_before_download);
    connect_handler(&form.browser_component, &BrowserComponent::download_updated, tools,
                     &DownloadTools::browser_download_updated);
    // The lambda calls downloads_folder at each use, so the folder is looked up, and if needed
    // created, every time rather than once.
    form.browser_component.download_folder = []() { return downloads_folder(); };
}

}  // namespace rx42
