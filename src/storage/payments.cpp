/*
 * Keeps the payments of documents and the payment forms they name, and holds the remaining amounts
 * in `dokument` in step with them. Adding, confirming and deleting a payment each run in one write
 * transaction: the document's row is locked, the payment is changed, and the remaining amounts are
 * computed afresh from the confirmed payments instead of being adjusted. ComputeRemaining,
 * CheckNewPayment and the overdue functions work on values already loaded and do not touch the
 * database. Errors are thrown as KvError before Commit is reached.
 */
#include "storage/payments.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "document/doktypes.h"
#include "document/kverror.h"
#include "document/lang.h"
#include "storage/dbdialect.h"
#include "storage/dbtransaction.h"
#include "storage/sqlquery.h"

namespace {

const QString kPaymentFormError = QStringLiteral("Nie udało się zapisać w bazie danych rodzaju płatności.");

QVariant nullInt()
{
    return QVariant(QMetaType(QMetaType::Int));
}

// Keeps "no amount" apart from 0.00: NULL and blank text give none, while a stored zero stays a
// value.
std::optional<Money> moneyOrNone(const QVariant& v)
{
    if (v.isNull() || v.toString().trimmed().isEmpty())
        return std::nullopt;
    return Money::fromString(v.toString());
}

// A remaining amount as stored: grosze; less than a grosz either way is settled, so rounding
// never leaves -0.01 (or -0.00) after payments of four places.
Money grosze(Money v)
{
    // Raw amounts count ten-thousandths, so 100 is 0.01. Both bounds are exclusive: 0.0099 and
    // -0.0099 become zero, while 0.0100 goes on to the rounding.
    const Money grosz = Money::fromRaw(100);
    if (v < grosz && v > -grosz)
        return Money();
    return RoundToGrosz(v);
}

// The dot is fixed because the text goes into a numeric column. Document amounts take two
// decimals, payments four.
QString amountText(Money v, int decimals)
{
    return v.toString(decimals, QLatin1Char('.'));
}

// NUMERIC(14,4) holds ten digits before the point, as the documents' NUMERIC(12,2) amounts do.
void checkPaymentAmount(Money v)
{
    // The limit itself is refused: 9999999999.9999 still fits and 10000000000 does not. Refunds
    // are negative, so the lower side is tested as well.
    const Money limit = Money::fromUnits(10000000000LL);
    if (v >= limit || v <= -limit)
        throw KvError(QStringLiteral("Przekroczenie zakresu wartości kwoty. Kwota %1 jest zbyt duża, aby zapisać ją "
                                     "w bazie danych.")
                          .arg(v.toString(2, QLatin1Char(','))));
}

} // namespace

// The lowest id wins when several forms have the same text; -1 means that there is none.
int FindPaymentForm(QSqlDatabase& db, const QString& text)
{
    TCachedQuery q(db, QStringLiteral("SELECT `forma_id` FROM `formaplatn` WHERE %1 ORDER BY `forma_id`")
                           .arg(EqualsIgnoringCase(db, "`tekst`")),
                   {text.trimmed()});
    return q->next() ? q->value(0).toInt() : -1;
}

