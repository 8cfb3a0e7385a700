#pragma once

#include "core/automation/page.h"
#include "core/automation/page_recovery.h"
#include "platform/browser/browser_types.h"
#include "platform/browser/key_events.h"
#include "platform/browser/page_tools.h"
#include "platform/downloads/download_item.h"
#include "platform/inspection/resource_headers.h"
#include "platform/network/connection_settings.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QAuthenticator;
class QIcon;
class QMenu;
class QUrl;
class QWebEngineCertificateError;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineView;
class QWidget;

namespace rx42 {

class BrowserPanel;
class BrowserRuntime;
class ConnectionPreferences;
class DeveloperTools;
class DownloadWatch;
class FrameTracker;
class InspectionChannel;
class MainFrameHeaders;
class ModalLoops;
class RobotScripts;
class WindowThreadQueue;

// What the component does with a browser that is asked to close (answered by close_requested).
enum CloseBrowserAction {
    cbaClose = 0,   // the component destroys the browser's window itself
    cbaDelay = 1,   // the host destroys the browser's panel later; the browser goes with it
    cbaCancel = 2,  // the close is refused
};

// Where a context menu was opened.
struct ContextMenuParams {
    QPoint position;  // in the view's coordinates
    QString link_url;
    QString selection_text;
};

// The items a host appends to a context menu, after the runtime's own items.
class ContextMenuModel {
public:
    struct Item {
        int command_id = 0;  // 0: separator
        QString label;
    };
    void add_separator() { items_.append(Item{}); }
    void add_item(int command_id, const QString& label) { items_.append(Item{command_id, label}); }
    const QVector<Item>& items() const { return items_; }

private:
    QVector<Item> items_;
};

// Console message severities, as the runtime numbers them (BrowserRuntime::LogSeverity).
enum ConsoleLevel { CONSOLE_INFO = 2, CONSOLE_WARNING = 3, CONSOLE_ERROR = 4 };

// The browser component of a window over Qt WebEngine: it creates its browser in a browser
// panel, navigates it, runs scripts in it, opens pop-up windows for it and reports what the
// browsers do through its signals.
//
// Events. Each signal is emitted on the window thread, through the application error handler
// (run_handler), one event at a time and in the order in which the runtime raised them; an event
// raised while a handler is still running (a handler showing a modal box) waits for it
// (WindowThreadQueue). Anyone may connect; a connection on the window thread (direct) runs its
// slot inside that delivery, so it keeps both promises. A slot that may raise an error is
// connected with connect_handler (handler_connection.h): it runs through run_handler itself, so
// its error shows its message box and the other slots still run. Events of pop-up browsers come
// through the same signals with the pop-up's identifier. The signals that answer the runtime
// through a reference argument (certificate_error, before_browse, javascript_dialog,
// before_context_menu, context_menu_command, before_download; close_requested in its place among
// the events) are answered as soon as they are emitted, while the runtime waits: connect them
// directly.
//
// One-shot requests answer through a callback of the call (request_frames, retrieve_html /
// retrieve_text with a callback, visit_navigation_entries), in order with the events.
//
// Requests made without a browser (before after_created, or once closing has begun) do
// nothing and report nothing, except an answering script before the browser exists
// (execute_for_answer).
//
// Modal loops. A page's JavaScript dialog and a print run a modal loop of their own on the window
// thread, with the page waiting below it. Closing a browser cancels its dialogs and its print
// dialog, and close_requested follows only once every such loop has left the stack: a browser is
// never destroyed under its own dialog. Pages open pop-ups only on a user's gesture (a click), as
// desktop browsers allow; the component's browser takes its pop-ups with it when it closes.
class BrowserComponent final : public QObject, public Page {
    Q_OBJECT
public:
    explicit BrowserComponent(BrowserRuntime& runtime, QObject* parent = nullptr);
    ~BrowserComponent() override;

    // --- Life cycle -----------------------------------------------------------------------

