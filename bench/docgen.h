#pragma once

#include <memory>

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include "storage/connsettings.h"

class TAnyDacModule;

// Fills a database of the program's schema with `count` issued documents (and their buyers and
// payment rows) of the shape the issuing code writes: each row carries a copy of the document
// in `templateFile` with its own GUID, number, type, dates, buyer and amounts. Rows are written
// in bulk in one transaction. Throws KvError.
struct TDocGenOptions {
    int count = 1000;
    int customers = 0; // 0: count / 20, at least 10
    unsigned seed = 2026;
    QDate end = QDate::currentDate();
    int years = 3;
    QString templateFile;
};
void GenerateDocuments(QSqlDatabase& db, const TDocGenOptions& options);

// A generated database kept in "bench-data" of the folder the benchmark runs in, between runs
// (generating 100,000 documents takes minutes), and opened once per run.
struct TBenchDb {
    TBasicConnSettings settings;
    std::unique_ptr<TAnyDacModule> module;
    QTemporaryDir dir;
    QSqlDatabase& db();
    ~TBenchDb();
};
// Opens "bench-data/<name>-<options.count>.sqlite" with the documents table's indexes,
// generating its documents when the file is new.
void OpenBenchDb(TBenchDb& b, const QString& name, const TDocGenOptions& options);
