#pragma once

#include <memory>

#include <QSqlDatabase>

class Money;
class QString;
class TPodmiot;
class TTowar;

// What issuing writes into the master-data tables: the goods, customers and units a document
// names. The document store lives here, below the master-data library that owns those tables;
// that library implements this and installs its writer, so each table keeps one writer.
class TMasterDataWriter {
public:
    virtual ~TMasterDataWriter() = default;

    // Goods typed by hand: the record holding exactly this symbol and name, else a new record
    // with the line's price in `waluta` and its second name in language `jezyk`. The key goes
    // onto the line.
    virtual void AddIssuedGoods(TTowar& line, const QString& waluta, int jezyk) = 0;
    // Takes `qty` off the stock figure of a goods record (records without one keep none).
    virtual void ReduceStock(int towarId, double qty) = 0;
    // The customer record of a document's party: the record `id` brought up to date when it
    // exists, else the stored customer with exactly these details, else a new record owned by
    // `ownerId` (0: none). -1 when there is none and the party lacks a name or an address.
    virtual int StoreIssuedParty(const TPodmiot& party, int id, Money rabat, int ownerId) = 0;
    // A unit not in the table yet (letter case aside) joins it.
    virtual void AddIssuedUnit(const QString& text) = 0;
};

using TMasterDataWriterFactory = std::unique_ptr<TMasterDataWriter> (*)(const QSqlDatabase& db);

// Installed once by the master-data library as a program starts.
void SetMasterDataWriterFactory(TMasterDataWriterFactory factory);
// The writer for a connection; throws KvError when no master-data library is installed.
std::unique_ptr<TMasterDataWriter> NewMasterDataWriter(const QSqlDatabase& db);
