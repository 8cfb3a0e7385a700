#pragma once

#include "core/automation/offer_views.h"
#include "core/automation/page.h"
#include "core/automation/price_check.h"
#include "core/automation/price_history.h"
#include "core/automation/session_record.h"
#include "core/automation/trading_controls.h"
#include "core/automation/trading_timers.h"
#include "core/automation/watched_text.h"
#include "core/common/dialogs.h"
#include "core/common/scheduler.h"
#include "core/events/robot_events.h"
#include "core/events/unpaid_purchases.h"
#include "core/journal/journal_store.h"
#include "core/settings/protocol.h"
#include "core/trading_limits/purchase_limits.h"

#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace rx42 {

// The trading robot of the main window: the page script channel, the price check and purchase
// decision, the timer-driven trading cycle and the currency rotation. The window owns one,
// binds its buttons, check list and browser events to the handlers below and hands it the
// controls by component name. Everything here runs on the window thread; the trading state
// (expectation flags, fake_found, curr_index) is plain data that needs no lock.
//
// Handlers never let an error escape: an error raised inside one (the list index error of a
// currency change) goes to the application error handler (run_handler), which shows it; the rest
// of that handler is skipped. A step that presses another step's button calls the same public
// handler a click runs.
//
// The implementation is split by concern: script_channel.cpp, purchase_decision.cpp,
// trading_cycle.cpp, currency_rotation.cpp, and around them purchase_guard.cpp (safety limits,
// dry run, the stop key, the records of the protocol and the prices for the chart).
class TradingAutomation {
public:
    // controls: every field filled; the struct is copied, the controls it points to must outlive
    // this object. press_GoBtn: presses the go button of the address box (loads the page named
    // there).
    // beep: plays the system exclamation sound; may be empty (no sound); a failing sound is
    // ignored. local_clock: local date and time for the protocol; empty means the current time.
    TradingAutomation(Scheduler& scheduler, Page& page, const TradingControls& controls, Dialogs& dialogs,
                      std::function<void()> press_GoBtn, std::function<void()> beep,
                      LocalClock local_clock = {});
    ~TradingAutomation();
    TradingAutomation(const TradingAutomation&) = delete;
    TradingAutomation& operator=(const TradingAutomation&) = delete;

    // --- State owned by the window ---------------------------------------------------------

    // Expectation flags: set by a step right after its script is handed to the page, cleared by
    // the first answer of the page that arrives while they are set (see Page for what answers).
    bool wait_orders = false;
    bool wait_buy_price = false;
    bool wait_cell_price = false;
    bool wait_html = false;
    // Result of the last fake control.
    bool fake_found = false;
    // Position in rotation_list of the currency the next change selects.
    int curr_index = 0;
    // The ten trading timers, their handlers wired to this object. The settings set their
    // intervals.
    TradingTimers timers;

    // --- Script channel ---------------------------------------------------------------------

    // Runs one of the robot's click scripts in the main frame of the page; asynchronous, nothing
    // comes back.
    void run_page_script(const QString& code);
    // The expectation flags, by name.
    enum class Flag { wait_orders, wait_buy_price, wait_cell_price, wait_html };
    // Runs one of the robot's reading scripts for the flag its step sets; exactly one answer comes
    // back for it (Page), and it may answer that flag only.
    void run_reading_script(const QString& code, Flag flag);
    // A reading script whose answer serves no flag (the page's view, the price read again): its
    // number, which the answer carries.
    quint64 ask_page(const QString& code);
    // Called with every script handed to the page, after it was handed over (the headless
    // practice run watches for the confirming purchase click).
    std::function<void(const QString& code)> on_script_sent;
    // One answer of the page, on the window thread, one at a time in arrival order, routed by the
    // expectation flags: a reading script's answer (its text, or no reading) to the flag its step
    // set only, a line of the debugging script as take_console_line.
    void take_script_answer(const PageAnswer& answer);
    // A console line of the debugging script: it serves every flag that waits.
    void take_console_line(const QString& message);
    // Page source or text delivered for the context menu's commands: discarded.
    void discard_text_result(const QString& aText);
    // Page HTML capture into a file chosen by the user.
    void save_page_html();
    // Debugging script: the text of e_script, unchanged.
    void run_debug_script();

    // --- Price check and purchase decision ---------------------------------------------------

    void read_buy_order_count();  // order count, then Timer_ff2 reads the buy-side price
    void read_sell_order_count();  // order count, then Timer_ff1 reads the sell-side price

    // --- Trading cycle -----------------------------------------------------------------------

    void open_site();
    void start_cycle();
    void read_sell_price();
    void read_buy_price();
    void switch_view();
    void buy_offer();
    void click_all_amount();
    void finish_purchase();
    // Stop: the cycle's timers stop (stop_cycle) and the protocol says so.
    void stop_cycle_at_users_request();

