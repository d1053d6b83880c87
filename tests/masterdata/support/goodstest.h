/*
 * Holds the goods catalogue test cases that a test class calls with its own database connection.
 * Fill must run first on an empty database, because the checks name goods by the keys 1 to 8 and
 * rely on their quantities and limits. The checks write to the same tables and do not restore
 * them. CheckDelete removes record 8 and hides record 7, so on a shared database it has to come
 * after the checks that expect all eight.
 */
#pragma once

// The goods catalogue, the same cases on SQLite and on the server.

#include <algorithm>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include "document/kverror.h"
#include "masterdata/goods.h"

namespace goodstest {

// A failed query or an empty result gives -1, which no COUNT can return, so a broken statement
// cannot pass as a count of 0.
inline int scalar(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// Quantity and limit left out stay unset, which the filters and the sort treat differently from 0.
inline int add(QSqlDatabase& db, const QString& symbol, const QString& nazwa, std::optional<double> ilosc = {},
               std::optional<double> limit = {}, const QString& pkwiu = {})
{
    TGoods g;
    g.symbol = symbol;
    g.nazwa = nazwa;
    g.ilosc = ilosc;
    g.limit = limit;
    g.pkwiu = pkwiu;
    g.jm = QStringLiteral("szt.");
    return SaveGoods(db, g);
}

// Keys 1..8 in a fresh database.
inline void Fill(QSqlDatabase& db)
{
    // The keys follow the order of these calls, so a new record belongs at the end. The last two
    // numbers are quantity and limit.
    add(db, QStringLiteral("SR-1"), QStringLiteral("ŚRUBA M6 ocynkowana"), 5, 5);
    add(db, QStringLiteral("NAK"), QStringLiteral("Nakrętka \"żółta\""), 6, 5);
    add(db, QStringLiteral("P50"), QStringLiteral("Rabat 50% na usługę"), 9, 5);
    add(db, QStringLiteral("P500"), QStringLiteral("Rabat 500 zł"), -1, 5);
    add(db, QStringLiteral("AB"), QStringLiteral("Kabel_2x1"), 0, 0, QStringLiteral("27.32.13"));
    add(db, QStringLiteral("AXB"), QStringLiteral("KabelX2x1"), 11, 5);
    add(db, QStringLiteral("OR"), QStringLiteral("O'Reilly: łożysko"), {}, {});
    add(db, QStringLiteral("LOS"), QStringLiteral("Łoś pluszowy"), 2, {});
}

inline void SearchRows()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("found");
    QTest::newRow("Polish lower case finds capitals") << QStringLiteral("śruba") << QList<int>{1};
    QTest::newRow("Polish capitals find lower case") << QStringLiteral("ŻÓŁTA") << QList<int>{2};
    QTest::newRow("double quote") << QStringLiteral("\"żółta\"") << QList<int>{2};
    QTest::newRow("apostrophe") << QStringLiteral("o'reilly") << QList<int>{7};
    QTest::newRow("percent sign is literal") << QStringLiteral("50%") << QList<int>{3};
    // As a wildcard the underscore would also match "lX2" in KabelX2x1, record 6.
    QTest::newRow("underscore is literal") << QStringLiteral("l_2") << QList<int>{5};
    // No record contains an exclamation mark, so the right answer is an empty list.
    QTest::newRow("escape character is literal") << QStringLiteral("!") << QList<int>{};
    // Both P50 and P500 contain the text; the search matches parts of a symbol, not just whole
    // ones.
    QTest::newRow("symbol") << QStringLiteral("p50") << QList<int>{3, 4};
    QTest::newRow("PKWiU") << QStringLiteral("32.13") << QList<int>{5};
    QTest::newRow("Polish symbol and name") << QStringLiteral("ŁOŚ") << QList<int>{8};
    QTest::newRow("nothing") << QStringLiteral("śrubka") << QList<int>{};
}

inline void CheckSearch(QSqlDatabase& db)
{
    QFETCH(QString, text);
    QFETCH(QList<int>, found);
    try {
        QList<int> ids = FindGoods(db, text);
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, found);
        // The window's list applies the same search.
        TGoodsQuery query;
        query.search = text;
        QCOMPARE(CountGoods(db, query), int(found.size()));
    } catch (const KvError& e) {
        QFAIL(qPrintable(e.message() + QStringLiteral(" | ") + e.detail()));
    }
}