    // Creates the browser in `panel`, filling it, showing "about:blank". Refused (false, nothing
    // done) while the runtime is not initialised or the component already has a browser. True:
    // after_created follows.
    bool create_browser(BrowserPanel* panel);
    // The component has a browser that is not being closed.
    bool initialized() const;
    // The browser has finished its first load (its empty page), as the runtime reported it. A
    // load asked for while that one is still under way may end with no report at all (neither
    // success nor error): whoever must see how its load ends waits for this first.
    bool first_load_ended() const;
    // The component's browser, 0 without one. A closed browser is dropped before
    // before_close is emitted.
    BrowserId browser_id() const;
    bool is_same_browser(BrowserId browser) const;
    // Closes the component's browser; forced: the page gets no chance to keep itself open.
    // close_requested decides what happens to the browser's window; before_close follows when the
    // browser is gone.
    void close_browser(bool force_close);
    // The host window is being moved or resized. Qt WebEngine follows its window by itself:
    // nothing to do.
    void notify_move_or_resize_started() {}

    // WebRTC settings applied to browsers created afterwards. Policies: 0 default, 1 default
    // public and private interfaces, 2 default public interface only, 3 disable non-proxied UDP.
    void set_webrtc_ip_handling_policy(int policy) { webrtc_ip_handling_policy_ = policy; }
    void set_webrtc_multiple_routes(bool enabled) { webrtc_multiple_routes_ = enabled; }
    void set_webrtc_nonproxied_udp(bool enabled) { webrtc_nonproxied_udp_ = enabled; }
    int webrtc_ip_handling_policy() const { return webrtc_ip_handling_policy_; }

    // Gives a browser's top-level window (a pop-up's) an icon. The component's own browser lives
    // in the host's window, which this leaves alone.
    void set_browser_window_icon(BrowserId browser, const QIcon& icon);
    // The top-level window of a pop-up browser; nullptr for the component's own browser.
    QWidget* browser_window(BrowserId browser) const;

    // --- Navigation (the component's browser) ---------------------------------------------

    void go_back();     // only when the browser can go back
    void go_forward();  // only when it can go forward
    void reload();      // not bypassing the cache
    void stop_load();
    bool can_go_back() const;
    bool can_go_forward() const;
    // Loads an address into the main frame, exactly as given.
    void load_url(const QString& url);
    QString document_url() const;
    // Loads `html` as a page into `frame` (of any browser of the component): the main frame gets
    // a "data:" address of type text/html, UTF-8, base64. Nothing happens for an empty text or an
    // invalid frame.
    void load_string(const QString& html, const FrameInfo& frame);
    // The main frame of the component's browser.
    FrameInfo main_frame() const;

    // --- Scripts ----------------------------------------------------------------------------

    // Page: scripts run in the main frame.
    //
    // The robot's own scripts (execute_in_main_frame, execute_for_answer) run in the
    // application's script world, which shares the page's document but none of its scripts'
    // objects: what a page does to DOM methods, getters or console.log there does not reach them,
    // and their declarations stay global in that world for the robot's later scripts. They run
    // inside try/catch, so that an error in them never reaches the console, with a stand-in for
    // console.log that keeps what they log; their completion value carries what they logged and
    // whether they ran through. So a reading script answers exactly once, with its number: the
    // text it logged (an empty one too), or no reading when it failed. Scripts run in the order
    // handed over, so a later answer means that an earlier reading script still unanswered never
    // will be (its document went away before it ran): it answers no reading first. A reading
    // script asked for before the browser exists answers no reading at once; once the browser is
    // being closed nothing answers.
    //
    // The debugging script (execute_as_typed) runs as typed in the page's main world, where the
    // user expects it, under a source URL of its own ("rx42-typed-<token>-<n>"), which the
    // console names for every line it writes, then or later, its errors included: those lines
    // answer. Its token is random per component and never carried by the robot's own scripts
    // ("rx42-script-<other token>"), so that a page that sees those run cannot write lines that
    // answer. A page that wraps console.log makes the console name its wrapper instead; the
    // debugging script's lines do not answer there.
    //
    // Answers come through script_answer; every console line of the pages, ours or not, also
    // comes through console_message.
    void execute_in_main_frame(const QString& code) override;
    quint64 execute_for_answer(const QString& code) override;
    void execute_as_typed(const QString& code) override;
    // Runs `code` in `frame`. The main frame runs it in the page's main world, failing silently
    // like execute_in_main_frame; a sub-frame of
    // the main frame's origin runs it in the component's own script world (the page's objects
    // are not visible there, its document is); other sub-frames run nothing.
    void execute_javascript(const FrameInfo& frame, const QString& code, const QString& script_url, int start_line);

    // --- Developer tools ----------------------------------------------------------------------

