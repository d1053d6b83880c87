/*
 * Fills a database with six documents of known dates, amounts and buyers, then checks filtering,
 * sorting, paging, totals, payments and deletion against results worked out from those rows. The
 * functions ending in Rows supply the data columns that the matching checks fetch by name. Fill
 * comes first, and the checks that record payments, update documents or delete them change the
 * rows, so the next check needs a new Fill. Due dates are judged against one fixed day, which
 * keeps the expected lists independent of the calendar.
 */
#pragma once

// The documents table's queries and the payments, the same cases on SQLite and on the server.

#include <atomic>
#include <barrier>
#include <functional>
#include <thread>
#include <vector>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include "document/kverror.h"
#include "storage/documentlist.h"
#include "storage/payments.h"

// The macro has to stand at global scope. Test columns carry their values as metatypes, which the
// sort and payment state columns below depend on.
Q_DECLARE_METATYPE(TDokSort)
Q_DECLARE_METATYPE(TPayState)
Q_DECLARE_METATYPE(TDokFilter)

namespace doclisttest {

// Chosen to sit on the edge of being late: document 3, due on 14 June, is one day overdue, while
// document 4, due on the 15th, is not.
inline const QDate kToday(2026, 6, 15);

// Binds the values to the question marks in order. A failure is printed with its SQL and returned
// as false, so a caller that must not go on wraps the call in QVERIFY.
inline bool exec(QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        qWarning() << q.lastError().text() << sql;
        return false;
    }
    return true;
}

// A null that still has a type, so a missing date or number is bound as NULL of that kind and not
// as an empty text.
inline QVariant none(QMetaType::Type t = QMetaType::QString)
{
    return QVariant(QMetaType(t));
}

// Six documents of four buyers: overdue, paid, due yesterday, due today, a receipt without a
// due date and a note without amounts.
inline void FillRows(QSqlDatabase& db)
{
    // Payments refer to documents and documents to buyers, so the rows go in that order. Emptying
    // the tables first also lets the fixed ids be inserted again on a repeated Fill.
    exec(db, QStringLiteral("DELETE FROM `payment`"));
    exec(db, QStringLiteral("DELETE FROM `dokument`"));
    exec(db, QStringLiteral("DELETE FROM `kontrahent`"));
    // The percent sign and the underscore in the last two names are there for the literal search
    // cases, and "Łódź" beside "Lublin" for the sort by name.
    const char* customers[][3] = {
        {"1", "LUB", "Lublin Sp. z o.o."}, {"2", "LDZ", "Łódź Handel"}, {"3", "ZAB", "Zabrze 50% SA"}, {"4", "KRK", "Kraków_Hurt"}};
    for (const auto& c : customers)
        QVERIFY(exec(db, QStringLiteral("INSERT INTO `kontrahent` (`kontr_id`, `symbol`, `nazwa`, `adres`, `nip`) VALUES (?, ?, ?, ?, ?)"),
                     {QString::fromUtf8(c[0]).toInt(), QString::fromUtf8(c[1]), QString::fromUtf8(c[2]),
                      QStringLiteral("Ulica"), QStringLiteral("NIP") + QString::fromUtf8(c[1])}));
    struct Row {
        int id, typ;
        const char* numer;
        int numNum, rokMies;
        const char* wyst;
        const char* termin;
        int kontr;
        const char* due;
        const char* left;
    };
    // The note has the highest id but the earliest issue date, so sorting by id and sorting by
    // date cannot be confused. A buyer of 0 and null pointers become NULL in the table, and
    // document 2 is the one with nothing left to pay.
    const Row rows[] = {
        {1, 30, "F0001/01/26", 1, 202601, "2026-01-10", "2026-01-24", 2, "100.00", "100.00"},
        {2, 30, "F0002/01/26", 2, 202601, "2026-01-20", "2026-06-15", 1, "200.00", "0.00"},
        {3, 20, "R0001/02/26", 1, 202602, "2026-02-05", "2026-06-14", 3, "50.50", "50.50"},
        {4, 40, "PF0001/06/26", 1, 202606, "2026-06-01", "2026-06-15", 4, "300.00", "300.00"},
        {5, 10, "P0001/06/26", 2, 202606, "2026-06-10", nullptr, 0, "20.00", "20.00"},
        {6, 50, "N0001/12/25", 1, 202512, "2025-12-31", nullptr, 0, nullptr, nullptr},
    };
    for (const Row& r : rows) {
        auto dateOr = [](const char* d) { return d ? QVariant(QDate::fromString(QString::fromUtf8(d), Qt::ISODate)) : none(QMetaType::QDate); };
        auto textOr = [](const char* t) { return t ? QVariant(QString::fromUtf8(t)) : none(); };
        // All three date columns after the period take the issue date. The letter in the guid is
        // shifted by the id, so document 1 gets B and document 6 gets G, which keeps them
        // distinct. A document without an amount gets no currency either.
        QVERIFY(exec(db,
                     QStringLiteral("INSERT INTO `dokument` (`dok_id`, `user_id`, `guid`, `dok_typ`, `numer`, `num_num`, "
                                    "`num_rok_mies`, `datasprz`, `datawyst`, `data_dost_dok`, `termin`, `kontr_id`, `jezyk`, "
                                    "`waluta`, `dozaplaty`, `pozdozapl`) VALUES (?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?)"),
                     {r.id, QStringLiteral("{GUID-%1}").arg(QChar(u'A' + r.id)), r.typ, QString::fromUtf8(r.numer), r.numNum,
                      r.rokMies, dateOr(r.wyst), dateOr(r.wyst), dateOr(r.wyst), dateOr(r.termin),
                      r.kontr ? QVariant(r.kontr) : none(QMetaType::Int), r.due ? QVariant(QStringLiteral("PLN")) : none(),
                      textOr(r.due), textOr(r.left)}));
    }
}

