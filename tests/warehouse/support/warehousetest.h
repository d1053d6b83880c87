/*
 * Puts warehouse documents through TStorDokStore and checks the lots, stock, numbers, history and
 * rollback that follow. A case makes its own warehouse and goods, lets fillDoc prepare a document
 * and Store write it, then reads the result back through the storage functions or plain SQL.
 * footprint turns the written state into text, so a refused store can be compared before and
 * after. The cases can share one database because each uses symbols of its own. The last case runs
 * the command line program in separate processes against the same database.
 */
#pragma once

// The warehouse documents, the same cases on SQLite and on the server.

#include <functional>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include "document/kverror.h"
#include "document/podmiot.h"
#include "document/towar.h"
#include "storage/dbupgrade.h"
#include "masterdata/goods.h"
#include "warehouse/dokmagazynowy.h"
#include "warehouse/storedocstore.h"
#include "warehouse/warehouse.h"

// QTest needs the step as a metatype to carry it in the failAt column of the rollback rows. The
// macro has to stand outside a namespace.
Q_DECLARE_METATYPE(TStoreStep)

namespace whtest {

inline QString text(QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return QStringLiteral("<none>");
    return q.value(0).toString();
}

inline int count(QSqlDatabase& db, const QString& table)
{
    return text(db, QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(table)).toInt();
}

// The stock of a product in a warehouse, exactly.
inline Money stock(QSqlDatabase& db, int storId, int towarId)
{
    Money sum;
    for (const TLot& l : ReadLots(db, storId, towarId))
        sum = sum + l.quantity;
    return sum;
}

// ReadLots hands over the newest lot first, so the list is walked backwards. Emptied lots stay in
// it: after 5 are issued from lots of 3 and 4 the result is 0, 2.
inline QList<Money> lotQuantities(QSqlDatabase& db, int storId, int towarId)
{
    QList<Money> out;
    QList<TLot> lots = ReadLots(db, storId, towarId);
    for (auto it = lots.crbegin(); it != lots.crend(); ++it)
        out << it->quantity; // oldest first
    return out;
}

inline Money q4(double v)
{
    return Money::fromReal(v);
}

// Returns the product key. The quantity starts at 0 because the cases bring in stock through
// documents; an empty limit keeps the product out of the normal, low and shortage groups of the
// stock query.
inline int addGoods(QSqlDatabase& db, const QString& symbol, const QString& nazwa, std::optional<double> limit = {})
{
    TGoods g;
    g.symbol = symbol;
    g.nazwa = nazwa;
    g.jm = QStringLiteral("szt.");
    g.ilosc = 0;
    g.limit = limit;
    return SaveGoods(db, g);
}

// Returns the new key, or -1 when the insert fails. fillDoc takes -1 as no customer, so a case
// that depends on one has to check the key first, as CheckRollback does.
inline int addCustomer(QSqlDatabase& db, const QString& symbol)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO `kontrahent` (`symbol`, `nazwa`, `adres`, `kraj`) VALUES (?, ?, ?, ?)"));
    q.addBindValue(symbol);
    q.addBindValue(QStringLiteral("Hurtownia \"Żółw\" & syn"));
    q.addBindValue(QStringLiteral("ul. Łąkowa 5, 00-950 Warszawa"));
    q.addBindValue(QStringLiteral("PL"));
    if (!q.exec())
        return -1;
    return q.lastInsertId().toInt();
}

inline int addWarehouse(QSqlDatabase& db, const QString& symbol)
{
    TWarehouse w;
    w.symbol = symbol;
    w.name = QStringLiteral("Magazyn ") + symbol;
    return SaveWarehouse(db, w, 1);
}

struct Line {
    int towarId;
    double qty;
};

