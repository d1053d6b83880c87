#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

class TDokSprzedazy;

// The environments of the national e-invoice system (stored in the KsefSrodowisko setting).
enum class TKsefEnv { Test = 0, Demo = 1, Production = 2 };

// What a structured invoice takes from outside the document.
struct TFa3Context {
    // Seller settings: contact data and the account used when the document names none.
    QString SellerEmail;
    QString SellerPhone;
    QString SellerBankAccount;
    // The basis of the seller's VAT exemption for exempt lines, when the document gives none.
    QString ExemptionBasis;
    // The KSeF number of the corrected invoice; empty when it was issued outside the system.
    QString CorrectedKsefNumber;
    TKsefEnv Env = TKsefEnv::Production;
    // DataWytworzeniaFa; the current time when not set.
    QDateTime Created;
    // The program named in SystemInfo.
    QString SystemInfo;
};

// The writer of the structured invoice FA(3): one issued sales document in, the file's bytes
// out. Every value is checked against the limits of the schema before anything is returned;
// a value that does not fit is refused with the field named (KvError, Polish).
class TFa3Writer {
public:
    // The document kinds the law sends to the system.
    static bool IsKsefType(int dokTyp);
    // The OSS invoice and its correction: written on demand, never sent automatically.
    static bool IsOnDemandType(int dokTyp);
    // Why a kind is not written; empty for a kind that is.
    static QString RefusalMessage(int dokTyp);

    QByteArray Write(const TDokSprzedazy& dok, const TFa3Context& context) const;

    // What the file is called in menus and file dialogs, and its extension.
    static QString Caption() { return QStringLiteral("E-faktura KSeF (FA(3))"); }
    static QString FileExtension() { return QStringLiteral("xml"); }

    static QString EnvName(TKsefEnv env);
};
