#include "gui/tools/tools_menu.h"

#include "core/common/atomic_file.h"
#include "core/common/dialogs.h"
#include "core/common/handler_guard.h"
#include "gui/main_window/velko_browser_frm.h"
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

constexpr quint64 kMegabyte = 1048576;

// The keys "Simulate keyboard presses" types, by their Windows key codes (those of the capital
// letters).
constexpr char kSimulatedKeys[] = "QWERTY";

}  // namespace

ToolsMenu::ToolsMenu(TVelkoBrowserFrm& form)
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
    name.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")));
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    return name;
}

QString ToolsMenu::memory_info_text(const MemoryFigures& figures)
{
    return QStringList{
        QStringLiteral("Total memory used by this application : %1 Mb").arg(figures.used_by_program / kMegabyte),
        QStringLiteral("Total system memory : %1 Mb").arg(figures.total_physical / kMegabyte),
        QStringLiteral("Available physical memory : %1 Mb").arg(figures.available_physical / kMegabyte),
        QStringLiteral("Memory load : %1 %").arg(figures.memory_load),
    }.join(QStringLiteral("\r\n"));
}

// --- The menu -----------------------------------------------------------------------------------

void ToolsMenu::ConfigBtnClick()
{
    // Its top-left corner at the button's bottom-left corner, wherever the window stands.
    QPushButton* button = form_.ui.ConfigBtn;
    form_.ui.PopupMenu1->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void ToolsMenu::PopupMenu1Popup()
{
    form_.ui.DevTools1->setText(form_.ui.DevTools->isHidden() ? QStringLiteral("Show DevTools")
                                                              : QStringLiteral("Hide DevTools"));
}

void ToolsMenu::DevTools1Click()
{
    if (form_.ui.DevTools->isHidden())
        form_.show_devtools(std::nullopt);
    else
        form_.hide_devtools();
}

// --- Local files --------------------------------------------------------------------------------

void ToolsMenu::Openfile1Click()
{
    const Dialogs::OpenAnswer answer = form_.dialogs().open_file(QStringLiteral("Any file (*.*)|*.*"));
    if (answer.path.isEmpty())
        return;
    form_.Chromium1.load_url(file_url(answer.path));
}

void ToolsMenu::OpenfilewithaDAT1Click()
{
    const Dialogs::OpenAnswer answer =
        form_.dialogs().open_file(QStringLiteral("HTML files (*.html)|*.HTML;*.HTM|PDF files (*.pdf)|*.PDF"));
    if (answer.path.isEmpty())
        return;
    QByteArray bytes;
    {
        QFile file(answer.path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return;
    }
    // The type follows the filter chosen in the dialog, not the file's name or content.
    const QString type = answer.filter_index == 0 ? QStringLiteral("text/html") : QStringLiteral("application/pdf");
    form_.Chromium1.load_data(bytes, type, QStringLiteral("utf-8"));
}

// --- Printing -----------------------------------------------------------------------------------

void ToolsMenu::Print1Click()
{
    form_.Chromium1.print();
}

void ToolsMenu::PrintinPDF1Click()
{
    const QString path = form_.dialogs().save_file_name(
        Dialogs::SaveRequest{QStringLiteral("PDF files (*.pdf)|*.PDF"), QStringLiteral("pdf"), QString()});
    if (path.isEmpty())
        return;
    form_.Chromium1.print_to_pdf(path);
}

void ToolsMenu::Chromium1PdfPrintFinished(bool aResultOK)
{
    run_later(this, [this, aResultOK]() { PdfFinishedMsg(aResultOK); });
}

void ToolsMenu::PdfFinishedMsg(bool ok)
{
    form_.dialogs().message_box(ok ? QStringLiteral("The PDF file was generated successfully")
                                   : QStringLiteral("There was a problem generating the PDF file."));
}

// --- Zoom ---------------------------------------------------------------------------------------

void ToolsMenu::Inczoom1Click()
{
    form_.Chromium1.inc_zoom_step();
}

void ToolsMenu::Deczoom1Click()
{
    form_.Chromium1.dec_zoom_step();
}

void ToolsMenu::Resetzoom1Click()
{
    form_.Chromium1.reset_zoom_step();
}

// --- Host resolution ----------------------------------------------------------------------------

void ToolsMenu::Resolvehost1Click()
{
    const QString url =
        form_.dialogs().input_box(QStringLiteral("Resolve host"), QStringLiteral("URL :"), QLatin1String(kDefaultResolveUrl));
    if (!url.isEmpty())
        form_.Chromium1.resolve_host(url);
}

void ToolsMenu::Chromium1ResolvedHostAvailable(int result, const QStringList& resolvedIps)
{
    if (result != 0)
        form_.dialogs().message_box(
            QStringLiteral("There was a problem resolving the host.\r\nError code : %1").arg(result));
    else
        form_.dialogs().message_box(QStringLiteral("Resolved IPs : ") + resolvedIps.join(QLatin1Char(',')));
}

// --- Image download -----------------------------------------------------------------------------

void ToolsMenu::Downloadimage1Click()
{
    const QString url =
        form_.dialogs().input_box(QStringLiteral("Download Image"), QStringLiteral("URL:"), QLatin1String(kDefaultImageUrl));
    if (!url.isEmpty())
        form_.Chromium1.download_image(url);
}

void ToolsMenu::Chromium1DownloadImageFinished(const QString& imageUrl, int httpStatusCode, const QImage& image)
{
    if (httpStatusCode != 200 || image.isNull())
        return;
    // PNG at the image's own size, transparency kept.
    QByteArray png;
    {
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

void ToolsMenu::Simulatekeyboardpresses1Click()
{
    // For each key: raw key down, character, key up; every other field 0.
    QVector<KeyEvent> events;
    for (const char* key = kSimulatedKeys; *key; ++key) {
        for (KeyEvent::Kind kind : {KeyEvent::RAWKEYDOWN, KeyEvent::CHAR, KeyEvent::KEYUP}) {
            KeyEvent event;
            event.kind = kind;
            event.windows_key_code = *key;
            events.append(event);
        }
    }
    form_.Chromium1.send_key_events(events);
}

void ToolsMenu::Flushcookies1Click()
{
    if (!form_.Chromium1.flush_cookies())
        form_.dialogs().message_box(QStringLiteral("There was a problem flushing the cookies."));
}

void ToolsMenu::Chromium1CookiesFlushed(bool flushed)
{
    run_later(this, [this, flushed]() { CookiesFlushedMsg(flushed); });
}

void ToolsMenu::CookiesFlushedMsg(bool flushed)
{
    // A flush is reported done only when the store's file was written.
    form_.dialogs().message_box(flushed ? QStringLiteral("The cookies were flushed successfully")
                                        : QStringLiteral("There was a problem flushing the cookies."));
}

void ToolsMenu::Memoryinfo1Click()
{
    form_.dialogs().information_box(memory_info_text(memory_figures()));
}

// --- Binding ------------------------------------------------------------------------------------

void bind_tools_menu(TVelkoBrowserFrm& form)
{
    auto* menu = new ToolsMenu(form);
    MainWindowUi& ui = form.ui;
    const auto handle = [menu](void (ToolsMenu::*handler)()) {
        return [menu, handler]() { run_handler([menu, handler]() { (menu->*handler)(); }); };
    };
    QObject::connect(ui.ConfigBtn, &QPushButton::clicked, menu, handle(&ToolsMenu::ConfigBtnClick));
    QObject::connect(ui.PopupMenu1, &QMenu::aboutToShow, menu, handle(&ToolsMenu::PopupMenu1Popup));
    const std::pair<QAction*, void (ToolsMenu::*)()> items[] = {
        {ui.DevTools1, &ToolsMenu::DevTools1Click},
        {ui.Openfile1, &ToolsMenu::Openfile1Click},
        {ui.OpenfilewithaDAT1, &ToolsMenu::OpenfilewithaDAT1Click},
        {ui.Print1, &ToolsMenu::Print1Click},
        {ui.PrintinPDF1, &ToolsMenu::PrintinPDF1Click},
        {ui.Inczoom1, &ToolsMenu::Inczoom1Click},
        {ui.Deczoom1, &ToolsMenu::Deczoom1Click},
        {ui.Resetzoom1, &ToolsMenu::Resetzoom1Click},
        {ui.Resolvehost1, &ToolsMenu::Resolvehost1Click},
        {ui.Downloadimage1, &ToolsMenu::Downloadimage1Click},
        {ui.Simulatekeyboardpresses1, &ToolsMenu::Simulatekeyboardpresses1Click},
        {ui.Flushcookies1, &ToolsMenu::Flushcookies1Click},
        {ui.Memoryinfo1, &ToolsMenu::Memoryinfo1Click},
    };
    for (const auto& [action, handler] : items)
        QObject::connect(action, &QAction::triggered, menu, handle(handler));

    const BrowserComponent* c = &form.Chromium1;
    connect_handler(c, &BrowserComponent::resolved_host_available, menu, &ToolsMenu::Chromium1ResolvedHostAvailable);
    connect_handler(c, &BrowserComponent::download_image_finished, menu, &ToolsMenu::Chromium1DownloadImageFinished);
    connect_handler(c, &BrowserComponent::cookies_flushed, menu, &ToolsMenu::Chromium1CookiesFlushed);
    connect_handler(c, &BrowserComponent::pdf_print_finished, menu, &ToolsMenu::Chromium1PdfPrintFinished);
}

}  // namespace rx42