    // Shows the developer tools of the component's browser in `panel`, filling it. `inspect`:
    // the element at that point of the view is selected once the tools have loaded (through the
    // inspection channel; without it only at the position of the last context menu, all Qt
    // WebEngine 6.4 can do); no point selects none. Any point of the view's coordinates is
    // taken as given, negative and large ones too.
    void show_dev_tools(const std::optional<QPoint>& inspect, BrowserPanel* panel);
    // Closes the developer tools shown in `panel`.
    void close_dev_tools(BrowserPanel* panel);
    bool dev_tools_shown() const;

    // --- Browser state -------------------------------------------------------------------------

    void set_focus(bool focus);
    bool audio_muted() const;
    void set_audio_muted(bool muted);
    // Zoom: level L means 1.2 to the power L; the percentage is 100 times that.
    double zoom_level() const;
    void set_zoom_level(double level);
    double zoom_pct() const;

    // The frames of the component's browser as they are now, in frame-tree order (the main frame
    // first), with names, URLs, ids and numbers. `done` is called once on the window thread;
    // false, with no frames, without a browser or without the inspection channel.
    using FramesHandler = std::function<void(bool ok, const QVector<FrameInfo>& frames)>;
    void request_frames(FramesHandler done);
    // Asks for the HTML source or the text of the frame named `frame_name` (empty: the main
    // frame; otherwise the first frame of that name in frame-tree order); it arrives through
    // text_result_available, or `done` when given. Nothing arrives when there is no such
    // frame (without the inspection channel: no such frame of the main frame's origin).
    void retrieve_html(const QString& frame_name = {}, std::function<void(const QString& aText)> done = {});
    void retrieve_text(const QString& frame_name = {}, std::function<void(const QString& aText)> done = {});

    // Prints the page of `browser` (0: the component's browser) through the print preview (when
    // the runtime's print preview is on) or the print dialog. One print at a time: a request made
    // while a print is under way (its dialog open or its pages being made) is dropped. False when
    // dropped, and for a browser that does not exist or is closing. A page's print request
    // (window.print()) and the tools menu's "Print" take this one way.
    bool print(BrowserId browser = 0);
    // A print is under way.
    bool printing() const;
    // Prints the page to a PDF file, replacing it as one step (an existing file stays whole when
    // printing or writing fails); pdf_print_finished follows.
    void print_to_pdf(const QString& file_path);
    // Copies the view into `bitmap`; false when the browser has no view or it is empty.
    bool take_snapshot(QImage& bitmap) const;
    // Visits the browser's navigation history: `visitor` for each entry (or only the current
    // one), in order with the events, until it answers false. Nothing without a browser.
    using NavigationVisitor = std::function<bool(const QString& url, bool current, int index, int total)>;
    void visit_navigation_entries(bool current_only, NavigationVisitor visitor);
    // Writes the browser's preferences to `file_path` as readable text (browser_preferences.h),
    // the connection values without their secrets; preferences_saved follows with the result.
    // Nothing happens for an empty name or without a browser.
    void save_preferences(const QString& file_path);

    // The DevTools protocol of the component's browser (inspection_channel.h), for the platform
    // layer's tools; it follows the component's current browser.
    InspectionChannel& inspection() const { return *inspection_; }

    // --- Tools of the tools menu (browser_page_tools.cpp: PageTools, ImageDownload, the cookie
    // flush) --------------------------------------------------------------------------------------

    // Zoom steps: 16 percentages; the component keeps the current step, 6 (100 %) at first.
    // Up and down stay within the steps; each then sets the browser's zoom to the percentage of
    // the step. Nothing happens without a browser.
    static constexpr std::array<int, 16> kZoomSteps = PageTools::kZoomSteps;
    static constexpr int kDefaultZoomStep = PageTools::kDefaultZoomStep;
    int zoom_step() const;
    void inc_zoom_step();
    void dec_zoom_step();
    void reset_zoom_step();