// Prepares a document without storing it. Clear comes first so that a reused object carries
// nothing over. Kind, warehouse and dates are set before ReadStorageData, which can take them only
// from the document. Preparing may already write a number counter, so a footprint meant to judge
// Store alone is taken after this call.
inline void fillDoc(QSqlDatabase& db, TDokMagazynowy& dok, int kind, int storId, const QList<Line>& lines,
                    const QDate& date, int kontrId = -1)
{
    dok.Clear();
    dok.SetMagDokTyp(kind);
    dok.Magazyn().SetID(storId);
    dok.SetDataWyst(date);
    dok.SetDataCzynnosci(date);
    ReadStorageData(db, dok);
    if (kontrId > 0) {
        dok.Kontrahent().ID = kontrId;
        dok.Kontrahent().SetName(QStringLiteral("Hurtownia \"Żółw\" & syn"));
        dok.Kontrahent().SetAddress(QStringLiteral("ul. Łąkowa 5"));
        dok.Kontrahent().SetCountryCode(QStringLiteral("PL"));
    }
    for (const Line& l : lines) {
        const std::optional<TGoods> g = LoadGoods(db, l.towarId);
        TTowarMag* t = dok.AddLine();
        t->SetSymbol(g ? g->symbol : QString());
        t->SetNazwa(1, g ? g->nazwa : QString());
        t->SetJM(1, QStringLiteral("szt."));
        t->SetTowID(l.towarId);
        t->SetIlosc(l.qty);
        t->SetCena(Money::fromUnits(10));
        t->SetStawkaVat(Money::fromRaw(2300));
    }
}

// Prepares and stores in one go. A refusal leaves as KvError for the caller to catch; cases that
// look at the document afterwards use fillDoc and TStorDokStore themselves.
inline TStoreResult store(QSqlDatabase& db, int kind, int storId, const QList<Line>& lines,
                          const QDate& date = QDate(2024, 3, 15), int kontrId = -1)
{
    TDokMagazynowy dok;
    fillDoc(db, dok, kind, storId, lines, date, kontrId);
    TStorDokStore s(db, 1);
    return s.Store(dok);
}

// Everything a store could leave behind, as one comparable text.
inline QString footprint(QSqlDatabase& db)
{
    // The order of the tables matters: CheckShortage picks the first four fields by position,
    // which leaves out the storedocnum count.
    QStringList parts;
    for (const char* t : {"storedoc", "storeprod", "stordoc_item", "kontr_adr", "storedocnum"})
        parts << QString::number(count(db, QLatin1String(t)));
    // Lots and counters are sorted by key, so equal contents give equal text whatever order the
    // database would return. Four decimal places let a change of 0.0001 show.
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT `storeprod_id`, `quantity` FROM `storeprod` ORDER BY `storeprod_id`"));
    while (q.next())
        parts << q.value(0).toString() + QLatin1Char('=') + Money::fromReal(q.value(1).toDouble()).toString(4);
    q.exec(QStringLiteral("SELECT `num_id`, `num` FROM `storedocnum` ORDER BY `num_id`"));
    while (q.next())
        parts << QStringLiteral("n") + q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
    return parts.join(QLatin1Char(' '));
}

// One fresh warehouse with an opening balance of two lots (3 older, 4 newer) of goods A and
// 10 of goods B; returns the warehouse key.
struct Fixture {
    int storId = 0;
    int a = 0;
    int b = 0;
};

// The opening balance goes through the ordinary store, and a warehouse needs one before it takes a
// receipt. A has 7 in all, as two lines and so two lots. Each call needs a new symbol, because the
// goods symbols are built from it.
inline Fixture makeFixture(QSqlDatabase& db, const QString& symbol)
{
    Fixture f;
    f.storId = addWarehouse(db, symbol);
    f.a = addGoods(db, symbol + QStringLiteral("-A"), QStringLiteral("Śruba M6 \"ocynk\" 50%"));
    f.b = addGoods(db, symbol + QStringLiteral("-B"), QStringLiteral("Nakrętka_M6"));
    store(db, mdBO, f.storId, {{f.a, 3}, {f.a, 4}, {f.b, 10}}, QDate(2024, 1, 2));
    return f;
}

// --- the cases --------------------------------------------------------------------------------

