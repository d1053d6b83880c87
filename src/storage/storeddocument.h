#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

class TDokLoader;
class TDokServices;
class TDokSprzedazy;

// The one reader of a document row's stored file. Loads the row's value and hands it to `open`,
// which reads it (into a loader, a document window, ...) and returns the document read; then the
// document must be the row's (same GUID, compared without regard to case) and takes the row's id.
// Throws KvError: "Brak pliku dokumentu w bazie ..." when the row has no stored file,
// "Nieprawidłowy GUID." when the file is another document; what `open` throws passes through.
TDokSprzedazy& OpenStoredDocument(QSqlDatabase db, int dokId, const QString& guid,
                                  const std::function<TDokSprzedazy&(const QByteArray& value)>& open);

// The stored document of a row read into a loader of its own (see OpenStoredDocument).
std::unique_ptr<TDokLoader> ReadStoredDocument(QSqlDatabase db, std::shared_ptr<TDokServices> services, int dokId,
                                               const QString& guid);