    void site_opening_waited();
    void sell_order_count_due();
    void sell_price_due();
    void buy_order_count_due();
    void buy_price_due();
    void view_switch_due();
    void purchase_due();
    void all_amount_click_due();
    void confirming_click_due();

    // A change of page: a load, reload or navigation of the main frame to `address` has started,
    // or has ended. The view is the address's until the page says which it shows (OfferViews). The
    // window calls both for every main-frame load.
    void page_load_started(const QString& address);
    void page_loaded(const QString& address);

    // --- Currency rotation -------------------------------------------------------------------

    // Rebuilds rotation_list from the ticked entries of currency_ticks; curr_index is left alone.
    void rebuild_rotation_list();
    void currency_ticks_changed();
    void change_currency_handled();
    void currency_change_due();

    // --- A page lost under the robot (page_loss.cpp) ---------------------------------------------

    // The page went away (its renderer ended, or its main frame failed to load): the purchase
    // chain in hand is abandoned and the pending purchase dropped, so that no click of it reaches
    // the page that loads next; the cycle stops; every expectation is dropped, so that no late
    // answer is taken for a reading of the next page; both price boxes are emptied, so that no
    // check compares a new price with one of the lost page. "автомат" stays as it is.
    struct Halted {
        bool cycle_was_running = false;
        bool purchase_abandoned = false;
    };
    Halted halt_for_page_loss();

    // --- Protocol ----------------------------------------------------------------------------

    void writelog(const QString& text) { protocol_.writelog(text); }
    Protocol& protocol() { return protocol_; }

    // --- Safety limits, dry run, records and prices for the trader (purchase_guard.cpp) --------

    // The cycle is under way: a timer of the cycle or the rotation runs, a read waits for the
    // page's view, or a purchase is in hand.
    bool cycle_running() const;
    // The stop keys (Esc, F9 in the window; `key` names the one pressed): the cycle stops as by
    // the stop button, "автопокупка" is unticked, and the protocol says so.
    void stop_key_pressed(const QString& key = QStringLiteral("Esc"));
    // "Остановить робота" of the tray icon's menu: as the stop keys.
    void stop_from_tray();
    // The limits as the controls show them now; they are read afresh at every check.
    PurchaseLimits limits() const;
    const PurchaseCounter& purchases() const { return purchases_; }
    // The currency the last currency change chose (lbl_currency); empty before the first change.
    QString current_currency() const;
    SessionRecord& session_record() { return session_record_; }
    PriceHistory& price_history() { return price_history_; }
    // A desktop notification: after a purchase (or, in a dry run, what it would have bought) and
    // when a limit stops purchasing. May be empty.
    std::function<void(const QString& text)> notify;
    // After the confirming click was sent and its "Куплено" line written (false), or in a dry run
    // after the line saying what would have been bought (true); the cycle then goes on.
    std::function<void(bool dry_run)> on_purchase;
    // The page's offer list went away (gone: a sign-in form, an empty list) or came back, with the
    // protocol line that said so (offers_watch.cpp). May be empty.
    std::function<void(bool gone, const QString& line)> on_offers_state;
    // The page shows no offer list now (and the robot clicks nothing at it).
    bool offers_gone() const { return offers_gone_; }

    // --- Events and the unpaid purchases (core/events) ------------------------------------------

    // What the robot tells the window, the tray and the notification channels.
    RobotEvents& events() { return events_; }
    // The purchases waiting to be paid and the pause: while they hold, no purchase chain starts.
    UnpaidPurchases& unpaid() { return unpaid_; }

    // --- The trade journal (journal_records.cpp) ----------------------------------------------

