/*
 * Splits a dump into statements and decides which of them are acceptable. TDumpReader::Next scans
 * bytes, reading more input whenever the scan reaches the end of its buffer, and hands out one
 * statement at a time. CheckDumpStatement then matches that text against a short list of allowed
 * forms: fixed SET lines, DROP and ALTER are matched whole, while CREATE TABLE and INSERT are
 * matched by their beginning and their rest is scanned by checkCreateBody or checkValues. Next
 * does not call the check itself, so a caller has to pass each statement to CheckDumpStatement
 * before executing it.
 */
#include "storage/dumpscript.h"

#include <QIODevice>
#include <QRegularExpression>
#include <QSet>

#include <cctype>

#include "document/kverror.h"

namespace {

// The largest statement accepted: a page of 25 rows of documents of a few megabytes each.
constexpr qsizetype kMaxStatement = 512 * 1024 * 1024;

// Builds the error but does not throw it; callers write `throw refused(...)`. The statement goes
// into the message through QuoteForMessage, and `why` is the detail.
KvError refused(const QString& statement, const QString& why = {})
{
    return KvError(QStringLiteral("Plik kopii zapasowej zawiera niedozwolone polecenie: %1").arg(QuoteForMessage(statement)),
                   why);
}

// A backquoted name with one capture group, so captured(1) is the table name in the patterns that
// use it. The class allows neither a dot nor a backquote, so `a.b` inside one pair of quotes does
// not match.
const QString kIdent = QStringLiteral("`([A-Za-z0-9_$]{1,64})`");

// Compared as whole strings, including case and spacing: "SET NAMES utf8" passes, "set names utf8"
// does not. A SET line added to the dump writer must be added here in exactly the same text.
const QSet<QString>& setStatements()
{
    static const QSet<QString> s{
        QStringLiteral("SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT"),
        QStringLiteral("SET NAMES utf8"),
        QStringLiteral("SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0"),
        QStringLiteral("SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO'"),
        QStringLiteral("SET SQL_MODE=IFNULL(@OLD_SQL_MODE, '')"),
        QStringLiteral("SET FOREIGN_KEY_CHECKS=IF(@OLD_FOREIGN_KEY_CHECKS IS NULL, 1, @OLD_FOREIGN_KEY_CHECKS)"),
        QStringLiteral("SET CHARACTER_SET_CLIENT=@OLD_CHARACTER_SET_CLIENT"),
    };
    return s;
}

// A scanner over the text outside and inside quotes.
struct Scanner {
    // Held by reference, so the text must outlive the scanner.
    const QString& s;
    qsizetype i = 0;

