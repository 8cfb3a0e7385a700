#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>

namespace rx42 {

// "rx42 --replay": the journal's checks decided again from the command line, for scripts.
//
//   rx42 --replay [--journal FILE] [--from DATE] [--to DATE] [--threshold T | --sweep FROM:TO:STEP]
//                 [--fake LOW-HIGH] [--max-price CODE=PRICE]... [--max-hour N] [--max-session N]
//                 [--currencies CODE,CODE...]
//
// DATE is local time, "yyyy-MM-dd" or "yyyy-MM-dd hh:mm[:ss]" (or with "T"); --to with a day
// alone takes that whole day. What is not given: the threshold and the fake band each check
// recorded (the run's own); the caps and count limits of the settings file's [limits] section,
// which the journal does not record.
//
// Prints a header and one tab-separated line per purchase (time, run, currency, price, sell-side
// price, spread), or per threshold for a sweep (threshold, purchases, mean spread, then the count
// of each decision), then a summary line. Returns 0; 2 with the reason on `err` for a bad
// argument; 1 when the journal is missing or cannot be read. Never writes the journal.
int run_replay_command(const QStringList& arguments, const QString& default_journal, const QString& settings_path,
                       std::FILE* out, std::FILE* err);

// True when the command line asks for the replay.
bool replay_requested(int argc, char** argv);

}  // namespace rx42
