#pragma once

#include "platform/network/connection_settings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace rx42 {

// Some proxies the runtime takes only when it starts (connection_settings.h). The program then
// restarts itself: the window closes through its closing protocol, the runtime shuts down, and
// the program replaces itself with a new start of the same executable, to which the connection
// settings are handed over in a file in memory that it inherits. Its number is the only thing on
// the new command line ("--rx42-connection-fd=N"): the proxy password and the custom header never
// appear on a command line, in the environment, on disk or in a log.

// The settings as bytes, and back. decode fails on anything that encode did not make.
QByteArray encode_connection_settings(const ConnectionSettings& settings);
std::optional<ConnectionSettings> decode_connection_settings(const QByteArray& bytes);

// The switch that names the file in memory.
inline constexpr char kConnectionFdSwitch[] = "--rx42-connection-fd=";

// Takes the switch out of the command line and reads the settings handed over. Without the
// switch: nothing. A switch naming nothing readable gives nothing, with `error` saying why.
std::optional<ConnectionSettings> take_connection_handover(int& argc, char** argv, QString& error);

// The restart asked for by the connection preferences: set before the main window is closed;
// the program's entry restarts once the runtime has shut down.
void request_restart(const ConnectionSettings& settings);
bool restart_requested();
void cancel_restart();
std::optional<ConnectionSettings> requested_restart_settings();

// Replaces the process with `program` started with `arguments` and the requested settings
// handed over. Returns only when that fails, with the reason.
QString restart_program(const QString& program, const QStringList& arguments);

}  // namespace rx42
