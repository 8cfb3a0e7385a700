// The tools menu on the real browser runtime, headless, with pages from a loopback server: local
// files as file and data addresses, printing and PDF output, zoom steps, host resolution, image
// download, simulated keys, the cookie flush and the memory figures.

#include "platform/browser/browser_panel.h"
#include "platform/runtime/browser_runtime.h"
#include "barrier.h"
#include "browser_test_main.h"
#include "main_window_fixture.h"
#include "core/common/handler_guard.h"
#include "fixture_server.h"
#include "gui/widgets/panel_status_bar.h"
#include "gui/main_window/main_window.h"
#include "platform/runtime/memory_figures.h"
#include "test_dialogs.h"
#include "gui/tools/browser_tools.h"
#include "gui/tools/tools_menu.h"
#include "wait_until.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QImage>
#include <QMenu>
#include <QNetworkCookie>
#include <QPrintPreviewDialog>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <algorithm>
#include <memory>

#include <unistd.h>

using namespace rx42;
using rx42::testing::FixtureServer;
using rx42::testing::TestDialogs;

namespace {

using rx42::testing::run_script;
using rx42::testing::show_with_browser;
using rx42::testing::wait_until;

// An ordering barrier for host lookups: Qt runs the lookups of one name one after another and
// delivers their answers in that order, so once this lookup of `host` has answered, the answer of
// every lookup of `host` started before it has been delivered (and has reached the component's
// queue, which settle_page then empties). False when no answer came in time.
bool settle_host_lookups(BrowserComponent& component, const QString& host)
{
    // The flag lives in a shared pointer, so the callback never writes through a reference to a
    // local that has gone, whenever its answer is delivered.
    const auto answered = std::make_shared<bool>(false);
    // The callback is tied to this context object. Deleting it after the wait means an answer
    // arriving after a timeout is not delivered.
    auto* context = new QObject;
    QHostInfo::lookupHost(host, context, [answered](const QHostInfo&) { *answered = true; });
    // Runs the event loop until the answer arrives or the default 20000 ms pass.
    const bool settled = wait_until([&]() { return *answered; });
    delete context;
    // The component's queue is emptied only when the lookup answered; on a timeout the result is
    // false without settling.
    return settled && rx42::testing::settle_page(component);
}

// A file that cannot be opened reads as empty bytes, just like an empty file. Callers treat both
// the same way.
QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opened and every byte was written, so a short write counts as a failure.
bool write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Resident bytes of a process, from /proc (the test's own reading).
qint64 resident_bytes(qint64 pid)
{
    // statm holds page counts separated by blanks, and its second field is the resident count.
    // Calling simplified drops the trailing newline before the split.
    const QList<QByteArray> fields = read_file(QStringLiteral("/proc/%1/statm").arg(pid)).simplified().split(' ');
    // Pages are turned into bytes with the system page size. An unreadable or vanished process
    // yields fewer than two fields and so 0.
    return fields.size() > 1 ? fields.at(1).toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

qint64 parent_of(qint64 pid)
{
    // stat reads "pid (name) state ppid ...". The name may itself hold blanks or parentheses, so
    // the fields are taken after the last ')'.
    const QByteArray stat = read_file(QStringLiteral("/proc/%1/stat").arg(pid));
    // The +2 skips ") ", leaving the state as field 0 and the parent's pid as field 1. Empty bytes
    // from a missing process give one empty field and so -1.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : -1;
}

// A small picture with opaque, half-transparent and transparent pixels.
QImage test_picture()
{
    // Non-premultiplied ARGB, so each pixel keeps the colour given below at any opacity.
    QImage image(7, 5, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Column 0 is transparent, column 1 is half transparent (128) and columns 2 to 6 are
            // opaque. For example, x=3, y=2 gives rgba(108, 120, 140, 255).
            const int alpha = x == 0 ? 0 : (x == 1 ? 128 : 255);
            image.setPixel(x, y, qRgba(x * 36, y * 60, 200 - x * 20, alpha));
        }
    }
    return image;
}

// Same size and the same colour at every pixel, each as opaque as the other: the browser keeps
// colours premultiplied by their opacity, so a half-transparent pixel comes back as the same
// premultiplied colour.
bool same_pixels(const QImage& a, const QImage& b)
{
    // Both images are compared premultiplied. Every transparent pixel becomes 0,0,0,0 whatever its
    // colour. A half-transparent one such as rgba(36, 0, 180, 128) becomes about (18, 0, 90, 128)
    // on both sides.
    const QImage pa = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage pb = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The sizes are checked first, so the pixel loop never reads outside the smaller image.
    if (pa.size() != pb.size())
        return false;
    for (int y = 0; y < pa.height(); ++y) {
        for (int x = 0; x < pa.width(); ++x) {
            if (pa.pixel(x, y) != pb.pixel(x, y))
                return false;
        }
    }
    return true;
}

// Encodes the picture as PNG into memory, for the server to serve as an image body.
QByteArray png_of(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

}  // namespace

// The page contents of a PDF file: its compressed streams, inflated, one after the other.
static QByteArray pdf_contents(const QByteArray& pdf)
{
    // The text of every stream that inflates, each followed by a newline, so the caller can split
    // it into lines.
    QByteArray all;
    qsizetype at = 0;
    // "stream" also occurs inside "endstream". Each pass therefore resumes past the previous
    // "endstream", or past a keyword that was not followed by a line end.
    while ((at = pdf.indexOf("stream", at)) >= 0) {
        // 6 is the length of "stream". The data starts after the line end that follows the
        // keyword, either CRLF or LF.
        qsizetype begin = at + 6;
        if (pdf.mid(begin, 2) == "\r\n")
            begin += 2;
        else if (pdf.mid(begin, 1) == "\n")
            begin += 1;
        else {
            // Not followed by a line end, so this is not the start of stream data. The search
            // resumes after it.
            at = begin;
            continue;
        }
        // A stream with no "endstream" after it ends the scan; streams before it are still
        // returned.
        const qsizetype end = pdf.indexOf("endstream", begin);
        if (end < 0)
            break;
        QByteArray packed = pdf.mid(begin, end - begin);
        // 16 << 20 is 16777216 bytes, the inflated size announced to qUncompress for each stream.
        const quint32 room = 16u << 20;
        // qUncompress expects the data to begin with that size as four big-endian bytes.
        // Prepending from the low byte up puts the high byte first, here 1, 0, 0, 0.
        packed.prepend(char(room & 0xff)).prepend(char((room >> 8) & 0xff)).prepend(char((room >> 16) & 0xff)).prepend(char(room >> 24));
        // A stream that is not zlib data inflates to nothing, so it adds only an empty line.
        all += qUncompress(packed) + "\n";
        // 9 is the length of "endstream".
        at = end + 9;
    }
    return all;
}

// Each private slot is one Qt Test case, with init before it and cleanup after it. Every case
// therefore starts with a new server, a new folder, cleared dialogs and no errors.
class ToolsMenuTest : public QObject {
    Q_OBJECT
private slots:
    // A failed QVERIFY here fails the case before its body runs.
    void init();
    void cleanup();

    // Without the browser.
    void file_urls_data();
    void file_urls();
    void image_file_names_data();
    void image_file_names();
    void without_a_browser();

    // On the browser.
    void devtools_item_follows_the_panel();
    void local_files_open_by_their_file_address();
    void data_address_follows_the_chosen_filter_data();
    void data_address_follows_the_chosen_filter();
    void zoom_steps_data();
    void zoom_steps();
    void resolve_host_data();
    void resolve_host();
    void image_download_data();
    void image_download();
    void keys_reach_the_focused_field();
    void print_opens_the_preview();
    void print_to_pdf_data();
    void print_to_pdf();
    void cookie_flush_writes_the_store();
    void memory_figures_count_every_runtime_process();

private:
    // A new main window whose dialogs are answered by dialogs_.
    std::unique_ptr<MainWindow> make_form();
    // Loads a path of the fixture server and tells whether it finished loading in time.
    bool show_page(MainWindow& form, const QString& path);

    // Serves the pages and counts the requests of each path; made anew for each case.
    std::unique_ptr<FixtureServer> server_;
    // Holds the files that cases write and the files the window saves.
    std::unique_ptr<QTemporaryDir> folder_;
    // Records and answers the window's dialogs. Its answer functions capture the locals of the
    // running case.
    TestDialogs dialogs_;
    // Every error text reported during a case; cleanup requires it to be empty.
    QStringList errors_;
};

void ToolsMenuTest::init()
{
    server_ = std::make_unique<FixtureServer>();
    QVERIFY(server_->start());
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    // Assigning a new object drops the records and answer functions left by the previous case.
    // Those functions captured that case's locals.
    dialogs_ = TestDialogs();
    errors_.clear();
    // Errors are collected instead of shown, so a headless run does not block and cleanup can
    // check them.
    set_error_presenter([this](const QString& text) { errors_ << text; });
}

void ToolsMenuTest::cleanup()
{
    // The presenter is detached before the server and folder go. Any error reported while the case
    // ran then fails it at the comparison below.
    set_error_presenter({});
    server_.reset();
    folder_.reset();
    QCOMPARE(errors_, QStringList{});
}

std::unique_ptr<MainWindow> ToolsMenuTest::make_form()
{
    // Each case owns the window it makes, so the window is destroyed when the case returns, before
    // cleanup.
    return rx42::testing::make_main_window(dialogs_, rx42::testing::WindowHooks::browser_tools);
}

bool ToolsMenuTest::show_page(MainWindow& form, const QString& path)
{
    // Both the load and the checks use the same server address string.
    form.browser_component.load_url(server_->url(path).toString());
    // Both conditions are needed. The address changes before loading ends, and the previous page
    // may already read "complete".
    return wait_until([&]() {
        return form.browser_component.document_url() == server_->url(path).toString()
            && run_script(form, QStringLiteral("document.readyState")) == QLatin1String("complete");
    });
}

// --- Without the browser ------------------------------------------------------------------------

void ToolsMenuTest::file_urls_data()
{
    // Each row maps a local path to the file address the tools menu builds for it.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("url");
    QTest::newRow("plain") << "/tmp/a.html" << "file:///tmp/a.html";
    QTest::newRow("blanks") << "/tmp/my pages/a b.html" << "file:///tmp/my%20pages/a%20b.html";
    // "#" and "?" are escaped so they stay in the file name rather than starting a fragment or a
    // query.
    QTest::newRow("hash, question mark") << "/tmp/x#1?.html" << "file:///tmp/x%231%3F.html";
    // A literal "%25" in a name is escaped again, to "%2525", so the file of that exact name is
    // addressed.
    QTest::newRow("percent") << "/tmp/100%25.html" << "file:///tmp/100%2525.html";
    // Non-Latin letters are written as the percent-escaped bytes of their UTF-8 form.
    QTest::newRow("non-Latin") << QStringLiteral("/tmp/Цена.html") << "file:///tmp/%D0%A6%D0%B5%D0%BD%D0%B0.html";
    QTest::newRow("Windows path as given") << "C:\\tmp\\a.html" << "file:///C:\\tmp\\a.html";
}

void ToolsMenuTest::file_urls()
{
    QFETCH(QString, path);
    QFETCH(QString, url);
    QCOMPARE(ToolsMenu::file_url(path), url);
}

void ToolsMenuTest::image_file_names_data()
{
    // Each row maps an image address to the file name offered when saving it; empty means no name
    // is offered.
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");
    QTest::newRow("last segment") << "https://example.com/pics/cat.png" << "cat.png";
    // Only the last path segment counts, so the query and the fragment are dropped.
    QTest::newRow("query and fragment dropped") << "https://example.com/img.php?id=3#top" << "img.php";
    QTest::newRow("escapes decoded") << "https://example.com/pics/my%20cat.png" << "my cat.png";
    // Escaped slashes are decoded before the last segment is taken, so only "passwd" is left.
    QTest::newRow("escaped slashes") << "https://example.com/a/..%2F..%2Fetc%2Fpasswd" << "passwd";
    // Escaped backslashes split the segment too, leaving only "win.ini".
    QTest::newRow("escaped backslashes") << "https://example.com/a%5C..%5Cwin.ini" << "win.ini";
    // A segment that decodes to ".." yields no name.
    QTest::newRow("dot dot") << "https://example.com/pics/%2E%2E" << "";
    // An address ending in a slash has an empty last segment, and so no name.
    QTest::newRow("folder") << "https://example.com/pics/" << "";
    QTest::newRow("no path") << "https://example.com" << "";
}

void ToolsMenuTest::image_file_names()
{
    QFETCH(QString, url);
    QFETCH(QString, name);
    QCOMPARE(ToolsMenu::image_file_name(url), name);
}

void ToolsMenuTest::without_a_browser()
{
    // The window is never shown, so it has no browser: the cookie flush says it failed at once,
    // the memory figures still appear, the other tools do nothing.
    auto form = make_form();
    // The resolve-host tool triggered below gets "localhost" as its answer.
    dialogs_.answer_input = [](const QString&, const QString&, const QString&) { return QStringLiteral("localhost"); };
    form->ui.act_flush_cookies->trigger();
    // The flush reports its failure at once, as the only message so far.
    QCOMPARE(dialogs_.messages, QStringList{QStringLiteral("There was a problem flushing the cookies.")});
    form->ui.act_memory_info->trigger();
    // The memory figures come from the system rather than the browser, so they still appear.
    QCOMPARE(dialogs_.information.size(), 1);
    form->ui.act_zoom_in->trigger();
    // The zoom step stays at its default when there is no browser.
    QCOMPARE(form->browser_component.zoom_step(), BrowserComponent::kDefaultZoomStep);
    form->ui.act_resolve_host->trigger();
    // The menu is used from the options tab, behind which the page is hidden.
    form->ui.tabs->setCurrentWidget(form->ui.options_page);
    form->ui.act_simulate_key_presses->trigger();
    // What the component queued comes before this answer. A lookup of the host typed, had one
    // been started, would answer before a later lookup of the same host.
    QVERIFY(rx42::testing::settle_page(form->browser_component));
    QVERIFY(settle_host_lookups(form->browser_component, QStringLiteral("localhost")));
    // Still only the flush message: neither the host lookup nor the simulated keys produced one.
    QCOMPARE(dialogs_.messages.size(), 1);
}

// --- On the browser -----------------------------------------------------------------------------

void ToolsMenuTest::devtools_item_follows_the_panel()
{
    auto form = make_form();
    QVERIFY(show_with_browser(*form));
    QMenu* menu = form->ui.tools_menu;
    // Emitting the signal makes the menu update the item's text without opening it.
    emit menu->aboutToShow();
    QCOMPARE(form->ui.act_devtools->text(), QStringLiteral("Show DevTools"));
    form->ui.act_devtools->trigger();
    // The DevTools panel and the component's state follow each trigger together.
    QVERIFY(!form->ui.DevTools->isHidden());
    QVERIFY(form->browser_component.dev_tools_shown());
    emit menu->aboutToShow();
    QCOMPARE(form->ui.act_devtools->text(), QStringLiteral("Hide DevTools"));
    form->ui.act_devtools->trigger();
    QVERIFY(form->ui.DevTools->isHidden());
    QVERIFY(!form->browser_component.dev_tools_shown());
}

void ToolsMenuTest::local_files_open_by_their_file_address()
{
    auto form = make_form();
    QVERIFY(show_with_browser(*form));
    // Each file tells which it is. The neighbours are what an address made by appending the path
    // would open: "#" and "?" end the path there, "%25" stands for "%".
    for (const char* neighbour : {"x", "q", "100%.html"})
        QVERIFY(write_file(folder_->filePath(QLatin1String(neighbour)), "<html><body><p id='which'>neighbour</p></body></html>"));
    const QStringList names{QStringLiteral("a b.html"), QStringLiteral("x#1.html"), QStringLiteral("100%25.html"),
                            QStringLiteral("q?.html"), QStringLiteral("Цена.html")};
    for (const QString& name : names) {
        const QString path = folder_->filePath(name);
        // The marker is the hex of the name's UTF-8 bytes. It is pure ASCII, so comparing it with
        // the script's answer does not depend on encoding.
        QVERIFY(write_file(path, "<html><body><p id='which'>" + name.toUtf8().toHex() + "</p></body></html>"));
        // Only the expected filter is answered with the path; any other filter gets an empty
        // answer.
        dialogs_.answer_open = [&](const QString& filter) {
            return filter == QLatin1String("Any file (*.*)|*.*") ? Dialogs::OpenAnswer{path, 0} : Dialogs::OpenAnswer{};
        };
        form->ui.act_open_file->trigger();
        // A neighbour file shows "neighbour", so opening a misread address never satisfies this
        // wait.
        QVERIFY2(wait_until([&]() {
                     return run_script(*form, QStringLiteral("(document.getElementById('which') || {}).textContent"))
                         == QString::fromLatin1(name.toUtf8().toHex());
                 }),
                 qPrintable(name));
        // Compared as QUrl values, so two spellings of the same address count as equal.
        QCOMPARE(QUrl(form->browser_component.document_url()), QUrl::fromLocalFile(path));
    }
}

void ToolsMenuTest::data_address_follows_the_chosen_filter_data()
{
    // The padding sits inside an HTML comment, so the shown text is the same at any size.
    QTest::addColumn<int>("padding");  // bytes added to the page
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("type");
    QTest::newRow("HTML filter") << 0 << 0 << "text/html";
    QTest::newRow("PDF filter on an HTML file") << 0 << 1 << "application/pdf";
    // Over the runtime's limit for an address once in base64.
    QTest::newRow("large, HTML filter") << 3 * 1024 * 1024 << 0 << "text/html";
    // 3 * 1024 * 1024 is 3145728 bytes, which base64 turns into about 4194304 characters.
    QTest::newRow("large, PDF filter") << 3 * 1024 * 1024 << 1 << "application/pdf";
}

void ToolsMenuTest::data_address_follows_the_chosen_filter()
{
    QFETCH(int, padding);
    QFETCH(int, filter);
    QFETCH(QString, type);
    // UTF-8 without a declared character set: shown right only when the address sets it.
    const QString path = folder_->filePath(QStringLiteral("page.html"));
    // No charset is declared in the file, so "Цена, €" comes out right only if the data address
    // declares UTF-8.
    QVERIFY(write_file(path, QStringLiteral("<html><body><p id='t'>Цена, €</p><!--").toUtf8() + QByteArray(padding, 'x')
                                 + "--></body></html>"));
    auto form = make_form();
    QVERIFY(show_with_browser(*form));
    QString asked;
    // The filter index chosen is 0 for HTML or 1 for PDF, matching the order of the filter text
    // checked below.
    dialogs_.answer_open = [&](const QString& filter_text) {
        asked = filter_text;
        return Dialogs::OpenAnswer{path, filter};
    };
    form->ui.act_open_file_as_data->trigger();
    QCOMPARE(asked, QStringLiteral("HTML files (*.html)|*.HTML;*.HTM|PDF files (*.pdf)|*.PDF"));
    // Waits past the blank start page until the document has loaded with the expected content
    // type.
    QVERIFY(wait_until([&]() {
        return form->browser_component.document_url() != QLatin1String("about:blank")
            && run_script(*form, QStringLiteral("document.readyState + ' ' + document.contentType"))
            == QStringLiteral("complete ") + type;
    }));
    if (type == QLatin1String("text/html")) {
        QCOMPARE(run_script(*form, QStringLiteral("document.getElementById('t').textContent")), QStringLiteral("Цена, €"));
    } else {
        // The runtime's PDF viewer holds the document.
        QCOMPARE(run_script(*form, QStringLiteral("String(document.embeds.length)")), QStringLiteral("1"));
    }
    // The form of the address is checked only for the small pages. For the large ones only the
    // shown result above is checked.
    if (padding == 0)
        QVERIFY(form->browser_component.document_url().startsWith(QStringLiteral("data:%1;charset=utf-8;base64,").arg(type)));
}

void ToolsMenuTest::zoom_steps_data()
{
    QTest::addColumn<QString>("clicks");  // + Inc zoom, - Dec zoom, 0 Reset zoom
    QTest::addColumn<QList<int>>("percentages");
    // Step 6 is 100%. Below it lie 90, 75, 67, 50, 33 and 25 at steps 5 to 0, and above it 110 to
    // 500 at steps 7 to 15. Both ends stop moving.
    QTest::newRow("three up from the start") << "+++" << QList<int>{110, 125, 150};
    QTest::newRow("reset") << "++0" << QList<int>{110, 125, 100};
    QTest::newRow("down past the bottom") << "-------" << QList<int>{90, 75, 67, 50, 33, 25, 25};
    QTest::newRow("up past the top") << "++++++++++" << QList<int>{110, 125, 150, 175, 200, 250, 300, 400, 500, 500};
}

void ToolsMenuTest::zoom_steps()
{
    QFETCH(QString, clicks);
    QFETCH(QList<int>, percentages);
    auto form = make_form();
    QVERIFY(show_with_browser(*form));
    QWebEnginePage* page = form->browser_component.page_of(form->browser_component.browser_id());
    // Every case starts at step 6, 100%.
    QCOMPARE(form->browser_component.zoom_step(), 6);
    for (int i = 0; i < clicks.size(); ++i) {
        const QChar click = clicks.at(i);
        (click == QLatin1Char('+') ? form->ui.act_zoom_in : click == QLatin1Char('-') ? form->ui.act_zoom_out : form->ui.act_zoom_reset)
            ->trigger();
        // The component's step and the page's own zoom factor must both match the expected
        // percentage after each click.
        QCOMPARE(BrowserComponent::kZoomSteps[size_t(form->browser_component.zoom_step())], percentages.at(i));
        QCOMPARE(qRound(page->zoomFactor() * 100), percentages.at(i));
    }
    // The page shows it: the page's own width shrinks as the zoom grows.
    const int view_width = form->browser_panel()->child_window()->width();
    // The CSS width is the view width divided by the zoom. For example, 800 pixels at 125% gives
    // 640, with 1 allowed for rounding.
    const int expected = view_width * 100 / percentages.last();
    QVERIFY(wait_until([&]() {
        return qAbs(run_script(*form, QStringLiteral("String(window.innerWidth)")).toInt() - expected) <= 1;
    }));
}

void ToolsMenuTest::resolve_host_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("message");  // a pattern
    QTest::newRow("host name") << "localhost" << "^Resolved IPs : (?=.*\\b127\\.0\\.0\\.1\\b)[0-9a-f.:]+(,[0-9a-f.:]+)*$";
    // From a web address only the host is looked up; the port and path play no part.
    QTest::newRow("web address") << "http://localhost:1/some/page" << "^Resolved IPs : (?=.*\\b127\\.0\\.0\\.1\\b)[0-9a-f.:]+(,[0-9a-f.:]+)*$";
    // Names under .invalid never resolve.
    QTest::newRow("unknown name") << "https://nothing.rx42.invalid/"
                                  << "^There was a problem resolving the host\\.\\r\\nError code : -105$";
    QTest::newRow("no host") << "http://" << "^There was a problem resolving the host\\.\\r\\nError code : -300$";
}

void ToolsMenuTest::resolve_host()
{
    QFETCH(QString, answer);
    QFETCH(QString, message);
    auto form = make_form();
    QVERIFY(show_with_browser(*form));
    QStringList asked;
    dialogs_.answer_input = [&](const QString& caption, const QString& prompt, const QString& default_text) {
        asked << caption << prompt << default_text;
        return answer;
    };
    form->ui.act_resolve_host->trigger();
    // The prompt offers the menu's default address as its starting text.
    QCOMPARE(asked, (QStringList{QStringLiteral("Resolve host"), QStringLiteral("URL :"), QLatin1String(ToolsMenu::kDefaultResolveUrl)}));
    QVERIFY(wait_until([&]() { return !dialogs_.messages.isEmpty(); }));
    QCOMPARE(dialogs_.messages.size(), 1);
    // The pattern is a regular expression; on a mismatch the message itself is printed.
    QVERIFY2(QRegularExpression(message).match(dialogs_.messages.constFirst()).hasMatch(), qPrintable(dialogs_.messages.constFirst()));

    // Cancelled: nothing. An empty address would be refused at once, through the component's
    // ordered queue; the next lookup then answers as the only one after the first.
    dialogs_.answer_input = {};
    // With no answer function, input_box returns an empty text, which counts as cancel.
    form->ui.act_resolve_host->trigger();
    QVERIFY(rx42::testing::settle_page(form->browser_component));
    QCOMPARE(dialogs_.messages.size(), 1);
    dialogs_.answer_input = [](const QString&, const QString&, const QString&) { return QStringLiteral("localhost"); };
    form->ui.act_resolve_host->trigger();
    QVERIFY(wait_until([&]() { return dialogs_.messages.size() > 1; }));
    // Confirms that no answer from an earlier lookup is still on its way, so the count below is
    // final.
    QVERIFY(settle_host_lookups(form->browser_component, QStringLiteral("localhost")));
    QCOMPARE(dialogs_.messages.size(), 2);
    QVERIFY2(dialogs_.messages.last().startsWith(QLatin1String("Resolved IPs : ")), qPrintable(dialogs_.messages.last()));
}

void ToolsMenuTest::image_download_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");       // 0: nothing served there (the server's own 404)
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("offered");
    // Only a 200 answer of type image/png leads to a save dialog.
    QTest::newRow("PNG, 200") << "/pics/cat.png" << 200 << QByteArray("image/png") << true;
    QTest::newRow("PNG, 404") << "/pics/cat.png" << 404 << QByteArray("image/png") << false;
    QTest::newRow("PNG, 500") << "/pics/cat.png" << 500 << QByteArray("image/png") << false;
    QTest::newRow("not found") << "/pics/cat.png" << 0 << QByteArray() << false;
    // A 200 answer that is an HTML page, not an image, is not offered either.
    QTest::newRow("a page, no image") << "/pics/cat.png" << 200 << QByteArray("text/html") << false;
}

