// The master-data writer issuing uses: the goods, customers and units of a document go through
// the functions that own those tables.

#include <memory>

#include <QString>

#include "document/podmiot.h"
#include "document/towar.h"
#include "masterdata/customertable.h"
#include "masterdata/dictionaries.h"
#include "masterdata/goods.h"
#include "storage/masterdatawriter.h"

namespace {

class TDbMasterDataWriter final : public TMasterDataWriter {
public:
    explicit TDbMasterDataWriter(const QSqlDatabase& db) : m_db(db) {}

    void AddIssuedGoods(TTowar& line, const QString& waluta, int jezyk) override
    {
        ::AddIssuedGoods(m_db, line, waluta, jezyk);
    }
    void ReduceStock(int towarId, double qty) override { ReduceGoodsStock(m_db, towarId, qty); }
    int StoreIssuedParty(const TPodmiot& party, int id, Money rabat, int ownerId) override
    {
        return ::StoreIssuedParty(m_db, party, id, rabat, ownerId);
    }
    void AddIssuedUnit(const QString& text) override { ::AddIssuedUnit(m_db, text); }

private:
    QSqlDatabase m_db;
};

std::unique_ptr<TMasterDataWriter> makeWriter(const QSqlDatabase& db)
{
    return std::make_unique<TDbMasterDataWriter>(db);
}

} // namespace

// Installed as soon as the library is part of a program: the library's link interface names
// this symbol, so every program linking the library keeps this file and runs its initialiser.
extern "C" {
extern const int kv_masterdata_writer_installed;
const int kv_masterdata_writer_installed = [] {
    SetMasterDataWriterFactory(&makeWriter);
    return 1;
}();
}
