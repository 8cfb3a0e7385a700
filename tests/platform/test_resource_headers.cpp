// Which headers the resource hooks report for the main frame's requests and responses, for the
// orders in which the runtime's Network events come: raw headers before or after their request,
// a late raw block of an older request, sub-frames and the program's own reports, redirects,
// repeated headers, HTTP/2 pseudo-headers.

#include "platform/inspection/resource_headers.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QStringList>
#include <QTest>

using namespace rx42;

namespace {

const QString kMain = QStringLiteral("MAIN");

// "Name:value|Name:value" as a protocol header object; "\n" inside a value joins repeated ones.
QJsonObject headers(const QString& text)
{
    QJsonObject object;
    // SkipEmptyParts turns an empty text into an empty object, so "request 1 MAIN /a" sends a
    // request with no headers.
    for (const QString& pair : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        // The search for the colon starts at 1 so that a pseudo-header name keeps its leading
        // colon: ":path:/a" becomes name ":path" with value "/a", while "Cookie:c=1" becomes
        // Cookie with value "c=1".
        const qsizetype colon = pair.indexOf(QLatin1Char(':'), 1);
        object.insert(pair.left(colon), pair.mid(colon + 1));
    }
    return object;
}

// Feeds one event written as "kind id frame url-or-status headers" (fields separated by spaces).
void feed(ResourceHeaderTracker& tracker, const QString& event)
{
    // Fields split on single spaces, so URLs and header values here must not contain spaces;
    // value() gives an empty text when the optional headers field is absent.
    const QStringList f = event.split(QLatin1Char(' '));
    const QString kind = f.at(0);
    if (kind == QLatin1String("request"))
        tracker.request_will_be_sent(QJsonObject{{"requestId", f.at(1)},
                                                 {"frameId", f.at(2)},
                                                 {"request", QJsonObject{{"url", f.at(3)}, {"headers", headers(f.value(4))}}}});
    else if (kind == QLatin1String("request-raw"))
        tracker.request_extra_info(QJsonObject{{"requestId", f.at(1)}, {"headers", headers(f.value(2))}});
    else if (kind == QLatin1String("response"))
        tracker.response_received(QJsonObject{
            {"requestId", f.at(1)},
            {"frameId", f.at(2)},
            {"response", QJsonObject{{"url", f.at(3)}, {"status", f.at(4).toInt()}, {"headers", headers(f.value(5))}}}});
    else if (kind == QLatin1String("response-raw"))
        tracker.response_extra_info(
            QJsonObject{{"requestId", f.at(1)}, {"statusCode", f.at(2).toInt()}, {"headers", headers(f.value(3))}});
}

// Renders a report as "kind url name=value;name=value", keeping the order of report.headers; with
// no headers the line ends in a space, as in "request /a ".
QString written(const char* kind, const ResourceHeaders& report)
{
    QStringList lines;
    // Each name/value pair gives its own entry, so a repeated header such as Set-Cookie appears
    // once per value.
    for (const auto& [name, value] : report.headers)
        lines << name + QLatin1Char('=') + value;
    return QStringLiteral("%1 %2 %3").arg(QLatin1String(kind), report.url, lines.join(QLatin1Char(';')));
}

}  // namespace

class ResourceHeadersTest : public QObject {
    Q_OBJECT
private slots:
    void reports_data();
    void reports();
};

void ResourceHeadersTest::reports_data()
{
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("reported");

    // The request is reported at once with its own headers, then reported again when the raw block
    // arrives, with the raw headers in place of the first ones.
    QTest::newRow("raw headers after their request: reported again with them")
        << QStringList{"request 1 MAIN /a Accept:x", "request-raw 1 Accept:x|Cookie:c=1"}
        << QStringList{"request /a Accept=x", "request /a Accept=x;Cookie=c=1"};
    // The raw block is already known when the request comes, so its single report carries the raw
    // headers and not Accept.
    QTest::newRow("raw headers before their request")
        << QStringList{"request-raw 1 Cookie:c=1|Host:h", "request 1 MAIN /a Accept:x"}
        << QStringList{"request /a Cookie=c=1;Host=h"};
    QTest::newRow("late raw headers of an older request change nothing")
        << QStringList{"request 1 MAIN /a Accept:x", "request 2 MAIN /b Accept:y", "request-raw 1 Cookie:c=1"}
        << QStringList{"request /a Accept=x", "request /b Accept=y"};
    QTest::newRow("sub-frames and the program's own reports are left out")
        << QStringList{"request 1 SUB /f Accept:x", "request-raw 1 Cookie:c=1", "response 1 SUB /f 200 A:b",
                       "request 2 MAIN rx42frame:report?t=secret A:b", "response 2 MAIN rx42frame:report?t=secret 200 A:b"}
        << QStringList{};
    // The 302 raw block for id 1 comes before the response and is not used; the response is
    // reported with its own headers, and the later 200 block reports again, its "a=1\nb=2" split
    // into two Set-Cookie entries.
    QTest::newRow("a redirect's raw response is not the final response's")
        << QStringList{"response-raw 1 302 Location:/b", "response 1 MAIN /b 200 Content-Type:text/html",
                       "response-raw 1 200 Content-Type:text/html|Set-Cookie:a=1\nb=2"}
        << QStringList{"response /b Content-Type=text/html",
                       "response /b Content-Type=text/html;Set-Cookie=a=1;Set-Cookie=b=2"};
    QTest::newRow("HTTP/2 pseudo-headers are left out")
        << QStringList{"request 1 MAIN /a", "request-raw 1 :path:/a|:method:GET|accept:x"}
        << QStringList{"request /a ", "request /a accept=x"};
}

void ResourceHeadersTest::reports()
{
    QFETCH(QStringList, events);
    QFETCH(QStringList, reported);
    QStringList reports;
    ResourceHeaderTracker tracker;
    // Both signals are connected before any event is fed, so every report is caught in the order
    // it is emitted.
    QObject::connect(&tracker, &ResourceHeaderTracker::request_reported,
                     [&](const ResourceHeaders& r) { reports << written("request", r); });
    QObject::connect(&tracker, &ResourceHeaderTracker::response_reported,
                     [&](const ResourceHeaders& r) { reports << written("response", r); });
    // The main frame and the ignored scheme are set before the first event; the sub-frame case
    // expects "SUB" events and rx42frame URLs to produce no report.
    tracker.set_main_frame(kMain);
    tracker.ignore_scheme(QStringLiteral("rx42frame"));
    for (const QString& event : events)
        feed(tracker, event);
    // The whole list is compared, so both the number of reports and their order must match.
    QCOMPARE(reports, reported);
}

QTEST_GUILESS_MAIN(ResourceHeadersTest)

#include "test_resource_headers.moc"