void ToolsMenuTest::image_download()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, type);
    QFETCH(bool, offered);
    const QImage picture = test_picture();
    if (status != 0) {
        // For any non-PNG type, a small HTML page is served instead of the picture.
        server_->set_page(path, type == "image/png" ? png_of(picture) : QByteArray("<html><body><img src='x'></body></html>"), type);
        server_->set_status(path, status);
    }
    auto form = make_form();
    QVERIFY(show_with_browser(*form));
    int finished = 0;
    // After the tools menu's own handler, connected when the window was made.
    QObject::connect(&form->browser_component, &BrowserComponent::download_image_finished,
                     [&](const QString&, int, const QImage&) { ++finished; });
    QStringList asked;
    dialogs_.answer_input = [&](const QString& caption, const QString& prompt, const QString& default_text) {
        asked << caption << prompt << default_text;
        // The typed address is the server's address of the path, so the download goes to this
        // fixture.
        return server_->url(path).toString();
    };
    const QString target = folder_->filePath(QStringLiteral("saved.png"));
    // Whatever is asked, the save dialog chooses saved.png in the case's folder.
    dialogs_.answer_save = [&](const Dialogs::SaveRequest&) { return target; };
    form->ui.act_download_image->trigger();
    QCOMPARE(asked, (QStringList{QStringLiteral("Download Image"), QStringLiteral("URL:"), QLatin1String(ToolsMenu::kDefaultImageUrl)}));
    // Slots run in connection order, so once this count is 1 the tools menu's handler has run for
    // the same result.
    QVERIFY(wait_until([&]() { return finished == 1; }));
    // The image is fetched exactly once, whatever the answer.
    QCOMPARE(server_->requests(path), 1);
    if (!offered) {
        // When nothing is offered, no save dialog is asked for and no file is written.
        QCOMPARE(dialogs_.save_requests.size(), 0);
        QVERIFY(!QFile::exists(target));
        return;
    }
    QCOMPARE(dialogs_.save_requests.size(), 1);
    const Dialogs::SaveRequest& request = dialogs_.save_requests.constFirst();
    QCOMPARE(request.filter, QStringLiteral("PNG files (*.png)|*.PNG"));
    QCOMPARE(request.default_suffix, QStringLiteral("png"));
    // The offered name is the image_file_name of the typed address, here "cat.png".
    QCOMPARE(request.file_name, QStringLiteral("cat.png"));
    // A PNG file with the picture's pixels.
    const QByteArray saved = read_file(target);
    // The PNG signature: the saved bytes are PNG, not another format.
    QVERIFY(saved.startsWith("\x89PNG\r\n\x1a\n"));
    QImage decoded;
    QVERIFY(decoded.loadFromData(saved, "PNG"));
    // The alpha channel survives the round trip through the browser.
    QVERIFY(decoded.hasAlphaChannel());
    QVERIFY(same_pixels(decoded, picture));
}