// Finds the form by its text and updates it where it differs, or inserts it, then stores the
// translation; returns its id. A negative bankId stands for no bank, and a term of 0 or less for
// no term given. With allowAdding false the answer is -1 even for a form that exists, so a caller
// that may not add has to try FindPaymentForm first.
int AddPaymentForm(QSqlDatabase& db, const QString& textIn, int bankId, int language, const QString& translated,
                   bool paidInFull, int term, bool allowAdding)
{
    const QString text = textIn.trimmed();
    if (text.isEmpty() || !allowAdding)
        return -1;
    const QVariant bank = bankId >= 0 ? QVariant(bankId) : nullInt();
    int id = -1;
    bool changed = false;
    {
        // The form and what it records, so that a form issued again as it stands is not rewritten.
        TCachedQuery q(db, QStringLiteral("SELECT `forma_id`, `bank_id`, `zapl_cal`, `termin` FROM `formaplatn` "
                                          "WHERE %1 ORDER BY `forma_id`")
                               .arg(EqualsIgnoringCase(db, "`tekst`")),
                       {text});
        if (q->next()) {
            id = q->value(0).toInt();
            const QVariant storedBank = q->value(1);
            // Bank 3 against a stored NULL or 5 is a change, and no bank against NULL is not. A
            // NULL `zapl_cal` counts as changed even when paidInFull is false, so it gets an
            // explicit value. A term takes part only when one was given.
            changed = (bankId >= 0 ? storedBank.isNull() || storedBank.toInt() != bankId : !storedBank.isNull()) ||
                      q->value(2).isNull() || (q->value(2).toInt() != 0) != paidInFull ||
                      (term > 0 && (q->value(3).isNull() || q->value(3).toInt() != term));
        }
    }
    if (id >= 0) {
        // Without a given term the column is left out of the UPDATE, so the stored term survives.
        if (changed && term > 0)
            TCachedQuery update(db, QStringLiteral("UPDATE `formaplatn` SET `bank_id` = ?, `zapl_cal` = ?, `termin` = ? "
                                                   "WHERE `forma_id` = ?"),
                                {bank, paidInFull, term, id});
        else if (changed)
            TCachedQuery update(db, QStringLiteral("UPDATE `formaplatn` SET `bank_id` = ?, `zapl_cal` = ? WHERE `forma_id` = ?"),
                                {bank, paidInFull, id});
    } else {
        ExecBound(db, QStringLiteral("INSERT INTO `formaplatn` (`tekst`, `bank_id`, `termin`, `zapl_cal`) VALUES (?, ?, ?, ?)"),
                  {text, bank, term > 0 ? QVariant(term) : nullInt(), paidInFull});
        // The same lookup that found nothing above now finds the inserted row and yields its id.
        id = FindPaymentForm(db, text);
    }
    // Skipped for a language of 0 or less, as when AddPayment adds a form. Otherwise the form
    // keeps one text per language code: updated when it differs, inserted when the code is new,
    // untouched when equal.
    if (language > 0 && id >= 0) {
        const QString code = LangCode(language);
        bool known = false;
        bool same = false;
        {
            TCachedQuery q(db, QStringLiteral("SELECT `tekst` FROM `formatplatnl` WHERE `forma_id` = ? AND "
                                              "UPPER(`jezyk`) = UPPER(?)"),
                           {id, code});
            known = q->next();
            same = known && q->value(0).toString() == translated;
        }
        if (known && !same)
            TCachedQuery update(db, QStringLiteral("UPDATE `formatplatnl` SET `tekst` = ? WHERE `forma_id` = ? AND "
                                                   "UPPER(`jezyk`) = UPPER(?)"),
                                {translated, id, code});
        else if (!known)
            TCachedQuery insert(db, QStringLiteral("INSERT INTO `formatplatnl` (`forma_id`, `jezyk`, `tekst`) VALUES (?, ?, ?)"),
                                {id, code, translated});
    }
    return id;
}

QStringList PaymentFormTexts(QSqlDatabase& db)
{
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT `tekst` FROM `formaplatn` ORDER BY `forma_id`"), {},
                            QStringLiteral("Nie można odczytać form płatności."));
    QStringList texts;
    while (q.next())
        texts << q.value(0).toString();
    return texts;
}

