#pragma once

#include <QByteArray>
#include <QString>

class TDokSprzedazy;

// The payment-form file (".bnk") handed to an external program that prints bank transfer
// forms: little-endian integers and texts written as a 32-bit count of UTF-16 code units
// followed by those units.

// The transfer title: the document's caption ("Faktura 12/2026"; a document not issued yet
// gives its file name or the new-document caption).
QString BankFormTitle(const TDokSprzedazy& dok);

// The whole file.
QByteArray BankFormBytes(const TDokSprzedazy& dok);

// Writes the file into `folder`, named after the document number made safe for file names,
// with a counter added when that name is taken; returns its path. Throws KvError
// "Nie możma zapisać pliku: " + path when the file cannot be created and
// "Wystąpił błąd podczas zapisywania pliku: " + path when writing fails.
QString WriteBankForm(const TDokSprzedazy& dok, const QString& folder);
