/*
 * Holds the customer test cases that a test class calls with its own database connection. Fill
 * inserts eight customers with fixed ids, and the search, rights and group checks name those ids,
 * so it has to run first. SearchRows supplies the data rows that CheckSearch and CheckTableSearch
 * fetch, while CheckRights also needs the users of AddUsers. A failed QVERIFY or QCOMPARE leaves
 * only the helper it stands in; the test is marked as failed, but the caller goes on.
 */
#pragma once

// The buyer search, the same cases on SQLite and on the server.

#include <algorithm>
#include <functional>

#include <QDateTime>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include "document/kverror.h"
#include "masterdata/customers.h"
#include "masterdata/customertable.h"

namespace custtest {

inline void Fill(QSqlDatabase& db)
{
    struct Row {
        int id;
        const char* symbol;
        const char* nazwa;
        const char* adres;
    };
    // The rows come in pairs that expose a badly escaped LIKE pattern. With % as a wildcard "50%"
    // would also find 4, with _ as a wildcard "a_b" would also find 6, and with ! taken as an
    // escape "a! h" would mean "a h" and find 8 instead of 7.
    const Row rows[] = {
        {1, "PIEK", "Piekarnia Łódź", "Piotrkowska"},
        {2, "ZOLC", "Żółć i Syn", "ul. Źródlana"},
        {3, "R50", "Rabat 50% sp. z o.o.", "Rynek"},
        {4, "R500", "Rabat 500 SA", "Rynek"},
        {5, "AB", "Alfa_Beta", "Ogrodowa"},
        {6, "AXB", "AlfaXBeta", "Ogrodowa"},
        {7, "HU", "Hurra! Hurt", "Polna"},
        {8, "AL", "Ala Hurt", "Polna"},
    };
    for (const Row& r : rows) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO `kontrahent` (`kontr_id`, `symbol`, `nazwa`, `adres`) VALUES (?, ?, ?, ?)"));
        q.addBindValue(r.id);
        q.addBindValue(QString::fromUtf8(r.symbol));
        q.addBindValue(QString::fromUtf8(r.nazwa));
        q.addBindValue(QString::fromUtf8(r.adres));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
}

inline void SearchRows()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("found");
    // SQLite's built-in LIKE and lower() fold only ASCII letters, so the cases with Polish letters
    // fail if the search relies on them.
    QTest::newRow("Polish name in lower case") << QStringLiteral("łódź") << QList<int>{1};
    QTest::newRow("Polish name in capitals") << QStringLiteral("ŁÓDŹ") << QList<int>{1};
    QTest::newRow("mixed case, every letter Polish") << QStringLiteral("żÓłć") << QList<int>{2};
    QTest::newRow("address in capitals") << QStringLiteral("ŹRÓDLANA") << QList<int>{2};
    QTest::newRow("percent sign is literal") << QStringLiteral("50%") << QList<int>{3};
    QTest::newRow("underscore is literal") << QStringLiteral("a_b") << QList<int>{5};
    QTest::newRow("escape character is literal") << QStringLiteral("a! h") << QList<int>{7};
    // No symbol, name or address holds an 8, so only the match on the id can give this result.
    QTest::newRow("a whole number finds the id") << QStringLiteral("8") << QList<int>{8};
    QTest::newRow("nothing") << QStringLiteral("łódzka") << QList<int>{};
}

inline void CheckSearch(QSqlDatabase& db)
{
    QFETCH(QString, text);
    QFETCH(QList<int>, found);
    try {
        QList<int> ids = FindCustomerIds(db, TRights::All(1), text);
        // The order of the found ids is not part of the check, so they are sorted to match the
        // ascending expected lists.
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, found);
    } catch (const KvError& e) {
        QFAIL(qPrintable(e.message() + QStringLiteral(" | ") + e.detail()));
    }
}


// The customers table's own search finds the same rows.
inline void CheckTableSearch(QSqlDatabase& db)
{
    QFETCH(QString, text);
    QFETCH(QList<int>, found);
    try {
        // Sorting by id makes the rows comparable without a sort here. Count() is checked as well,
        // because it must apply the same text as Rows().
        TCustomerQuery query(db, TRights::All(1), TCustomerSort::Id);
        query.SetText(text);
        QList<int> ids;
        for (const TCustomerRecord& r : query.Rows(0, 100))
            ids << r.id;
        QCOMPARE(ids, found);
        QCOMPARE(query.Count(), int(found.size()));
    } catch (const KvError& e) {
        QFAIL(qPrintable(e.message() + QStringLiteral(" | ") + e.detail()));
    }
}

inline void Exec(QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    // The values are bound by position, in the order of the question marks in the statement.
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text() + QStringLiteral(" | ") + sql));
}

// Users 7 (no roles) and 8 (a role that may browse and edit only own customers, create them, and
// browse own orders).
inline void AddUsers(QSqlDatabase& db)
{
    for (int id : {7, 8})
        Exec(db, QStringLiteral("INSERT INTO `user` (`user_id`, `lang_id`, `firstname`, `created`, `enabled`) "
                                "VALUES (?, 1, 'Jan', ?, 1)"),
             {id, QDateTime::currentDateTime()});
    // The role is inserted before the user_role and role_permission rows that refer to it. User 7
    // gets no such row and so has no permissions.
    Exec(db, QStringLiteral("INSERT INTO `role` (`role_id`, `name`) VALUES (8, 'Handlowiec')"));
    Exec(db, QStringLiteral("INSERT INTO `user_role` (`role_id`, `user_id`) VALUES (8, 8)"));
    for (int p : {Perm::CreateCustomers, Perm::BrowseOwnCustomer, Perm::EditOwnCustomer})
        Exec(db, QStringLiteral("INSERT INTO `role_permission` (`perm_id`, `role_id`) VALUES (?, 8)"), {p});
}