namespace {

// `locking`: inside a write transaction, the row is read for update; on a server that locks it
// until the transaction ends and reads its latest state, not the transaction's snapshot.
std::optional<TDokAmounts> loadDokAmounts(QSqlDatabase& db, int dokId, bool locking)
{
    QString sql = QStringLiteral("SELECT `waluta`, `waluta_b`, `dozaplaty`, `pozdozapl`, `dozaplaty_b`, "
                                 "`pozdozapl_b`, `kontr_id`, `dok_typ` FROM `dokument` WHERE `dok_id` = ?");
    if (locking)
        sql += TDbDialect(db).ForUpdate();
    QSqlQuery q = ExecBound(db, sql, {dokId}, QStringLiteral("Nie można odczytać dokumentu z bazy danych."));
    if (!q.next())
        return std::nullopt;
    TDokAmounts a;
    // Trimmed here because ComputeRemaining compares currencies exactly, and padding in the column
    // would keep payments from matching.
    a.waluta = q.value(0).toString().trimmed();
    a.walutaB = q.value(1).toString().trimmed();
    a.dozaplaty = moneyOrNone(q.value(2));
    a.pozdozapl = moneyOrNone(q.value(3));
    a.dozaplatyB = moneyOrNone(q.value(4));
    a.pozdozaplB = moneyOrNone(q.value(5));
    // A NULL contractor stays unset here; AddPayment writes it as 0 into the payment's row.
    if (!q.value(6).isNull())
        a.kontrId = q.value(6).toInt();
    a.typ = q.value(7).toInt();
    return a;
}

// The payments that settle the document, read under the document's lock. On a server every
// read before it in the transaction is a locking one, so the transaction's snapshot is taken
// here, after the workstation that held the lock before has committed its payment.
QList<TPayment> settlingPayments(QSqlDatabase& db, int dokId)
{
    const QString sql = QStringLiteral("SELECT `amount`, `currency`, `confirmed` FROM `payment` WHERE `doc_id` = ? "
                                       "ORDER BY `paym_id`");
    QSqlQuery q = ExecBound(db, sql, {dokId}, QStringLiteral("Nie można odczytać płatności dokumentu."));
    QList<TPayment> list;
    while (q.next()) {
        // Only the three fields that ComputeRemaining reads are filled; the others keep their
        // defaults.
        TPayment p;
        p.amount = Money::fromString(q.value(0).toString());
        p.currency = q.value(1).toString().trimmed();
        if (!q.value(2).isNull() && !q.value(2).toString().isEmpty())
            p.confirmed = q.value(2).toDateTime();
        list << p;
    }
    return list;
}

// The caller must hold the lock on the document's row. Both columns are written each time, and a
// second amount that is absent or settled is stored as NULL.
void recompute(QSqlDatabase& db, const TDokAmounts& dok, int dokId)
{
    const TRemaining r = ComputeRemaining(dok, settlingPayments(db, dokId));
    ExecBound(db, QStringLiteral("UPDATE `dokument` SET `pozdozapl` = ?, `pozdozapl_b` = ? WHERE `dok_id` = ?"),
              {amountText(r.left, 2), r.leftB ? QVariant(amountText(*r.leftB, 2)) : QVariant(QMetaType(QMetaType::QString)),
               dokId},
              QStringLiteral("Nie udało się zapisać pozostałej kwoty do zapłaty."));
}

} // namespace

std::optional<TDokAmounts> LoadDokAmounts(QSqlDatabase& db, int dokId)
{
    return loadDokAmounts(db, dokId, false);
}

QList<TPayment> LoadPayments(QSqlDatabase& db, int dokId)
{
    // The LEFT JOIN keeps payments whose form no longer exists; their form text is then empty.
    QSqlQuery q = ExecBound(db,
                            QStringLiteral("SELECT p.`paym_id`, p.`paymenttype_id`, f.`tekst`, p.`user_id`, p.`kontr_id`, "
                                           "p.`added`, p.`amount`, p.`currency`, p.`confirmed`, p.`confirmed_by`, "
                                           "p.`comments` FROM `payment` p LEFT JOIN `formaplatn` f ON "
                                           "f.`forma_id` = p.`paymenttype_id` WHERE p.`doc_id` = ? ORDER BY p.`paym_id`"),
                            {dokId}, QStringLiteral("Nie można odczytać płatności dokumentu."));
    QList<TPayment> list;
    while (q.next()) {
        TPayment p;
        p.id = q.value(0).toInt();
        p.formId = q.value(1).toInt();
        p.form = q.value(2).toString();
        p.userId = q.value(3).toInt();
        if (!q.value(4).isNull())
            p.kontrId = q.value(4).toInt();
        p.added = q.value(5).toDateTime();
        p.amount = Money::fromString(q.value(6).toString());
        p.currency = q.value(7).toString().trimmed();
        if (!q.value(8).isNull() && !q.value(8).toString().isEmpty())
            p.confirmed = q.value(8).toDateTime();
        if (!q.value(9).isNull())
            p.confirmedBy = q.value(9).toInt();
        p.comments = q.value(10).toString();
        list << p;
    }
    return list;
}