inline void CheckLotExamples(QSqlDatabase& db)
{
    // QCOMPARE and QVERIFY return only from the function they stand in, so after a failed check
    // the calling test slot runs on and should have nothing left to do.
    const Fixture f = makeFixture(db, QStringLiteral("LOT"));
    // A receipt of two lines of one product made two lots.
    QCOMPARE(lotQuantities(db, f.storId, f.a), (QList<Money>{q4(3), q4(4)}));
    // The older lot goes first: 5 takes all 3 of it and 2 of the 4, leaving 0 and 2. One line thus
    // becomes two parts, positive in the result and negative in the stored items.
    const TStoreResult r = store(db, mdRW, f.storId, {{f.a, 5}});
    QCOMPARE(lotQuantities(db, f.storId, f.a), (QList<Money>{q4(0), q4(2)}));
    QCOMPARE(r.lines.size(), 1);
    QCOMPARE(r.lines[0].size(), 2);
    QCOMPARE(r.lines[0][0].quantity, q4(3));
    QCOMPARE(r.lines[0][1].quantity, q4(2));
    QCOMPARE(text(db, QStringLiteral("SELECT COUNT(*) FROM `stordoc_item` WHERE `stordoc_id` = ?"), {r.docId}), QStringLiteral("2"));
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT `quantity` FROM `stordoc_item` WHERE `stordoc_id` = ? ORDER BY `stordocitem_id`"));
    q.addBindValue(r.docId);
    QVERIFY(q.exec());
    QList<Money> items;
    while (q.next())
        items << Money::fromReal(q.value(0).toDouble());
    QCOMPARE(items, (QList<Money>{q4(-3), q4(-2)}));
    // Exactly a lot's quantity: the lot is emptied and the next one is not visited.
    const TStoreResult exact = store(db, mdRW, f.storId, {{f.b, 10}});
    QCOMPARE(exact.lines[0].size(), 1);
    QCOMPARE(stock(db, f.storId, f.b), Money());
    // A fraction of a unit is kept to four places.
    store(db, mdPW, f.storId, {{f.b, 1.25}});
    // 0.1 has no exact binary form; 1.25 - 0.1 = 1.15 can be compared for equality because both
    // sides are Money.
    store(db, mdRW, f.storId, {{f.b, 0.1}});
    QCOMPARE(stock(db, f.storId, f.b), q4(1.15));
    // Without dates the lot's dates are null.
    QCOMPARE(text(db, QStringLiteral("SELECT COUNT(*) FROM `storeprod` WHERE `stor_id` = ? AND `made` IS NULL AND "
                                     "`expiry` IS NULL"), {f.storId}),
             text(db, QStringLiteral("SELECT COUNT(*) FROM `storeprod` WHERE `stor_id` = ?"), {f.storId}));
}

inline void CheckShortage(QSqlDatabase& db)
{
    // The fixture holds 7 of A and 10 of B, so 4 of B could be issued but 8 of A could not.
    const Fixture f = makeFixture(db, QStringLiteral("SHORT"));
    TDokMagazynowy dok;
    // The first line could be served; the second cannot, so neither is.
    fillDoc(db, dok, mdRW, f.storId, {{f.b, 4}, {f.a, 8}}, QDate(2024, 3, 1));
    // Taken after fillDoc, so the comparison covers what Store does and not what preparing the
    // document wrote.
    const QString before = footprint(db);
    const QString numer = dok.Numer();
    TStorDokStore s(db, 1);
    QString msg;
    // If nothing is thrown, msg stays empty and the comparison after the block fails.
    try {
        s.Store(dok);
    } catch (const KvError& e) {
        msg = e.message();
    }
    QCOMPARE(msg, QStringLiteral("Brak odpowiedniej ilości towaru w magazynie. Towar: SHORT-A"));
    QCOMPARE(footprint(db), before);
    // The object has to be as unchanged as the tables: no key, the same number, and no lot even on
    // the line that could be served.
    QCOMPARE(dok.ID(), -1);
    QCOMPARE(dok.Numer(), numer);
    QCOMPARE(dok.Line(0)->StoreProdID, -1);
    QCOMPARE(dok.Line(1)->StoreProdID, -1);
    // Refused before the transaction: no lines; and the rules of the opening balance.
    dok.Towary().Clear();
    try {
        s.Store(dok);
        QFAIL("stored a document without lines");
    } catch (const KvError& e) {
        QCOMPARE(e.message(), QStringLiteral("Dokument nie zawiera żadnych pozycji i nie może być wystawiony."));
    }
    try {
        store(db, mdBO, f.storId, {{f.a, 1}});
        QFAIL("a second opening balance was stored");
    } catch (const KvError& e) {
        QCOMPARE(e.message(), OpeningBalanceRefusal());
    }
    const int empty = addWarehouse(db, QStringLiteral("EMPTY"));
    try {
        store(db, mdPW, empty, {{f.a, 1}});
        QFAIL("a receipt was stored on a warehouse without its opening balance");
    } catch (const KvError& e) {
        QCOMPARE(e.message(), EmptyWarehouseRefusal());
    }
    // Only the counts of documents, lots, items and addresses are compared. Preparing the refused
    // documents may have added counters, which would change the fifth field and the end of the
    // text.
    QCOMPARE(footprint(db).section(QLatin1Char(' '), 0, 3), before.section(QLatin1Char(' '), 0, 3));
}

