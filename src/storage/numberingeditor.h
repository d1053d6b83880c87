#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include "storage/numbering.h"

// The logic of the window "Numeracja dokumentów" and of its edit dialog, without widgets: the
// window shows TNumberingList, the dialog edits through TNumerEditor.

// One line of the schemes grid.
struct TNumberingListRow {
    TNumerRow row;
    QString C_przyklad;   // "Następny nowy dokument"
    QString C_tymczasowy; // "Tymczasowy Numer", the same text
};

class TNumberingList {
public:
    explicit TNumberingList(TNumbering& numbering) : m_numbering(numbering) {}

    static QString Caption() { return QStringLiteral("Numeracja dokumentów"); }
    static QString HelpPage() { return QStringLiteral("untNumery.html"); }
    static QString DeleteQuestion() { return QStringLiteral("Czy usunąć wybraną numerację dokumentów?"); }

    // Reads the table; the previews are those of `today` (null: the current date).
    QList<TNumberingListRow> Rows(const QDate& today = QDate());
    bool CanEdit() const { return !m_numbering.Rows().empty(); }
    bool CanDelete() const { return CanEdit(); }
    // The row "Add" starts with: a scheme for every type, its period the current month.
    static TNumerRow NewRow(const QDate& today = QDate());
    // Deletes the scheme after the user said Yes; documents keep their stored numbers.
    void Delete(int numId);

private:
    TNumbering& m_numbering;
};

// The edit dialog "Numeracja" of one scheme.
//
// Period rule: a changed counter applies from the current month. Whenever the counter changes,
// and on OK unless a field of the page "Zaawansowane" was edited since the last counter change,
// the period moves to the current month (and the remembered previous-month counter is dropped
// when the period moved).
class TNumerEditor {
public:
    static constexpr int MinCounter = 1;
    static constexpr int MaxCounter = 1000000000;
    static constexpr int MinSize = 1;
    static constexpr int MaxSize = 10;

    // `isNew` for a row from Add; `today` null means the current date.
    TNumerEditor(const TNumerRow& row, bool isNew, const QDate& today = QDate());

    const TNumerRow& Row() const { return m_row; }
    bool IsNew() const { return m_isNew; }
    // "Numeracja" for a new row or a row without type, else "Numeracja: " and the type's name.
    QString Caption() const;
    static QString PlaceholderHelp();
    static QString AdvancedNote();
    // "Kolejny numer:" preview.
    QString Preview() const { return m_row.Preview(m_today); }

    void SetSymbol(const QString& v) { m_row.symbol = v; }
    void SetOpis(const QString& v) { m_row.opis = v; }
    void SetPrefix(const QString& v) { m_row.prefix = v; }
    void SetSufix(const QString& v) { m_row.sufix = v; }
    void SetResetMonth(bool v) { m_row.reset_month = v; }
    void SetResetYear(bool v) { m_row.reset_year = v; }
    // Kept within 1..10.
    void SetSize(int v);
    // Kept within 1..1 000 000 000; a text that is not a number is ignored (false).
    bool SetCounterText(const QString& text);
    void SetCounter(int v);

    // Page "Zaawansowane"; an empty text stands for NULL, a text that is not a number is ignored.
    bool SetLastMonthText(const QString& text);
    bool SetLastYearText(const QString& text);
    bool SetLastMonthNumText(const QString& text);

    // OK: applies the period rule and stores the row (inserted when new). Throws KvError.
    const TNumerRow& Accept(TNumbering& numbering);

private:
    void movePeriodToNow();
    bool setOptional(std::optional<int>& field, const QString& text);

    TNumerRow m_row;
    bool m_isNew;
    QDate m_today;
    bool m_advancedEdited = false;
};
