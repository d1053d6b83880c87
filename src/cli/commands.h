#pragma once

#include <functional>
#include <map>

#include <QString>
#include <QMap>
#include <QStringList>

struct CliResult {
    QString output; // UTF-8, LF line ends
    int status = 0;
};

// Wrong options or arguments: exit status 2 with the command's help.
struct CliUsageError {
    QString message;
};

// A command's entry: its help text, in the form of document/cmdlinehelp.h (synopsis lines from the
// first column, "  --option VALUE  description" items, running text indented by two spaces). The
// same text makes --help, the manual page and the bash completion: a new command only adds its
// entry to CliCommands(). Placeholders tell the completion what to offer: FILE and IN documents
// (.kv2, .xml), NAME.ext files of that extension, DIR folders, DBSPEC and PATH database files,
// CAFILE certificates, OUT and other ...FILE any file, a|b|c those words.
struct CliCommand {
    QString help;
    std::function<CliResult(const QStringList& args)> run;
};

const std::map<QString, CliCommand>& CliCommands();
// Commands over the database and the printout (their own files).
CliResult DbCommand(const QStringList& args);
CliResult RenderCommand(const QStringList& args);
// Exports of one document: PDF, HTML, e-mail.
CliResult PdfCommand(const QStringList& args);
CliResult HtmlCommand(const QStringList& args);
CliResult MailCommand(const QStringList& args);
CliResult ExportCommand(const QStringList& args);
// The structured e-invoices: the FA(3) file of a document, the verification link of the file stored.
CliResult KsefCommand(const QStringList& args);
// Runs `body` on the database DBSPEC opened as the database commands open it.
class QSqlDatabase;
class TBasicConnSettings;
CliResult WithDatabase(const QString& dbTarget, const std::function<CliResult(QSqlDatabase&, TBasicConnSettings&)>& body);
CliResult RateCommand(const QStringList& args);
// The sales register of a period.
CliResult ReportCommand(const QStringList& args);
CliResult ViesCommand(const QStringList& args);
CliResult WhiteListCommand(const QStringList& args);
// Sending to the national e-invoice service: ksef send, status, upo.
CliResult KsefSendCommand(const QStringList& args);
// The customers table: list, add, import.
CliResult CustomersCommand(const QStringList& args);
// The goods catalogue: list, add, import.
CliResult GoodsCommand(const QStringList& args);
// The warehouse: warehouses, warehouse documents, stock and history.
CliResult StockCommand(const QStringList& args);
// The transfer of the previous generation's dBASE folder.
CliResult ImportLegacyCommand(const QStringList& args);
QString CliUsage();
// The manual page kalvero2-cli(1) and the bash completion script, from the same texts (clidoc.cpp).
QString CliManPageText();
QString CliBashCompletion();

// Parsed command line of one command: positional arguments and --options.
class CliArgs {
public:
    // `valued` options take the next argument as their value; `flags` take none.
    CliArgs(const QStringList& args, const QStringList& valued, const QStringList& flags);
    const QStringList& positional() const { return m_positional; }
    bool has(const QString& option) const { return m_values.contains(option) || m_flags.contains(option); }
    QString value(const QString& option, const QString& fallback = QString()) const;
    int intValue(const QString& option, int fallback) const;

private:
    QStringList m_positional;
    QMap<QString, QString> m_values;
    QStringList m_flags;
};
