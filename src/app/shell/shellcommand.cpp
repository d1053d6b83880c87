/*
 * Tells the forms of a command-line entry apart: a "/Word:file" or "-Word:file" command, a plain
 * file, or another switch. IsCommandParam() decides and ParseCommandParam() splits, and both
 * ClassifyEntry() and AbsoluteEntries() call them in that order. AbsoluteEntries() ties relative
 * names to a given folder, so the entries no longer depend on the current directory.
 */
#include "app/shell/shellcommand.h"

#include <QDir>
#include <QFileInfo>

bool IsCommandParam(const QString& param)
{
    if (!(param.startsWith(QLatin1Char('/')) || param.startsWith(QLatin1Char('-'))))
        return false;
    const qsizetype colon = param.indexOf(QLatin1Char(':'));
    // This rejects both a missing colon (-1) and an empty command word, as in "/:a.kv2" where the
    // colon is at 1.
    if (colon < 2)
        return false;
    // The command is a word; "/home/x/a:b.kv2" is a path that happens to hold a colon.
    for (qsizetype i = 1; i < colon; ++i)
        if (!param.at(i).isLetter())
            return false;
    return true;
}

TShellCommand ParseCommandParam(const QString& param)
{
    TShellCommand c;
    // Splitting at the first colon keeps later ones in the name: "/Print:/tmp/a:b.kv2" gives
    // "Print" and "/tmp/a:b.kv2". The first character is dropped unchecked, so IsCommandParam()
    // must have accepted the entry.
    const qsizetype colon = param.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return c;
    c.Command = param.mid(1, colon - 1);
    c.FileName = param.mid(colon + 1);
    return c;
}

TStartRequest ClassifyEntry(const QString& entry)
{
    TStartRequest r;
    if (IsCommandParam(entry)) {
        const TShellCommand c = ParseCommandParam(entry);
        r.FileName = c.FileName;
        if (c.Command.compare(QLatin1String("Open"), Qt::CaseInsensitive) == 0)
            r.kind = TStartRequest::Open;
        else if (c.Command.compare(QLatin1String("Print"), Qt::CaseInsensitive) == 0)
            r.kind = TStartRequest::Print;
        else
            r.kind = TStartRequest::Other;
        return r;
    }
    if (entry.isEmpty() || entry.startsWith(QLatin1Char('/')) || entry.startsWith(QLatin1Char('-'))) {
        // An absolute path is a file, not a switch: only "/Word:..." forms are commands.
        if (entry.startsWith(QLatin1Char('/'))) {
            r.kind = TStartRequest::Open;
            r.FileName = entry;
        }
        // Empty entries and switches such as "-style" leave the request as constructed.
        return r;
    }
    r.kind = TStartRequest::Open;
    r.FileName = entry;
    return r;
}

QStringList AbsoluteEntries(const QStringList& args, const QString& workingDir)
{
    const QDir base(workingDir);
    QStringList out;
    for (const QString& a : args) {
        if (IsCommandParam(a)) {
            TShellCommand c = ParseCommandParam(a);
            // The prefix is kept as typed: with the folder "/home/x", "/Open:a.kv2" becomes
            // "/Open:/home/x/a.kv2".
            if (!c.FileName.isEmpty() && QFileInfo(c.FileName).isRelative())
                out << a.left(a.indexOf(QLatin1Char(':')) + 1) + QDir::cleanPath(base.absoluteFilePath(c.FileName));
            else
                out << a;
        } else if (!a.isEmpty() && !a.startsWith(QLatin1Char('-')) && !a.startsWith(QLatin1Char('/'))) {
            out << QDir::cleanPath(base.absoluteFilePath(a));
        } else {
            // Absolute paths, switches and empty entries pass unchanged, so the result has one
            // entry per argument in the same order.
            out << a;
        }
    }
    return out;
}
