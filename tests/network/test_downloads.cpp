// Downloads on the real browser runtime, headless, from a loopback server: where the files land,
// what the status bar shows while they come, and the downloads that are not carried out.

#include "barrier.h"
#include "browser_test_main.h"
#include "main_window_fixture.h"
#include "core/common/handler_guard.h"
#include "gui/widgets/panel_status_bar.h"
#include "platform/browser/browser_panel.h"
#include "gui/main_window/main_window.h"
#include "test_dialogs.h"
#include "gui/tools/browser_tools.h"
#include "platform/downloads/download_watch.h"
#include "wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

#include <memory>

using namespace rx42;
using rx42::testing::settle_page;
using rx42::testing::TestDialogs;

namespace {

using rx42::testing::wait_until;

QByteArray body_of(int size)
{
    QByteArray body(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        body[i] = char('a' + i % 26);
    return body;
}

// Serves files to download, in pieces over time so that the runtime reports progress:
// /report.pdf (300,000 bytes, size known), /stream.txt (200,000 bytes, size not told),
// /broken.bin (says 200,000 bytes, sends 1,000 and closes), /endless.bin (1 MB, very slowly),
// /flood.bin (never ends, fast), /page (a page linking to them) and /opener (a page whose
// button opens the report in a pop-up).
class DownloadServer final : public QTcpServer {
public:
    int requests = 0;
    QList<QByteArray> paths;  // asked for, in order
    // Files whose connection the browser closed before the whole file was sent: the download
    // was dropped, stopped or cancelled, and the browser's network side is done with it.
    int dropped = 0;

    bool start() { return listen(QHostAddress::LocalHost, 0); }
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path); }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() {
            if (socket->property("answered").toBool() || !socket->peek(65536).contains("\r\n\r\n"))
                return;
            socket->setProperty("answered", true);
            const QByteArray path = socket->readAll().split(' ').value(1);
            ++requests;
            paths << path;
            serve(socket, path);
        });
    }

private:
    void serve(QTcpSocket* socket, const QByteArray& path)
    {
        if (path == "/page") {
            const QByteArray body = "<html><body><a id=\"report\" href=\"/report.pdf\">report</a></body></html>";
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size())
                          + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
            return;
        }
        if (path == "/opener") {
            // A button filling the top left of the view opens the report in a pop-up.
            const QByteArray body = "<html><body style=\"margin:0\"><button style=\"width:400px;height:300px\" "
                                    "onclick=\"window.open('/report.pdf', 'pop', 'width=300,height=200')\">open</button>"
                                    "</body></html>";
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size())
                          + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
            return;
        }
        QByteArray head = "HTTP/1.1 200 OK\r\nConnection: close\r\nCache-Control: no-store\r\n";
        QByteArray body;
        int pieces = 12;
        int interval_ms = 250;
        bool cut = false;
        if (path == "/report.pdf") {
            body = body_of(300000);
            head += "Content-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"report.pdf\"\r\n"
                    "Content-Length: 300000\r\n";
        } else if (path == "/stream.txt") {
            body = body_of(200000);
            head += "Content-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"stream.txt\"\r\n";
        } else if (path == "/broken.bin") {
            body = body_of(1000);
            pieces = 1;
            cut = true;
            head += "Content-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"broken.bin\"\r\n"
                    "Content-Length: 200000\r\n";
        } else if (path == "/flood.bin") {
            // Without end and fast: 64 KiB every 10 ms, no size told.
            body = body_of(64 * 1024);
            head += "Content-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"flood.bin\"\r\n";
            socket->write(head + "\r\n");
            auto* timer = new QTimer(socket);
            connect(timer, &QTimer::timeout, socket, [socket, body]() {
                if (socket->bytesToWrite() < 4 * body.size())
                    socket->write(body);
            });
            connect(socket, &QTcpSocket::disconnected, this, [this]() { ++dropped; });
            timer->start(10);
            return;
        } else if (path == "/endless.bin") {
            body = body_of(1000000);
            pieces = 1000;
            interval_ms = 200;
            head += "Content-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"endless.bin\"\r\n"
                    "Content-Length: 1000000\r\n";
        } else {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        socket->write(head + "\r\n");
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<int>(0);
        connect(socket, &QTcpSocket::disconnected, this, [this, sent, size = body.size()]() {
            if (*sent < size)
                ++dropped;
        });
        const int piece = (body.size() + pieces - 1) / pieces;
        connect(timer, &QTimer::timeout, socket, [=]() {
            socket->write(body.mid(*sent, piece));
            *sent += piece;
            if (*sent >= body.size()) {
                timer->stop();
                if (cut)
                    socket->abort();
                else
                    socket->disconnectFromHost();
            }
        });
        timer->start(interval_ms);
    }
};

}  // namespace

class DownloadsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void link_with_known_size_lands_in_documents_with_percentages();
    void download_without_size_counts_bytes_and_keeps_existing_files();
    void failed_and_canceled_downloads_say_so();
    void popup_downloads_are_not_carried_out();
    void without_documents_folder_the_downloads_folder_is_used();
    void a_download_stops_at_the_free_space_floor();
    void downloads_running_at_the_end_leave_no_partial_files();

private:
    // Loads `path` of the server in the main window's browser.
    bool load(const QString& path);
    QString documents(const QString& name = {}) const;
    // Panel 1 of status_bar as it changes, from now on, until `done` holds for the text shown.
    QStringList watch_status(const std::function<bool(const QString&)>& done);

    QTemporaryDir home_;
    std::unique_ptr<DownloadServer> server_;
    std::unique_ptr<MainWindow> form_;
    TestDialogs dialogs_;
    QStringList errors_;
};

void DownloadsTest::initTestCase()
{
    QVERIFY(home_.isValid());
    // The documents folder of the user is Documents in the home folder.
    qputenv("HOME", QFile::encodeName(home_.path()));
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DOCUMENTS_DIR");
}

void DownloadsTest::init()
{
    QDir(home_.path()).removeRecursively();
    QVERIFY(QDir().mkpath(home_.path()));
    server_ = std::make_unique<DownloadServer>();
    QVERIFY(server_->start());
    errors_.clear();
    set_error_presenter([this](const QString& text) { errors_ << text; });
    form_ = rx42::testing::make_main_window(dialogs_, rx42::testing::WindowHooks::browser_tools);
    QVERIFY(rx42::testing::show_with_browser(*form_));
}

void DownloadsTest::cleanup()
{
    form_.reset();
    server_.reset();
    set_error_presenter({});
    QCOMPARE(errors_, QStringList{});
    // Downloads never ask the user anything.
    QVERIFY(dialogs_.save_requests.isEmpty());
    QVERIFY(dialogs_.messages.isEmpty());
}

bool DownloadsTest::load(const QString& path)
{
    form_->browser_component.load_url(server_->url(path));
    return true;
}

QString DownloadsTest::documents(const QString& name) const
{
    return QDir(home_.filePath(QStringLiteral("Documents"))).filePath(name);
}

QStringList DownloadsTest::watch_status(const std::function<bool(const QString&)>& done)
{
    QStringList seen;
    wait_until([&]() {
        const QString text = form_->ui.status_bar->panel_text(1);
        if (seen.isEmpty() || seen.constLast() != text)
            seen << text;
        return done(text);
    }, 30000);
    return seen;
}

void DownloadsTest::link_with_known_size_lands_in_documents_with_percentages()
{
    QPointer<QWebEngineDownloadRequest> record;
    int records = 0;
    const QMetaObject::Connection watch = connect(rx42::testing::test_runtime()->profile(), &QWebEngineProfile::downloadRequested,
                                                  this, [&](QWebEngineDownloadRequest* request) {
                                                      record = request;
                                                      ++records;
                                                  });
    QVERIFY(load(QStringLiteral("/page")));
    QVERIFY(wait_until([&]() { return form_->browser_component.document_url().endsWith(QLatin1String("/page"))
                                   && form_->ui.status_bar->panel_text(0) == QLatin1String("Finished"); }));
    form_->browser_component.execute_in_main_frame(QStringLiteral("document.getElementById('report').click();"));
    const QString path = documents(QStringLiteral("report.pdf"));
    const QStringList seen = watch_status([&](const QString& text) { return text.endsWith(QLatin1String(" completed")); });

    QCOMPARE(seen.constLast(), path + QStringLiteral(" completed"));
    // Percentages, rising, before the completion.
    QList<int> percentages;
    for (const QString& text : seen) {
        if (text.startsWith(path + QStringLiteral(" : ")) && text.endsWith(QLatin1Char('%')))
            percentages << text.mid(path.size() + 3).chopped(1).toInt();
    }
    QVERIFY2(percentages.size() >= 2, qPrintable(seen.join(QLatin1String(" | "))));
    for (int i = 1; i < percentages.size(); ++i)
        QVERIFY(percentages.at(i) >= percentages.at(i - 1));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), body_of(300000));
    // Nothing else in the folder (no partial file left).
    QCOMPARE(QDir(documents()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("report.pdf")});
    // The last text stays: nothing the component still held comes after it.
    QVERIFY(settle_page(form_->browser_component));
    QCOMPARE(form_->ui.status_bar->panel_text(1), path + QStringLiteral(" completed"));
    // A robot runs for days: the finished download's record goes (its file stays).
    disconnect(watch);
    QCOMPARE(records, 1);
    QVERIFY(wait_until([&]() { return record.isNull(); }));
    QVERIFY(QFileInfo::exists(path));
}

