/*
 * Turns the four Network events that share a request id into header reports for the main frame.
 * Each event goes through entry(), which remembers at most kRemembered ids in arrival order and
 * drops the oldest. The request half and the response half each keep a flag saying whether the hop
 * was reported with raw headers, and a Raw slot for raw headers that came before their event. When
 * the loader event comes first, it is reported with its own headers, and the later raw ones report
 * it again, but only while it is still the latest main-frame request or response.
 */
#include "platform/inspection/resource_headers.h"

#include <QJsonValue>
#include <QUrl>

namespace rx42 {

namespace {

// A missing key or a non-string value gives an empty string.
QString text(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString();
}

// A missing key or a non-object value gives an empty object.
QJsonObject object(const QJsonObject& parent, const char* key)
{
    return parent.value(QLatin1String(key)).toObject();
}

}  // namespace

ResourceHeaderTracker::ResourceHeaderTracker(QObject* parent)
    : QObject(parent)
{
}

void ResourceHeaderTracker::reset()
{
    entries_.clear();
    order_.clear();
    last_request_.clear();
    last_response_.clear();
    main_frame_.clear();
}

QVector<QPair<QString, QString>> ResourceHeaderTracker::header_lines(const QJsonObject& headers)
{
    QVector<QPair<QString, QString>> lines;
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        if (it.key().startsWith(QLatin1Char(':')))
            continue;
        // Going through QVariant turns a number value into its text too; {"Set-Cookie":
        // "a=1\nb=2"} gives two lines named Set-Cookie.
        const QString value = it.value().toVariant().toString();
        for (const QString& one : value.split(QLatin1Char('\n')))
            lines.append({it.key(), one});
    }
    return lines;
}

// An unknown id creates its entry; with 256 ids remembered, the 257th drops the oldest from both
// order_ and entries_, so a reference returned earlier must not be held across another call.
ResourceHeaderTracker::Entry& ResourceHeaderTracker::entry(const QString& request_id)
{
    const auto it = entries_.find(request_id);
    if (it != entries_.end())
        return *it;
    order_.push_back(request_id);
    while (int(order_.size()) > kRemembered) {
        entries_.remove(order_.front());
        order_.pop_front();
    }
    return entries_[request_id];
}

bool ResourceHeaderTracker::of_main_frame(const QJsonObject& params, const QString& url) const
{
    // An empty main frame id, before set_main_frame or after reset, makes no event main.
    return !main_frame_.isEmpty() && text(params, "frameId") == main_frame_
        && (ignored_scheme_.isEmpty() || QUrl(url).scheme() != ignored_scheme_);
}

QVector<QPair<QString, QString>> ResourceHeaderTracker::hop_headers(Raw& held, bool held_fits, const QJsonObject& own,
                                                                      bool& raw)
{
    // Held raw headers are used only when they fit this hop, and then they are cleared so that the
    // next redirect hop does not reuse them.
    raw = held.known && held_fits;
    if (!raw)
        return header_lines(own);
    const QJsonObject headers = held.headers;
    held = Raw{};
    return header_lines(headers);
}

void ResourceHeaderTracker::request_will_be_sent(const QJsonObject& params)
{
    const QString id = text(params, "requestId");
    const QJsonObject request = object(params, "request");
    Entry& e = entry(id);
    e.seen = true;
    e.url = text(request, "url");
    e.main = of_main_frame(params, e.url);
    // The headers are taken before the main-frame test, so held raw headers are consumed and
    // request_raw is set for every request, main or not.
    const ResourceHeaders report{e.url, hop_headers(e.pending_request, true, object(request, "headers"), e.request_raw)};
    if (!e.main)
        return;
    last_request_ = id;
    emit request_reported(report);
}

void ResourceHeaderTracker::request_extra_info(const QJsonObject& params)
{
    const QString id = text(params, "requestId");
    Entry& e = entry(id);
    // Extra info after the hop was already reported raw belongs to the next redirect hop, so it is
    // held instead of re-reported.
    if (!e.seen || e.request_raw) {
        // Before its request (or for the next hop of a redirect).
        e.pending_request = Raw{true, object(params, "headers")};
        return;
    }
    e.request_raw = true;
    if (e.main && id == last_request_)
        emit request_reported(ResourceHeaders{e.url, header_lines(object(params, "headers"))});
}

void ResourceHeaderTracker::response_received(const QJsonObject& params)
{
    const QString id = text(params, "requestId");
    const QJsonObject response = object(params, "response");
    Entry& e = entry(id);
    e.responded = true;
    e.response_url = text(response, "url");
    // A response whose request event never came, or was dropped from memory, is judged by its own
    // frame id and address.
    const bool main = e.seen ? e.main : of_main_frame(params, e.response_url);
    e.response_status = response.value(QLatin1String("status")).toInt();
    const ResourceHeaders report{e.response_url,
                                 hop_headers(e.pending_response, e.pending_response.status == e.response_status,
                                             object(response, "headers"), e.response_raw)};
    if (!main)
        return;
    // Marking it main lets its late raw headers report it again.
    e.main = true;
    last_response_ = id;
    emit response_reported(report);
}

void ResourceHeaderTracker::response_extra_info(const QJsonObject& params)
{
    const QString id = text(params, "requestId");
    Entry& e = entry(id);
    const int status = params.value(QLatin1String("statusCode")).toInt();
    // A status mismatch, e.g. raw headers with 302 while the response has 200, means they belong
    // to a redirect hop; they are held with their status and used only by a response with that
    // same status.
    if (!e.responded || e.response_raw || status != e.response_status) {
        // Before its response, or a redirect's.
        e.pending_response = Raw{true, object(params, "headers"), status};
        return;
    }
    e.response_raw = true;
    if (e.main && id == last_response_)
        emit response_reported(ResourceHeaders{e.response_url, header_lines(object(params, "headers"))});
}

}  // namespace rx42