inline void Fill(QSqlDatabase& db)
{
    // The three deletes and ten inserts become one commit. Without the transaction SQLite would
    // commit after each statement.
    QVERIFY(db.transaction());
    FillRows(db);
    QVERIFY(db.commit());
}

// Keeps the order of the rows, so comparing the result checks the sorting as well as which
// documents were found.
inline QList<int> ids(const QList<TDokRow>& rows)
{
    QList<int> out;
    for (const TDokRow& r : rows)
        out << r.id;
    return out;
}

// The start page's figures, worked out by hand from the rows above for 15 June 2026: unpaid
// 1, 3, 4, 5; overdue 1 (January), 3 (a day late) and 5 (no term); June's documents 4 and 5.
inline void CheckStartFigures(QSqlDatabase& db)
{
    const TStartFigures f = LoadStartFigures(db, kToday, TDokFilter::Orders::All, 1, 2);
    // Unpaid is 100 + 50.50 + 300 + 20 = 470.50, overdue leaves out the 300 due today, giving
    // 170.50, and June is 300 + 20 = 320.
    QCOMPARE(f.unpaid.pozdozapl.value(QStringLiteral("PLN")), Money::parse(QStringLiteral("470.50")));
    QCOMPARE(f.overdue.pozdozapl.value(QStringLiteral("PLN")), Money::parse(QStringLiteral("170.50")));
    QCOMPARE(f.thisMonth.dozaplaty.value(QStringLiteral("PLN")), Money::parse(QStringLiteral("320.00")));
    QCOMPARE(f.thisMonthCount, 2);
    // The two most overdue, the one without a term first; the buyer's name is read with them.
    QCOMPARE(ids(f.mostOverdue), (QList<int>{5, 1}));
    // Position 1 is document 1, late since 24 January, whose buyer has id 2. Document 3, one day
    // late, no longer fits in the two.
    QCOMPARE(f.mostOverdue.at(1).kontrNazwa, QStringLiteral("Łódź Handel"));
}