void ToolsMenuTest::keys_reach_the_focused_field()
{
    // The page shows text at once: the runtime takes input once the first paint is out.
    server_->set_page("/form", "<html><body><p>Type here:</p><input id='field'><script>"
                               "var log = [];"
                               "['keydown', 'keypress', 'keyup'].forEach(function (kind) {"
                               "  document.addEventListener(kind, function (e) { log.push(kind + ' ' + e.keyCode); });"
                               "});"
                               "</script></body></html>");
    auto form = make_form();
    QVERIFY(show_with_browser(*form));
    QVERIFY(show_page(*form, QStringLiteral("/form")));
    // Focuses the field and confirms that the focus took hold.
    QCOMPARE(run_script(*form, QStringLiteral("document.getElementById('field').focus(); document.activeElement.id")),
             QStringLiteral("field"));
    // The menu is used from the options tab, behind which the page is hidden.
    form->ui.tabs->setCurrentWidget(form->ui.options_page);
    form->ui.act_simulate_key_presses->trigger();
    // Waits until all six letters have arrived in the field.
    QVERIFY(wait_until([&]() { return run_script(*form, QStringLiteral("document.getElementById('field').value")) == QLatin1String("QWERTY"); }));
    // Eighteen events: down, press, up for each key.
    QStringList expected;
    // An upper-case letter's key code equals its character code, for example 81 for Q. Three
    // events per letter give eighteen.
    for (const char key : QByteArray("QWERTY")) {
        for (const char* kind : {"keydown", "keypress", "keyup"})
            expected << QStringLiteral("%1 %2").arg(QLatin1String(kind)).arg(int(key));
    }
    QCOMPARE(run_script(*form, QStringLiteral("log.join('|')")), expected.join(QLatin1Char('|')));
}

