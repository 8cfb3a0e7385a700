#pragma once

#include <QString>

namespace rx42 {

// A download as the runtime reports it.
struct DownloadItem {
    bool valid = false;
    quint32 id = 0;
    bool in_progress = false;
    bool complete = false;
    bool canceled = false;
    bool interrupted = false;         // failed; interrupt_reason says why
    int percent_complete = -1;        // -1 while the total size is not known
    qint64 received_bytes = 0;
    qint64 total_bytes = -1;          // -1 unknown
    QString full_path;                // the target file; empty before the download was continued
    QString url;
    QString interrupt_reason;

    bool IsValid() const { return valid; }
    bool operator==(const DownloadItem& other) const;
};

// The answer to on_before_download. A download that is not continued is not carried out.
class BeforeDownloadCallback {
public:
    // Saves the download to `download_path` (a full path). The runtime offers no save dialog of
    // its own: `show_dialog` must be false (a host asks the user itself).
    void Continue(const QString& download_path, bool show_dialog)
    {
        path_ = download_path;
        continued_ = !show_dialog;
    }
    bool continued() const { return continued_ && !path_.isEmpty(); }
    const QString& path() const { return path_; }

private:
    QString path_;
    bool continued_ = false;
};

}  // namespace rx42
