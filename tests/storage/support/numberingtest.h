#pragma once

// Several processes issuing documents from one numbering scheme at once, for the SQLite and the
// server tests of numbering. The test executable starts copies of itself as workers; a worker
// sees KV_NUM_WORKER in its environment and runs RunNumberingWorker() instead of the tests.

#include <cstdio>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include "document/dokleaves.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "storage/dbtransaction.h"
#include "storage/numbering.h"
#include "storage/sqlitecollation.h"

namespace numtest {

// Issued documents of the workers: type 30, dated in one month.
inline constexpr int kDokTyp = 30;
inline QDate IssueDate()
{
    return QDate(2024, 5, 20);
}
// The type whose scheme the workers of the "create" mode make.
inline constexpr int kNewTyp = 31;

inline QSqlDatabase OpenConnection(const QString& driver, const QString& target, const QString& connName)
{
    QSqlDatabase db;
    if (driver == QLatin1String("sqlite")) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connName);
        db.setDatabaseName(target);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000"));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), connName);
        db.setHostName(qEnvironmentVariable("KV_MARIADB_HOST"));
        db.setPort(qEnvironmentVariableIntValue("KV_MARIADB_PORT"));
        db.setUserName(qEnvironmentVariable("KV_MARIADB_USER"));
        db.setPassword(qEnvironmentVariable("KV_MARIADB_PASSWORD"));
        db.setDatabaseName(target);
    }
    if (!db.open())
        throw KvError(db.lastError().text());
    if (driver == QLatin1String("sqlite"))
        RegisterNoCaseCollation(db);
    return db;
}

// One issue: number, document row, commit; or roll back instead.
inline TIssuedNumber IssueOne(TNumbering& numbering, int numerId, bool rollBack)
{
    QSqlDatabase& db = numbering.Database();
    std::unique_ptr<TDokSprzedazy> dok = DokClassFor(kDokTyp);
    dok->SetDataWyst(IssueDate());
    dok->NumerId = numerId;
    TDbTransaction tr(db);
    const TIssuedNumber n = numbering.IssueNumber(*dok);
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("INSERT INTO `dokument` (`user_id`, `dok_typ`, `numer`, `num_num`, `num_rok_mies`, "
                       "`datawyst`, `guid`) VALUES (:p1, :p2, :p3, :p4, :p5, :p6, :p7)"));
    q.bindValue(0, 1);
    q.bindValue(1, kDokTyp);
    q.bindValue(2, n.numer);
    q.bindValue(3, n.num_num);
    q.bindValue(4, n.num_rok_mies);
    q.bindValue(5, IssueDate().toString(Qt::ISODate));
    q.bindValue(6, QUuid::createUuid().toString(QUuid::WithBraces).toUpper());
    if (!q.exec())
        throw KvError(q.lastError().text());
    if (rollBack)
        tr.Rollback();
    else
        tr.Commit();
    return n;
}

// The worker's part: waits for the go file, then issues KV_NUM_COUNT documents, rolling back
// every tenth. Prints the number it committed.
inline int RunNumberingWorker()
{
    try {
        const QString driver = qEnvironmentVariable("KV_NUM_DRIVER");
        const QString target = qEnvironmentVariable("KV_NUM_TARGET");
        const int count = qEnvironmentVariableIntValue("KV_NUM_COUNT");
        const int scheme = qEnvironmentVariableIntValue("KV_NUM_SCHEME");
        const QString go = qEnvironmentVariable("KV_NUM_GO");
        QSqlDatabase db = OpenConnection(driver, target, QStringLiteral("worker"));
        TNumbering numbering(db);
        for (int wait = 0; !QFile::exists(go); ++wait) {
            if (wait > 6000)
                throw KvError(QStringLiteral("no start signal"));
            QThread::msleep(5);
        }
        if (qEnvironmentVariable("KV_NUM_MODE") == QLatin1String("create")) {
            // The first documents of a type without a scheme, on every workstation at once.
            std::unique_ptr<TDokSprzedazy> dok = DokClassFor(kNewTyp);
            numbering.ProvisionalNumber(*dok, -1);
            printf("%d\n", dok->NumerId);
            return 0;
        }
        int committed = 0;
        for (int i = 0; i < count; ++i) {
            const bool rollBack = i % 10 == 9;
            // Half of them find the scheme through its type.
            IssueOne(numbering, i % 2 ? scheme : -1, rollBack);
            if (!rollBack)
                ++committed;
        }
        printf("%d\n", committed);
        return 0;
    } catch (const KvError& e) {
        fprintf(stderr, "worker: %s\n", e.what());
        return 2;
    }
}

// Starts `workers` copies of this program against one database and waits for them. Returns the
// number of documents they committed; throws with the workers' output when one fails.
inline int RunWorkers(const QString& driver, const QString& target, int scheme, int workers, int count,
                      const QString& scratchDir, const QString& mode = QString(),
                      QStringList* outputs = nullptr)
{
    const QString go = scratchDir + QStringLiteral("/go");
    QFile::remove(go);
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int w = 0; w < workers; ++w) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KV_NUM_WORKER"), QString::number(w));
        env.insert(QStringLiteral("KV_NUM_DRIVER"), driver);
        env.insert(QStringLiteral("KV_NUM_TARGET"), target);
        env.insert(QStringLiteral("KV_NUM_COUNT"), QString::number(count));
        env.insert(QStringLiteral("KV_NUM_SCHEME"), QString::number(scheme));
        env.insert(QStringLiteral("KV_NUM_GO"), go);
        env.insert(QStringLiteral("KV_NUM_MODE"), mode);
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(), {});
        if (!p->waitForStarted(20000))
            throw KvError(QStringLiteral("worker did not start"));
        procs.push_back(std::move(p));
    }
    // Every worker is connected and waiting; release them together.
    QThread::msleep(300);
    QFile f(go);
    f.open(QIODevice::WriteOnly);
    f.close();
    int total = 0;
    QString failures;
    for (auto& p : procs) {
        if (!p->waitForFinished(240000))
            p->kill();
        const QString out = QString::fromUtf8(p->readAllStandardOutput()).trimmed();
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
            failures += QString::fromUtf8(p->readAllStandardError()) + QLatin1Char('\n');
        else
            total += out.toInt();
        if (outputs)
            *outputs << out;
    }
    QFile::remove(go);
    if (!failures.isEmpty())
        throw KvError(failures);
    return total;
}

// The counters and number texts of the stored documents of the workers' type.
struct TStoredNumbers {
    QList<int> counters;
    QStringList numbers;
};

inline TStoredNumbers StoredNumbers(QSqlDatabase& db)
{
    TStoredNumbers s;
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("SELECT `num_num`, `numer` FROM `dokument` WHERE `dok_typ` = :p1 ORDER BY `num_num`"));
    q.bindValue(0, kDokTyp);
    if (!q.exec())
        throw KvError(q.lastError().text());
    while (q.next()) {
        s.counters << q.value(0).toInt();
        s.numbers << q.value(1).toString();
    }
    return s;
}

} // namespace numtest