// With 100.00 due, a confirmed 60.00 and an unconfirmed 40.00 leave 40.00. An overpayment goes
// below zero: 120.00 paid on 100.00 gives -20.00. A due of -50.00 is settled by a refund of
// -50.00.
TRemaining ComputeRemaining(const TDokAmounts& dok, const QList<TPayment>& payments)
{
    Money a;
    Money b;
    for (const TPayment& p : payments) {
        if (!p.IsConfirmed())
            continue;
        // The first currency is tried first, so if both were the same the payment would count
        // once, against the first amount. A payment in a third currency reduces neither.
        if (p.currency == dok.waluta)
            a += p.amount;
        else if (!dok.walutaB.isEmpty() && p.currency == dok.walutaB)
            b += p.amount;
    }
    TRemaining r;
    r.left = grosze(dok.dozaplaty.value_or(Money()) - a);
    const Money leftB = grosze(dok.dozaplatyB.value_or(Money()) - b);
    // A zero second amount is reported as none, whether the document never had one or it has been
    // paid.
    if (!leftB.isZero())
        r.leftB = leftB;
    return r;
}

void RecomputeRemaining(QSqlDatabase& db, int dokId)
{
    TDbTransaction tx(db, true);
    const std::optional<TDokAmounts> dok = loadDokAmounts(db, dokId, true);
    // For a missing document this ends quietly without a commit, as nothing was written.
    if (!dok)
        return;
    recompute(db, *dok, dokId);
    tx.Commit();
}

// Checks the document's type, then the currency, then the sign of the amount. A zero amount passes
// the sign tests; AddPayment turns it away before calling this.
void CheckNewPayment(const TDokAmounts& dok, Money amount, const QString& currency, bool knownCurrency)
{
    if (!TraitsOf(dok.typ).hasPayments)
        throw KvError(QStringLiteral("Do dokumentu typu „%1” nie wpisuje się płatności.").arg(DokTypName(dok.typ)));
    const QString cur = currency.trimmed().toUpper();
    const bool first = cur == dok.waluta.toUpper();
    const bool second = !first && !dok.walutaB.isEmpty() && cur == dok.walutaB.toUpper();
    if (!first && !second && !knownCurrency) {
        const QString own = dok.walutaB.isEmpty() ? dok.waluta : dok.waluta + QStringLiteral(" lub ") + dok.walutaB;
        throw KvError(QStringLiteral("Nieznana waluta płatności: %1. Wpisz płatność w walucie dokumentu (%2) lub w walucie "
                                     "z tabeli walut.")
                          .arg(cur, own));
    }
    // A payment in another currency settles nothing: it is never negative either.
    const Money due = first ? dok.dozaplaty.value_or(Money()) : second ? dok.dozaplatyB.value_or(Money()) : Money();
    // With 100.00 due, 10 passes and -10 is refused; with -50.00 due it is the other way round. A
    // due of zero admits only positive amounts. The test uses the document's full amount, not what
    // remains, so an overpayment is not stopped here.
    if (amount < Money() && due >= Money())
        throw KvError(QStringLiteral("Kwota płatności musi być większa od zera."));
    if (amount > Money() && due < Money())
        throw KvError(QStringLiteral("Dokument wykazuje kwotę do zwrotu nabywcy: wpisz zwrot jako kwotę ujemną."));
}

// Writes the row as given, with `order_id` always NULL. It neither checks the values nor updates
// the remaining amounts; that is left to the caller. The bound values must follow the order of the
// column list.
void InsertPaymentRow(QSqlDatabase& db, const TPaymentRowValues& r, const QString& failure)
{
    TCachedQuery insert(db,
                        QStringLiteral("INSERT INTO `payment` (`paymenttype_id`, `user_id`, `doc_id`, `order_id`, `kontr_id`, "
                                       "`added`, `amount`, `currency`, `confirmed`, `confirmed_by`, `comments`) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {r.formId, r.userId, r.dokId, nullInt(), r.kontrId, r.added, r.amount, r.currency, r.confirmed,
                         r.confirmedBy, r.comments},
                        failure);
}