// Keeps the order of the rows, so comparing the result also checks the sorting.
inline QList<int> ids(const QList<TGoods>& rows)
{
    QList<int> out;
    for (const TGoods& g : rows)
        out << g.id;
    return out;
}

// The two stock filters and the sort orders.
inline void CheckFiltersAndOrder(QSqlDatabase& db)
{
    TGoodsQuery query;
    query.filter = TGoodsFilter::Shortage;
    // quantity 5 at limit 5 is short, 6 is not; a zero limit, a negative quantity and an empty
    // limit are never short.
    QCOMPARE(ids(ReadGoods(db, query, 0, 100)), QList<int>({1}));
    query.filter = TGoodsFilter::Low;
    // Low takes in the short record too: quantities 5, 6 and 9 at limit 5 count as low, 11 does
    // not. The negative quantity of record 4 is left out here as well.
    QCOMPARE(ids(ReadGoods(db, query, 0, 100)), QList<int>({1, 2, 3}));
    query.filter = TGoodsFilter::None;
    // By quantity the records run: none (7), -1 (4), 0 (5), 2 (8), 5 (1), 6 (2), 9 (3), 11 (6).
    query.order = TGoodsOrder::Ilosc;
    // Records without a quantity sort first on both databases.
    QCOMPARE(ids(ReadGoods(db, query, 0, 100)), QList<int>({7, 4, 5, 8, 1, 2, 3, 6}));
    query.order = TGoodsOrder::Symbol;
    // The numbers are offset and page size. By symbol the order is AB, AXB, LOS, NAK, OR, P50,
    // P500, SR-1, so the first page gives 5, 6, 8 and the second 2, 7, 3.
    QCOMPARE(ids(ReadGoods(db, query, 0, 3)), QList<int>({5, 6, 8}));
    QCOMPARE(ids(ReadGoods(db, query, 3, 3)), QList<int>({2, 7, 3}));
    // The count covers the whole selection, not one page.
    QCOMPARE(CountGoods(db, query), 8);
}

// Net and gross follow each other; the rows keep Polish descriptions and four places.
inline void CheckPrices(QSqlDatabase& db)
{
    // Good 1 must have no prices yet, since the row counts below are absolute.
    TGoodsPrice net;
    net.towarId = 1;
    net.waluta = QStringLiteral("pln");
    net.cena = Money::parse(QStringLiteral("10.00"));
    net.jestBrutto = false;
    net.stawkaVat = Money::parse(QStringLiteral("0.23"));
    net.opis = QStringLiteral("Cena hurtowa – 'stała'");
    SaveGoodsPrice(db, net);
    TGoodsPrice gross = net;
    // An id of -1 marks a new row, so the copy is added beside the net price instead of replacing
    // it.
    gross.id = -1;
    gross.waluta = QStringLiteral("EUR");
    gross.cena = Money::parse(QStringLiteral("12.30"));
    gross.jestBrutto = true;
    SaveGoodsPrice(db, gross);
    const QList<TGoodsPrice> rows = LoadGoodsPrices(db, 1);
    QCOMPARE(rows.size(), 2);
    // The currency was given as "pln" and is stored in capitals.
    QCOMPARE(rows[0].waluta, QStringLiteral("PLN"));
    QCOMPARE(rows[0].opis, net.opis);
    // At a rate of 0.23, 10.00 net is 10.00 × 1.23 = 12.30 gross. The second row stores 12.30 as
    // gross and must lead back to 10.00.
    QCOMPARE(rows[0].Brutto(), Money::parse(QStringLiteral("12.30")));
    QCOMPARE(rows[0].Netto(), Money::parse(QStringLiteral("10.00")));
    QCOMPARE(rows[1].Netto(), Money::parse(QStringLiteral("10.00")));
    QCOMPARE(rows[1].stawkaVat, Money::parse(QStringLiteral("0.23")));
    TGoodsPrice none = net;
    none.id = -1;
    none.waluta.clear();
    QVERIFY_THROWS_EXCEPTION(KvError, SaveGoodsPrice(db, none));
    DeleteGoodsPrice(db, rows[1].id);
    // One row is left, which also shows that the price without a currency was not stored.
    QCOMPARE(LoadGoodsPrices(db, 1).size(), 1);
}

