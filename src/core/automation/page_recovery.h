#pragma once

#include "core/common/controls.h"
#include "core/common/scheduler.h"

#include <QString>

#include <functional>

namespace rx42 {

class TradingAutomation;

// How the renderer process of a page ended, as the browser reports it. A process the system
// killed (the out-of-memory killer, a signal) is `killed`.
enum class RendererEnd { normal, abnormal, crashed, killed };

// When to reload a page that was lost (its renderer ended, or its main frame failed to load): 1 s
// after the first loss, then twice as long after each further loss, at most 60 s. A page that has
// loaded and then held for 60 s without a loss brings the delay back to 1 s; so does a load
// nobody scheduled here (the user's own) that holds as long.
class ReloadBackoff {
public:
    static constexpr qint64 kFirstDelayMs = 1000;
    static constexpr qint64 kLongestDelayMs = 60000;
    static constexpr qint64 kSteadyMs = 60000;

    // reload: loads `url` into the page again; called on the scheduler's thread.
    ReloadBackoff(Scheduler& scheduler, std::function<void(const QString& url)> reload);
    ~ReloadBackoff();
    ReloadBackoff(const ReloadBackoff&) = delete;
    ReloadBackoff& operator=(const ReloadBackoff&) = delete;

    // The page at `url` was lost: its reload is scheduled and the delay after this one doubled.
    // A reload already scheduled stays as it is (a page lost twice before it is reloaded is
    // reloaded once). Returns the milliseconds until the reload.
    qint64 page_lost(const QString& url);
    // A page loaded: a reload still scheduled is dropped (the page is there), and once it has
    // held for kSteadyMs the delay starts again at kFirstDelayMs.
    void page_loaded();

    bool reload_pending() const { return reload_task_ != 0; }
    // The delay the next loss would get.
    qint64 next_delay_ms() const { return next_delay_ms_; }

private:
    void cancel(Scheduler::TaskId& task);

    Scheduler& scheduler_;
    std::function<void(const QString&)> reload_;
    qint64 next_delay_ms_ = kFirstDelayMs;
    qint64 reload_due_ms_ = 0;
    Scheduler::TaskId reload_task_ = 0;
    Scheduler::TaskId steady_task_ = 0;
};

// The robot's side of a page that dies under it. A renderer that ends, and (while "автомат" is
// ticked) a main-frame load that fails, write a protocol line with the reason, abandon the
// purchase chain in hand and stop the cycle (TradingAutomation::halt_for_page_loss), and reload
// the page with ReloadBackoff's delays. Once the page has loaded again, a cycle that was running
// when the page went away starts again at the search step (start_cycle), if "автомат" is
// still ticked then.
class PageRecovery {
public:
    PageRecovery(Scheduler& scheduler, TradingAutomation& robot, CheckControl& chbx_auto,
                 std::function<void(const QString& url)> reload);

    // The renderer of the robot's page ended; `url` is the page it showed.
    void renderer_ended(RendererEnd how, int exit_code, const QString& url);
    // A load of the robot's main frame failed (an aborted load is not a failure).
    void main_frame_failed(int error_code, const QString& error_text, const QString& url);
    // A load of the robot's main frame finished. The browser's own pages (about:, and the
    // data: error page shown for a failed load) are not the page coming back.
    void main_frame_loaded(const QString& url);

    const ReloadBackoff& backoff() const { return backoff_; }

    // The reason words of the protocol line.
    static QString reason_text(RendererEnd how);

private:
    void page_lost(const QString& line_head, const QString& url);

    TradingAutomation& robot_;
    CheckControl& chbx_auto_;
    ReloadBackoff backoff_;
    // A cycle was running when the page went away: it starts again once the page is back.
    bool resume_cycle_ = false;
    // The page was lost and has not loaded since (its return is announced once).
    bool lost_ = false;
};

}  // namespace rx42
