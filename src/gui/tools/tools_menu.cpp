/*
 * Carries out the main window's tools menu. bind_tools_menu connects the button, the menu's
 * opening and each menu action to a ToolsMenu handler, always wrapped in run_handler. Each handler
 * forwards to the browser component, to a dialog, or to both. Results the browser delivers later
 * (host resolution, image download, cookie flush, PDF printing) come back through connect_handler
 * to the browser_* methods. The cookie and PDF results go through run_later before their message
 * box appears. file_url, image_file_name and memory_info_text are static and touch no window
 * state.
 */
#include "gui/tools/tools_menu.h"

#include "core/common/atomic_file.h"
#include "core/common/dialogs.h"
#include "core/common/handler_guard.h"
#include "gui/main_window/main_window.h"
#include "platform/runtime/memory_figures.h"
#include "platform/shell/run_later.h"
#include "platform/shell/handler_connection.h"

#include <QAction>
#include <QBuffer>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

namespace rx42 {

namespace {

// Division by this truncates: 1572863 bytes shows as 1 Mb.
constexpr quint64 kMegabyte = 1048576;

// The keys "Simulate keyboard presses" types, by their Windows key codes (those of the capital
// letters).
constexpr char kSimulatedKeys[] = "QWERTY";

}  // namespace

ToolsMenu::ToolsMenu(MainWindow& form)
    : QObject(&form)
    , form_(form)
{
    setObjectName(QStringLiteral("ToolsMenu"));
}

// --- Pure parts ---------------------------------------------------------------------------------

QString ToolsMenu::file_url(const QString& path)
{
    static const QRegularExpression windows_path(QStringLiteral("^(?:[A-Za-z]:[\\\\/]|\\\\\\\\)"));
    if (windows_path.match(path).hasMatch())
        return QStringLiteral("file:///") + path;
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

QString ToolsMenu::image_file_name(const QString& imageUrl)
{
    const QString path = QUrl(imageUrl).path(QUrl::FullyDecoded);
    const qsizetype slash = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    QString name = path.mid(slash + 1);
    // Control characters that were escaped in the address, such as "%0A", are removed after
    // decoding.
    name.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")));
    // An empty path already yields an empty name; only "." and ".." need this explicit check.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    return name;
}

QString ToolsMenu::memory_info_text(const MemoryFigures& figures)
{
    // The memory load is printed as given, with no unit conversion.
    return QStringList{
        QStringLiteral("Total memory used by this application : %1 Mb").arg(figures.used_by_program / kMegabyte),
        QStringLiteral("Total system memory : %1 Mb").arg(figures.total_physical / kMegabyte),
        QStringLiteral("Available physical memory : %1 Mb").arg(figures.available_physical / kMegabyte),
        QStringLiteral("Memory load : %1 %").arg(figures.memory_load),
    }.join(QStringLiteral("\r\n"));
}

// --- The menu -----------------------------------------------------------------------------------

void ToolsMenu::show_tools_menu()
{
    // Its top-left corner at the button's bottom-left corner, wherever the window stands.
    QPushButton* button = form_.ui.ConfigBtn;
    form_.ui.tools_menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void ToolsMenu::tools_menu_opening()
{
    // The label is set again at every opening, so it always matches whether the developer tools
    // are currently hidden.
    form_.ui.act_devtools->setText(form_.ui.DevTools->isHidden() ? QStringLiteral("Show DevTools")
                                                              : QStringLiteral("Hide DevTools"));
}

void ToolsMenu::toggle_devtools_from_menu()
{
    if (form_.ui.DevTools->isHidden())
        form_.show_devtools(std::nullopt);
    else
        form_.hide_devtools();
}

// --- Local files --------------------------------------------------------------------------------

void ToolsMenu::open_file()
{
    // The filter string holds description and pattern pairs separated by "|". An empty path means
    // no file was chosen.
    const Dialogs::OpenAnswer answer = form_.dialogs().open_file(QStringLiteral("Any file (*.*)|*.*"));
    if (answer.path.isEmpty())
        return;
    form_.browser_component.load_url(file_url(answer.path));
}

void ToolsMenu::open_file_as_data()
{
    const Dialogs::OpenAnswer answer =
        form_.dialogs().open_file(QStringLiteral("HTML files (*.html)|*.HTML;*.HTM|PDF files (*.pdf)|*.PDF"));
    if (answer.path.isEmpty())
        return;
    QByteArray bytes;
    {
        QFile file(answer.path);
        // A file that cannot be opened or fully read loads nothing and shows no message.
        if (!file.open(QIODevice::ReadOnly))
            return;
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return;
    }
    // The type follows the filter chosen in the dialog, not the file's name or content.
    const QString type = answer.filter_index == 0 ? QStringLiteral("text/html") : QStringLiteral("application/pdf");
    // The charset "utf-8" is passed for the PDF type as well as for HTML.
    form_.browser_component.load_data(bytes, type, QStringLiteral("utf-8"));
}

// --- Printing -----------------------------------------------------------------------------------

void ToolsMenu::print_page()
{
    form_.browser_component.print();
}

void ToolsMenu::print_to_pdf()
{
    // The browser writes the file later; its outcome arrives through browser_pdf_printed.
    const QString path = form_.dialogs().save_file_name(
        Dialogs::SaveRequest{QStringLiteral("PDF files (*.pdf)|*.PDF"), QStringLiteral("pdf"), QString()});
    if (path.isEmpty())
        return;
    form_.browser_component.print_to_pdf(path);
}

void ToolsMenu::browser_pdf_printed(bool aResultOK)
{
    // The message box is shown by a queued call, not from inside the browser's notification.
    run_later(this, [this, aResultOK]() { PdfFinishedMsg(aResultOK); });
}

void ToolsMenu::PdfFinishedMsg(bool ok)
{
    form_.dialogs().message_box(ok ? QStringLiteral("The PDF file was generated successfully")
                                   : QStringLiteral("There was a problem generating the PDF file."));
}

// --- Zoom ---------------------------------------------------------------------------------------

void ToolsMenu::zoom_in()
{
    form_.browser_component.inc_zoom_step();
}

void ToolsMenu::zoom_out()
{
    form_.browser_component.dec_zoom_step();
}

void ToolsMenu::reset_zoom()
{
    form_.browser_component.reset_zoom_step();
}

// --- Host resolution ----------------------------------------------------------------------------

void ToolsMenu::resolve_host()
{
    const QString url =
        form_.dialogs().input_box(QStringLiteral("Resolve host"), QStringLiteral("URL :"), QLatin1String(kDefaultResolveUrl));
    // An empty answer sends no request.
    if (!url.isEmpty())
        form_.browser_component.resolve_host(url);
}

void ToolsMenu::browser_host_resolved(int result, const QStringList& resolvedIps)
{
    // A result of 0 counts as success. The addresses are joined by a comma without a space.
    if (result != 0)
        form_.dialogs().message_box(
            QStringLiteral("There was a problem resolving the host.\r\nError code : %1").arg(result));
    else
        form_.dialogs().message_box(QStringLiteral("Resolved IPs : ") + resolvedIps.join(QLatin1Char(',')));
}

// --- Image download -----------------------------------------------------------------------------

void ToolsMenu::download_image()
{
    const QString url =
        form_.dialogs().input_box(QStringLiteral("Download Image"), QStringLiteral("URL:"), QLatin1String(kDefaultImageUrl));
    if (!url.isEmpty())
        form_.browser_component.download_image(url);
}

void ToolsMenu::browser_image_downloaded(const QString& imageUrl, int httpStatusCode, const QImage& image)
{
    // Nothing is shown for any status other than 200 or for an image that failed to decode.
    if (httpStatusCode != 200 || image.isNull())
        return;
    // PNG at the image's own size, transparency kept.
    QByteArray png;
    {
        // The image is encoded before the save dialog opens, so a failed encoding never asks the
        // user for a path.
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
            return;
    }
    if (png.isEmpty())
        return;
    const QString path = form_.dialogs().save_file_name(
        Dialogs::SaveRequest{QStringLiteral("PNG files (*.png)|*.PNG"), QStringLiteral("png"), image_file_name(imageUrl)});
    if (path.isEmpty())
        return;
    // A file that cannot be written is left without a message, like a cancelled dialog.
    write_file_atomically(path, png);
}

// --- Keys, cookies, memory ----------------------------------------------------------------------

void ToolsMenu::simulate_key_presses()
{
    // For each key: raw key down, character, key up; every other field 0.
    QVector<KeyEvent> events;
    // The six letters times three kinds make 18 events, in the order Q down, Q char, Q up, W down,
    // and so on. Each key code is the ASCII code of the capital letter ('Q' is 81).
    for (const char* key = kSimulatedKeys; *key; ++key) {
        for (KeyEvent::Kind kind : {KeyEvent::RAWKEYDOWN, KeyEvent::CHAR, KeyEvent::KEYUP}) {
            KeyEvent event;
            event.kind = kind;
            event.windows_key_code = *key;
            events.append(event);
        }
    }
    form_.browser_component.send_key_events(events);
}

void ToolsMenu::flush_cookies()
{
    // A false return is reported at once; otherwise the outcome of the flush arrives later through
    // browser_cookies_flushed.
    if (!form_.browser_component.flush_cookies())
        form_.dialogs().message_box(QStringLiteral("There was a problem flushing the cookies."));
}

void ToolsMenu::browser_cookies_flushed(bool flushed)
{
    run_later(this, [this, flushed]() { CookiesFlushedMsg(flushed); });
}

void ToolsMenu::CookiesFlushedMsg(bool flushed)
{
    // A flush is reported done only when the store's file was written.
    form_.dialogs().message_box(flushed ? QStringLiteral("The cookies were flushed successfully")
                                        : QStringLiteral("There was a problem flushing the cookies."));
}

void ToolsMenu::show_memory_info()
{
    // The figures are read fresh at each call.
    form_.dialogs().information_box(memory_info_text(memory_figures()));
}

// --- Binding ------------------------------------------------------------------------------------

void bind_tools_menu(MainWindow& form)
{
    auto* menu = new ToolsMenu(form);
    MainWindowUi& ui = form.ui;
    // handle turns a member pointer into a slot that runs it through run_handler. With menu as the
    // connection's context, the connections end when the menu object is destroyed.
    const auto handle = [menu](void (ToolsMenu::*handler)()) {
        return [menu, handler]() { run_handler([menu, handler]() { (menu->*handler)(); }); };
    };
    QObject::connect(ui.ConfigBtn, &QPushButton::clicked, menu, handle(&ToolsMenu::show_tools_menu));
    QObject::connect(ui.tools_menu, &QMenu::aboutToShow, menu, handle(&ToolsMenu::tools_menu_opening));
    // To add a menu entry, add one action and handler pair here.
    const std::pair<QAction*, void (ToolsMenu::*)()> items[] = {
        {ui.act_devtools, &ToolsMenu::toggle_devtools_from_menu},
        {ui.act_open_file, &ToolsMenu::open_file},
        {ui.act_open_file_as_data, &ToolsMenu::open_file_as_data},
        {ui.act_print, &ToolsMenu::print_page},
        {ui.act_print_pdf, &ToolsMenu::print_to_pdf},
        {ui.act_zoom_in, &ToolsMenu::zoom_in},
        {ui.act_zoom_out, &ToolsMenu::zoom_out},
        {ui.act_zoom_reset, &ToolsMenu::reset_zoom},
        {ui.act_resolve_host, &ToolsMenu::resolve_host},
        {ui.act_download_image, &ToolsMenu::download_image},
        {ui.act_simulate_key_presses, &ToolsMenu::simulate_key_presses},
        {ui.act_flush_cookies, &ToolsMenu::flush_cookies},
        {ui.act_memory_info, &ToolsMenu::show_memory_info},
    };
    for (const auto& [action, handler] : items)
        QObject::connect(action, &QAction::triggered, menu, handle(handler));

    const BrowserComponent* c = &form.browser_component;
    connect_handler(c, &BrowserComponent::resolved_host_available, menu, &ToolsMenu::browser_host_resolved);
    connect_handler(c, &BrowserComponent::download_image_finished, menu, &ToolsMenu::browser_image_downloaded);
    connect_handler(c, &BrowserComponent::cookies_flushed, menu, &ToolsMenu::browser_cookies_flushed);
    connect_handler(c, &BrowserComponent::pdf_print_finished, menu, &ToolsMenu::browser_pdf_printed);
}

}  // namespace rx42