int AddPayment(QSqlDatabase& db, const TNewPayment& p, int userId, bool allowAddingForms)
{
    const QString failure = QStringLiteral("Nie udało się zapisać płatności.");
    // The checks down to the date need no database, so bad input fails before a transaction is
    // opened or a row locked.
    if (p.amount.isZero())
        throw KvError(QStringLiteral("Podaj kwotę płatności."));
    checkPaymentAmount(p.amount);
    const QString currency = p.currency.trimmed().toUpper();
    if (currency.size() != 3)
        throw KvError(QStringLiteral("Podaj walutę płatności (trzyliterowy kod)."));
    if (!p.date.isValid())
        throw KvError(QStringLiteral("Podaj datę płatności."));
    TDbTransaction tx(db, true);
    // Locking the document first makes two payments to it run one after the other, so neither
    // computes the remainder without seeing the other.
    const std::optional<TDokAmounts> dok = loadDokAmounts(db, p.dokId, true);
    if (!dok)
        throw KvError(QStringLiteral("Nie ma takiego dokumentu w bazie danych (ID %1).").arg(p.dokId));
    bool known = false;
    {
        TCachedQuery q(db, QStringLiteral("SELECT COUNT(*) FROM `waluta` WHERE UPPER(`oznaczenie`) = ?"), {currency},
                       QStringLiteral("Nie można odczytać tabeli walut."));
        known = q->next() && q->value(0).toInt() > 0;
    }
    CheckNewPayment(*dok, p.amount, currency, known);
    // A known form is used as it stands. Going straight to AddPaymentForm would overwrite its bank
    // and paid-in-full flag with the none and false passed below.
    int forma = FindPaymentForm(db, p.form);
    if (forma < 0)
        forma = AddPaymentForm(db, p.form, -1, -1, QString(), false, 0, allowAddingForms);
    if (forma < 1)
        throw KvError(kPaymentFormError);
    // Confirmation is dated today, at midnight, while `added` takes the payment's own date.
    const QDateTime now = QDateTime(QDate::currentDate(), QTime(0, 0));
    InsertPaymentRow(db,
                     {forma, userId, p.dokId, dok->kontrId.value_or(0), QDateTime(p.date, QTime(0, 0)),
                      amountText(p.amount, 4), currency,
                      p.confirmed ? QVariant(now) : QVariant(QMetaType(QMetaType::QDateTime)),
                      p.confirmed ? QVariant(userId) : nullInt(), p.comments},
                     failure);
    // The new row's id is read back as the document's highest one. This relies on growing ids and
    // on the document's lock, which keeps other calls of this function from adding a payment to it
    // in between.
    QSqlQuery last = ExecBound(db, QStringLiteral("SELECT MAX(`paym_id`) FROM `payment` WHERE `doc_id` = ?"), {p.dokId},
                               failure);
    const int id = last.next() ? last.value(0).toInt() : -1;
    // The document was read before the insert, but only its due amounts and currencies are used,
    // and the insert does not change those. The payments are read again and include the new one.
    recompute(db, *dok, p.dokId);
    tx.Commit();
    return id;
}

namespace {

// The document of a payment, with the payment's row and then the document's row locked (adding a
// payment locks no row of another payment, so the two never wait for each other); throws when
// the payment is gone.
int paymentDocument(QSqlDatabase& db, int paymId, bool* confirmed = nullptr)
{
    // Locking reads on a server, so that the transaction's snapshot comes after the document's lock.
    QString sql = QStringLiteral("SELECT `doc_id`, `confirmed` FROM `payment` WHERE `paym_id` = ?");
    sql += TDbDialect(db).ForUpdate();
    int dokId = 0;
    {
        QSqlQuery q = ExecBound(db, sql, {paymId}, QStringLiteral("Nie można odczytać płatności."));
        if (!q.next())
            throw KvError(QStringLiteral("Brak płatności."));
        // This first value only tells which document to lock; the id returned comes from the
        // second read.
        dokId = q.value(0).toInt();
    }
    // Called for its lock alone, so the loaded amounts are dropped.
    loadDokAmounts(db, dokId, true);
    // Read again under the lock: another workstation may have changed it meanwhile.
    QSqlQuery q = ExecBound(db, sql, {paymId}, QStringLiteral("Nie można odczytać płatności."));
    if (!q.next())
        throw KvError(QStringLiteral("Brak płatności."));
    if (confirmed)
        *confirmed = !q.value(1).isNull() && !q.value(1).toString().isEmpty();
    return q.value(0).toInt();
}

} // namespace

