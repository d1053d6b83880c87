/*
 * Turns plain help text into a manual page in roff form. ParseHelpText cuts the text into
 * synopsis, option and paragraph blocks, and ManPageText runs it on each section and writes every
 * block with its man macros. Text passes through the helpers at the top on its way out, because a
 * raw backslash, a quote or a leading full stop would be read by troff as markup. The caller
 * supplies the page's date, for which ManPageDate is meant, so the page depends on its arguments
 * alone.
 */
#include "document/cmdlinehelp.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

namespace {

// Counts spaces only, so a line that starts with a tab has indent 0 and is parsed as a synopsis.
int indentOf(const QString& line)
{
    int n = 0;
    while (n < line.size() && line.at(n) == QLatin1Char(' '))
        ++n;
    return n;
}

// An option item starts with an option ("--mode", "-h"), a command parameter ("/Open:FILE") or
// a placeholder ("FILE"), a path or an exit status, and its description follows after two spaces.
bool startsOptionItem(const QString& body)
{
    // An upper-case word or a number must itself be followed by two spaces, so "FILE  text" is an
    // item and a sentence starting with "VAT number" is not. After a dash or slash the two spaces
    // may come later, as in "--mode VALUE  text".
    static const QRegularExpression re(
        QStringLiteral("^(-{1,2}[A-Za-z]|/|~/|([A-Z][A-Z0-9_.]*(\\.\\.\\.)?|[0-9]+)  )"));
    return re.match(body).hasMatch() && body.indexOf(QLatin1String("  ")) > 0;
}

QString escapeRoff(QString s)
{
    // Backslashes go first. The other way round, the backslash just added before a hyphen would be
    // escaped again and printed.
    s.replace(QLatin1Char('\\'), QLatin1String("\\e"));
    s.replace(QLatin1Char('-'), QLatin1String("\\-"));
    return s;
}

// A line of text that troff must not take for a request.
QString textLine(const QString& s)
{
    const QString e = escapeRoff(s);
    if (e.startsWith(QLatin1Char('.')) || e.startsWith(QLatin1Char('\'')))
        return QLatin1String("\\&") + e;
    return e;
}

// Synopses and option terms: options and command words bold, placeholders italic.
QString formatTerm(const QString& s, bool leadingWordsBold)
{
    static const QRegularExpression placeholder(QStringLiteral("^[A-Z][A-Z0-9_]*(\\.[A-Za-z0-9]+)?(\\.\\.\\.)?$"));
    static const QRegularExpression option(QStringLiteral("^-{1,2}[A-Za-z][A-Za-z0-9-]*$"));
    static const QRegularExpression command(QStringLiteral("^(/[A-Za-z]+:)(.*)$"));
    static const QRegularExpression word(QStringLiteral("^[a-z0-9][a-z0-9_-]*$"));
    static const QString separators = QStringLiteral(" []|=(),");
    QString out;
    // While this holds, plain lower-case words are command words and turn bold. In "kalvero2-cli
    // summary FILE [--legacy]" the first two are bold, FILE ends the run and is italic, and
    // --legacy is bold as an option.
    bool leading = leadingWordsBold;
    int i = 0;
    while (i < s.size()) {
        if (separators.contains(s.at(i))) {
            // A space or "|" keeps the run of command words going, so alternatives such as
            // "list|history" are all bold; a bracket, "=" or comma ends it.
            if (s.at(i) != QLatin1Char(' ') && s.at(i) != QLatin1Char('|'))
                leading = false;
            out += escapeRoff(QString(s.at(i)));
            ++i;
            continue;
        }
        int j = i;
        while (j < s.size() && !separators.contains(s.at(j)))
            ++j;
        const QString run = s.mid(i, j - i);
        i = j;
        // Splits "/Open:FILE" after the colon: "/Open:" becomes bold and FILE italic, while a rest
        // that is no placeholder stays plain.
        const QRegularExpressionMatch cm = command.match(run);
        if (leading && word.match(run).hasMatch()) {
            out += QLatin1String("\\fB") + escapeRoff(run) + QLatin1String("\\fR");
            continue;
        }
        leading = false;
        if (option.match(run).hasMatch())
            out += QLatin1String("\\fB") + escapeRoff(run) + QLatin1String("\\fR");
        else if (cm.hasMatch())
            out += QLatin1String("\\fB") + escapeRoff(cm.captured(1)) + QLatin1String("\\fR") +
                   (placeholder.match(cm.captured(2)).hasMatch()
                        ? QLatin1String("\\fI") + escapeRoff(cm.captured(2)) + QLatin1String("\\fR")
                        : escapeRoff(cm.captured(2)));
        else if (placeholder.match(run).hasMatch())
            out += QLatin1String("\\fI") + escapeRoff(run) + QLatin1String("\\fR");
        else
            out += escapeRoff(run);
    }
    // Bold and italic runs side by side: drop the needless switch back to roman between them.
    out.replace(QLatin1String("\\fR\\fB"), QLatin1String("\\fB"));
    // Joins bold words parted by one space into a single bold run, where the space looks the same.
    out.replace(QLatin1String("\\fR \\fB"), QLatin1String(" "));
    out.replace(QLatin1String("\\fR\\fI"), QLatin1String("\\fI"));
    if (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char('\'')))
        out.prepend(QLatin1String("\\&"));
    return out;
}

