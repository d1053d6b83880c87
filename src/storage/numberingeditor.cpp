/*
 * Backs the list of numbering schemes and the dialog that edits one of them. The list works
 * straight on the shared TNumbering, while the editor changes its own copy of a row and hands it
 * over only in Accept. The setters for the counter and for the period fields also steer
 * m_advancedEdited, which decides whether Accept moves the period to the current month.
 */
#include "storage/numberingeditor.h"

#include <algorithm>

#include "document/doktypes.h"
#include "document/xmlvalues.h"

namespace {
// The editor resolves its date once, at construction, so its preview and period stay on one day
// even when the dialog is open past midnight.
QDate effective(const QDate& d)
{
    return IsZeroDate(d) ? QDate::currentDate() : d;
}
} // namespace

QList<TNumberingListRow> TNumberingList::Rows(const QDate& today)
{
    m_numbering.Refresh();
    QList<TNumberingListRow> out;
    for (const TNumerRow& r : m_numbering.Rows()) {
        const QString preview = r.Preview(today);
        out.append({r, preview, preview});
    }
    return out;
}

TNumerRow TNumberingList::NewRow(const QDate& today)
{
    const QDate t = effective(today);
    TNumerRow row;
    row.dok_typ = 0;
    row.symbol = QStringLiteral("Nowa numeracja");
    row.opis = QStringLiteral("Numeracja użytkownika");
    row.prefix = QString();
    row.numer = 1;
    row.size = 4;
    row.sufix = QStringLiteral("/%m/%r");
    row.reset_month = true;
    row.reset_year = true;
    // The period starts as the current one: for 15 March 2024 the row gets month 3 and year 2024.
    row.last_month = t.month();
    row.last_year = t.year();
    return row;
}

void TNumberingList::Delete(int numId)
{
    m_numbering.Remove(numId);
    m_numbering.Refresh();
}

// ---------------------------------------------------------------------------------------------

TNumerEditor::TNumerEditor(const TNumerRow& row, bool isNew, const QDate& today)
    : m_row(row), m_isNew(isNew), m_today(effective(today))
{
}

QString TNumerEditor::Caption() const
{
    if (m_isNew || m_row.dok_typ == 0)
        return QStringLiteral("Numeracja");
    return QStringLiteral("Numeracja: ") + DokTypName(m_row.dok_typ);
}

QString TNumerEditor::PlaceholderHelp()
{
    return QStringLiteral("W przedrostku i przyrostku można użyć symboli daty wystawienia:\n"
                          "%m - miesiąc (dwie cyfry)\n"
                          "%M - skrócona nazwa miesiąca\n"
                          "%r - rok (dwie cyfry)\n"
                          "%R - rok (cztery cyfry)\n"
                          "%d - dzień miesiąca\n"
                          "%D - dzień miesiąca (dwie cyfry)");
}

QString TNumerEditor::AdvancedNote()
{
    return QStringLiteral(
        "Zwykle poniższych ustawień nie trzeba zmieniać. Skoryguj je gdy numeracja nie działa "
        "poprawnie przy przestawianiu daty wystawienia dokumentu.");
}

void TNumerEditor::SetSize(int v)
{
    m_row.size = std::clamp(v, MinSize, MaxSize);
}

bool TNumerEditor::SetCounterText(const QString& text)
{
    bool ok = false;
    // Parsed as 64 bits so that a number too big for int is clamped and not refused: "5000000000"
    // gives 1000000000. Text that does not fit 64 bits either fails the parse.
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok)
        return false;
    SetCounter(int(std::clamp<qlonglong>(v, MinCounter, MaxCounter)));
    return true;
}

void TNumerEditor::SetCounter(int v)
{
    m_row.numer = std::clamp(v, MinCounter, MaxCounter);
    // The counter change overrides earlier edits of the period fields; later ones set the flag
    // again and survive Accept.
    m_advancedEdited = false;
    movePeriodToNow();
}

bool TNumerEditor::setOptional(std::optional<int>& field, const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        field.reset();
    } else {
        bool ok = false;
        // A failed parse leaves both the field and the flag as they were, while blank text counts
        // as an edit.
        const int v = t.toInt(&ok);
        if (!ok)
            return false;
        field = v;
    }
    m_advancedEdited = true;
    return true;
}

bool TNumerEditor::SetLastMonthText(const QString& text)
{
    return setOptional(m_row.last_month, text);
}

bool TNumerEditor::SetLastYearText(const QString& text)
{
    return setOptional(m_row.last_year, text);
}

bool TNumerEditor::SetLastMonthNumText(const QString& text)
{
    return setOptional(m_row.last_month_num, text);
}

void TNumerEditor::movePeriodToNow()
{
    // An empty optional differs from every number, so a missing month or year also moves the
    // period. When it is already current, last_month_num is kept.
    if (m_row.last_month != m_today.month() || m_row.last_year != m_today.year()) {
        m_row.last_month = m_today.month();
        m_row.last_year = m_today.year();
        m_row.last_month_num.reset();
    }
}

const TNumerRow& TNumerEditor::Accept(TNumbering& numbering)
{
    if (!m_advancedEdited)
        movePeriodToNow();
    if (m_isNew) {
        numbering.Insert(m_row);
        // Reached only when Insert did not throw, so a failed insert can be repeated as an insert
        // and a later Accept updates.
        m_isNew = false;
    } else {
        numbering.Update(m_row);
    }
    numbering.Refresh();
    return m_row;
}