    // From now on every protocol line, price check and purchase step goes to `journal` before
    // it is shown or sent, and the hourly limit counts the confirming clicks other runs wrote
    // there; an hour the journal cannot count (a gap: a journal lost within it) counts as full.
    // A journal that cannot be written unticks "автопокупка" and is reported once, in a protocol
    // line and a message box, until rows have gone in again for a minute, which is reported too;
    // at attachment, from the event loop. No click of the purchase chain is sent without its row,
    // nor on a journal whose file was deleted or replaced meanwhile: that stops the chain, is
    // reported, and the journal is opened or begun again.
    void attach_journal(std::unique_ptr<JournalStore> journal, const QString& set_aside_notice = {});
    JournalStore* journal_store() { return journal_store_.get(); }
    // The last `count` lines of the run before this one, shown in the protocol memo between a
    // header and a footer that say whose they are. Shown only: neither written to the journal
    // again nor kept among this run's records (the export), nor handed to a line listener.
    void show_previous_run_lines(int count);

private:
    // The routing: each waiting flag in turn takes the answer (only `only` when given); nullptr
    // is no reading.
    void route_answer(const QString* message, std::optional<Flag> only);
    // Consumers of the console routing. `answer` is the reading as routed (reading_of_answer).
    void fake_control(const QString& answer);
    void fake_control_without_reading();
    void buy_price_check(const QString& answer);
    void buy_price_check_without_reading();
    void start_purchase(const QString& sell_digits, const QString& buy_digits, const QString& threshold_digits);
    void play_sound();
    // One currency change; raises HandlerError when curr_index is outside rotation_list.
    void change_currency();
    // With the rotation running: when its interval is shorter than one check
    // (rotation_floor_ms), a protocol line says so and by how much to raise it, once for the
    // intervals in effect.
    void say_when_no_check_can_complete();
    void save_captured_html(const QString& path);
    // The stop button's work without its protocol line: "автомат" unticked, six timers stopped.
    void stop_cycle();
    void wire_timers();

    // offers_watch.cpp: a read found nothing; the page is asked whether it shows an offer at all.
    void check_for_offers();
    // The answer of that question (nullptr: nothing was read).
    void offers_checked(const QString* marks_answer);
    // While the offers are gone, a reading answer of the cycle: counted when it found nothing, or
    // the offers are back. True when it was taken here.
    bool answer_while_offers_gone(const QString* message, Flag flag);
    void offers_back();
    // The one place that tells that the page's offers went away or came back: whatever tells the
    // trader of the robot's events (on_offers_state) is called from here.
    void offers_state_changed(bool gone, const QString& line);

    // A read step for `view`: true when the page is left on it. Otherwise `step` runs again once
    // the page was asked for its view, or after the switch delay (Timer_switcher's interval) when
    // the switch had to be clicked; false.
    bool on_view(OfferViews::View view, OfferViews::Step kind, void (TradingAutomation::*step)());
    OfferViews::Actions view_actions();
    // The offer's buy click, once the page's marks say it is on its buy view: the answer of the
    // marks asked for at the click (nullptr: nothing was read). It clicks, or cancels the purchase.
    void buy_click_checked(const QString* marks_answer);
    void click_offer_buy();
    // A purchase chain cancelled before its clicks reached the page: the line says why, the pending
    // purchase goes and the cycle goes on.
    void cancel_purchase_chain(const QString& why);
    // After a purchase was cancelled: the sell-side read and, with two or more currencies, the
    // rotation run again.
    void resume_cycle_after_cancel();
    // The purchase clicks go to the buy view only; false, with the chain cancelled, when the page
    // is left on the sell view.
    bool purchase_click_on_buy_view();
    // Whether the purchase chain in hand is a dry run's: decided in one, or the dry run ticked
    // since. A dry run's chain clicks nothing on the page; its delays run as a live chain's do.
    bool chain_is_dry() const;
    // A purchase chain ended (the confirming click or a dry run's "would buy" line): the cycle goes
    // on, and after a live purchase a line says how.
    void resume_cycle_after_purchase(bool dry_run);
    // A cancelled chain's row in the journal ("cancel" or "would_cancel"), after any cancel click:
    // a cancel is never held back by the journal.
    void record_cancel(const QString& currency, const ProtocolRecord& fields, bool dry_run, const QString& why);

    // The confirming click (trading_cycle.cpp and purchase_guard.cpp): with a decided purchase
    // pending and the re-check ticked, the offer's price is read again first.
    bool recheck_wanted() const;
    void recheck_price();
    // The answer of the re-check; nullptr: nothing was read.
    void price_rechecked(const QString* answer);
    // The purchase form's pay field is read before a live confirming click (the form empties at
    // the click); its answer (nullptr: nothing was read) is kept for the click's line.
    void read_pay_amount();
    void pay_amount_read(const QString* answer);
    void drop_pay_amount();
    void confirm_purchase();
    // The price is not the one decided on: the purchase form is cancelled and the cycle goes on.
    void cancel_purchase(const QString& price_now);