inline void CheckTranslations(QSqlDatabase& db)
{
    // The second DE text replaces the first and the empty EN text leaves no row, hence one name.
    // The lookup by "de" ignores case.
    AddTowarTransl(db, 2, QStringLiteral("DE"), QStringLiteral("Mutter"));
    AddTowarTransl(db, 2, QStringLiteral("DE"), QStringLiteral("Schraubenmutter „gelb“"));
    AddTowarTransl(db, 2, QStringLiteral("EN"), QStringLiteral(""));
    QCOMPARE(LoadGoodsNames(db, 2).size(), 1);
    QCOMPARE(GoodsNameIn(db, 2, QStringLiteral("de")), QStringLiteral("Schraubenmutter „gelb“"));
    try {
        AddTowarTransl(db, 999, QStringLiteral("DE"), QStringLiteral("x"));
        // Without this line a call that raises nothing would pass unnoticed.
        QFAIL("no error raised");
    } catch (const KvError& e) {
        QCOMPARE(e.message(), QStringLiteral("Nie można dopisać tłumaczenia nazwy towaru. Towar nie istnieje"));
    }
}

// Groups: a tree A > B > C with goods in each; both ways of deleting, moves and links.
inline void CheckGroups(QSqlDatabase& db)
{
    // Parent 0 puts a group at the top level. The checks count all groups and links, so both
    // tables must be empty at the start.
    const int a = AddGoodsGroup(db, 0, QStringLiteral("Śruby"));
    const int b = AddGoodsGroup(db, a, QStringLiteral("Metryczne"));
    const int c = AddGoodsGroup(db, b, QStringLiteral("M6"));
    QVERIFY(LinkTowarToGroup(db, 1, c));
    // Linking the same pair again reports success but adds no row: four calls leave three links.
    QVERIFY(LinkTowarToGroup(db, 1, c));
    QVERIFY(LinkTowarToGroup(db, 2, b));
    QVERIFY(LinkTowarToGroup(db, 3, a));
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM `towar_towgrupa`")), 3);
    TGoodsQuery query;
    query.groupId = b;
    // Only direct members: the goods of subgroup C are not in B.
    QCOMPARE(ids(ReadGoods(db, query, 0, 100)), QList<int>({2}));
    // Group -1 selects the goods that are in no group; 1, 2 and 3 are linked, so 4 to 8 remain.
    query.groupId = -1;
    QCOMPARE(ids(ReadGoods(db, query, 0, 100)), QList<int>({4, 5, 6, 7, 8}));

    RenameGoodsGroup(db, b, QStringLiteral("Metryczne „M”"));
    QVERIFY(GroupHasSubgroups(db, b));
    // Only this group: C moves up to A, the goods stay.
    QCOMPARE(DeleteGoodsGroup(db, b, false), a);
    QList<TGoodsGroup> groups = LoadGoodsGroups(db);
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups[1].id, c);
    QCOMPARE(groups[1].rootId, a);
    QVERIFY(LoadGoods(db, 2));

    // A group cannot move into its own subtree; a move elsewhere is stored.
    QVERIFY_THROWS_EXCEPTION(KvError, MoveGoodsGroup(db, a, c));
    const int d = AddGoodsGroup(db, 0, QStringLiteral("Inne"));
    MoveGoodsGroup(db, c, d);
    // D comes last although C now lies under it, so callers must not expect the list in tree
    // order.
    QCOMPARE(LoadGoodsGroups(db).last().id, d);
    // Gives the chain A > D > C, so the delete below has to reach two levels down.
    MoveGoodsGroup(db, d, a);
    // With subgroups: A, D and C go, every membership with them, the goods stay.
    QCOMPARE(DeleteGoodsGroup(db, a, true), 0);
    QCOMPARE(LoadGoodsGroups(db).size(), 0);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM `towar_towgrupa`")), 0);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM `towar`")), 8);

    const int e = AddGoodsGroup(db, 0, QStringLiteral("E"));
    LinkTowarToGroup(db, 5, e);
    LinkTowarToGroup(db, 6, e);
    UnlinkFromGroup(db, e, {5});
    query.groupId = e;
    QCOMPARE(ids(ReadGoods(db, query, 0, 100)), QList<int>({6}));
}