    bool atEnd() const { return i >= s.size(); }
    void skipSpace()
    {
        while (i < s.size() && s[i].isSpace())
            ++i;
    }
    // A quoted text starting at i (quote char q); false when it is not closed.
    bool skipQuoted(QChar q)
    {
        // Expects i on the opening quote and leaves it just past the closing one. A backslash
        // hides the next character except inside backquotes, and a doubled quote stays inside the
        // text: 'it''s' is one literal. A backslash as the last character moves i beyond the size,
        // which ends the loop with false; this is why atEnd() compares with >=.
        ++i;
        while (i < s.size()) {
            const QChar c = s[i];
            if (c == QLatin1Char('\\') && q != QLatin1Char('`')) {
                i += 2;
                continue;
            }
            if (c == q) {
                if (i + 1 < s.size() && s[i + 1] == q) {
                    i += 2;
                    continue;
                }
                ++i;
                return true;
            }
            ++i;
        }
        return false;
    }
};

// The rows after VALUES: parenthesised lists of literals separated by commas, nothing else.
void checkValues(const QString& stmt, qsizetype from)
{
    Scanner sc{stmt, from};
    const QString& t = stmt;
    // The opening parenthesis counts as more of a word, so `NULL(` or `1(` fails as a literal
    // instead of being read as a value followed by something else.
    auto isWordChar = [&](qsizetype k) {
        return k < t.size() && (t[k].isLetterOrNumber() || t[k] == QLatin1Char('_') || t[k] == QLatin1Char('('));
    };
    // The word `w` (any case) at the scan position, not followed by more of a name.
    auto word = [&](QLatin1StringView w) {
        // Like hexLiteral and number below, this moves the scan position only on a match, so
        // literal can try the next form from the same place.
        if (t.size() - sc.i < w.size() || QStringView(t).mid(sc.i, w.size()).compare(w, Qt::CaseInsensitive) != 0)
            return false;
        if (isWordChar(sc.i + w.size()))
            return false;
        sc.i += w.size();
        return true;
    };
    auto hexLiteral = [&]() {
        // X'...' with hexadecimal digits only.
        if (sc.i + 1 >= t.size() || (t[sc.i] != QLatin1Char('X') && t[sc.i] != QLatin1Char('x')) ||
            t[sc.i + 1] != QLatin1Char('\''))
            return false;
        qsizetype k = sc.i + 2;
        // isxdigit is defined only for unsigned char values and EOF, so a non-ASCII character is
        // replaced by 'g', which is no hexadecimal digit and ends the run.
        while (k < t.size() && isxdigit(t[k].unicode() < 128 ? t[k].unicode() : 'g'))
            ++k;
        if (k >= t.size() || t[k] != QLatin1Char('\''))
            return false;
        sc.i = k + 1;
        return true;
    };
    // Takes an optional sign, digits with an optional point, and an optional exponent. For
    // `-1.5e3` digitsFrom is 1, the fraction ends at 4 and the exponent at 6. isDigit also accepts
    // digits of other scripts, hence the test for codes below 128.
    auto number = [&]() {
        qsizetype k = sc.i;
        if (k < t.size() && (t[k] == QLatin1Char('-') || t[k] == QLatin1Char('+')))
            ++k;
        const qsizetype digitsFrom = k;
        while (k < t.size() && t[k].isDigit() && t[k].unicode() < 128)
            ++k;
        if (k < t.size() && t[k] == QLatin1Char('.')) {
            ++k;
            while (k < t.size() && t[k].isDigit() && t[k].unicode() < 128)
                ++k;
        }
        // Refuses a sign alone and a point without digits; `5.` and `.5` both pass.
        if (k == digitsFrom || (k == digitsFrom + 1 && t[digitsFrom] == QLatin1Char('.')))
            return false;
        if (k < t.size() && (t[k] == QLatin1Char('e') || t[k] == QLatin1Char('E'))) {
            ++k;
            if (k < t.size() && (t[k] == QLatin1Char('-') || t[k] == QLatin1Char('+')))
                ++k;
            const qsizetype expFrom = k;
            while (k < t.size() && t[k].isDigit() && t[k].unicode() < 128)
                ++k;
            if (k == expFrom)
                return false;
        }
        // Refuses `12ab`, and also `0x1F`, because the scan stops at the x after the zero.
        if (isWordChar(k))
            return false;
        sc.i = k;
        return true;
    };
    // Accepts exactly one literal and leaves the position right after it. An expression such as
    // `1+2` fails in the caller, which finds `+` where it needs a comma or a closing parenthesis.
    auto literal = [&]() -> bool {
        sc.skipSpace();
        if (sc.atEnd())
            return false;
        const QChar c = t[sc.i];
        if (c == QLatin1Char('\''))
            return sc.skipQuoted(c);
        if (c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('.'))
            return number();
        if (word(QLatin1StringView("NULL")) || word(QLatin1StringView("TRUE")) || word(QLatin1StringView("FALSE")))
            return true;
        if (hexLiteral())
            return true;
        if (t.size() - sc.i >= 7 && QStringView(t).mid(sc.i, 7).compare(QLatin1StringView("_binary"), Qt::CaseInsensitive) == 0) {
            sc.i += 7;
            sc.skipSpace();
            if (!sc.atEnd() && t[sc.i] == QLatin1Char('\''))
                return sc.skipQuoted(QLatin1Char('\''));
            return hexLiteral();
        }
        return false;
    };
    // True until the first row, so that a comma is required before each later row but not before
    // the first. A trailing comma is refused, since a parenthesis must follow it, and so is any
    // clause after the last row.
    bool first = true;
    for (;;) {
        sc.skipSpace();
        if (sc.atEnd())
            break;
        if (!first) {
            if (sc.s[sc.i] != QLatin1Char(','))
                throw refused(stmt);
            ++sc.i;
            sc.skipSpace();
        }
        first = false;
        if (sc.atEnd() || sc.s[sc.i] != QLatin1Char('('))
            throw refused(stmt);
        ++sc.i;
        for (;;) {
            // A literal must follow each opening parenthesis and each comma, so `()` and `(1,)`
            // are refused.
            if (!literal())
                throw refused(stmt);
            sc.skipSpace();
            if (sc.atEnd())
                throw refused(stmt);
            if (sc.s[sc.i] == QLatin1Char(',')) {
                ++sc.i;
                continue;
            }
            if (sc.s[sc.i] == QLatin1Char(')')) {
                ++sc.i;
                break;
            }
            throw refused(stmt);
        }
    }
    // Nothing but spaces followed VALUES.
    if (first)
        throw refused(stmt);
}

// The body of CREATE TABLE: its words outside quotes may not reach other databases, files or
// servers, nor read data.
void checkCreateBody(const QString& stmt, qsizetype from)
{
    // Collects the text outside quotes in upper case, so the patterns below match any case while a
    // column named `select` or a comment text in quotes does not trip them.
    QString words;
    Scanner sc{stmt, from};
    QChar prevQuote;
    while (!sc.atEnd()) {
        const QChar c = stmt[sc.i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            const qsizetype start = sc.i;
            if (!sc.skipQuoted(c))
                throw refused(stmt);
            // `db`.`table`: a name qualified by another database.
            if (c == QLatin1Char('`') && !sc.atEnd() && stmt[sc.i] == QLatin1Char('.'))
                throw refused(stmt, QStringLiteral("qualified name"));
            if (start > 0 && stmt[start - 1] == QLatin1Char('.'))
                throw refused(stmt, QStringLiteral("qualified name"));
            // The space keeps the words on both sides of a quoted text from joining into one.
            words += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char('#') || (c == QLatin1Char('/') && sc.i + 1 < stmt.size() && stmt[sc.i + 1] == QLatin1Char('*')) ||
            (c == QLatin1Char('-') && sc.i + 1 < stmt.size() && stmt[sc.i + 1] == QLatin1Char('-')))
            throw refused(stmt, QStringLiteral("comment"));
        words += c.toUpper();
        ++sc.i;
    }
    static const QRegularExpression bad(
        QStringLiteral("\\b(SELECT|DIRECTORY|CONNECTION|UNION|PARTITION|LOAD_FILE|SLEEP|BENCHMARK|INTO|TABLESPACE)\\b"));
    if (bad.match(words).hasMatch())
        throw refused(stmt, QStringLiteral("forbidden word"));
    static const QRegularExpression engine(QStringLiteral("\\bENGINE\\s*=\\s*([A-Z0-9_]+)"));
    // Checks each ENGINE= found, not just the first. The names are upper case by now, so InnoDB is
    // compared as INNODB.
    auto it = engine.globalMatch(words);
    while (it.hasNext()) {
        const QString e = it.next().captured(1);
        if (e != QLatin1String("INNODB") && e != QLatin1String("MYISAM") && e != QLatin1String("ARIA"))
            throw refused(stmt, QStringLiteral("engine ") + e);
    }
}

} // namespace