inline void FilterRows()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<int>("type");
    QTest::addColumn<TPayState>("state");
    QTest::addColumn<int>("customer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("found");
    // An invalid date means no limit on that side. In the same way 0 for type or customer and an
    // empty text mean no condition.
    const QDate n;
    const TPayState any = TPayState::Any;
    // The expected ids stand in issue date order, the order CheckFilter asks for, so document 6 of
    // 31 December 2025 comes first.
    QTest::newRow("everything") << n << n << 0 << any << 0 << "" << QList<int>{6, 1, 2, 3, 4, 5};
    // Document 6 was issued one day before the limit and drops out.
    QTest::newRow("from a day on") << QDate(2026, 1, 1) << n << 0 << any << 0 << "" << QList<int>{1, 2, 3, 4, 5};
    QTest::newRow("one month, both edges inside") << QDate(2026, 1, 10) << QDate(2026, 1, 20) << 0 << any << 0 << ""
                                                  << QList<int>{1, 2};
    QTest::newRow("type") << n << n << 30 << any << 0 << "" << QList<int>{1, 2};
    // Document 6 has no amounts and counts as neither unpaid nor paid, which is why it is absent
    // here and in the next row.
    QTest::newRow("unpaid") << n << n << 0 << TPayState::Unpaid << 0 << "" << QList<int>{1, 3, 4, 5};
    QTest::newRow("paid") << n << n << 0 << TPayState::Paid << 0 << "" << QList<int>{2};
    // A document with money left and no due date counts as overdue, hence document 5.
    QTest::newRow("overdue: due yesterday is, due today is not") << n << n << 0 << TPayState::Overdue << 0 << ""
                                                                  << QList<int>{1, 3, 5};
    QTest::newRow("buyer") << n << n << 0 << any << 2 << "" << QList<int>{1};
    QTest::newRow("buyer's Polish name in other letter case") << n << n << 0 << any << 0 << "łÓDŹ" << QList<int>{1};
    QTest::newRow("percent sign is literal") << n << n << 0 << any << 0 << "50%" << QList<int>{3};
    QTest::newRow("underscore is literal") << n << n << 0 << any << 0 << "w_h" << QList<int>{4};
    // As a wildcard the underscore would match the blank in "Zabrze 50% SA" and wrongly find
    // document 3.
    QTest::newRow("underscore matches no other character") << n << n << 0 << any << 0 << "e_5" << QList<int>{};
    // As a wildcard the percent sign would span "0% S" in "Zabrze 50% SA" and wrongly find
    // document 3.
    QTest::newRow("percent sign matches no other text") << n << n << 0 << any << 0 << "5%A" << QList<int>{};
    QTest::newRow("number in lower case") << n << n << 0 << any << 0 << "f0002" << QList<int>{2};
    QTest::newRow("buyer's symbol with surrounding blanks") << n << n << 0 << any << 0 << "  krk " << QList<int>{4};
    QTest::newRow("type name") << n << n << 0 << any << 0 << "rachunek" << QList<int>{3};
    QTest::newRow("amount due with a comma") << n << n << 0 << any << 0 << "300,00" << QList<int>{4};
    QTest::newRow("text and period together") << QDate(2026, 6, 1) << n << 0 << any << 0 << "0001/06" << QList<int>{4, 5};
    QTest::newRow("nothing") << n << n << 0 << any << 0 << "łódzka" << QList<int>{};
}

inline void CheckFilter(QSqlDatabase& db)
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, type);
    QFETCH(TPayState, state);
    QFETCH(int, customer);
    QFETCH(QString, text);
    QFETCH(QList<int>, found);
    TDokFilter f;
    f.from = from;
    f.to = to;
    // Zero in the data row leaves the member unset, because setting it would ask for documents of
    // type 0.
    if (type)
        f.type = type;
    f.state = state;
    if (customer)
        f.customerId = customer;
    f.text = text;
    // Fixes the day that the overdue state is measured against.
    f.today = kToday;
    try {
        TDokListQuery q(db, f, TDokSort::DataWyst);
        // The count and the rows come from separate calls and must agree. A limit of 100 is well
        // above the six documents, so nothing is cut off.
        QCOMPARE(q.Count(), found.size());
        QCOMPARE(ids(q.Rows(0, 100)), found);
    } catch (const KvError& e) {
        QFAIL(qPrintable(e.message() + QStringLiteral(" | ") + e.detail()));
    }
}

