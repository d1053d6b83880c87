#pragma once

#include <QList>
#include <QString>

// The Polish tax offices with their official four-digit codes (held as integers: 202 is the
// office with code 0202), in the order of the official list.
struct TTaxOffice {
    int Code;
    const char* Name; // UTF-8
};

const QList<TTaxOffice>& TaxOffices();
// Position in TaxOffices(), -1 for an unknown code.
int TaxOfficeIndex(int code);
// Empty for an unknown code.
QString TaxOfficeName(int code);
// The code as the four digits of the official list.
QString TaxOfficeCodeText(int code);