    // Loads `bytes` into the main frame as a document of `mime_type` in `charset`: as a "data:"
    // address (base64) while the address fits the runtime's limit of 2 MiB, otherwise from the
    // runtime's local document scheme with the same type, so that a file of any size shows.
    // Nothing happens for an empty block.
    void load_data(const QByteArray& bytes, const QString& mime_type, const QString& charset);
    // Resolves the host of `url` (a bare host name is taken as a web address);
    // resolved_host_available follows with 0 and the addresses, or the runtime's error code
    // (-105 name not resolved, -300 invalid address) and none.
    void resolve_host(const QString& url);
    // Downloads the image at `url` through the browser's own network stack (the profile's
    // proxy, cookies and cache apply); download_image_finished follows. A newer download
    // replaces one still running.
    void download_image(const QString& url);
    // Sends key events to the browser as the keyboard does, in order. A raw key down followed by
    // the character event of the same key is delivered as one key press with its text, which
    // the runtime splits into the same two events. The runtime drops input while it still holds
    // back the first paint of a new page (up to 500 ms after the load, when the page shows no text).
    void send_key_events(const QVector<KeyEvent>& events);
    // Makes the cookie store write its pending changes to disk now. False when that cannot be
    // started (no browser, cookies not kept on disk); otherwise cookies_flushed follows, true
    // only once the store's file has been written.
    bool flush_cookies();
    // --- Connection preferences (browser_network.cpp) -----------------------------------------

    // The component's connection values: at first those the runtime started with
    // (BrowserRuntime::connection_settings), then as set below.
    const ConnectionSettings& connection_settings() const;
    // Takes the proxy values of `values` (type, scheme, server, port, user name, password, PAC
    // script address, bypass list; not the header). A changed value
    // marks the preferences as changed: update_preferences applies them, and otherwise they are
    // applied before the browser's next navigation.
    void set_proxy(const ConnectionSettings& values);
    // The custom header, name and value together; it goes with every request of the browsers
    // while both are filled, from the next request on. Refused (false, nothing changed) when
    // either is not valid (connection_settings.h).
    bool set_custom_header(const QString& name, const QString& value);
    // The proxy of `settings` can take effect while the program runs; otherwise only a runtime
    // started with it has it (connection_handover.h).
    bool proxy_applies_at_run_time(const ConnectionSettings& settings) const;
    // Applies changed preferences now when the component has a browser: the browsers' next
    // request takes the proxy. False when the proxy needs a runtime started with it; it is then
    // not applied and stays marked as changed.
    bool update_preferences();

    // The downloads of the component's browsers (download_watch.h): their free-space floor and
    // the disk space it reads.
    DownloadWatch& downloads() const { return *downloads_; }
    // The folder downloads are saved in, as the preferences report (save_preferences) gives it;
    // without it, the runtime's own download path.
    QString (*download_folder)() = nullptr;

    // The Qt page of a browser, for tests and for the platform layer's own tools.
    QWebEnginePage* page_of(BrowserId browser) const;

    // Builds the context menu of a browser's view for `position` (view coordinates) as a right
    // click does, without showing it: the runtime's items of the last right click, then the
    // host's (before_context_menu). Returned to the caller, who owns it; nullptr without a
    // browser.
    QMenu* create_context_menu(BrowserId browser, const QPoint& position, QWidget* parent);

signals:
    // --- Events (see the class comment) -------------------------------------------------------