inline void SortRows()
{
    QTest::addColumn<TDokSort>("sort");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("id") << TDokSort::Id << false << QList<int>{1, 2, 3, 4, 5, 6};
    QTest::newRow("issue date") << TDokSort::DataWyst << false << QList<int>{6, 1, 2, 3, 4, 5};
    QTest::newRow("issue date, descending") << TDokSort::DataWyst << true << QList<int>{5, 4, 3, 2, 1, 6};
    // The period goes before the counter, so 202512 precedes 202601. Sorting the number texts
    // alone would put F0001/01/26 ahead of N0001/12/25.
    QTest::newRow("number: period, counter, text") << TDokSort::Numer << false << QList<int>{6, 1, 2, 3, 4, 5};
    // The expected order does not follow the type codes, which run 50, 30, 30, 20, 10, 40 here.
    // Documents 1 and 2 share a type, and the number decides between them.
    QTest::newRow("type and number") << TDokSort::TypNumer << false << QList<int>{6, 1, 2, 3, 5, 4};
    // Ties are part of the expectation: 6 and 5 have no due date, and 2 and 4 are both due on 15
    // June.
    QTest::newRow("due date, none first") << TDokSort::Termin << false << QList<int>{6, 5, 1, 3, 2, 4};
    // A missing amount sorts before zero: none, 0.00, 20.00, 50.50, 100.00, 300.00.
    QTest::newRow("amount left, none first") << TDokSort::Pozostalo << false << QList<int>{6, 2, 5, 3, 1, 4};
    QTest::newRow("buyer's id") << TDokSort::Nabywca << false << QList<int>{6, 5, 2, 1, 3, 4};
    // The names run Kraków, Lublin, Łódź, Zabrze after the two documents without a buyer. By plain
    // character code Ł would come after Z and push document 1 to the end.
    QTest::newRow("buyer's name: Łódź after Lublin") << TDokSort::NazwaNabywcy << false << QList<int>{5, 6, 4, 2, 1, 3};
}

inline void CheckSort(QSqlDatabase& db)
{
    QFETCH(TDokSort, sort);
    QFETCH(bool, descending);
    QFETCH(QList<int>, order);
    try {
        TDokListQuery q(db, {}, sort, descending);
        QCOMPARE(ids(q.Rows(0, 100)), order);
        // Pages from both ends join up to the same order.
        QList<int> paged;
        // Reads pages at 0, 2 and 4. The joined pages match only if equal keys are ordered the
        // same way in each query; otherwise a row could appear on two pages or on none.
        for (int at = 0; at < order.size(); at += 2)
            paged += ids(q.Rows(at, 2));
        QCOMPARE(paged, order);
        // A limit reaching past the end returns just the three rows that remain.
        QCOMPARE(ids(q.Rows(3, 100)), order.mid(3));
        // Positions count from zero, so the last of six documents is at 5, and an id that is not
        // in the list gives -1.
        QCOMPARE(q.PositionOf(order.last()), order.size() - 1);
        QCOMPARE(q.PositionOf(99), -1);
    } catch (const KvError& e) {
        QFAIL(qPrintable(e.message() + QStringLiteral(" | ") + e.detail()));
    }
}

inline void CheckRowAndTotals(QSqlDatabase& db)
{
    TDokListQuery q(db, {}, TDokSort::Id);
    const QList<TDokRow> rows = q.Rows(0, 6);
    QCOMPARE(rows.size(), 6);
    // Sorted by id, index 2 is document 3, which has a buyer, a due date and an amount.
    const TDokRow& r = rows.at(2);
    QCOMPARE(r.numer, QStringLiteral("R0001/02/26"));
    QCOMPARE(r.kontrNazwa, QStringLiteral("Zabrze 50% SA"));
    QCOMPARE(r.kontrSymbol, QStringLiteral("ZAB"));
    QCOMPARE(r.kontrNip, QStringLiteral("NIPZAB"));
    QCOMPARE(r.datawyst, QDate(2026, 2, 5));
    QCOMPARE(r.termin, QDate(2026, 6, 14));
    QCOMPARE(r.dozaplaty, std::optional<Money>(Money::parse(QStringLiteral("50.50"))));
    // NULL amounts and buyers must arrive as empty optionals, not as zero.
    QVERIFY(!rows.at(5).dozaplaty);
    QVERIFY(!rows.at(5).kontrId);
    const TDokTotals t = q.Totals();
    // 100 + 200 + 50.50 + 300 + 20 = 670.50. The remaining sum is lower by the 200 already paid on
    // document 2.
    QCOMPARE(t.dozaplaty.value(QStringLiteral("PLN")), Money::parse(QStringLiteral("670.50")));
    QCOMPARE(t.pozdozapl.value(QStringLiteral("PLN")), Money::parse(QStringLiteral("470.50")));
}