void ToolsMenuTest::print_opens_the_preview()
{
    BrowserRuntime& runtime = *rx42::testing::test_runtime();
    // The runtime's setting is saved here and restored below, before the check. An early return
    // from a failed QVERIFY therefore never leaves it changed.
    const bool preview = runtime.enable_print_preview();
    runtime.set_enable_print_preview(true);
    server_->set_page("/doc", "<html><body><p>to print</p></body></html>");
    auto form = make_form();
    QVERIFY(show_with_browser(*form));
    QVERIFY(show_page(*form, QStringLiteral("/doc")));
    // The preview is modal: it is found and closed from the event loop it runs.
    bool shown = false;
    // The trigger blocks in the dialog's own event loop. The timer fires inside that loop every 50
    // ms and closes the first visible preview it finds.
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&]() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QPrintPreviewDialog*>(window); dialog && dialog->isVisible()) {
                shown = true;
                dialog->reject();
            }
        }
    });
    watch.start(50);
    form->ui.act_print->trigger();
    // Allows up to 60 s; if the trigger returned only after the dialog closed, the wait ends at
    // once.
    const bool closed = wait_until([&]() { return shown; }, 60000);
    watch.stop();
    runtime.set_enable_print_preview(preview);
    QVERIFY(closed);
}

void ToolsMenuTest::print_to_pdf_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    QTest::newRow("written") << "page.pdf" << "The PDF file was generated successfully";
    // The subfolder does not exist, so the file cannot be written and the failure message is
    // expected.
    QTest::newRow("folder missing") << "missing/page.pdf" << "There was a problem generating the PDF file.";
}

