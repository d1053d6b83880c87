#pragma once

#include <optional>

class QSqlDatabase;

// The number of warnings a server's answer to the statement just run on `db` carried (a value
// cut to fit its column, converted or replaced), read from what the client library kept of that
// answer, without asking the server again. Empty on SQLite, and where the client library of the
// server connection is not at hand.
std::optional<unsigned> ServerWarningCount(const QSqlDatabase& db);