// The document must exist, since the result is dereferenced unchecked. A missing remaining amount
// turns into -999, which equals none of the expected values, so the comparison fails visibly.
inline Money left(QSqlDatabase& db, int dokId)
{
    return LoadDokAmounts(db, dokId)->pozdozapl.value_or(Money::fromUnits(-999));
}

// Returns -1 when the query fails, which cannot be mistaken for an empty table.
inline int paymentCount(QSqlDatabase& db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM `payment`")) && q.next() ? q.value(0).toInt() : -1;
}

// Recording, confirming and removing payments recompute what is left; failures change nothing.
inline void CheckPayments(QSqlDatabase& db)
{
    try {
        const Money m100 = Money::fromUnits(100);
        // The AddPayment calls here pass false as the last argument, and with it an unknown form
        // is refused, so the form has to exist beforehand.
        AddPaymentForm(db, QStringLiteral("przelew"), -1, -1, QString(), false, 0, true);
        // The form is given in capitals on purpose. It must be matched regardless of case and read
        // back below in the spelling that was registered.
        TNewPayment p{1, Money::fromUnits(30), QStringLiteral("PLN"), kToday, QStringLiteral("PRZELEW"), QStringLiteral("część"), true};
        const int part = AddPayment(db, p, 1, false);
        QCOMPARE(left(db, 1), Money::fromUnits(70));
        p.amount = Money::fromUnits(70);
        p.confirmed = false;
        const int rest = AddPayment(db, p, 1, false);
        QCOMPARE(left(db, 1), Money::fromUnits(70)); // expected payments settle nothing
        // A payment in a currency the document does not use changes nothing.
        p.currency = QStringLiteral("EUR");
        p.confirmed = true;
        AddPayment(db, p, 1, false);
        QCOMPARE(left(db, 1), Money::fromUnits(70));
        // Confirming is what makes the expected 70 count: 100 - 30 - 70 = 0.
        ConfirmPayment(db, rest, 2, kToday);
        QCOMPARE(left(db, 1), Money());
        const QList<TPayment> list = LoadPayments(db, 1);
        // The payment in euros is stored and listed although it settled nothing. The list follows
        // the order of recording, so index 1 is the payment just confirmed.
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.at(0).form, QStringLiteral("przelew"));
        QCOMPARE(list.at(0).comments, QStringLiteral("część"));
        QCOMPARE(list.at(1).confirmedBy, std::optional<int>(2));
        QCOMPARE(list.at(1).confirmed.date(), kToday);
        // Paid documents leave the unpaid filter.
        TDokFilter unpaid;
        unpaid.state = TPayState::Unpaid;
        QVERIFY(!ids(TDokListQuery(db, unpaid).Rows(0, 10)).contains(1));
        // Removing the first payment gives its 30 back: 100 - 70 = 30.
        DeletePayment(db, part);
        QCOMPARE(left(db, 1), Money::fromUnits(30));
        QVERIFY(m100 > Money());

        // Failures: a confirmed payment again, an unknown form without adding, a missing document.
        const int before = paymentCount(db);
        QVERIFY_THROWS_EXCEPTION(KvError, ConfirmPayment(db, rest, 1, kToday));
        TNewPayment bad{1, Money::fromUnits(5), QStringLiteral("PLN"), kToday, QStringLiteral("barter"), {}, true};
        QVERIFY_THROWS_EXCEPTION(KvError, AddPayment(db, bad, 1, false));
        // Each attempt corrects the previous mistake before making a new one, so a refusal has a
        // single cause: the form, then the document, then the zero amount.
        bad.form = QStringLiteral("przelew");
        bad.dokId = 99;
        QVERIFY_THROWS_EXCEPTION(KvError, AddPayment(db, bad, 1, false));
        bad.dokId = 1;
        bad.amount = Money();
        QVERIFY_THROWS_EXCEPTION(KvError, AddPayment(db, bad, 1, false));
        QCOMPARE(paymentCount(db), before);
        QCOMPARE(left(db, 1), Money::fromUnits(30));
        QVERIFY_THROWS_EXCEPTION(KvError, DeletePayment(db, 12345));

        // Thirds that do not add up to the amount due leave zero, never a negative grosz.
        // So does half a grosz paid too much.
        const std::pair<const char*, int> parts[] = {{"33.3333", 3}, {"33.3334", 3}, {"100.005", 1}};
        for (const auto& [third, times] : parts) {
            // Every round starts again from an unpaid document 4 without payments.
            exec(db, QStringLiteral("DELETE FROM `payment` WHERE `doc_id` = 4"));
            exec(db, QStringLiteral("UPDATE `dokument` SET `dozaplaty` = 100, `pozdozapl` = 100 WHERE `dok_id` = 4"));
            for (int i = 0; i < times; ++i)
                AddPayment(db, {4, Money::parse(QString::fromUtf8(third)), QStringLiteral("PLN"), kToday,
                                QStringLiteral("przelew"), {}, true},
                           1, false);
            QCOMPARE(left(db, 4), Money());
            TDokFilter paid;
            paid.state = TPayState::Paid;
            // A stored zero must also move the document to the paid filter. The amount is passed
            // as the message to show which round failed.
            QVERIFY2(ids(TDokListQuery(db, paid).Rows(0, 10)).contains(4), third);
        }
    } catch (const KvError& e) {
        QFAIL(qPrintable(e.message() + QStringLiteral(" | ") + e.detail()));
    }
}