void ToolsMenuTest::print_to_pdf()
{
    QFETCH(QString, file);
    QFETCH(QString, message);
    // A red page background with a green 50 by 50 square drawn on it.
    server_->set_page("/printed", "<html><body style=\"margin: 0; background: #ff0000\"><svg width=\"50\" height=\"50\">"
                                  "<rect width=\"50\" height=\"50\" fill=\"#00ff00\"/></svg><p>to print</p></body></html>");
    auto form = make_form();
    QVERIFY(show_with_browser(*form));
    QVERIFY(show_page(*form, QStringLiteral("/printed")));
    const QString target = folder_->filePath(file);
    dialogs_.answer_save = [&](const Dialogs::SaveRequest&) { return target; };
    form->ui.act_print_pdf->trigger();
    // The save dialog is asked for once, at the trigger, before the PDF is made.
    QCOMPARE(dialogs_.save_requests.size(), 1);
    QCOMPARE(dialogs_.save_requests.constFirst().filter, QStringLiteral("PDF files (*.pdf)|*.PDF"));
    QCOMPARE(dialogs_.save_requests.constFirst().default_suffix, QStringLiteral("pdf"));
    QVERIFY(wait_until([&]() { return !dialogs_.messages.isEmpty(); }, 60000));
    QCOMPARE(dialogs_.messages, QStringList{message});
    // The file starts with "%PDF" exactly when the success message was shown.
    QCOMPARE(read_file(target).startsWith("%PDF"), message.contains(QLatin1String("successfully")));
    if (QFile::exists(target)) {
        // Printed as the runtime prints by default: the picture (green) without the page's
        // background (red), inside margins of 1 cm (28.35 pt): the page's clip starts there.
        const QList<QByteArray> drawn = pdf_contents(read_file(target)).split('\n');
        // A line ending in "r g b rg" sets the fill colour in a PDF content stream; "0 1 0" is
        // green and "1 0 0" is red.
        const auto fills = [&drawn](const QByteArray& colour) {
            return std::any_of(drawn.begin(), drawn.end(), [&](const QByteArray& line) { return line.endsWith(" " + colour + " rg"); });
        };
        QVERIFY(fills("0 1 0"));
        QVERIFY(!fills("1 0 0"));
        // The first "cm" line gives the scale of the coordinates. The first "re" after it is the
        // clip rectangle, whose x is turned into points.
        double scale = 0;
        double clip_x = -1;
        for (const QByteArray& line : drawn) {
            if (scale == 0 && line.endsWith(" cm"))
                scale = qAbs(line.split(' ').value(0).toDouble());
            else if (scale != 0 && line.endsWith(" re")) {
                clip_x = line.split(' ').value(0).toDouble() * scale;
                break;
            }
        }
        // 1 cm is 28.35 pt, so x must fall between 27 and 30.
        QVERIFY2(clip_x > 27 && clip_x < 30, qPrintable(QString::number(clip_x)));
    }
    // Nothing but the file itself is left beside it.
    QCOMPARE(QDir(folder_->path()).entryList(QDir::Files), QFile::exists(target) ? QStringList{file} : QStringList{});
}