inline void RollbackRows()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<TStoreStep>("failAt");
    QTest::addColumn<int>("failLine");
    QTest::newRow("PZ: new address record") << int(mdPZ) << TStoreStep::CounterpartyAddress << -1;
    QTest::newRow("PZ: document row") << int(mdPZ) << TStoreStep::DocumentRow << -1;
    QTest::newRow("PZ: counter") << int(mdPZ) << TStoreStep::Counter << -1;
    QTest::newRow("PZ: second lot") << int(mdPZ) << TStoreStep::Lot << 1;
    QTest::newRow("PZ: second line") << int(mdPZ) << TStoreStep::Line << 1;
    QTest::newRow("PZ: commit") << int(mdPZ) << TStoreStep::Commit << -1;
    QTest::newRow("WZ: document row") << int(mdWZ) << TStoreStep::DocumentRow << -1;
    QTest::newRow("WZ: lot of the second line") << int(mdWZ) << TStoreStep::LotTaken << 1;
    QTest::newRow("WZ: line of the second line") << int(mdWZ) << TStoreStep::Line << 1;
    QTest::newRow("WZ: commit") << int(mdWZ) << TStoreStep::Commit << -1;
}

// Breaks a store off at the given step, checks that tables and object are unchanged, then stores
// the same object again. The tag must differ from row to row, because the warehouse, goods and
// customer symbols come from it.
inline void CheckRollback(QSqlDatabase& db, const QString& tag)
{
    QFETCH(int, kind);
    QFETCH(TStoreStep, failAt);
    QFETCH(int, failLine);
    const Fixture f = makeFixture(db, tag);
    const int kontr = addCustomer(db, tag);
    QVERIFY(kontr > 0);
    const Money a0 = stock(db, f.storId, f.a);
    const Money b0 = stock(db, f.storId, f.b);
    TDokMagazynowy dok;
    // 5 of A reaches over both lots of the fixture, 3 and 4, so an issue changes more than one lot
    // of a product. The second line is the one failLine 1 points to.
    fillDoc(db, dok, kind, f.storId, {{f.a, 5}, {f.b, 2}}, QDate(2024, 4, 9), kontr);
    // Preparing the document made its counter; the store must leave everything as it is now.
    const QString before = footprint(db);
    const QString numer = dok.Numer();
    // The old key must be back after the failure, or the second store could refer to an address
    // record that was rolled back.
    const int adr = dok.Kontrahent().AdrId;
    TStorDokStore s(db, 1);
    // The hook gets the step and the line index; throwing from it acts as a failure at exactly
    // that point.
    s.BeforeStep = [&](TStoreStep st, int line) {
        if (st == failAt && (failLine < 0 || line == failLine))
            throw KvError(QStringLiteral("przerwane"));
    };
    QVERIFY_THROWS_EXCEPTION(KvError, s.Store(dok));
    QCOMPARE(footprint(db), before);
    QCOMPARE(dok.ID(), -1);
    QCOMPARE(dok.Numer(), numer);
    QCOMPARE(dok.Kontrahent().AdrId, adr);
    QCOMPARE(dok.Line(0)->StoreProdID, -1);
    QCOMPARE(dok.Line(1)->StoreProdID, -1);
    // The same document stored again leaves the stock exact.
    s.BeforeStep = {};
    // The hook is empty now, and the object has kept no key or lots from the first try, so this
    // runs like a first store.
    const TStoreResult r = s.Store(dok);
    // From 7 of A and 10 of B a receipt ends at 12 and 12, an issue at 2 and 8.
    const Money sign = IsReceiptKind(kind) ? Money::fromUnits(1) : Money::fromUnits(-1);
    QCOMPARE(stock(db, f.storId, f.a), a0 + sign * q4(5));
    QCOMPARE(stock(db, f.storId, f.b), b0 + sign * q4(2));
    // The warehouse is new, so number 1 shows that the broken attempt used none up.
    QCOMPARE(r.numNum, 1);
    QCOMPARE(dok.ID(), r.docId);
    QCOMPARE(dok.Line(1)->StoreProdID, r.lines[1].last().lotId);
    QCOMPARE(count(db, QStringLiteral("kontr_adr")) > 0, true);
}