// A two-currency document: payments in the second currency settle the second amount, which is
// left empty once nothing remains.
inline void CheckSecondCurrency(QSqlDatabase& db)
{
    // Document 3 now owes 50.50 in euros and 430 in złoty, so the payment's currency decides which
    // of the two remainders it lowers.
    QVERIFY(exec(db, QStringLiteral("UPDATE `dokument` SET `waluta` = 'EUR', `waluta_b` = 'PLN', `dozaplaty_b` = 430, "
                                    "`pozdozapl_b` = 430 WHERE `dok_id` = 3")));
    AddPaymentForm(db, QStringLiteral("przelew"), -1, -1, QString(), false, 0, true);
    AddPayment(db, {3, Money::parse(QStringLiteral("50.5")), QStringLiteral("EUR"), kToday, QStringLiteral("przelew"), {}, true}, 1, false);
    std::optional<TDokAmounts> a = LoadDokAmounts(db, 3);
    // The first remainder becomes zero and stays present, unlike the second one, which is cleared
    // when it is settled.
    QCOMPARE(a->pozdozapl, std::optional<Money>(Money()));
    QCOMPARE(a->pozdozaplB, std::optional<Money>(Money::fromUnits(430)));
    AddPayment(db, {3, Money::fromUnits(430), QStringLiteral("PLN"), kToday, QStringLiteral("przelew"), {}, true}, 1, false);
    a = LoadDokAmounts(db, 3);
    QVERIFY(!a->pozdozaplB);
}

// Deleting takes the row and its payments in one transaction; a refused delete leaves both.
inline void CheckDelete(QSqlDatabase& db, const QString& blockTrigger, const QString& dropTrigger)
{
    // The caller supplies the SQL that creates and drops the trigger, and that trigger has to make
    // deleting document 2 fail.
    AddPaymentForm(db, QStringLiteral("przelew"), -1, -1, QString(), false, 0, true);
    AddPayment(db, {2, Money::fromUnits(10), QStringLiteral("PLN"), kToday, QStringLiteral("przelew"), {}, true}, 1, false);
    auto paymentsOf2 = [&] {
        QSqlQuery q(db);
        return q.exec(QStringLiteral("SELECT COUNT(*) FROM `payment` WHERE `doc_id` = 2")) && q.next() ? q.value(0).toInt() : -1;
    };
    QCOMPARE(paymentsOf2(), 1);
    QVERIFY(exec(db, blockTrigger));
    QVERIFY_THROWS_EXCEPTION(KvError, DeleteDocument(db, 2));
    QVERIFY(exec(db, dropTrigger));
    // The payment is still there after the refusal, so no part of the deletion was kept.
    QCOMPARE(paymentsOf2(), 1);
    // Documents 6 and 1 come before it in the default order, which puts document 2 at position 2,
    // counted from zero.
    QCOMPARE(TDokListQuery(db, {}).PositionOf(2), 2);
    DeleteDocument(db, 2);
    QCOMPARE(paymentsOf2(), 0);
    QCOMPARE(TDokListQuery(db, {}).PositionOf(2), -1);
    // Deleting a document that no longer exists is an error and not a silent success.
    QVERIFY_THROWS_EXCEPTION(KvError, DeleteDocument(db, 2));
}