void ConfirmPayment(QSqlDatabase& db, int paymId, int userId, const QDate& today)
{
    TDbTransaction tx(db, true);
    bool confirmed = false;
    const int dokId = paymentDocument(db, paymId, &confirmed);
    // Stops before the UPDATE, so the date and user of the first confirmation are kept.
    if (confirmed)
        throw KvError(QStringLiteral("Płatność już potwierdzona."));
    ExecBound(db, QStringLiteral("UPDATE `payment` SET `confirmed` = ?, `confirmed_by` = ? WHERE `paym_id` = ?"),
              {QDateTime(today, QTime(0, 0)), userId, paymId}, QStringLiteral("Nie udało się potwierdzić płatności."));
    // Opens a transaction of its own inside this one, so TDbTransaction has to allow nesting on
    // one connection. The outer Commit must come last, so that the payment and the remainder are
    // stored together.
    RecomputeRemaining(db, dokId);
    tx.Commit();
}

void DeletePayment(QSqlDatabase& db, int paymId)
{
    TDbTransaction tx(db, true);
    // The document's id has to be fetched before the DELETE, since the payment's row is what links
    // to it.
    const int dokId = paymentDocument(db, paymId);
    ExecBound(db, QStringLiteral("DELETE FROM `payment` WHERE `paym_id` = ?"), {paymId},
              QStringLiteral("Nie udało się usunąć płatności."));
    RecomputeRemaining(db, dokId);
    tx.Commit();
}

// Due on the 10th, the 13th gives 3 days and the 10th itself 0. An earlier day gives a negative
// difference, which also counts as 0, as does a document with nothing left to pay.
int OverdueDays(const QDate& due, const std::optional<Money>& left, const QDate& today)
{
    if (!due.isValid() || !left || *left <= Money())
        return 0;
    const qint64 days = due.daysTo(today);
    return days > 0 ? static_cast<int>(days) : 0;
}

bool IsOverdue(const QDate& due, const std::optional<Money>& left, const QDate& today)
{
    if (!left || *left <= Money())
        return false;
    // A document without a due date is overdue as soon as something is left to pay, although
    // OverdueDays gives 0 for it. The due day itself is not yet overdue.
    return !due.isValid() || today > due;
}

namespace {

// Columns that older databases lack read as null.
QVariant formColumn(const QSqlQuery& q, const char* name)
{
    // The query must stand on a row. A missing column has index -1 and gives a null value, so
    // callers treat it like a stored NULL.
    const int i = q.record().indexOf(QLatin1String(name));
    return i < 0 ? QVariant() : q.value(i);
}

} // namespace

QList<TPaymentForm> LoadPaymentForms(QSqlDatabase& db)
{
    QList<TPaymentForm> out;
    // The star is needed for older tables: naming a column that is not there would make the whole
    // query fail.
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT * FROM `formaplatn` ORDER BY `forma_id`"), {},
                            QStringLiteral("Nie można odczytać form płatności."));
    while (q.next()) {
        TPaymentForm f;
        f.Id = formColumn(q, "forma_id").toInt();
        f.Tekst = formColumn(q, "tekst").toString();
        const QVariant termin = formColumn(q, "termin");
        // -1 marks a form without a term, because 0 is a possible stored value.
        f.Termin = termin.isNull() ? -1 : termin.toInt();
        const QVariant bank = formColumn(q, "bank_id");
        f.BankId = bank.isNull() ? -1 : bank.toInt();
        const QVariant zapl = formColumn(q, "zapl_cal");
        // NULL or a missing column leaves the field at its default instead of forcing it to false.
        if (!zapl.isNull())
            f.ZaplCal = SqlBool(zapl);
        out << f;
    }
    return out;
}

QList<TBankAccount> LoadBankAccounts(QSqlDatabase& db)
{
    QList<TBankAccount> out;
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT `bank_id`, `nazwa`, `bank`, `konto` FROM `bank` ORDER BY `bank_id`"),
                            {}, QStringLiteral("Nie można odczytać kont bankowych."));
    // The values go into TBankAccount by position, so the select list and the order of its members
    // must change together.
    while (q.next())
        out << TBankAccount{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
    return out;
}
