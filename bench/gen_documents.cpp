// Generates a SQLite database of the program with many issued documents: for benchmarks and
// for trying the documents table by hand. Run through scripts/gen-documents.sh.
#include <cstdio>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "docgen.h"
#include "document/kverror.h"
#include "storage/conndef.h"
#include "storage/connection.h"
#include "storage/connsettings.h"
#include "storage/documentlist.h"

// Returns 0 on success, 1 when the database work throws KvError and 2 for bad arguments.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program's own name counts as the first argument, so FILE and COUNT make three.
    if (args.size() < 3) {
        std::fprintf(stderr, "kv_gen_documents FILE COUNT [END-DATE yyyy-mm-dd]\n");
        return 2;
    }
    const QString file = QFileInfo(args.at(1)).absoluteFilePath();
    TDocGenOptions o;
    // Text that is not a number gives 0, which the check below refuses.
    o.count = args.at(2).toInt();
    // Text that does not match the ISO format gives an invalid date, refused below as well.
    // Documents are spread over the three years up to this date.
    if (args.size() > 3)
        o.end = QDate::fromString(args.at(3), Qt::ISODate);
    o.templateFile = QStringLiteral(KV_SOURCE_DIR "/tests/data/documents/faktura_eur.xml");
    if (o.count < 1 || !o.end.isValid()) {
        std::fprintf(stderr, "bad count or date\n");
        return 2;
    }
    // Removed only after the arguments have passed, so a mistyped call leaves an existing database
    // alone. Starting from a new file matters because the generator numbers its rows from 1.
    QFile::remove(file);
    try {
        // Declared before the module that uses the folder, so it is deleted after the module is
        // gone.
        QTemporaryDir dir;
        TBasicConnSettings settings;
        TAnyDacModule module(dir.path() + QLatin1Char('/'), &settings);
        UseApplicationSchema(module);
        TConnDef def;
        def.SetParam(QStringLiteral("DriverID"), QStringLiteral("LocSQLiteDriver"));
        def.SetParam(QStringLiteral("Database"), file);
        def.SetParam(QStringLiteral("OpenMode"), QStringLiteral("CreateUTF16"));
        def.SetParam(QStringLiteral("DateTimeFormat"), QStringLiteral("String"));
        def.SetName(module.MakeConnDefName(def));
        module.ConnDefs().Add(def);
        module.OpenDatabase(module.MainADConnection(), def.Name());
        QSqlDatabase& db = module.MainADConnection().Db();
        EnsureDocumentListIndexes(db);
        GenerateDocuments(db, o);
    } catch (const KvError& e) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(e.message()), qPrintable(e.detail()));
        return 1;
    }
    std::printf("%s: %d documents\n", qPrintable(file), o.count);
    return 0;
}