inline void CheckNumbers(QSqlDatabase& db)
{
    // A number is made of kind, running number, warehouse symbol, month and year. The running
    // number restarts with the year, not the month: PZ gets 0001 in March 2024, 0002 in July and
    // 0001 again in January 2025.
    const int storId = addWarehouse(db, QStringLiteral("MAG1"));
    const int g = addGoods(db, QStringLiteral("NUM"), QStringLiteral("Numerowany"));
    const int kontr = addCustomer(db, QStringLiteral("NUMK"));
    QCOMPARE(store(db, mdBO, storId, {{g, 100}}, QDate(2024, 1, 2)).numer, QStringLiteral("BO/0001/MAG1/01/2024"));
    QCOMPARE(store(db, mdPZ, storId, {{g, 1}}, QDate(2024, 3, 5), kontr).numer, QStringLiteral("PZ/0001/MAG1/03/2024"));
    // A refused document takes no number.
    QVERIFY_THROWS_EXCEPTION(KvError, store(db, mdWZ, storId, {{g, 1000}}, QDate(2024, 3, 6), kontr));
    // The refused issue asked for 1000 with 101 in stock; this one still gets 0001.
    QCOMPARE(store(db, mdWZ, storId, {{g, 1}}, QDate(2024, 3, 6), kontr).numer, QStringLiteral("WZ/0001/MAG1/03/2024"));
    QCOMPARE(store(db, mdPZ, storId, {{g, 1}}, QDate(2024, 7, 1), kontr).numer, QStringLiteral("PZ/0002/MAG1/07/2024"));
    QCOMPARE(store(db, mdPZ, storId, {{g, 1}}, QDate(2025, 1, 3), kontr).numer, QStringLiteral("PZ/0001/MAG1/01/2025"));
    // The same customer with the same name and address keeps one address record, NIP or not.
    QCOMPARE(text(db, QStringLiteral("SELECT COUNT(*) FROM `kontr_adr` WHERE `kontr_id` = ?"), {kontr}), QStringLiteral("1"));
    // Internal documents have no counterparty.
    const TStoreResult rw = store(db, mdRW, storId, {{g, 1}}, QDate(2025, 1, 4), kontr);
    // The call did pass a customer, so the NULLs show that for this kind the counterparty is left
    // out of the stored row.
    QCOMPARE(text(db, QStringLiteral("SELECT COUNT(*) FROM `storedoc` WHERE `stordoc_id` = ? AND `kontr_id` IS NULL AND "
                                     "`kontradr_id` IS NULL"), {rw.docId}),
             QStringLiteral("1"));
}

