#pragma once

#include "platform/browser/browser_types.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QVector>

#include <functional>
#include <map>

class QUrlQuery;
class QWebEnginePage;

namespace rx42 {

class FrameReportHandler;
class InspectionChannel;

// The frames of a browser component's browsers. Qt WebEngine 6.4 has no frame API: the frame
// reporter (frame_reports.h) tells each frame's position, name and URL and the load ends of
// sub-frames; the inspection channel gives the frame lists with the runtime's ids, the frame
// under a point, and scripts and texts of frames of any origin. Frames are numbered by their id:
// a frame keeps its number for its lifetime and no other frame gets it.
class FrameTracker final : public QObject {
    Q_OBJECT
public:
    using FramesHandler = std::function<void(bool ok, const QVector<FrameInfo>& frames)>;
    using TextHandler = std::function<void(const QString& text)>;

    // What the tracker asks of its component.
    struct Owner {
        // The page of a browser of the component, nullptr when there is none.
        std::function<QWebEnginePage*(BrowserId browser)> page_of;
        // The component's own browser (0 before it exists), and whether it is there and not
        // closing.
        std::function<BrowserId()> current;
        std::function<bool()> initialized;
        // The runtime's handler of frame reports, nullptr while there is none.
        std::function<FrameReportHandler*()> reports;
    };

    FrameTracker(InspectionChannel& channel, Owner owner);

    // Puts the frame reporter into every frame of `page`, the page of `browser`, and takes its
    // reports from now on (nothing without the runtime's handler).
    void watch(BrowserId browser, QWebEnginePage& page);
    // `browser` is gone, and its frames with it: its reporter's reports are no longer taken.
    void forget(BrowserId browser);

    // The frame at `path` of `browser` as reported ("" the main frame).
    FrameInfo frame_info(BrowserId browser, const QString& path) const;
    // The number of the frame with the runtime's id `frame_id`.
    qint64 frame_number(const QString& frame_id);

    // The frames of the component's browser as they are now (BrowserComponent::request_frames);
    // `done` once, from the inspection channel's reply.
    void request_frames(FramesHandler done);
    // The HTML source or text of the frame named `frame_name` of `page` (empty: the main frame),
    // through `done` when there is such a frame.
    void retrieve(QWebEnginePage& page, const QString& frame_name, bool html, TextHandler done);
    // Runs `code` in `frame` of `page` (BrowserComponent::execute_javascript).
    void execute(QWebEnginePage& page, const FrameInfo& frame, const QString& code, const QString& script_url);
    // The frame of `browser` under `position` (view coordinates); an invalid one when not known.
    void find_clicked_frame(BrowserId browser, const QPoint& position, std::function<void(const FrameInfo&)> found);

signals:
    // A sub-frame's document finished loading.
    void sub_frame_loaded(rx42::BrowserId browser, const rx42::FrameInfo& frame);
    // A sub-frame's network load failed (the runtime showed its error page there).
    void sub_frame_failed(rx42::BrowserId browser, const rx42::FrameInfo& frame, const QString& url);

private:
    struct Frame {
        QString name;
        QString url;
    };
    struct Frames {
        // Frames as reported, by position; the main frame is "".
        std::map<QString, Frame> frames;
        // Documents (other than the initial empty one) reported per position, and how many of
        // them the check of a finished frame element has seen.
        QHash<QString, quint64> documents;
        QHash<QString, quint64> documents_checked;
    };

    // A report of the frame reporter of `browser`'s page.
    void report(BrowserId browser, const QString& kind, const QUrlQuery& report);
    void check_sub_frame(BrowserId browser, const QString& path, const QString& name, const QString& src, bool late);
    QVector<FrameInfo> frames_of_tree(BrowserId browser, const QJsonObject& tree);
    void evaluate_in_frame(const QString& frame_id, const QString& code, TextHandler done);
    // Runs `code` in the frame's main world, where its page's own scripts run.
    void evaluate_in_frame_main_world(const QString& frame_id, const QString& code);

    InspectionChannel& channel_;
    Owner owner_;
    std::map<BrowserId, Frames> browsers_;
    std::map<BrowserId, QString> report_tokens_;  // of the reporters watched, by browser
    QHash<QString, qint64> frame_numbers_;  // by the runtime's frame id
    qint64 last_frame_number_ = 0;
};

}  // namespace rx42
