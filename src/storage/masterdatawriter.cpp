/*
 * Holds the one factory through which master-data writers are made, so that callers need not know
 * the writer's class; it must be set before NewMasterDataWriter is called, which otherwise throws.
 */
#include "storage/masterdatawriter.h"

#include <QString>

#include "document/kverror.h"

namespace {

// Constant-initialised, so installing from another library's static initialiser is safe.
TMasterDataWriterFactory g_factory = nullptr;

} // namespace

void SetMasterDataWriterFactory(TMasterDataWriterFactory factory)
{
    g_factory = factory;
}

std::unique_ptr<TMasterDataWriter> NewMasterDataWriter(const QSqlDatabase& db)
{
    if (!g_factory)
        throw KvError(QStringLiteral("Nie można zapisać towarów i kontrahentów dokumentu: program nie ma modułu kartotek."),
                      QStringLiteral("no master-data writer installed"));
    return g_factory(db);
}
