// Writes the databases of older versions used by the upgrade tests, as SQL dumps of one
// statement per line: tests/data/storage/sqlite_vN.sql and mysql_vN.sql for every version before
// the current one.
// Run through scripts/make-db-fixtures.sh, which starts the test server for the MySQL dumps.
#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include "document/kverror.h"
#include "storage/dbupgrade.h"
#include "support/storagetest.h"

// Opening with WriteOnly truncates, so a fixture from an earlier run is replaced whole. A file
// that cannot be opened throws KvError, which main turns into exit code 1.
static void Write(const QString& file, const QString& text)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        throw KvError(QStringLiteral("cannot write ") + file);
    f.write(text.toUtf8());
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(KV_TEST_DATA "/storage");
    const bool server = ServerParams().valid();
    try {
        for (int v = 0; v < TAppDataUpdater::AppDbVersion; ++v) {
            QTemporaryDir dir;
            const QString conn = QStringLiteral("fixture_sqlite_%1").arg(v);
            {
                QSqlDatabase db = OpenPlainSqlite(dir.filePath("f.sqlite"), conn);
                BuildOldDatabase(db, TDbDialect::SQLite, v);
                Write(QStringLiteral("%1/sqlite_v%2.sql").arg(out).arg(v), DumpDatabase(db, TDbDialect::SQLite));
            }
            RemoveQtConnection(conn);
            if (!server)
                continue;
            TServerDatabase sdb(QStringLiteral("fixture%1").arg(v));
            const QString sconn = QStringLiteral("fixture_mysql_%1").arg(v);
            {
                QSqlDatabase db = sdb.Open(sconn);
                BuildOldDatabase(db, TDbDialect::MySQL, v);
                Write(QStringLiteral("%1/mysql_v%2.sql").arg(out).arg(v), DumpDatabase(db, TDbDialect::MySQL));
            }
            RemoveQtConnection(sconn);
        }
    } catch (const KvError& e) {
        QTextStream(stderr) << e.message() << " " << e.detail() << "\n";
        return 1;
    }
    if (!server)
        QTextStream(stderr) << "KV_MARIADB_* not set: only the SQLite fixtures were written\n";
    return 0;
}