void ToolsMenuTest::cookie_flush_writes_the_store()
{
    server_->set_page("/cookie", "<html><body>cookie</body></html>");
    auto form = make_form();
    QVERIFY(show_with_browser(*form));
    QVERIFY(show_page(*form, QStringLiteral("/cookie")));
    QWebEngineProfile* profile = rx42::testing::test_runtime()->profile();
    // The cookie store's file in the profile's persistent storage folder.
    const QString store = profile->persistentStoragePath() + QStringLiteral("/Cookies");
    // A cookie kept on disk, set by the page; the store writes it within 30 seconds on its own.
    const QByteArray name = "rx42_test_" + QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    bool added = false;
    // Once the cookie has been seen it stays seen, even if other cookies are added after it.
    const auto connection = connect(profile->cookieStore(), &QWebEngineCookieStore::cookieAdded, this,
                                    [&](const QNetworkCookie& cookie) { added = added || cookie.name() == name; });
    // max-age makes the cookie last an hour, so it is one kept on disk.
    run_script(*form, QStringLiteral("document.cookie = '%1=1; max-age=3600'; 'set'").arg(QString::fromLatin1(name)));
    QVERIFY(wait_until([&]() { return added; }));
    disconnect(connection);
    // Before the flush the file does not hold the cookie yet, so the later check shows the flush
    // wrote it.
    QVERIFY(!read_file(store).contains(name));

    form->ui.act_flush_cookies->trigger();
    QVERIFY(wait_until([&]() { return !dialogs_.messages.isEmpty(); }));
    QCOMPARE(dialogs_.messages, QStringList{QStringLiteral("The cookies were flushed successfully")});
    QVERIFY(read_file(store).contains(name));
}

