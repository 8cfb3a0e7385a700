// Navigation and page status: the address box, the navigation buttons, status_bar, the caption,
// the error page of a failed load and the certificate policy.

#include "gui/main_window/main_window.h"

#include "platform/runtime/browser_runtime.h"
#include "core/common/cp1251.h"
#include "platform/runtime/file_version.h"
#include "gui/widgets/panel_status_bar.h"

#include <QComboBox>
#include <QPushButton>

namespace rx42 {

namespace {

constexpr int kErrAborted = -3;  // a load cancelled by a newer navigation or the stop button

}  // namespace

QString MainWindow::caption()
{
    return QStringLiteral("rx42 -  ") + file_version_text();
}

QString MainWindow::quoted_name(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString MainWindow::error_page_html(const QString& failedUrl, const QString& errorText, int errorCode)
{
    // The address and the error text are shown as text: markup in them (a page can choose the
    // address of its frames) must not become part of the error page.
    const QString html = QStringLiteral("<html><body bgcolor=\"white\"><h2>Failed to load URL ") + failedUrl.toHtmlEscaped()
        + QStringLiteral(" with error ") + errorText.toHtmlEscaped() + QStringLiteral(" (") + QString::number(errorCode)
        + QStringLiteral(").</h2></body></html>");
    return through_cp1251(html);
}

void MainWindow::show_status_text(const QString& text)
{
    if (!closing())
        ui.status_bar->set_panel_text(1, text);
}

// --- Buttons ----------------------------------------------------------------------------------

void MainWindow::go_back()
{
    browser_component.go_back();
}

void MainWindow::go_forward()
{
    browser_component.go_forward();
}

void MainWindow::reload_page()
{
    browser_component.reload();
}

void MainWindow::stop_loading()
{
    browser_component.stop_load();
}

void MainWindow::go_to_address()
{
    // The address as typed: no trimming, no scheme added. The box holds single-byte text.
    browser_component.load_url(through_cp1251(ui.cbbURLCbx->currentText()));
}

// --- Browser events -----------------------------------------------------------------------------

void MainWindow::browser_loading_state_changed(BrowserId browser, bool isLoading, bool canGoBack, bool canGoForward)
{
    if (!browser_component.is_same_browser(browser) || closing())
        return;
    // A main-frame load (a load, reload or navigation): the robot learns the page's view again.
    if (isLoading && automation)
        automation->page_load_started(browser_component.document_url());
    ui.BackBtn->setEnabled(canGoBack);
    ui.ForwardBtn->setEnabled(canGoForward);
    if (isLoading) {
        ui.status_bar->set_panel_text(0, QStringLiteral("Loading..."));
        ui.ReloadBtn->setEnabled(false);
        ui.StopBtn->setEnabled(true);
    } else {
        ui.status_bar->set_panel_text(0, QStringLiteral("Finished"));
        ui.ReloadBtn->setEnabled(true);
        ui.StopBtn->setEnabled(false);
    }
}

void MainWindow::browser_loading_progress_changed(BrowserId, double progress)
{
    // A whole percentage, no decimals: 0.5 shows 50, 1.0 shows 100.
    ui.status_bar->set_panel_text(0, QStringLiteral("Loading... ") + QString::number(qRound(progress * 100.0)) + QLatin1Char('%'));
}

void MainWindow::browser_load_ended(BrowserId browser, const FrameInfo& frame, int)
{
    if (!frame.IsValid())
        return;
    if (frame.IsMain())
        ui.status_bar->set_panel_text(1, QStringLiteral("main frame loaded : ") + quoted_name(frame.name));
    else
        ui.status_bar->set_panel_text(1, QStringLiteral("frame loaded : ") + quoted_name(frame.name));
    if (frame.IsMain() && !closing() && browser_component.is_same_browser(browser) && automation)
        automation->page_loaded(frame.url);
    if (frame.IsMain() && !closing() && browser_component.is_same_browser(browser))
        emit main_frame_loaded(frame.url);
}

void MainWindow::browser_load_failed(BrowserId browser, const FrameInfo& frame, int errorCode,
                                          const QString& errorText, const QString& failedUrl)
{
    if (errorCode == kErrAborted)
        return;
    browser_component.load_string(error_page_html(failedUrl, errorText, errorCode), frame);
    if (frame.IsMain() && !closing() && browser_component.is_same_browser(browser))
        emit main_frame_load_failed(errorCode, errorText, failedUrl);
}

void MainWindow::browser_title_changed(BrowserId, const QString&)
{
    // The page's own title is never shown.
    setWindowTitle(caption());
}

void MainWindow::browser_status_message(BrowserId browser, const QString& value)
{
    if (browser_component.is_same_browser(browser))
        show_status_text(through_cp1251(value));
}

void MainWindow::browser_certificate_error(BrowserId, int certError, const QString& requestUrl, bool& accept)
{
    // Written to the runtime's log only; the request is cancelled at once.
    runtime_.write_log(BrowserRuntime::LOGSEVERITY_INFO,
                       QStringLiteral("Certificate error code:") + QString::number(certError) + QStringLiteral(" - URL:") + requestUrl);
    accept = false;
}

}  // namespace rx42