    // purchase_guard.cpp: the decision and the confirming click.
    // The one call at the decision, right after the check's protocol line, with what the check
    // decided on its texts (check_spread): counts a rejection, applies the limits, notes the
    // prices. True when the purchase chain may start.
    bool purchase_allowed(const SpreadCheck& check);
    // The one call at the confirming click: sends it through `click`, or in a dry run writes
    // what would have been bought; refuses when a count limit is reached.
    void guarded_confirmation(const std::function<void()>& click);
    // After the fake control's line; after a line saying a price or the threshold is no number.
    void note_fake_control();
    void note_unreadable_price();
    void observe_price(PriceHistory::Side side, const QString& text);
    void on_protocol_entry(const QString& text, const QDateTime& when, bool in_memo);
    void writelog_with(const QString& text, const ProtocolRecord& fields);
    void complete_newest_record(const ProtocolRecord& fields, const QString& decision);
    ProtocolRecord price_fields(const QString& sell_text, const QString& buy_text) const;
    void count_rejection(RejectReason reason);
    void stop_autobuy();
    // journal_records.cpp: true when written, or when no journal is attached.
    bool record_price_check(const QString& decision, const QString& reason = {});
    // A purchase step's row, before its click. False when it was not written: the chain stops
    // there (stop_purchase_chain) and the protocol says why (but for a dry run's would_buy).
    bool record_purchase_step(PurchaseStep step, const QString& currency, const QString& price, const QString& spread,
                              const QString& amount = {});
    bool record_purchase_step(PurchaseStep step);
    void journal_failed();
    void journal_written();
    void report_journal_failure();
    // Why the hour cannot be counted (a gap of the journal within it), or nothing.
    std::optional<QString> hour_unknown();
    // No further click of the purchase chain in hand; "автопокупка" unticked.
    void stop_purchase_chain();
    // The journal's file was deleted or replaced: reported, and the journal opened again.
    void reopen_lost_journal();
    // While one lives, the journal's rows go in one commit and the protocol's lines are shown
    // after it (one commit per page answer instead of one per row).
    class JournalBatch {
    public:
        explicit JournalBatch(TradingAutomation& robot);
        ~JournalBatch();
        JournalBatch(const JournalBatch&) = delete;
        JournalBatch& operator=(const JournalBatch&) = delete;

    private:
        TradingAutomation& robot_;
    };
    qint64 local_ms() const;
    static TradingControls with_watched_boxes(TradingControls controls, WatchedText& sell, WatchedText& buy);

    // Reading scripts sent and not answered yet, by number, with the flag their step set.
    std::map<quint64, Flag> readings_;

    Scheduler& scheduler_;
    LocalClock local_clock_;
    Page& page_;
    WatchedText sell_box_;
    WatchedText buy_box_;
    const TradingControls ui_;
    Dialogs& dialogs_;
    std::function<void()> press_GoBtn_;
    std::function<void()> beep_;
    Protocol protocol_;

    PurchaseCounter purchases_;
    SessionRecord session_record_;
    PriceHistory price_history_;
    // The purchase the last passing check decided on, until its confirming click.
    struct PendingPurchase {
        QString currency;
        QString price_text;     // the buy-side price as read, trimmed
        ProtocolRecord fields;  // sell, buy, spread
        bool dry_run = false;   // decided in a dry run
        bool form_opened = false;  // the offer's buy button was clicked
    };
    std::optional<PendingPurchase> pending_purchase_;
    // The re-check's reading script, until its answer; 0: none.
    quint64 recheck_script_ = 0;
    // The page's marks asked for at the offer's buy click, until their answer; 0: none.
    quint64 buy_click_check_ = 0;
    // The pay field's reading before a live confirming click, until its answer (0: none); what it
    // read (nullopt: nothing, or not read yet); the confirming click waits for it (no re-check).
    quint64 amount_script_ = 0;
    std::optional<QString> pay_amount_;
    bool confirm_after_amount_ = false;
    // The view the page is left on, and a read step waiting for its view.
    OfferViews views_;
    // A decision stopped a running rotation: it is given back when the chain is stopped before
    // Timer_buy fires.
    bool rotation_held_ = false;
    // The page's offer list is gone; the question whether it is (0: none in flight); the
    // "нет данных" lines not written since; the rotation stopped while the list is gone.
    bool offers_gone_ = false;
    quint64 offers_check_ = 0;
    int not_written_while_gone_ = 0;
    bool rotation_held_while_gone_ = false;
    // The intervals (rotation, sell read, switch, buy read) the short rotation was last said for.
    std::optional<std::array<int, 4>> short_rotation_said_;
    // Fields of the next protocol line written, and which line the newest record is.
    std::optional<ProtocolRecord> next_line_fields_;
    quint64 entries_ = 0;
    quint64 newest_record_entry_ = 0;

    std::unique_ptr<JournalStore> journal_store_;
    // A failure of the journal was reported and is not over; since when rows have gone in again.
    bool journal_failing_ = false;
    std::optional<qint64> journal_writes_since_ms_;
    RobotEvents events_;
    UnpaidPurchases unpaid_{events_, [this]() { return local_clock_(); }};
    // The order count read last, and the one read before the sell-side price shown.
    QString orders_read_;
    QString sell_orders_;
};

}  // namespace rx42