// Appends up to 1 MiB to the buffer; offsets into it stay valid, pointers may not. An empty read
// sets m_eof, and later calls return false without reading again.
bool TDumpReader::fill()
{
    if (m_eof)
        return false;
    const QByteArray more = m_in.read(1 << 20);
    if (more.isEmpty()) {
        m_eof = true;
        return false;
    }
    m_buf += more;
    return true;
}

bool TDumpReader::Next(QString& statement)
{
    // Drop what was handed out already, now and then: moving the rest down after every
    // statement would cost more than reading.
    if (m_pos > 0 && m_pos >= m_buf.size() / 2) {
        m_buf.remove(0, m_pos);
        m_pos = 0;
    }
    // Offsets in m_buf; nothing is removed from its front until the next call, so start stays
    // right while fill() appends. Scanning bytes is enough for UTF-8, whose multi-byte characters
    // contain no byte equal to a quote, backslash or semicolon.
    const qsizetype start = m_pos;
    qsizetype i = start;
    char quote = 0;
    for (;;) {
        if (i >= m_buf.size()) {
            // Tested whenever the scan runs out of buffered bytes, before reading more, so an
            // endless statement cannot grow the buffer without limit.
            if (m_buf.size() - start > kMaxStatement)
                throw KvError(QStringLiteral("Plik kopii zapasowej zawiera zbyt długie polecenie."));
            if (!fill())
                break;
            continue;
        }
        const char c = m_buf[i];
        if (quote) {
            if (c == '\\' && quote != '`') {
                // A backslash that ends the input leaves quote set, so the error for unclosed text
                // follows.
                if (i + 1 >= m_buf.size() && !fill())
                    break;
                i += 2;
                continue;
            }
            if (c == quote) {
                // The second half of a doubled quote may lie in the next block. The result of
                // fill() does not matter here: at the end of the input the quote simply closes.
                if (i + 1 >= m_buf.size())
                    fill();
                if (i + 1 < m_buf.size() && m_buf[i + 1] == quote) {
                    i += 2;
                    continue;
                }
                quote = 0;
            }
            ++i;
            continue;
        }
        if (c == '\'' || c == '"' || c == '`') {
            quote = c;
            ++i;
            continue;
        }
        if (c == ';') {
            statement = QString::fromUtf8(m_buf.constData() + start, i - start).trimmed();
            // Counts the semicolon and the spaces trimmed from the statement too. For `A;;B` the
            // count goes 2, 3, 4, and the empty statement in the middle is skipped.
            m_consumed += i + 1 - start;
            m_pos = i + 1;
            if (statement.isEmpty())
                return Next(statement);
            return true;
        }
        ++i;
    }
    if (quote)
        throw KvError(QStringLiteral("Plik kopii zapasowej jest niekompletny lub uszkodzony (niezamknięty tekst)."));
    // The last statement may lack its semicolon. Clearing the buffer makes the following call find
    // nothing and return false.
    statement = QString::fromUtf8(m_buf.constData() + start, m_buf.size() - start).trimmed();
    m_consumed += m_buf.size() - start;
    m_buf.clear();
    m_pos = 0;
    return !statement.isEmpty();
}

