#pragma once

#include "core/common/controls.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

namespace rx42 {

// The local date and time; the program uses the current local time, tests a fixed clock.
using LocalClock = std::function<QDateTime()>;

// The operation protocol: one line per event, the message, a blank and the local time stamp
// "hh:mm:ss YYYY.MM.DD". The latest line always stands in e_message; while "Вести протокол"
// (chbx_prot) is ticked every line is also appended to the protocol memo mmo_log. Nothing is
// kept here: each line costs the same whether it is the first or the hundred-thousandth.
class Protocol {
public:
    Protocol(TextControl& e_message, CheckControl& chbx_prot, LogControl& mmo_log, LocalClock local_clock = {});

    // Window thread only.
    void writelog(const QString& text);

    // Called first with every line, before it is shown anywhere: the trade journal keeps it, so
    // that no line is seen that a crash right after could lose.
    using RecordWriter = std::function<void(const QString& text, const QString& line, const QDateTime& when)>;
    void set_record_writer(RecordWriter writer) { record_writer_ = std::move(writer); }

    // Called with every protocol line as it is written (the headless practice run prints them).
    void set_line_listener(std::function<void(const QString& line)> listener) { line_listener_ = std::move(listener); }

    // Called with every line as it is written: its message, the time of its stamp, and whether it
    // went to the memo (the trader's records follow the memo).
    using EntryListener = std::function<void(const QString& text, const QDateTime& when, bool in_memo)>;
    void set_entry_listener(EntryListener listener) { entry_listener_ = std::move(listener); }

    // While held, lines are written to the record writer and the entry listener at once but shown
    // (memo, e_message, line listener) only when the last hold is released, in their order: the
    // journal then commits a handler's rows in one go before any of them is seen. Holds nest.
    void hold_display() { ++holds_; }
    void release_display();
    // Called with every line's message after the listeners above; any number of them, in the
    // order added (the reading watchdog).
    void add_text_watcher(std::function<void(const QString& text)> watcher) { text_watchers_.push_back(std::move(watcher)); }

    // The protocol line for `text` written at `when`.
    static QString protocol_line(const QString& text, const QDateTime& when);

private:
    TextControl& e_message_;
    CheckControl& chbx_prot_;
    LogControl& mmo_log_;
    LocalClock local_clock_;
    RecordWriter record_writer_;
    std::function<void(const QString& line)> line_listener_;
    EntryListener entry_listener_;
    int holds_ = 0;
    struct Held {
        QString line;
        bool in_memo;
    };
    std::vector<Held> held_;
    void show(const QString& line, bool in_memo);
    std::vector<std::function<void(const QString& text)>> text_watchers_;
};

}  // namespace rx42