// Payments that cannot settle the document are refused and change nothing: a negative amount
// on an invoice, an unknown currency, a document type that takes no payments, a positive one on
// a correction that owes the buyer a refund. A refund of such a correction is negative.
inline void PaymentRefusalRows()
{
    QTest::addColumn<int>("dokId");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("left");
    // The error column holds a part of the expected message, and an empty one means the payment is
    // accepted. The last column is the remaining amount afterwards, empty when the document has
    // none.
    QTest::newRow("negative on an invoice") << 1 << "-10" << "PLN" << "większa od zera" << "100.00";
    QTest::newRow("unknown currency") << 1 << "10" << "XYZ" << "Nieznana waluta płatności: XYZ" << "100.00";
    QTest::newRow("accounting note") << 6 << "10" << "PLN" << "nie wpisuje się płatności" << "";
    QTest::newRow("positive on a refund") << 3 << "10" << "PLN" << "jako kwotę ujemną" << "-50.50";
    // The signs cancel out: -50.50 - (-50.50) = 0.
    QTest::newRow("refund of a correction") << 3 << "-50.50" << "PLN" << "" << "0.00";
    // Unlike XYZ, the euro is a known currency, so the payment is stored, but the document in
    // złoty still has 100 left.
    QTest::newRow("known currency settles nothing") << 1 << "10" << "EUR" << "" << "100.00";
}
inline void CheckPaymentRefusals(QSqlDatabase& db)
{
    QFETCH(int, dokId);
    QFETCH(QString, amount);
    QFETCH(QString, currency);
    QFETCH(QString, error);
    QFETCH(QString, left);
    // Turns document 3 into a correction that owes the buyer 50.50. This runs for every data row,
    // including those that pay another document.
    QVERIFY(exec(db, QStringLiteral("UPDATE `dokument` SET `dok_typ` = 230, `dozaplaty` = -50.50, `pozdozapl` = -50.50 "
                                    "WHERE `dok_id` = 3")));
    AddPaymentForm(db, QStringLiteral("przelew"), -1, -1, QString(), false, 0, true);
    const int before = paymentCount(db);
    QString err;
    try {
        AddPayment(db, {dokId, Money::parse(amount), currency, kToday, QStringLiteral("przelew"), {}, true}, 1, false);
    } catch (const KvError& e) {
        err = e.message();
    }
    if (error.isEmpty())
        QVERIFY2(err.isEmpty(), qPrintable(err));
    else
        QVERIFY2(err.contains(error), qPrintable(err));
    // An accepted payment adds exactly one row and a refused one adds none.
    QCOMPARE(paymentCount(db), before + (error.isEmpty() ? 1 : 0));
    // The fetched column named left hides the helper function of that name here, so the amount is
    // loaded directly. A missing amount becomes an empty text to match the data row.
    const std::optional<Money> stored = LoadDokAmounts(db, dokId)->pozdozapl;
    QCOMPARE(stored ? stored->toString(2) : QString(), left);
}

