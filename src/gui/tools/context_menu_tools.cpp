// The page's context menu: the shell's block of commands, the commands themselves, the navigation
// history and the header signals.

#include "gui/tools/context_menu_tools.h"

#include "core/common/cp1251.h"
#include "gui/main_window/main_window.h"
#include "platform/shell/run_later.h"
#include "platform/shell/handler_connection.h"

#include <QLocale>

namespace rx42 {

// Adds a style element to the document head that sets an A4 page with zero margins and sizes html
// and body to A4 when printing.
const QString ContextMenuTools::kModifyHtmlScript = QStringLiteral(
    "var css = '@page {size: A4; margin: 0;} @media print {html, body {width: 210mm; height: 297mm;}}'; "
    "var style = document.createElement('style'); style.type = 'text/css'; "
    "style.appendChild(document.createTextNode(css)); document.head.appendChild(style);");

namespace {

// Headers whose values let anyone who reads them act as the logged-in user.
bool is_secret_header(const QString& name)
{
    // Only the whole name counts, in any case: "COOKIE" is hidden, but "Cookie2" and
    // "X-Authorization" are shown.
    for (const char* secret : {"cookie", "set-cookie", "authorization", "proxy-authorization"}) {
        if (name.compare(QLatin1String(secret), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

}  // namespace

ContextMenuTools::ContextMenuTools(MainWindow& form)
    : QObject(&form)
    , form_(form)
{
}

// --- Texts ------------------------------------------------------------------------------------

QString ContextMenuTools::header_line(const QString& name, const QString& value)
{
    // Size in UTF-8 bytes: a Cookie value "a=1; b=2" gives "Cookie=<hidden, 8 bytes>", and each
    // "é" counts as two bytes.
    if (is_secret_header(name))
        return name + QStringLiteral("=<hidden, %1 bytes>").arg(value.toUtf8().size());
    return name + QLatin1Char('=') + value;
}

QString ContextMenuTools::zoom_text(double percent)
{
    QLocale locale;
    // Without group separators, 1234.5 never shows as "1,234.5". With 'g' and 15 digits, 125 gives
    // "125" and 33.333333333333336 gives "33.3333333333333", or "33,3333333333333" where the
    // decimal separator is a comma.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return QStringLiteral("ZoomPct : ") + locale.toString(percent, 'g', 15);
}

QStringList ContextMenuTools::header_report(const ResourceHeaders& request, const ResourceHeaders& response)
{
    // The 26-dash rule frames each block's title line.
    const QString rule(26, QLatin1Char('-'));
    const auto add_headers = [](QStringList& lines, const ResourceHeaders& headers) {
        for (const auto& [name, value] : headers.headers)
            lines << through_cp1251(header_line(name, value));
    };
    // Layout: rule, request title with its URL, rule, request headers, an empty line, then the
    // same for the response.
    QStringList lines{rule, QStringLiteral("Request headers : ") + through_cp1251(request.url), rule};
    add_headers(lines, request);
    lines << QString() << rule << QStringLiteral("Response headers : ") + through_cp1251(response.url) << rule;
    add_headers(lines, response);
    return lines;
}

// --- The menu and its commands ------------------------------------------------------------------

void ContextMenuTools::browser_before_context_menu(BrowserId browser, const FrameInfo&, const ContextMenuParams&,
                                                  ContextMenuModel& model)
{
    // Only the main window's own browser gets the extra items; any other browser's menu is left as
    // it came.
    if (!form_.browser_component.is_same_browser(browser))
        return;
    model.add_separator();
    model.add_item(CEF_TAKE_SNAPSHOT, QStringLiteral("Take snapshot..."));
    model.add_item(CEF_GET_NAVIGATION, QStringLiteral("Get navigation entries"));
    model.add_separator();
    model.add_item(CEF_COPY_FRAME_TEXT, QStringLiteral("Copy displayed text to TempMemo (memo_from_chrome)"));
    model.add_item(CEF_COPY_HTML, QStringLiteral("Copy HTML to clipboard"));
    model.add_item(CEF_COPY_FRAME_IDS, QStringLiteral("Copy HTML frame identifiers to clipboard"));
    model.add_item(CEF_COPY_FRAME_NAMES, QStringLiteral("Copy HTML frame names to clipboard"));
    model.add_separator();
    model.add_item(CEF_SAVE_PREFERENCES, QStringLiteral("Save preferences as..."));
    model.add_separator();
    model.add_item(CEF_MODIFY_HTML, QStringLiteral("Modify HTML document"));
    model.add_item(CEF_PRINT_JAVASCRIPT, QStringLiteral("Print using Javascript"));
    model.add_item(CEF_SHOW_HEADERS, QStringLiteral("Show server headers"));
    model.add_item(CEF_SHOW_ZOOM, QStringLiteral("Show ZoomPct"));
    // Exactly one of each pair is offered: Show or Hide DevTools by whether the DevTools widget is
    // hidden, and Mute or Unmute by the component's current audio state.
    if (!form_.ui.DevTools->isHidden())
        model.add_item(CEF_HIDE_DEVTOOLS, QStringLiteral("Hide DevTools"));
    else
        model.add_item(CEF_SHOW_DEVTOOLS, QStringLiteral("Show DevTools"));
    if (form_.browser_component.audio_muted())
        model.add_item(CEF_UNMUTE_AUDIO, QStringLiteral("Unmute audio"));
    else
        model.add_item(CEF_MUTE_AUDIO, QStringLiteral("Mute audio"));
}

void ContextMenuTools::browser_context_menu_command(BrowserId browser, const FrameInfo& frame,
                                                   const ContextMenuParams& params, int commandId, int, bool&)
{
    // Commands from another browser's menu are ignored, matching the check that added them.
    if (!form_.browser_component.is_same_browser(browser))
        return;
    BrowserComponent& c = form_.browser_component;
    switch (commandId) {
    // Deferred with run_later, so the developer tools open after this handler has returned, at the
    // point captured now.
    case CEF_SHOW_DEVTOOLS: {
        // The point where the menu was opened, as it is: negative and large coordinates too.
        MainWindow* form = &form_;
        const QPoint point = params.position;
        run_later(form, [form, point]() { form->show_devtools(point); });
        break;
    }
    case CEF_HIDE_DEVTOOLS: {
        MainWindow* form = &form_;
        run_later(form, [form]() { form->hide_devtools_and_focus_page(); });
        break;
    }
    // Clipboard, viewer, file and status work is deferred with run_later until this handler has
    // returned.
    case CEF_COPY_HTML:
        run_later(this, [this]() { CopyHtmlMsg(); });
        break;
    case CEF_MODIFY_HTML:
    // The script runs at once in the clicked frame rather than being deferred, and is skipped when
    // the frame is not valid.
    case CEF_PRINT_JAVASCRIPT:
        // In the frame that was clicked; nothing when it is unknown or gone.
        if (frame.IsValid())
            c.execute_javascript(frame, commandId == CEF_MODIFY_HTML ? kModifyHtmlScript : QStringLiteral("window.print();"),
                                 QStringLiteral("about:blank"), 0);
        break;
    case CEF_SHOW_HEADERS:
        run_later(this, [this]() { ShowHeadersMsg(); });
        break;
    case CEF_COPY_FRAME_IDS:
        run_later(this, [this]() { CopyFrameIdsMsg(); });
        break;
    case CEF_COPY_FRAME_NAMES:
        run_later(this, [this]() { CopyFrameNamesMsg(); });
        break;
    case CEF_SAVE_PREFERENCES:
        run_later(this, [this]() { SavePreferencesMsg(); });
        break;
    case CEF_COPY_FRAME_TEXT:
        run_later(this, [this]() { CopyFrameTextMsg(); });
        break;
    case CEF_TAKE_SNAPSHOT:
        run_later(this, [this]() { TakeSnapshotMsg(); });
        break;
    case CEF_GET_NAVIGATION:
        // Cleared first, so each request starts a fresh list that visit_navigation_entry then
        // fills.
        navigation_entries.clear();
        c.visit_navigation_entries(false, [this](const QString& url, bool current, int index, int total) {
            return visit_navigation_entry(url, current, index, total);
        });
        break;
    // Muting and unmuting act at once; the next menu shows the opposite item.
    case CEF_MUTE_AUDIO:
        c.set_audio_muted(true);
        break;
    case CEF_UNMUTE_AUDIO:
        c.set_audio_muted(false);
        break;
    case CEF_SHOW_ZOOM:
        run_later(this, [this]() { ShowZoomMsg(); });
        break;
    // Other ids, such as the menu's own commands, are left alone.
    default:
        break;
    }
}

void ContextMenuTools::ShowZoomMsg()
{
    form_.show_status_text(zoom_text(form_.browser_component.zoom_pct()));
}

void ContextMenuTools::browser_preferences_saved(bool aResultOK)
{
    // Deferred, so the result is shown after the component's notification has returned.
    run_later(this, [this, aResultOK]() { PreferencesSavedMsg(aResultOK); });
}

// Appends each entry and asks for more until the last index, total - 1. With total 3, indices 0
// and 1 return true, and index 2 queues the display and returns false to stop.
bool ContextMenuTools::visit_navigation_entry(const QString& url, bool, int index, int total)
{
    navigation_entries << through_cp1251(url);
    if (index < total - 1)
        return true;
    run_later(this, [this]() { ShowNavigationMsg(); });
    return false;
}

// --- Header hooks -------------------------------------------------------------------------------

void ContextMenuTools::browser_before_resource_load(BrowserId browser, const FrameInfo& frame, const ResourceHeaders& request)
{
    // Only requests of the valid main frame of this window's browser are kept, each replacing the
    // last, so the report shows the latest one.
    if (!form_.browser_component.is_same_browser(browser) || !frame.IsMain() || !frame.IsValid())
        return;
    request_headers = request;
}

void ContextMenuTools::browser_resource_response(BrowserId browser, const FrameInfo& frame, const ResourceHeaders& response)
{
    // Same filter as for requests, so the report's response belongs to the latest main-frame load.
    if (!form_.browser_component.is_same_browser(browser) || !frame.IsMain() || !frame.IsValid())
        return;
    response_headers = response;
}

// --- Binding ------------------------------------------------------------------------------------

void bind_context_menu_tools(MainWindow& form)
{
    // Parented to the window, which deletes it; the five browser signals reach it through
    // connect_handler.
    auto* tools = new ContextMenuTools(form);
    const BrowserComponent* c = &form.browser_component;
    connect_handler(c, &BrowserComponent::before_context_menu, tools, &ContextMenuTools::browser_before_context_menu);
    connect_handler(c, &BrowserComponent::context_menu_command, tools, &ContextMenuTools::browser_context_menu_command);
    connect_handler(c, &BrowserComponent::preferences_saved, tools, &ContextMenuTools::browser_preferences_saved);
    connect_handler(c, &BrowserComponent::before_resource_load, tools, &ContextMenuTools::browser_before_resource_load);
    connect_handler(c, &BrowserComponent::resource_response, tools, &ContextMenuTools::browser_resource_response);
}

}  // namespace rx42