inline void CheckContentsAndHistory(QSqlDatabase& db)
{
    // After both documents there are 10.5 of normal, 9 of low and 0 of zero, each with limit 10,
    // and 5 of nolimit. The fifth product has no lot and must be absent from every list below.
    const int storId = addWarehouse(db, QStringLiteral("VIEW"));
    const int normal = addGoods(db, QStringLiteral("V-NORM"), QStringLiteral("Normalny"), 10);
    const int low = addGoods(db, QStringLiteral("V-LOW"), QStringLiteral("Niski"), 10);
    const int zero = addGoods(db, QStringLiteral("V-ZERO"), QStringLiteral("Zerowy"), 10);
    const int nolimit = addGoods(db, QStringLiteral("V-NOLIM"), QStringLiteral("Bez limitu"));
    addGoods(db, QStringLiteral("V-NEVER"), QStringLiteral("Nigdy w magazynie"));
    store(db, mdBO, storId, {{normal, 10.5}, {low, 10}, {zero, 2}, {nolimit, 5}}, QDate(2024, 1, 1));
    const TStoreResult rw = store(db, mdRW, storId, {{zero, 2}, {low, 1}}, QDate(2024, 2, 1));
    auto ids = [&](const TStockQuery& q) {
        QList<int> out;
        for (const TStockRow& r : ReadStock(db, q, 0, 100))
            out << r.goods.id;
        return out;
    };
    TStockQuery q;
    q.storId = storId;
    // A fresh query takes the normal and low groups but not shortage; a product without a limit
    // belongs to none of the three.
    QCOMPARE(ids(q), (QList<int>{normal, low}));
    q.shortage = true;
    QCOMPARE(ids(q), (QList<int>{normal, low, zero}));
    // With all three switched off nothing is filtered by group, so the product without a limit
    // appears too.
    q.normal = q.low = q.shortage = false;
    QCOMPARE(ids(q), (QList<int>{normal, low, zero, nolimit}));
    q.order = TStockOrder::Nazwa;
    QCOMPARE(ids(q), (QList<int>{nolimit, low, normal, zero}));
    const std::optional<TStockRow> lowRow = ReadStockRow(db, storId, low);
    // 9 is under the limit of 10 and raises the alert; 10.5 does not, and 0 does.
    QVERIFY(lowRow && lowRow->Alert());
    QVERIFY(!ReadStockRow(db, storId, normal)->Alert());
    QVERIFY(ReadStockRow(db, storId, zero)->Alert());
    // The history: the latest first; one product's history shows only its lines.
    THistoryQuery h;
    h.storId = storId;
    const QList<TStorDocRow> docs = ReadStorDocs(db, h);
    QCOMPARE(docs.size(), 2);
    QCOMPARE(docs[0].id, rw.docId);
    h.mode = TStorHistShowMode::shTowar;
    h.slaveId = normal;
    QCOMPARE(ReadStorDocs(db, h).size(), 1);
    // docs[1] is the opening balance; of its four lines the product filter leaves one.
    QCOMPARE(ReadStorDocItems(db, docs[1].id, TStorHistShowMode::shTowar, normal).size(), 1);
    h.mode = TStorHistShowMode::shAll;
    // slaveId still holds normal but plays no part in shAll mode: the issue is found although it
    // has no line of that product.
    h.kinds = {mdRW};
    QCOMPARE(ReadStorDocs(db, h).size(), 1);
    // Reopened, an issue prints its quantities as stored: negative.
    TDokMagazynowy dok;
    QVERIFY(LoadStorDok(db, rw.docId, dok));
    QCOMPARE(dok.Towary().Count(), 2);
    QCOMPARE(dok.Towary().Item(0)->Ilosc(), -2.0);
    QCOMPARE(dok.Numer(), rw.numer);
    QCOMPARE(dok.Magazyn().Symbol(), QStringLiteral("VIEW"));
}

// --- processes issuing at once ---------------------------------------------------------------

struct CliRun {
    int status = -1;
    QString out, err;
};

// Returns as soon as the program is started, so several can run together. The caller owns the
// process and has to wait for it, read its output and delete it.
inline QProcess* startCli(const QStringList& args, const QString& password = {})
{
    auto* p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password travels in the environment and not in the arguments, which process lists show.
    // An empty one leaves the variable as inherited.
    if (!password.isEmpty())
        env.insert(QStringLiteral("KALVERO_DB_PASSWORD"), password);
    p->setProcessEnvironment(env);
    p->start(QCoreApplication::applicationDirPath() + QStringLiteral("/kalvero2-cli"), args);
    return p;
}

