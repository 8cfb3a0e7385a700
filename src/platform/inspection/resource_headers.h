#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

#include <deque>

namespace rx42 {

// One request or response as the resource hooks report it: its address and its headers, in the
// order the runtime gives them (by name), a repeated name once per occurrence.
struct ResourceHeaders {
    QString url;
    QVector<QPair<QString, QString>> headers;
};

// Follows the Network events of the inspection channel and reports the headers of the main
// frame's requests and responses (the document, its scripts, images and the requests its
// scripts make); those of sub-frames are left out.
//
// The headers reported are the raw ones where the runtime gives them (the "ExtraInfo" events of
// requests that reached the network: Cookie, the custom request header, HttpOnly Set-Cookie),
// else those the page's loader knows. The two kinds of event come from different processes in no
// fixed order: when the raw headers of the latest request (or response) arrive after it was
// reported, it is reported again with them.
class ResourceHeaderTracker final : public QObject {
    Q_OBJECT
public:
    explicit ResourceHeaderTracker(QObject* parent = nullptr);

    // The main frame's id (the inspected page's target id); requests of other frames are left out.
    void set_main_frame(const QString& frame_id) { main_frame_ = frame_id; }
    // Requests of this scheme are the program's own (the frame reporter's), not the page's: they
    // are left out.
    void ignore_scheme(const QString& scheme) { ignored_scheme_ = scheme; }
    // Forgets every request (a new page is inspected).
    void reset();

    // The events' parameters, as the protocol gives them.
    void request_will_be_sent(const QJsonObject& params);
    void request_extra_info(const QJsonObject& params);
    void response_received(const QJsonObject& params);
    void response_extra_info(const QJsonObject& params);

    // A protocol header object as lines: one per name and value, a value holding several lines
    // (how the protocol joins repeated headers) giving one per line; HTTP/2 pseudo-headers
    // (":path") left out.
    static QVector<QPair<QString, QString>> header_lines(const QJsonObject& headers);

    // How many requests are remembered for their late raw headers.
    static constexpr int kRemembered = 256;

signals:
    // The latest request or response of the main frame (again when its raw headers came late).
    void request_reported(const rx42::ResourceHeaders& headers);
    void response_reported(const rx42::ResourceHeaders& headers);

private:
    struct Raw {
        bool known = false;
        QJsonObject headers;
        int status = 0;  // of a response: a redirect's raw headers are not the final response's
    };
    struct Entry {
        bool main = false;
        bool seen = false;          // requestWillBeSent arrived
        bool request_raw = false;   // the current hop was reported with raw headers
        bool responded = false;     // responseReceived arrived
        bool response_raw = false;
        QString url;
        QString response_url;
        int response_status = 0;
        Raw pending_request;   // raw request headers that arrived before their request
        Raw pending_response;
    };
    Entry& entry(const QString& request_id);
    // Whether an event of the main frame's resource at `url` (the program's own left out).
    bool of_main_frame(const QJsonObject& params, const QString& url) const;
    // A hop's headers: the raw ones held for it when they came first (then given up), else the
    // event's own; `raw` tells which.
    static QVector<QPair<QString, QString>> hop_headers(Raw& held, bool held_fits, const QJsonObject& own, bool& raw);

    QString main_frame_;
    QString ignored_scheme_;
    QHash<QString, Entry> entries_;
    std::deque<QString> order_;
    QString last_request_;
    QString last_response_;
};

}  // namespace rx42
