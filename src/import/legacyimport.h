#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class TDokServices;

// What the transfer tells the one who runs it. Every member may be empty.
struct TLegacyImportEvents {
    std::function<void(const QString& text)> Status;
    std::function<void(int position, int maximum)> Progress;
    // One log line: a caption and a text.
    std::function<void(const QString& caption, const QString& text)> Log;
    // Asked before every row; true stops the transfer (the dialog lets its window work in it).
    std::function<bool()> Cancelled;
};

// How one legacy table went.
struct TLegacyTableCount {
    QString File;    // "kontrahent.dbf"; the document passes are "dokument.dbf (przebieg I)", "(... II)"
    QString Caption; // the log caption
    int Rows = 0;    // rows walked (deleted records are not rows)
    int Stored = 0;  // rows written
    int Failed = 0;  // rows logged as failed
};

struct TLegacyImportResult {
    bool Ok = false;
    QString Error; // why the transfer as a whole failed
    std::vector<TLegacyTableCount> Tables;
};

// The sixteen tables of the previous generation's folder, in the order they are opened.
const QStringList& LegacyTableFiles();

// The folder the transfer offers first: the stored "DBPath" when the program of the previous
// generation left one, else `roamingAppData` + "BazaDanych".
QString LegacyDbFolderProposal(const QString& storedDbPath, const QString& roamingAppData);
// Whether `folder` holds the previous generation's database (its document table).
bool LegacyDbFolderExists(const QString& folder);

// The transfer of the previous generation's dBASE folder into the open database, table by table,
// in one transaction: it commits only when every table was walked; a cancel or a failure outside
// the rows leaves the database as it was. A bad row is logged and skipped. The legacy files are
// only read: opened read-only, index files left alone.
class TLegacyImport {
public:
    // `services` is what the document loader reads its defaults from; `userId` (> 0) is stamped on
    // the document rows.
    TLegacyImport(QSqlDatabase db, std::shared_ptr<TDokServices> services, TLegacyImportEvents events,
                  int userId = 0);
    ~TLegacyImport();

    TLegacyImportResult Run(const QString& folder);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
