#pragma once

#include "platform/browser/browser_component.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace rx42 {

class MainWindow;

// The commands the browser shell appends to the page's context menu (26500 + n).
enum ContextMenuCommand : int {
    CEF_SHOW_DEVTOOLS = 26501,
    CEF_HIDE_DEVTOOLS = 26502,
    CEF_COPY_HTML = 26503,
    CEF_MODIFY_HTML = 26504,
    CEF_PRINT_JAVASCRIPT = 26505,
    CEF_SHOW_HEADERS = 26506,
    CEF_COPY_FRAME_IDS = 26507,
    CEF_COPY_FRAME_NAMES = 26508,
    CEF_SAVE_PREFERENCES = 26509,
    CEF_COPY_FRAME_TEXT = 26510,
    CEF_TAKE_SNAPSHOT = 26511,
    CEF_GET_NAVIGATION = 26512,
    CEF_MUTE_AUDIO = 26513,
    CEF_UNMUTE_AUDIO = 26514,
    CEF_SHOW_ZOOM = 26515,
};

// The page's context menu and what it starts: the block of the shell's commands for the main
// window's own browser (a pop-up's menu gets none), carried out on the window thread by queued
// calls (run_later: the developer tools at the menu's point, the clipboard, the viewer, the
// files, the zoom), the navigation history, and the header signals that fill request_headers and
// response_headers for the header report.
//
// The commands' results: "Copy HTML to clipboard" puts the main frame's HTML on the clipboard;
// "Copy displayed text to TempMemo (memo_from_chrome)" shows the named frame's text in the text
// viewer, where it can be read, selected and copied; the header report shows the secrets of a
// logged-in session (Cookie, Set-Cookie, Authorization, Proxy-Authorization) as their size only,
// and each block's first line names the address it belongs to.
//
// Made by bind_context_menu_tools, owned by the window.
class ContextMenuTools final : public QObject {
    Q_OBJECT
public:
    explicit ContextMenuTools(MainWindow& form);

    // --- Browser events (window thread) ------------------------------------------------------

    void browser_before_context_menu(BrowserId browser, const FrameInfo& frame, const ContextMenuParams& params,
                                    ContextMenuModel& model);
    // Never reports the command as handled.
    void browser_context_menu_command(BrowserId browser, const FrameInfo& frame, const ContextMenuParams& params,
                                     int commandId, int eventFlags, bool& handled);
    void browser_preferences_saved(bool aResultOK);
    bool visit_navigation_entry(const QString& url, bool current, int index, int total);
    void browser_before_resource_load(BrowserId browser, const FrameInfo& frame, const ResourceHeaders& request);
    void browser_resource_response(BrowserId browser, const FrameInfo& frame, const ResourceHeaders& response);

    // --- Queued commands -----------------------------------------------------------------------

    void CopyHtmlMsg();
    void ShowHeadersMsg();
    void CopyFrameIdsMsg();
    void CopyFrameNamesMsg();
    void SavePreferencesMsg();
    void CopyFrameTextMsg();
    void TakeSnapshotMsg();
    void ShowNavigationMsg();
    void ShowZoomMsg();
    void PreferencesSavedMsg(bool ok);

    // --- Texts -----------------------------------------------------------------------------------

    // One line of a header list: the name, "=", the value; the value of a secret header replaced
    // by "<hidden, N bytes>" (N: its size as sent, UTF-8).
    static QString header_line(const QString& name, const QString& value);
    // "ZoomPct : " and the percentage in general form, at most 15 significant digits, with the
    // user's decimal separator and no group separators.
    static QString zoom_text(double percent);
    // The header report's lines: each block's header line names its address, then one
    // header_line per header, all through code page 1251.
    static QStringList header_report(const ResourceHeaders& request, const ResourceHeaders& response);

    // The script of "Modify HTML document": prints on A4 without margins.
    static const QString kModifyHtmlScript;

private:
    void show_in_viewer(const QStringList& lines);

    MainWindow& form_;
    // The last main-frame request and response as they came (made into the header report's
    // lines only when it is shown) and the navigation history's lines. The component raises
    // every hook on the window thread, so they need no lock.
    ResourceHeaders request_headers;
    ResourceHeaders response_headers;
    QStringList navigation_entries;
};

// Binds the context menu, its commands, the navigation history and the header signals to the
// window (bind_browser_tools calls it).
void bind_context_menu_tools(MainWindow& form);

}  // namespace rx42
