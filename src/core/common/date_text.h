#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace rx42 {

// Dates as the window shows them and as its date fields take them. On screen one format:
// "dd.MM.yyyy HH:mm" (a day alone "dd.MM.yyyy"). Every date field takes that and ISO ("yyyy-MM-dd",
// "yyyy-MM-dd HH:mm", with seconds or a "T" too), and "yyyy.MM.dd", which the protocol's export
// asked for before. Local time. Files and the command line keep their own, machine-readable formats
// (ISO in the CSV exports and `rx42 --replay`; the protocol line's stamp as it is).

QString screen_date_time(const QDateTime& at);
QString screen_date_time_ms(qint64 ms_since_epoch);
QString screen_date(const QDate& day);

// A date, with or without a time of day, as a date field takes it (surrounding blanks ignored).
struct TypedDate {
    QDateTime at;           // the time given, or the start of the day
    bool day_only = false;  // no time of day was given
};
std::optional<TypedDate> read_typed_date(const QString& text);

// The date fields' placeholder and an example, for hints and messages.
inline constexpr const char* kDateFieldPlaceholder = "ДД.ММ.ГГГГ [чч:мм]";
inline constexpr const char* kDateFieldExample = "13.12.2026 или 13.12.2026 09:30 (или 2026-12-13 09:30)";

}  // namespace rx42