// An invoice of 100,000,000.00 or more is paid like any other: payment rows are as wide as the
// documents' amounts (ten digits before the point).
inline void CheckLargePayment(QSqlDatabase& db)
{
    QVERIFY(exec(db, QStringLiteral("UPDATE `dokument` SET `dozaplaty` = 9876543210.98, `pozdozapl` = 9876543210.98 "
                                    "WHERE `dok_id` = 4")));
    AddPaymentForm(db, QStringLiteral("przelew"), -1, -1, QString(), false, 0, true);
    AddPayment(db, {4, Money::parse(QStringLiteral("150000000.00")), QStringLiteral("PLN"), kToday, QStringLiteral("przelew"),
                    {}, true},
               1, false);
    // 9876543210.98 - 150000000.00 = 9726543210.98, exact to the grosz.
    QCOMPARE(left(db, 4), Money::parse(QStringLiteral("9726543210.98")));
    AddPayment(db, {4, Money::parse(QStringLiteral("9726543210.98")), QStringLiteral("PLN"), kToday, QStringLiteral("przelew"),
                    {}, true},
               1, false);
    QCOMPARE(left(db, 4), Money());
    // Reads the second payment back to show that its own row kept all ten digits, not just that
    // the remainder came out right.
    QCOMPARE(LoadPayments(db, 4).at(1).amount, Money::parse(QStringLiteral("9726543210.98")));
    // Beyond the documents' range it is refused with the reason, not cut by the database.
    const QString err = [&] {
        try {
            // Ten thousand million has eleven digits before the point, one more than fits.
            AddPayment(db, {4, Money::parse(QStringLiteral("10000000000")), QStringLiteral("PLN"), kToday,
                            QStringLiteral("przelew"), {}, true},
                       1, false);
        } catch (const KvError& e) {
            return e.message();
        }
        return QString();
    }();
    QVERIFY2(err.contains(QStringLiteral("zbyt duża")), qPrintable(err));
}

// Several workstations record payments on one document at the same moment, each on its own
// connection: every payment is stored (a busy database is waited for, not refused) and the
// remaining amount counts every one of them.
inline void CheckConcurrentPayments(QSqlDatabase& db, const std::function<QSqlDatabase(const QString& name)>& open,
                                    int kStations, int kEach)
{
    QVERIFY(exec(db, QStringLiteral("UPDATE `dokument` SET `dozaplaty` = 1000, `pozdozapl` = 1000 WHERE `dok_id` = 4")));
    AddPaymentForm(db, QStringLiteral("przelew"), -1, -1, QString(), false, 0, true);
    std::atomic<int> stored{0};
    std::vector<QString> failures;
    // Sized before the threads start, so each station writes only its own element and no lock is
    // needed.
    failures.resize(size_t(kStations));
    // The stations pay in rounds, all at the same moment: the last payment of a round is the one
    // that waited for the others, and it must count them.
    std::barrier round(kStations);
    std::vector<std::thread> stations;
    for (int s = 0; s < kStations; ++s)
        stations.emplace_back([&, s] {
            const QString name = QStringLiteral("station%1").arg(s);
            {
                // A connection may be used only in the thread that made it, so each station opens
                // its own. The callback runs on several threads at once and must register the
                // connection under the given name, which is removed below. The inner block
                // destroys this handle first, as removeDatabase requires.
                QSqlDatabase own = open(name);
                for (int i = 0; i < kEach; ++i) {
                    round.arrive_and_wait();
                    // Caught inside the loop so that a station whose payment failed still arrives
                    // at the next round. If it left early, the others would wait at the barrier
                    // forever.
                    try {
                        AddPayment(own, {4, Money::parse(QStringLiteral("1.25")), QStringLiteral("PLN"), kToday,
                                         QStringLiteral("przelew"), {}, true},
                                   1 + s, false);
                        ++stored;
                    } catch (const KvError& e) {
                        failures[size_t(s)] = e.message() + QStringLiteral(" | ") + e.detail();
                    }
                }
                own.close();
            }
            QSqlDatabase::removeDatabase(name);
        });
    // All threads are joined before any check, because a failing check returns at once and
    // destroying a running thread object ends the program. Joining also makes the failure texts
    // ready to read.
    for (std::thread& t : stations)
        t.join();
    for (const QString& f : failures)
        QVERIFY2(f.isEmpty(), qPrintable(f));
    QCOMPARE(stored.load(), kStations * kEach);
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM `payment` WHERE `doc_id` = 4")) && q.next());
    QCOMPARE(q.value(0).toInt(), kStations * kEach);
    // For example, 4 stations with 10 payments each pay 40 * 1.25 = 50 and leave 950. A payment
    // computed from an outdated remainder would leave more.
    QCOMPARE(left(db, 4), Money::fromUnits(1000) - Money::parse(QStringLiteral("1.25")) * double(kStations * kEach));
}

} // namespace doclisttest