void DownloadsTest::download_without_size_counts_bytes_and_keeps_existing_files()
{
    QVERIFY(QDir().mkpath(documents()));
    QFile existing(documents(QStringLiteral("stream.txt")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("the user's own file");
    existing.close();

    QVERIFY(load(QStringLiteral("/stream.txt")));
    const QString path = documents(QStringLiteral("stream (1).txt"));
    const QStringList seen = watch_status([&](const QString& text) { return text.endsWith(QLatin1String(" completed")); });
    QCOMPARE(seen.constLast(), path + QStringLiteral(" completed"));
    QList<qint64> received;
    for (const QString& text : seen) {
        if (text.startsWith(path + QStringLiteral(" : ")) && text.endsWith(QLatin1String(" bytes received")))
            received << text.mid(path.size() + 3).section(QLatin1Char(' '), 0, 0).toLongLong();
    }
    QVERIFY2(received.size() >= 2, qPrintable(seen.join(QLatin1String(" | "))));
    for (int i = 1; i < received.size(); ++i)
        QVERIFY(received.at(i) > received.at(i - 1));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), body_of(200000));
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("the user's own file"));
}

void DownloadsTest::failed_and_canceled_downloads_say_so()
{
    // A download that breaks off: the path, " failed: " and the reason, not a stuck percentage.
    QVERIFY(load(QStringLiteral("/broken.bin")));
    const QString broken = documents(QStringLiteral("broken.bin"));
    QStringList seen = watch_status([&](const QString& text) { return text.startsWith(broken + QStringLiteral(" failed: ")); });
    QVERIFY2(seen.constLast().startsWith(broken + QStringLiteral(" failed: The server sent less than it announced")), qPrintable(seen.join(QLatin1String(" | "))));
    // Its partial file goes; the last text stays.
    QVERIFY(wait_until([&]() { return QDir(documents()).entryList(QDir::Files | QDir::Hidden).isEmpty(); }));
    QCOMPARE(form_->ui.status_bar->panel_text(1), seen.constLast());

    // A download the runtime reports as canceled.
    QPointer<QWebEngineDownloadRequest> endless;
    const QMetaObject::Connection watch = connect(rx42::testing::test_runtime()->profile(), &QWebEngineProfile::downloadRequested,
                                                  this, [&](QWebEngineDownloadRequest* request) { endless = request; });
    QVERIFY(load(QStringLiteral("/endless.bin")));
    const QString path = documents(QStringLiteral("endless.bin"));
    seen = watch_status([&](const QString& text) { return text.startsWith(path + QStringLiteral(" : ")); });
    QVERIFY(endless);
    endless->cancel();
    seen = watch_status([&](const QString& text) { return text.endsWith(QLatin1String(" canceled")); });
    QCOMPARE(seen.constLast(), path + QStringLiteral(" canceled"));
    disconnect(watch);
    QVERIFY(wait_until([&]() { return server_->dropped == 1; }));
    QVERIFY(settle_page(form_->browser_component));
    QCOMPARE(form_->ui.status_bar->panel_text(1), path + QStringLiteral(" canceled"));
    // The canceled download's record goes too.
    QVERIFY(wait_until([&]() { return endless.isNull(); }));
}

void DownloadsTest::popup_downloads_are_not_carried_out()
{
    QVERIFY(load(QStringLiteral("/opener")));
    QVERIFY(wait_until([&]() { return form_->browser_component.document_url().endsWith(QLatin1String("/opener"))
                                   && form_->ui.status_bar->panel_text(0) == QLatin1String("Finished"); }));
    // The runtime offers every download; the program has answered by the time this hears of it.
    QStringList offered;
    const QMetaObject::Connection watch = connect(
        rx42::testing::test_runtime()->profile(), &QWebEngineProfile::downloadRequested, this,
        [&](QWebEngineDownloadRequest* request) {
            const bool taken = request->state() != QWebEngineDownloadRequest::DownloadRequested;
            offered << request->suggestedFileName() + (taken ? QStringLiteral(": taken") : QStringLiteral(": declined"));
        });
    // A page opens a pop-up only on a user's gesture: a click into the view. The pop-up asks for
    // the file; the program declines it, and nothing is saved or shown. The next download, one
    // the page's browser asks for after it (no navigation, which would cancel one still
    // pending), is carried out to its end with nothing of the pop-up's before it or with it.
    QTest::mouseClick(form_->browser_panel()->child_window()->focusProxy(), Qt::LeftButton, {}, QPoint(100, 100));
    QVERIFY(wait_until([&]() { return !offered.isEmpty(); }));
    QCOMPARE(server_->paths.count("/report.pdf"), 1);
    form_->browser_component.page_of(form_->browser_component.browser_id())->download(QUrl(server_->url(QStringLiteral("/stream.txt"))));
    const QStringList seen = watch_status([&](const QString& text) { return text.endsWith(QLatin1String(" completed")); });
    QCOMPARE(seen.constLast(), documents(QStringLiteral("stream.txt")) + QStringLiteral(" completed"));
    QVERIFY(settle_page(form_->browser_component));
    disconnect(watch);
    QCOMPARE(offered, (QStringList{QStringLiteral("report.pdf: declined"), QStringLiteral("stream.txt: taken")}));
    QVERIFY2(seen.filter(QStringLiteral("report")).isEmpty(), qPrintable(seen.join(QLatin1String(" | "))));
    QVERIFY(!QFileInfo::exists(documents(QStringLiteral("report.pdf"))));
    QVERIFY(!form_->ui.status_bar->panel_text(1).contains(QLatin1String("report")));
}