    void after_created(rx42::BrowserId browser);
    // A browser is asked to close; `action` starts as cbaClose (answered at once).
    void close_requested(rx42::BrowserId browser, rx42::CloseBrowserAction& action);
    // The browser is gone (dropped before this is emitted).
    void before_close(rx42::BrowserId browser);
    void loading_state_changed(rx42::BrowserId browser, bool loading, bool can_go_back, bool can_go_forward);
    // progress: 0.0 to 1.0.
    void loading_progress_changed(rx42::BrowserId browser, double progress);
    void load_ended(rx42::BrowserId browser, const rx42::FrameInfo& frame, int http_status);
    // error_code: the runtime's network error, e.g. -3 aborted, -102 connection refused, -105
    // name not resolved, -202 certificate authority invalid; error_text its name
    // ("ERR_CONNECTION_REFUSED"). A sub-frame's failure is reported as -2, "ERR_FAILED": Qt
    // WebEngine 6.4 does not say why a sub-frame failed.
    void load_failed(rx42::BrowserId browser, const rx42::FrameInfo& frame, int error_code, const QString& error_text,
                     const QString& failed_url);
    void title_changed(rx42::BrowserId browser, const QString& title);
    // The address under the mouse pointer, or an empty text when it leaves a link.
    void status_message(rx42::BrowserId browser, const QString& value);
    // Answered at once: setting `accept` lets the request go on with the certificate; left
    // false (also with nothing connected) the request is cancelled.
    void certificate_error(rx42::BrowserId browser, int cert_error, const QString& request_url, bool& accept);
    // Console output of the pages (not of the runtime's own error pages).
    void console_message(rx42::BrowserId browser, int level, const QString& message, const QString& source, int line);
    // The robot's answers (see execute_in_main_frame), in arrival order with the other events;
    // browser 0 for an answer given without a browser.
    void script_answer(rx42::BrowserId browser, const rx42::PageAnswer& answer);
    void fullscreen_mode_changed(rx42::BrowserId browser, bool fullscreen);
    // The renderer process of a browser's page ended (killed, crashed, out of memory) while the
    // browser was not closing; exit_code as the runtime gives it (the signal of a killed one).
    // Every reading script still waiting in that page then answers no reading, right after this
    // event. The page stays empty until it is loaded again.
    void render_process_terminated(rx42::BrowserId browser, rx42::RendererEnd how, int exit_code);
    // A text asked for by retrieve_html / retrieve_text without a callback of its own.
    void text_result_available(const QString& text);
    void pdf_print_finished(bool ok);
    // A page asks to print (window.print()). With nothing connected the component prints
    // (print()).
    void print_requested(rx42::BrowserId browser);
    // A frame is about to go to `url` (typed, a link, a page's script, a server's redirect).
    // Emitted at once; setting `cancel` keeps the frame where it is.
    void before_browse(rx42::BrowserId browser, const QString& url, bool main_frame, bool redirect, bool& cancel);
    // A page opens a JavaScript dialog (alert, confirm, prompt). Emitted at once, while the page
    // waits for the answer. Setting `suppress` dismisses the dialog without showing it: an alert
    // counts as seen, a confirm or a prompt as cancelled. Otherwise the component shows it as the
    // runtime does, modal, until the user answers it or the browser starts to close, which
    // cancels it.
    void javascript_dialog(rx42::BrowserId browser, const QString& origin_url, rx42::TCefJsDialogType dialog_type,
                           const QString& message_text, bool& suppress);
    // The host's items of a context menu are asked for (emitted at once).
    void before_context_menu(rx42::BrowserId browser, const rx42::FrameInfo& frame,
                             const rx42::ContextMenuParams& params, rx42::ContextMenuModel& model);
    // One of the host's items was chosen, with the frame that was clicked; set `handled` when
    // the command was handled.
    void context_menu_command(rx42::BrowserId browser, const rx42::FrameInfo& frame,
                              const rx42::ContextMenuParams& params, int command_id, int event_flags, bool& handled);
    // result: 0 and the addresses, or the runtime's error code and none (resolve_host).
    void resolved_host_available(int result, const QStringList& addresses);
    // http_status: 0 when the load failed before an answer; `image` null when there is none or
    // it has no pixels.
    void download_image_finished(const QString& image_url, int http_status, const QImage& image);
    void cookies_flushed(bool flushed);
    // A download of one of the component's browsers is about to start; answered at once. Not
    // continued (the default), it is not carried out.
    void before_download(rx42::BrowserId browser, const rx42::DownloadItem& item, const QString& suggested_name,
                         rx42::BeforeDownloadCallback& callback);
    // A continued download changed: progress, completion, cancellation or failure.
    void download_updated(rx42::BrowserId browser, const rx42::DownloadItem& item);
    // The proxy refused the user name and password it was answered with (or asked for them while
    // none were set). Its further requests for credentials are declined until the preferences
    // are applied again, so that a wrong password fails instead of being sent again and again.
    void proxy_credentials_refused(rx42::BrowserId browser, const QString& proxy_host);
    // save_preferences wrote its file (ok) or failed.
    void preferences_saved(bool ok);
    // The latest request and response of the current browser's main frame: the document, its
    // scripts, images and the requests its scripts make (not those of sub-frames or pop-ups),
    // through the inspection channel. A request or response is raised again when its raw
    // headers arrive after it (resource_headers.h).
    void before_resource_load(rx42::BrowserId browser, const rx42::FrameInfo& frame,
                              const rx42::ResourceHeaders& request);
    void resource_response(rx42::BrowserId browser, const rx42::FrameInfo& frame,
                           const rx42::ResourceHeaders& response);

public:
    class WebPage;
    class WebView;

private:
    struct Browser;