QString DumpStatementTable(const QString& statement)
{
    // Looks only at the beginning of the statement, so a name returned here does not mean that the
    // statement is allowed; CheckDumpStatement decides that.
    static const QRegularExpression re(QStringLiteral("^(?:DROP TABLE IF EXISTS|CREATE TABLE|ALTER TABLE|INSERT INTO) ") + kIdent);
    const auto m = re.match(statement);
    return m.hasMatch() ? m.captured(1) : QString();
}

void CheckDumpStatement(const QString& stmt)
{
    if (setStatements().contains(stmt))
        return;
    // Anchored at both ends, so a list of several tables is refused.
    static const QRegularExpression drop(QStringLiteral("^DROP TABLE IF EXISTS ") + kIdent + QStringLiteral("$"));
    static const QRegularExpression alter(QStringLiteral("^ALTER TABLE ") + kIdent + QStringLiteral(" (DISABLE|ENABLE) KEYS$"));
    if (drop.match(stmt).hasMatch() || alter.match(stmt).hasMatch())
        return;
    static const QRegularExpression create(QStringLiteral("^CREATE TABLE ") + kIdent + QStringLiteral("\\s*\\("));
    if (const auto m = create.match(stmt); m.hasMatch()) {
        // The scan starts just after the opening parenthesis, past the table name that the pattern
        // has already checked.
        checkCreateBody(stmt, m.capturedEnd(0));
        return;
    }
    static const QRegularExpression insert(QStringLiteral("^INSERT INTO ") + kIdent +
                                           QStringLiteral(" \\((`[A-Za-z0-9_$]{1,64}`(, `[A-Za-z0-9_$]{1,64}`)*)\\) VALUES\\s"));
    // The pattern covers the table, the column list and VALUES with one space character;
    // checkValues continues from there to the end of the statement.
    if (const auto m = insert.match(stmt); m.hasMatch()) {
        checkValues(stmt, m.capturedEnd(0));
        return;
    }
    throw refused(stmt);
}