inline QString Refusal(const std::function<void()>& f)
{
    // Turns a KvError into its message and a normal return into an empty string, so comparing with
    // QString() asserts that the call was allowed. Other exceptions pass through.
    try {
        f();
    } catch (const KvError& e) {
        return e.message();
    }
    return QString();
}

// Rights are checked where the data is read and written, whoever calls.
inline void CheckRights(QSqlDatabase& db)
{
    // Needs customer 1 from Fill, users 7 and 8 from AddUsers, and a user 1 who may browse any
    // customer.
    const TRights nobody = TRights::Load(db, 7);
    const TRights seller = TRights::Load(db, 8);
    const TRights admin = TRights::Load(db, 1);
    QVERIFY(admin.Has(Perm::BrowseAnyCustomer));
    QVERIFY(!nobody.Has(Perm::CreateCustomers));

    TCustomerRecord rec;
    rec.symbol = QStringLiteral("NOWY");
    rec.nazwa = QStringLiteral("Nowy \"Klient\" & S-ka");
    rec.adres = QStringLiteral("Długa 1");
    const QString browse = QStringLiteral("Brak uprawnień: przeglądanie kontrahentów.");
    // SaveCustomer writes the new id and owner into its argument, so the call gets a copy and rec
    // stays a blank template for the seller's record below.
    QCOMPARE(Refusal([&] { TCustomerRecord r = rec; SaveCustomer(db, nobody, r); }),
             QStringLiteral("Brak uprawnień: dodawanie kontrahentów."));
    QCOMPARE(Refusal([&] { TCustomerQuery q(db, nobody); q.Count(); }), browse);
    QCOMPARE(Refusal([&] { LoadCustomerRecord(db, nobody, 1); }), browse);
    QCOMPARE(Refusal([&] { DeleteCustomer(db, nobody, 1); }), QStringLiteral("Brak uprawnień: edycja kontrahenta."));

    // The seller sees and edits only what the seller added; rows of nobody stay out of reach.
    TCustomerRecord own = rec;
    QCOMPARE(Refusal([&] { SaveCustomer(db, seller, own); }), QString());
    QVERIFY(own.id > 0);
    QCOMPARE(own.ownerId, 8);
    TCustomerQuery q(db, seller);
    // The seller's count is 1 although the table also holds the rows of Fill, which have no owner.
    QCOMPARE(q.Count(), 1);
    QCOMPARE(q.Rows(0, 10).value(0).id, own.id);
    QCOMPARE(Refusal([&] { LoadCustomerRecord(db, seller, 1); }), browse);
    // The seller may not even load this record, so the administrator reads it. That way the
    // refusal below comes from the save itself.
    TCustomerRecord other = *LoadCustomerRecord(db, admin, 1);
    other.uwagi = QStringLiteral("zmiana");
    QCOMPARE(Refusal([&] { SaveCustomer(db, seller, other); }), QStringLiteral("Brak uprawnień: edycja kontrahenta."));
    own.telefon = QStringLiteral("600 100 200");
    QCOMPARE(Refusal([&] { SaveCustomer(db, seller, own); }), QString());
    QCOMPARE(LoadCustomerRecord(db, admin, own.id)->telefon, QStringLiteral("600 100 200"));
    QCOMPARE(Refusal([&] { DeleteCustomer(db, seller, own.id); }), QString());
    // For someone with full rights a missing record is an empty result, not an error.
    QVERIFY(!LoadCustomerRecord(db, admin, own.id));
}

// Groups: memberships are not duplicated; deleting a group keeps its customers.
inline void CheckGroups(QSqlDatabase& db)
{
    // Uses customers 1 and 2 of Fill as members.
    TGroupRecord g;
    g.nazwa = QStringLiteral("  Hurtownie „Śląsk”  ");
    const int id = SaveGroup(db, g);
    QVERIFY(id > 0);
    // The spaces around the name are trimmed on saving, which is also why a name of spaces alone
    // is refused below as empty.
    QCOMPARE(LoadGroup(db, id)->nazwa, QStringLiteral("Hurtownie „Śląsk”"));
    QCOMPARE(LoadGroup(db, id)->data, QDate::currentDate());
    AddGroupMember(db, id, 1);
    AddGroupMember(db, id, 2);
    QCOMPARE(Refusal([&] { AddGroupMember(db, id, 2); }), DuplicateMemberMessage());
    QCOMPARE(GroupMemberRecords(db, id).size(), 2);
    QCOMPARE(LoadGroupMembers(db, id).size(), 2);
    RemoveGroupMember(db, id, 1);
    // Customer 2 has the symbol ZOLC, so the right member was removed.
    QCOMPARE(GroupMemberRecords(db, id).value(0).symbol, QStringLiteral("ZOLC"));
    TGroupRecord blank;
    blank.nazwa = QStringLiteral("   ");
    QCOMPARE(Refusal([&] { SaveGroup(db, blank); }), QStringLiteral("Należy wpisać dowolną treść w polu \"Nazwa\"."));
    DeleteGroup(db, id);
    QVERIFY(!LoadGroup(db, id));
    QCOMPARE(GroupMemberRecords(db, id).size(), 0);
    // Customer 2 was still a member when the group was deleted.
    QVERIFY(LoadCustomerRecord(db, TRights::All(1), 2));
}

} // namespace custtest