    Browser* find(BrowserId browser) const;
    Browser* current() const;
    // The view of a browser that exists and is not closing, else nullptr.
    QWebEngineView* open_view(BrowserId browser) const;
    Browser* add_browser(QWebEngineView* view, QWebEnginePage* page, bool popup);
    void wire(Browser& browser);
    QWebEnginePage* create_popup(BrowserId opener);
    void request_close(BrowserId browser);
    void apply_close_action(BrowserId browser, CloseBrowserAction action);
    void browser_gone(BrowserId browser);

    void loading_changed(BrowserId browser, const QWebEngineLoadingInfo& info);
    // load_ended and load_failed, raised in order with the other events (browser_events.cpp);
    // a sub-frame's failure is raised as ERR_FAILED.
    void raise_load_end(BrowserId browser, const FrameInfo& frame, int status);
    void raise_load_error(BrowserId browser, const FrameInfo& frame, int code, const QString& text, const QString& url);
    void raise_sub_frame_failed(BrowserId browser, const FrameInfo& frame, const QString& url);
    void page_certificate_error(BrowserId browser, const QWebEngineCertificateError& error);
    void page_console_message(BrowserId browser, int level, const QString& message, int line, const QString& source);
    void page_renderer_ended(BrowserId browser, int status, int exit_code);
    // Raises an answer of the robot's scripts: the one place that decides which may no longer
    // come (once the component is being destroyed, of a browser being closed, and without a
    // browser once the component's browser has begun to close).
    void post_answer(BrowserId browser, const PageAnswer& answer);
    void page_print_requested(BrowserId browser);
    bool page_javascript_dialog(BrowserId browser, TCefJsDialogType type, const QUrl& origin, const QString& message,
                                const QString& default_text, QString* answer);
    void retrieve(const QString& frame_name, bool html, std::function<void(const QString&)> done);
    // The inspection channel's side: the developer tools and the header hooks (browser_page_tools.cpp).
    void wire_inspection();

    // Hands an event to the window thread's queue (see the class comment).
    void post(std::function<void()> event);
    // Emits `signal` with `args` (copied) through post (browser_component_p.h).
    template <typename... Params, typename... Args>
    void raise(void (BrowserComponent::*signal)(Params...), const Args&... args);
    // A callback that raises `signal` with its arguments through post (browser_component_p.h).
    template <typename... Params>
    auto raiser(void (BrowserComponent::*signal)(Params...));

    // browser_network.cpp
    std::unique_ptr<DownloadWatch> make_download_watch();
    void proxy_authentication(BrowserId browser, const QUrl& url, QAuthenticator* authenticator, const QString& host);
    void apply_pending_preferences();

    BrowserRuntime& runtime_;
    // Events on their way to the window thread, in the order raised (see the class comment).
    std::unique_ptr<WindowThreadQueue> events_;
    std::map<BrowserId, std::unique_ptr<Browser>> browsers_;
    BrowserId current_ = 0;    // the component's own browser once created
    BrowserId pending_ = 0;  // created, after_created not yet raised
    int webrtc_ip_handling_policy_ = 0;
    bool webrtc_multiple_routes_ = true;
    bool webrtc_nonproxied_udp_ = true;
    std::unique_ptr<InspectionChannel> inspection_;
    // Collaborators for the tools (developer tools, header hooks, connection values, downloads,
    // page tools); the two that use the channel go before it.
    std::unique_ptr<DeveloperTools> dev_tools_;
    std::unique_ptr<MainFrameHeaders> headers_;
    std::unique_ptr<ConnectionPreferences> connection_;
    std::unique_ptr<DownloadWatch> downloads_;
    std::unique_ptr<PageTools> page_tools_;
    bool destroying_ = false;
    // The component's browser has begun to close (and the close was not refused); it stays set
    // once that browser is gone.
    bool browser_closed_ = false;

    // The robot's scripts and the debugging script, and their answers.
    std::unique_ptr<RobotScripts> scripts_;
    // Frames of the browsers: as reported, their numbers, scripts and texts in them.
    std::unique_ptr<FrameTracker> frames_;
    // Page dialogs and printing: their modal loops, and what waits for them to end.
    std::unique_ptr<ModalLoops> modal_;
};

}  // namespace rx42
