#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

namespace rx42 {

class TVelkoBrowserFrm;
struct MemoryFigures;

// The tools menu PopupMenu1, opened by the "?" button ConfigBtn of the options tab: the developer
// tools, a local file as a file or a data address, printing and PDF output, zoom steps, host
// resolution, image download, simulated key presses, the cookie flush and the memory figures.
// bind_tools_menu makes it a child of the main window, whose controls, browser component and
// dialogs it uses; the cookie flush's and the PDF's results are shown by a queued call.
// Every handler runs on the window thread through the application error handler.
class ToolsMenu final : public QObject {
    Q_OBJECT
public:
    explicit ToolsMenu(TVelkoBrowserFrm& form);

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

    void ConfigBtnClick();
    void PopupMenu1Popup();
    void DevTools1Click();
    void Openfile1Click();
    void OpenfilewithaDAT1Click();
    void Print1Click();
    void PrintinPDF1Click();
    void Inczoom1Click();
    void Deczoom1Click();
    void Resetzoom1Click();
    void Resolvehost1Click();
    void Downloadimage1Click();
    void Simulatekeyboardpresses1Click();
    void Flushcookies1Click();
    void Memoryinfo1Click();

    void Chromium1ResolvedHostAvailable(int result, const QStringList& resolvedIps);
    void Chromium1DownloadImageFinished(const QString& imageUrl, int httpStatusCode, const QImage& image);
    void Chromium1CookiesFlushed(bool flushed);
    void Chromium1PdfPrintFinished(bool aResultOK);

    // The results' message boxes, queued by Chromium1CookiesFlushed (the store's file written or
    // not) and Chromium1PdfPrintFinished.
    void CookiesFlushedMsg(bool flushed);
    void PdfFinishedMsg(bool ok);

private:
    TVelkoBrowserFrm& form_;
};

// Binds the tools menu to the main window (part of bind_browser_tools).
void bind_tools_menu(TVelkoBrowserFrm& form);

}  // namespace rx42
