#include "protocol.h"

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
    const QDateTime when = local_clock_();
    const QString line = protocol_line(text, when);
    const bool in_memo = chbx_prot_.checked();
    if (in_memo)
        mmo_log_.append_line(line);
    e_message_.set_text(line);
    if (line_listener_)
        line_listener_(line);
    if (entry_listener_)
        entry_listener_(text, when, in_memo);
    for (const auto& watcher : text_watchers_)
        watcher(text);
}

}  // namespace rx42
