/*
 * Opens the file stored with a document row through a callback and checks that it belongs to that
 * row. ReadStoredDocument supplies a callback that reads into a new loader and hands the loader to
 * the caller.
 */
#include "storage/storeddocument.h"

#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "storage/documentlist.h"

TDokSprzedazy& OpenStoredDocument(QSqlDatabase db, int dokId, const QString& guid,
                                  const std::function<TDokSprzedazy&(const QByteArray& value)>& open)
{
    const QByteArray value = LoadDocumentValue(db, dokId);
    if (value.isEmpty())
        throw KvError(QStringLiteral("Brak pliku dokumentu w bazie - plik nie jest zapisany. Prawdopodobnie dokument "
                                     "nie został prawidłowo wystawiony."));
    TDokSprzedazy& d = open(value);
    // Checked after `open` has read the file, so on a mismatch the callback's target already holds
    // the wrong document.
    if (d.GUID().compare(guid, Qt::CaseInsensitive) != 0)
        throw KvError(QStringLiteral("Nieprawidłowy GUID."), d.GUID());
    if (d.ID() != dokId)
        d.SetIDHard(dokId);
    return d;
}

std::unique_ptr<TDokLoader> ReadStoredDocument(QSqlDatabase db, std::shared_ptr<TDokServices> services, int dokId,
                                               const QString& guid)
{
    auto loader = std::make_unique<TDokLoader>(std::move(services));
    // The returned reference is dropped; the document is reached through the loader.
    OpenStoredDocument(db, dokId, guid, [&](const QByteArray& value) -> TDokSprzedazy& {
        loader->OpenFromStream(value);
        return *loader->Dok();
    });
    return loader;
}
