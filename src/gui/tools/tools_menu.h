#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

namespace rx42 {

class MainWindow;
struct MemoryFigures;

// The tools menu tools_menu, opened by the "?" button ConfigBtn of the options tab: the developer
// tools, a local file as a file or a data address, printing and PDF output, zoom steps, host
// resolution, image download, simulated key presses, the cookie flush and the memory figures.
// bind_tools_menu makes it a child of the main window, whose controls, browser component and
// dialogs it uses; the cookie flush's and the PDF's results are shown by a queued call.
// Every handler runs on the window thread through the application error handler.
class ToolsMenu final : public QObject {
    Q_OBJECT
public:
    explicit ToolsMenu(MainWindow& form);

    // The defaults of the two input boxes: the exchange the robot trades on, and a well-known
    // PNG image with transparency.
    static constexpr const char* kDefaultResolveUrl = "https://www.binance.com";
    static constexpr const char* kDefaultImageUrl =
        "https://upload.wikimedia.org/wikipedia/commons/4/47/PNG_transparency_demonstration_1.png";

    // The address of a local file. A path in the Windows form (drive letter or network share)
    // is appended to "file:///" as it is; any other path becomes a file address that names
    // exactly that file, whatever characters it holds ("#", "?", "%", blanks, any script).
    static QString file_url(const QString& path);
    // The file name offered for an image from `imageUrl`: the last segment of the address's path
    // (after its last "/" or "\", escapes decoded), or an empty name when that is no file name
    // (empty, "." or "..").
    static QString image_file_name(const QString& imageUrl);
    // The four lines of the memory information box, joined by CR LF.
    static QString memory_info_text(const MemoryFigures& figures);

    // --- Handlers --------------------------------------------------------------------------------

    void show_tools_menu();
    void tools_menu_opening();
    void toggle_devtools_from_menu();
    void open_file();
    void open_file_as_data();
    void print_page();
    void print_to_pdf();
    void zoom_in();
    void zoom_out();
    void reset_zoom();
    void resolve_host();
    void download_image();
    void simulate_key_presses();
    void flush_cookies();
    void show_memory_info();

    void browser_host_resolved(int result, const QStringList& resolvedIps);
    void browser_image_downloaded(const QString& imageUrl, int httpStatusCode, const QImage& image);
    void browser_cookies_flushed(bool flushed);
    void browser_pdf_printed(bool aResultOK);

    // The results' message boxes, queued by browser_cookies_flushed (the store's file written or
    // not) and browser_pdf_printed.
    void CookiesFlushedMsg(bool flushed);
    void PdfFinishedMsg(bool ok);

private:
    MainWindow& form_;
};

// Binds the tools menu to the main window (part of bind_browser_tools).
void bind_tools_menu(MainWindow& form);

}  // namespace rx42
