#pragma once

#include <QtTest>

#include <QSqlQuery>

#include "document/kverror.h"
#include "document/variablelist.h"
#include "ksef/ksefstore.h"
#include "storage/dbupgrade.h"
#include "storage/schema.h"

// The checks of the state table shared by the SQLite and the server test: the upgrade step
// makes the table where it is missing, the file is kept byte for byte and never replaced once
// it has left, and the KSeF number is kept.
inline void CheckKsefStore(QSqlDatabase& db, TVariableList* settings, const QString& baseId)
{
    QVERIFY(ExistingTables(db).contains("ksef_dokument", Qt::CaseInsensitive));
    // The step on a database that lacks the table.
    QVERIFY(QSqlQuery(db).exec("DROP TABLE ksef_dokument"));
    {
        TAppDataUpdater up(db, settings, baseId);
        up.RunStep(TAppDataUpdater::AppDbVersion);
    }
    QVERIFY(ExistingTables(db).contains("ksef_dokument", Qt::CaseInsensitive));
    QCOMPARE(settings->GetInt("AppDbVersion"), TAppDataUpdater::AppDbVersion);
    {
        // Run again it leaves the table alone.
        TAppDataUpdater up(db, settings, baseId);
        up.RunStep(TAppDataUpdater::AppDbVersion);
    }

    TKsefStore store(db);
    QVERIFY(!store.Load(7));
    QCOMPARE(store.State(7), TKsefStan::Unsent);
    QCOMPARE(store.KsefNumber(7), QString());

    // Bytes with a NUL, a high byte and a CR stay exactly as they were.
    const QByteArray bytes = QByteArray("<?xml version=\"1.0\"?>\r\n<Faktura>Zażółć & \"x\"</Faktura>\n") +
                             QByteArray("\0\xff", 2);
    store.StoreFa3(7, bytes);
    auto row = store.Load(7);
    QVERIFY(row);
    QCOMPARE(row->Fa3, bytes);
    QCOMPARE(row->Fa3Sha256, TKsefStore::Sha256Hex(bytes));
    QCOMPARE(row->Stan, TKsefStan::Unsent);
    QVERIFY(!row->OfflineCert);

    // An unsent file may be made again.
    store.StoreFa3(7, "<a/>");
    QCOMPARE(store.Load(7)->Fa3, QByteArray("<a/>"));

    const QString nr = QStringLiteral("5265877635-20270104-0100001AF629-AF");
    store.SetKsefNumber(7, nr);
    QCOMPARE(store.State(7), TKsefStan::Accepted);
    QCOMPARE(store.KsefNumber(7), nr);
    QVERIFY(store.Load(7)->AcceptedAt.isValid());

    // Accepted: the stored file is what was sent and stays.
    QString err;
    try {
        store.StoreFa3(7, "<b/>");
    } catch (const KvError& e) {
        err = e.message();
    }
    QVERIFY2(err.contains("nie może zostać zmieniony"), qPrintable(err));
    QCOMPARE(store.Load(7)->Fa3, QByteArray("<a/>"));

    // An offline file is kept as handed over.
    store.StoreFa3(8, "<c/>", TKsefStan::Offline);
    QCOMPARE(store.State(8), TKsefStan::Offline);
    QVERIFY_THROWS_EXCEPTION(KvError, store.StoreFa3(8, "<d/>"));

    // No number for a document without a file.
    QVERIFY_THROWS_EXCEPTION(KvError, store.SetKsefNumber(9, nr));
}