// A record with warehouse stock is hidden on the user's word, the others go with their rows.
inline void CheckDelete(QSqlDatabase& db)
{
    QSqlQuery q(db);
    QVERIFY2(q.exec(QStringLiteral("INSERT INTO `storage` (`symbol`, `name`, `added_by`) VALUES ('M1', 'Główny', 1)")),
             qPrintable(q.lastError().text()));
    // Reads back the key of the warehouse just added, which the stock row for record 7 needs.
    const int stor = scalar(db, QStringLiteral("SELECT MAX(`stor_id`) FROM `storage`"));
    QVERIFY2(q.exec(QStringLiteral("INSERT INTO `storeprod` (`stor_id`, `prod_id`, `added_by`, `quantity`) VALUES (%1, 7, 1, 3)")
                        .arg(stor)),
             qPrintable(q.lastError().text()));
    // Record 8 gets a translation, a price and a group link, so that the zero counts below show
    // these rows going with it.
    AddTowarTransl(db, 8, QStringLiteral("EN"), QStringLiteral("Moose"));
    TGoodsPrice p;
    p.towarId = 8;
    p.waluta = QStringLiteral("PLN");
    p.cena = Money::fromUnits(5);
    SaveGoodsPrice(db, p);
    LinkTowarToGroup(db, 8, AddGoodsGroup(db, 0, QStringLiteral("G")));
    QStringList asked;
    // Notes whom the callback was asked about; returning false means the record is not to be
    // hidden. Only record 7 has stock, so only its symbol OR is noted, and record 8 goes without a
    // question.
    auto refuse = [&](const TGoods& g) { asked << g.symbol; return false; };
    QCOMPARE(DeleteGoods(db, {7, 8}, refuse), 1);
    QCOMPARE(asked, QStringList{QStringLiteral("OR")});
    QVERIFY(LoadGoods(db, 7));
    QVERIFY(!LoadGoods(db, 8));
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM `tow_nazwa` WHERE `towar_id` = 8")), 0);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM `tow_cena` WHERE `towar_id` = 8")), 0);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM `towar_towgrupa` WHERE `towar_id` = 8")), 0);
    // Hidden: the record stays, out of every list.
    QCOMPARE(DeleteGoods(db, {7}, [](const TGoods&) { return true; }), 0);
    QVERIFY(LoadGoods(db, 7)->ukryty);
    // Record 7 is in no group, so the -1 list would show it if hidden records were not filtered
    // out there too.
    for (int group : {0, -1}) {
        TGoodsQuery query;
        query.groupId = group;
        QVERIFY(!ids(ReadGoods(db, query, 0, 100)).contains(7));
    }
    QVERIFY(FindGoods(db, QStringLiteral("reilly")).isEmpty());
}

} // namespace goodstest