QString macroArg(const QString& s)
{
    QString e = escapeRoff(s);
    // Done after escapeRoff, which would otherwise escape the backslash of this sequence. A bare
    // quote would end the macro argument early.
    e.replace(QLatin1Char('"'), QLatin1String("\\(dq"));
    return QLatin1Char('"') + e + QLatin1Char('"');
}

} // namespace

QList<THelpBlock> ParseHelpText(const QString& help)
{
    QList<THelpBlock> out;
    // Names the kind of block that the next line may continue. Any value but None means that out
    // has a last block, which the branches below extend without testing for one.
    enum { None, InSynopsis, InOption, InText } state = None;
    for (const QString& raw : help.split(QLatin1Char('\n'))) {
        QString line = raw;
        // Makes a line of nothing but spaces count as empty, so it ends the block too.
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        if (line.isEmpty()) {
            state = None;
            continue;
        }
        const int indent = indentOf(line);
        const QString body = line.mid(indent);
        if (indent == 0) {
            out.append({THelpBlock::Synopsis, body, {}});
            state = InSynopsis;
        } else if (state == InSynopsis && indent >= 4) {
            // A list of values broken after its "|" goes on without a blank.
            if (!out.last().term.endsWith(QLatin1Char('|')))
                out.last().term += QLatin1Char(' ');
            out.last().term += body;
        } else if (state == InOption && indent > 2) {
            out.last().text += QLatin1Char(' ') + body;
        } else if (indent == 2 && startsOptionItem(body)) {
            // Tested before running text is continued, so an option right below a paragraph starts
            // its own block. "--ca FILE  text" is cut at the first double space, and further
            // padding is trimmed.
            const qsizetype gap = body.indexOf(QLatin1String("  "));
            out.append({THelpBlock::Option, body.left(gap), body.mid(gap).trimmed()});
            state = InOption;
        } else if (state == InText) {
            out.last().text += QLatin1Char(' ') + body;
        } else {
            out.append({THelpBlock::Text, {}, body});
            state = InText;
        }
    }
    return out;
}

QString ManPageText(const TManPage& page, const QDate& date)
{
    QString t;
    t += QStringLiteral(".\\\" Generated by \"%1 --manpage\" from the text of \"%1 --help\"; not edited by hand.\n")
             .arg(page.Name);
    // The four values are filled in by one arg call, so a percent sign inside one of them is not
    // taken for a placeholder.
    t += QStringLiteral(".TH %1 1 %2 %3 %4\n")
             .arg(macroArg(page.Name.toUpper()), macroArg(date.toString(Qt::ISODate)), macroArg(page.Source),
                  macroArg(QStringLiteral("Polecenia użytkownika")));
    // Long synopses and option lists read better unhyphenated and left-aligned.
    t += QStringLiteral(".nh\n.ad l\n");
    t += QStringLiteral(".SH NAME\n%1 \\- %2\n").arg(escapeRoff(page.Name), escapeRoff(page.Summary));
    for (const TManSection& s : page.Sections) {
        t += (s.Subsection ? QStringLiteral(".SS ") : QStringLiteral(".SH ")) + macroArg(s.Title) + QLatin1Char('\n');
        bool first = true;
        for (const THelpBlock& b : ParseHelpText(s.Help)) {
            switch (b.kind) {
            case THelpBlock::Synopsis:
                // A hanging indent, so a long synopsis wraps under its command.
                t += QStringLiteral(".PP\n.in +4n\n.ti -4n\n") + formatTerm(b.term, true) + QStringLiteral("\n.in\n");
                break;
            case THelpBlock::Option:
                t += QStringLiteral(".TP\n") + formatTerm(b.term, false) + QLatin1Char('\n') + textLine(b.text) +
                     QLatin1Char('\n');
                break;
            case THelpBlock::Text:
                // Text directly under .SH needs no paragraph break. Later text does, also because
                // .PP ends the indent left by a preceding .TP.
                if (!first || s.Subsection)
                    t += QStringLiteral(".PP\n");
                t += textLine(b.text) + QLatin1Char('\n');
                break;
            }
            first = false;
        }
    }
    return t;
}

QDate ManPageDate()
{
    bool ok = false;
    // An unset, empty or non-numeric variable leaves ok false and gives today's date.
    const qint64 epoch = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&ok);
    // Counted in UTC, so the same value gives the same day in every time zone: 0 is 1970-01-01.
    if (ok)
        return QDateTime::fromSecsSinceEpoch(epoch, Qt::UTC).date();
    return QDate::currentDate();
}
