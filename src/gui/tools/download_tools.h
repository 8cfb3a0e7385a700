#pragma once

#include "platform/browser/browser_component.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace rx42 {

class MainWindow;

// --- File names and texts of downloads ------------------------------------------------------------

// A name the browser suggests, reduced to a bare file name that is safe in any folder: no folder
// separators, no "." or "..", no leading dot, no control characters, none of the characters
// Windows refuses in names, no trailing dots or blanks, not a Windows device name ("con",
// "lpt1.txt" get a leading "_"), at most 240 bytes. Characters outside code page 1251 are kept.
// Empty: "DownloadedFile".
QString download_file_name(const QString& suggested);
// `name` in `folder`, or the first free of "stem (1).ext", "stem (2).ext", ... when `taken`
// holds for it (an existing file, or the target of a download under way).
QString free_download_path(const QString& folder, const QString& name, const std::function<bool(const QString& path)>& taken);
// The first of `candidates` that is a folder or can be made one; empty when none can.
QString usable_folder(const QStringList& candidates);
// Where downloads go: the documents folder (made when missing), else the downloads folder; never
// the current folder. Empty when neither can be had.
QString downloads_folder();
// The status text of a download: the full path followed by " completed", " canceled",
// " failed: " and the reason, " : " and the percentage, or " : " and the bytes received; empty
// for an item in none of these states.
QString download_status_text(const DownloadItem& downloadItem);

// --- The handlers ---------------------------------------------------------------------------------

// Downloads of the main window's browser: saved into the downloads folder without a dialog, with
// their progress in panel 1 of status_bar. A pop-up's downloads are not carried out.
class DownloadTools final : public QObject {
    Q_OBJECT
public:
    explicit DownloadTools(MainWindow& form);

    void browser_before_download(BrowserId browser, const DownloadItem& downloadItem, const QString& suggestedName,
                                 BeforeDownloadCallback& callback);
    void browser_download_updated(BrowserId browser, const DownloadItem& downloadItem);

private:
    MainWindow& form_;
    // Targets of the downloads under way, so that two of the same name never share a file, and
    // a download the runtime resumes after a break keeps its file.
    QHash<quint32, QString> targets_;
};

// Binds the download handlers to the window's browser (bind_browser_tools).
void bind_download_tools(MainWindow& form);

}  // namespace rx42
