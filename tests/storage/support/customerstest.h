/*
 * Loads eight buyers and checks that the customer search finds exactly the expected ids for texts
 * with Polish letters, changed letter case and pattern characters. Fill must have run on the
 * database before CheckSearch. SearchRows belongs in the data function of the test that calls
 * CheckSearch, which fetches the columns by name.
 */
#pragma once

// The buyer search, the same cases on SQLite and on the server.

#include <algorithm>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include "document/kverror.h"
#include "storage/customers.h"

namespace custtest {

inline void Fill(QSqlDatabase& db)
{
    struct Row {
        int id;
        const char* symbol;
        const char* nazwa;
        const char* adres;
    };
    // Buyers come in pairs that tell a literal match from a pattern match. Read as a pattern,
    // "50%" would also find "Rabat 500 SA", and "a_b" would also find "AlfaXBeta".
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
    QTest::newRow("Polish name in lower case") << QStringLiteral("łódź") << QList<int>{1};
    QTest::newRow("Polish name in capitals") << QStringLiteral("ŁÓDŹ") << QList<int>{1};
    QTest::newRow("mixed case, every letter Polish") << QStringLiteral("żÓłć") << QList<int>{2};
    QTest::newRow("address in capitals") << QStringLiteral("ŹRÓDLANA") << QList<int>{2};
    QTest::newRow("percent sign is literal") << QStringLiteral("50%") << QList<int>{3};
    QTest::newRow("underscore is literal") << QStringLiteral("a_b") << QList<int>{5};
    QTest::newRow("escape character is literal") << QStringLiteral("a! h") << QList<int>{7};
    // No symbol, name or address contains an 8, so this match can come from the id alone.
    QTest::newRow("a whole number finds the id") << QStringLiteral("8") << QList<int>{8};
    QTest::newRow("nothing") << QStringLiteral("łódzka") << QList<int>{};
}

inline void CheckSearch(QSqlDatabase& db)
{
    QFETCH(QString, text);
    QFETCH(QList<int>, found);
    try {
        QList<int> ids = FindCustomers(db, text);
        // The order of the hits is not under test, so they are sorted to match the expected list.
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, found);
    } catch (const KvError& e) {
        QFAIL(qPrintable(e.message() + QStringLiteral(" | ") + e.detail()));
    }
}

} // namespace custtest
