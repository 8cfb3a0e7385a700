#pragma once

#include <QString>

#include <cstdio>

namespace rx42 {

// `rx42 --telegram-token`: reads the Telegram bot token from standard input (one line; never from
// the command line, where other users' processes can read it), keeps it in the secret store or
// the owner-only file (TokenStore) and writes where it went into the settings file
// ([notify] telegram_token_store). An empty line removes the token. Needs no display.
bool telegram_token_requested(int argc, char** argv);
// Status 0 when kept, 2 for no or bad input, 1 when it could not be kept. Nothing it prints
// contains the token.
int run_telegram_token_command(const QString& settings_path, std::FILE* in, std::FILE* out, std::FILE* err);

}  // namespace rx42