void DownloadsTest::without_documents_folder_the_downloads_folder_is_used()
{
    QFile blocker(documents());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(load(QStringLiteral("/report.pdf")));
    const QString path = QDir(home_.filePath(QStringLiteral("Downloads"))).filePath(QStringLiteral("report.pdf"));
    const QStringList seen = watch_status([&](const QString& text) { return text.endsWith(QLatin1String(" completed")); });
    QCOMPARE(seen.constLast(), path + QStringLiteral(" completed"));
    QVERIFY(QFileInfo(path).size() == 300000);
}

// A disk of 20 MiB with 16 MiB free before the download: the floor is 1 MiB (5 %). What the disk
// has left is what the files in the folder really take.
void DownloadsTest::a_download_stops_at_the_free_space_floor()
{
    constexpr qint64 kMiB = 1 << 20;
    qint64 most_written = 0;
    form_->browser_component.downloads().disk_space = [&](const QString& folder) {
        qint64 written = 0;
        for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
            written += file.size();
        most_written = qMax(most_written, written);
        return DownloadWatch::DiskSpace{16 * kMiB - written, 20 * kMiB};
    };
    QPointer<QWebEngineDownloadRequest> record;
    const QMetaObject::Connection watch = connect(rx42::testing::test_runtime()->profile(), &QWebEngineProfile::downloadRequested,
                                                  this, [&](QWebEngineDownloadRequest* request) { record = request; });
    QVERIFY(load(QStringLiteral("/flood.bin")));
    const QString path = documents(QStringLiteral("flood.bin"));
    const QStringList seen = watch_status([&](const QString& text) { return text.contains(QLatin1String(" failed: ")); });
    QCOMPARE(seen.constLast(), path + QStringLiteral(" failed: The disk's free space would fall below 1 MB"));
    QVERIFY2(seen.size() >= 2 && seen.at(seen.size() - 2).endsWith(QLatin1String(" bytes received")), qPrintable(seen.join(QLatin1String(" | "))));
    // It came a good way, and never below the floor.
    QVERIFY2(most_written > kMiB && most_written <= 15 * kMiB, qPrintable(QString::number(most_written)));
    QVERIFY(wait_until([&]() { return QDir(documents()).entryList(QDir::Files | QDir::Hidden).isEmpty(); }));
    QVERIFY(wait_until([&]() { return server_->dropped == 1; }));
    QVERIFY(settle_page(form_->browser_component));
    QCOMPARE(QDir(documents()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    QCOMPARE(form_->ui.status_bar->panel_text(1), seen.constLast());
    // Its record goes once the runtime has let it go.
    disconnect(watch);
    QVERIFY(wait_until([&]() { return record.isNull(); }));
}

// The program ends while a download is under way: its partial file goes with it.
void DownloadsTest::downloads_running_at_the_end_leave_no_partial_files()
{
    QVERIFY(load(QStringLiteral("/endless.bin")));
    const QString path = documents(QStringLiteral("endless.bin"));
    watch_status([&](const QString& text) { return text.startsWith(path + QStringLiteral(" : ")); });
    QVERIFY(wait_until([&]() { return !QDir(documents()).entryList(QDir::Files | QDir::Hidden).isEmpty(); }));
    form_.reset();
    QVERIFY(wait_until([&]() { return server_->dropped == 1; }));
    QCOMPARE(QDir(documents()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

int main(int argc, char** argv)
{
    return rx42::testing::run_browser_test_main(argc, argv, rx42::testing::run_tests<DownloadsTest>);
}

#include "test_downloads.moc"
