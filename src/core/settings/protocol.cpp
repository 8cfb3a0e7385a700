/*
 * Turns each message into a stamped protocol line and passes it on in a fixed order. The record
 * writer gets it first, then the entry listener, then the display (memo, e_message, line listener)
 * or the hold queue, and last each text watcher. Holds delay only the display.
 */
#include "core/settings/protocol.h"

namespace rx42 {

Protocol::Protocol(TextControl& e_message, CheckControl& chbx_prot, LogControl& mmo_log, LocalClock local_clock)
    : e_message_(e_message)
    , chbx_prot_(chbx_prot)
    , mmo_log_(mmo_log)
    , local_clock_(local_clock ? std::move(local_clock) : LocalClock([] { return QDateTime::currentDateTime(); }))
{
}

QString Protocol::protocol_line(const QString& text, const QDateTime& when)
{
    // Numeric fields only, so the format does not depend on the locale.
    return text + u' ' + when.toString(QStringLiteral("hh:mm:ss yyyy.MM.dd"));
}

void Protocol::writelog(const QString& text)
{
    // The clock is read once per line, so the writer, the listener and the shown line all carry
    // the same stamp.
    const QDateTime when = local_clock_();
    const QString line = protocol_line(text, when);
    if (record_writer_)
        record_writer_(text, line, when);
    // The tick is read when the line is written, not when a held line is shown, so changing it
    // during a hold does not change where held lines go.
    const bool in_memo = chbx_prot_.checked();
    if (entry_listener_)
        entry_listener_(text, when, in_memo);
    if (holds_ > 0)
        held_.push_back({line, in_memo});
    else
        show(line, in_memo);
    for (const auto& watcher : text_watchers_)
        watcher(text);
}

void Protocol::show(const QString& line, bool in_memo)
{
    if (in_memo)
        mmo_log_.append_line(line);
    e_message_.set_text(line);
    if (line_listener_)
        line_listener_(line);
}

void Protocol::release_display()
{
    // Only the release that brings holds_ down to zero shows the queue; a release with no hold
    // does nothing.
    if (holds_ == 0 || --holds_ > 0)
        return;
    // Swapping first means a line written from inside show, for example by a listener that holds
    // again, goes to a new held_ and not into the vector being walked.
    std::vector<Held> lines;
    lines.swap(held_);
    for (const Held& held : lines)
        show(held.line, held.in_memo);
}

}  // namespace rx42