// Four processes each issue single units from a lot of 25, ten times each: 25 issues succeed,
// 15 are refused for stock, the lot ends at 0, the numbers run 1..25 without gaps or twins.
inline void CheckConcurrentIssues(QSqlDatabase& db, const QString& dbSpec, const QString& password = {})
{
    const int storId = addWarehouse(db, QStringLiteral("CONC"));
    const int g = addGoods(db, QStringLiteral("CONC-1"), QStringLiteral("Współbieżny"));
    store(db, mdBO, storId, {{g, 25}}, QDate(2024, 5, 1));
    const QString lineSpec = QString::number(g) + QStringLiteral(":1");
    int ok = 0;
    int refused = 0;
    QStringList numbers;
    QStringList failures;
    // Each process runs its issues one after another; the four run side by side.
    const int rounds = 10;
    // Every issue is a process of its own. A round starts four and waits for all of them before
    // the next begins, which makes 40 attempts.
    for (int round = 0; round < rounds; ++round) {
        QList<QProcess*> procs;
        for (int i = 0; i < 4; ++i)
            procs << startCli({QStringLiteral("stock"), QStringLiteral("doc"), dbSpec, QStringLiteral("RW"),
                               QStringLiteral("--warehouse"), QStringLiteral("CONC"), QStringLiteral("--line"), lineSpec,
                               QStringLiteral("--date"), QStringLiteral("2024-05-02")},
                              password);
        for (QProcess* p : procs) {
            QVERIFY(p->waitForFinished(60000));
            const QString out = QString::fromUtf8(p->readAllStandardOutput());
            const QString err = QString::fromUtf8(p->readAllStandardError());
            // Success is exit code 0 with the number in the JSON output, and a shortage is known
            // by its message. Other errors are collected apart, so that a lock timeout, for
            // example, does not pass as a refusal.
            if (p->exitCode() == 0) {
                ++ok;
                numbers << QJsonDocument::fromJson(out.toUtf8()).object().value(QStringLiteral("number")).toString();
            } else if (err.contains(QStringLiteral("Brak odpowiedniej ilości towaru w magazynie. Towar: CONC-1"))) {
                ++refused;
            } else {
                failures << err;
            }
            delete p;
        }
        QVERIFY(stock(db, storId, g) >= Money());
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("\n"))));
    QCOMPARE(ok, 25);
    QCOMPARE(refused, 4 * rounds - 25);
    QCOMPARE(stock(db, storId, g), Money());
    // Numbers arrive in no fixed order. Padding to four digits makes text order equal numeric
    // order, so after sorting a gap or a twin shows as a mismatch.
    std::sort(numbers.begin(), numbers.end());
    QStringList expected;
    for (int n = 1; n <= 25; ++n)
        expected << QStringLiteral("RW/%1/CONC/05/2024").arg(n, 4, 10, QLatin1Char('0'));
    QCOMPARE(numbers, expected);
    // The CLI reads what it stored.
    QProcess* list = startCli({QStringLiteral("stock"), QStringLiteral("list"), dbSpec, QStringLiteral("--warehouse"),
                               QStringLiteral("CONC")},
                              password);
    QVERIFY(list->waitForFinished(60000));
    const QJsonArray rows = QJsonDocument::fromJson(list->readAllStandardOutput()).array();
    delete list;
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].toObject().value(QStringLiteral("quantity")).toDouble(), 0.0);
    QProcess* history = startCli({QStringLiteral("stock"), QStringLiteral("history"), dbSpec, QStringLiteral("--goods"),
                                  QString::number(g)},
                                 password);
    QVERIFY(history->waitForFinished(60000));
    const QJsonArray docs = QJsonDocument::fromJson(history->readAllStandardOutput()).array();
    delete history;
    QCOMPARE(docs.size(), 26); // the opening balance and the 25 issues
    // The history runs from the latest back, which puts the opening balance of 1 May last.
    QCOMPARE(docs.last().toObject().value(QStringLiteral("kind")).toString(), QStringLiteral("BO"));
}

} // namespace whtest