void ToolsMenuTest::memory_figures_count_every_runtime_process()
{
    server_->set_page("/page", "<html><body>page</body></html>");
    auto form = make_form();
    QVERIFY(show_with_browser(*form));
    QVERIFY(show_page(*form, QStringLiteral("/page")));

    form->ui.act_memory_info->trigger();
    // The figures appear at once, in one information box.
    QCOMPARE(dialogs_.information.size(), 1);
    // Four lines separated by CRLF, each with a whole number.
    const QRegularExpression lines(QStringLiteral("^Total memory used by this application : (\\d+) Mb\\r\\n"
                                                  "Total system memory : (\\d+) Mb\\r\\n"
                                                  "Available physical memory : (\\d+) Mb\\r\\n"
                                                  "Memory load : (\\d+) %$"));
    const QRegularExpressionMatch match = lines.match(dialogs_.information.constFirst());
    QVERIFY2(match.hasMatch(), qPrintable(dialogs_.information.constFirst()));
    const qint64 used = match.captured(1).toLongLong();
    const qint64 total = match.captured(2).toLongLong();
    QVERIFY(used > 0);
    QVERIFY(used < total);
    QVERIFY(match.captured(3).toLongLong() <= total);
    // The memory load is a percentage, at most 100.
    QVERIFY(match.captured(4).toInt() <= 100);

    // The page's renderer is a grandchild of the program (forked by the runtime's zygote, a child
    // of the program): the figure holds more than the program and its children.
    const qint64 self = QCoreApplication::applicationPid();
    qint64 renderer = 0;
    qint64 program_and_children = resident_bytes(self);
    // Names under /proc that are not numbers turn into pid 0. No /proc/0/stat exists, so their
    // parent reads as -1 and they are skipped.
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const qint64 parent = parent_of(pid.toLongLong());
        // Resident bytes of the program's direct children are summed with the program's own.
        if (parent == self)
            program_and_children += resident_bytes(pid.toLongLong());
        else if (parent > 1 && parent_of(parent) == self)
            renderer = pid.toLongLong();
    }
    QVERIFY(renderer > 0);
    const qint64 rendering = resident_bytes(renderer);
    QVERIFY(rendering > 0);
    // Resident sizes move a little between two readings.
    QVERIFY(qint64(memory_figures().used_by_program) > program_and_children + rendering / 2);
}

int main(int argc, char** argv)
{
    // Each case runs under the shared browser test main, which starts the runtime the cases use.
    return rx42::testing::run_browser_test_main(argc, argv, rx42::testing::run_tests<ToolsMenuTest>);
}

#include "test_tools_menu.moc"
