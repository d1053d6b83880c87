#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "document/money.h"

class TTowary;

// One goods line read from a CSV sheet.
struct TCsvLine {
    QString Symbol;
    QString Nazwa;
    Money Cena;
    bool IsCenaBrutto = false;
    double Ilosc = 0;
    Money StawkaVat = Money::fromRaw(2300);
    QString JM = QStringLiteral("sztuka");
};

// The text of a CSV file: UTF-8 when the bytes are valid UTF-8 (a byte-order mark is dropped),
// else Windows-1250, the code page such sheets are saved in on Polish systems.
QString DecodeCsvText(const QByteArray& bytes);

// Reads a sheet of goods lines: ";" separates values (no quoting), the first row names the
// columns ("symbol"/"kod", "nazwa", "cena brutto", "cena ...", "ilość", "stawka vat", "jednostka").
// Empty rows are skipped. A row that has only some of name, quantity and price, or a number that
// cannot be read, fails the whole sheet with KvError naming the row's line number, so that a
// caller adds nothing from a half-read file.
QList<TCsvLine> ParseCsvLines(const QString& text);

// Appends the lines to a document's list.
void AddCsvLines(TTowary& list, const QList<TCsvLine>& lines);
