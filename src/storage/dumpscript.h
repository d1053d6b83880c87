#pragma once

#include <functional>

#include <QByteArray>
#include <QString>

class QIODevice;

// Reading the SQL dumps the program writes for server databases: the text is split into
// statements at the semicolons outside quotes, and each statement must be one of the forms the
// program writes (the SET lines, DROP/CREATE/ALTER of an unqualified table, INSERT of literal
// values); anything else (another database, a server command, a function call) is refused.
class TDumpReader {
public:
    explicit TDumpReader(QIODevice& in) : m_in(in) {}
    // The next statement without its semicolon, trimmed; false at the end. Throws KvError for a
    // statement that is not closed.
    bool Next(QString& statement);
    // Bytes read so far.
    qint64 Position() const { return m_consumed; }

private:
    bool fill();

    QIODevice& m_in;
    QByteArray m_buf;
    qsizetype m_pos = 0;
    qint64 m_consumed = 0;
    bool m_eof = false;
};

// Throws KvError "Plik kopii zapasowej zawiera niedozwolone polecenie: …" unless `statement` is
// one the program's dump writer produces.
void CheckDumpStatement(const QString& statement);

// The name of the table a dump statement works on, empty for the SET statements.
QString DumpStatementTable(const QString& statement);
