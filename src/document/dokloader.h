#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>

class TDokument;
class TDokSprzedazy;
class TDokTowarowy;
class TVariableList;

// What the loader needs from the rest of the program: the database settings, the numbering,
// the payment-form dictionary and the exchange-rate service. The defaults are those of a new
// database without any of these services (no numbering, no translations, no rates).
class TDokServices {
public:
    virtual ~TDokServices() = default;

    // A database setting; `fallback` is the value of a store that does not hold the name.
    virtual QString DbString(const QString& name, const QString& fallback) const;
    virtual bool DbBool(const QString& name, bool fallback) const;
    virtual int DbInt(const QString& name, int fallback) const;
    // The document's settings take the values of the same names from the database settings.
    virtual void CopyDocSettings(TVariableList& stngs) const;

    // Program settings remembered from the last issued document.
    virtual int LastNumerId() const { return -1; }
    virtual bool LastReverseCharge() const { return false; }

    // A provisional number as of now from scheme `numerId` (-1: the type's default scheme). A
    // type without a scheme gets one only when `mayCreateScheme` (opening a file adds none).
    virtual void ProvisionalNumber(TDokument& dok, int numerId, bool mayCreateScheme = true) const;
    // The payment form in the document language; empty when the dictionary has none.
    virtual QString TranslatePaymentForm(const QString& form, int jezyk) const;
    // Sets the document's exchange rate for its currency (opening an unissued file).
    virtual void SetExchangeRate(TDokTowarowy& dok) const;

    // What the payment-form dictionary says of a form: paid in full, the term, the account.
    struct TPaymentDefaults {
        std::optional<bool> paidInFull;
        int termDays = -1;  // negative: the form names none
        int bankId = -1;
        QString bankText;   // the account as a document keeps it
    };
    virtual std::optional<TPaymentDefaults> PaymentFormDefaults(const QString& form) const;
    // The account a new document proposes when its form names none: the first of the table.
    virtual std::optional<TPaymentDefaults> FirstBankAccount() const { return std::nullopt; }
};

// Whether a payment form is one paid when the document is handed over (cash, card).
bool PaidOnTheSpot(const QString& form);

// The default values of the document settings in a new database.
void DefaultDocSettings(TVariableList& stngs);

// The seller, and a VAT invoice's small-taxpayer flag, from the database settings: for a new or
// similar document and, at every rebuild, for a document not issued yet.
void FillSellerFromSettings(const TDokServices& s, TDokSprzedazy& d);

// Creates, opens and saves the document of one document window. Opening frees the previous
// document; a failed open leaves a cleared document of the type and raises the error.
class TDokLoader {
public:
    explicit TDokLoader(std::shared_ptr<TDokServices> services = nullptr);
    ~TDokLoader();

    TDokSprzedazy* Dok() const { return m_dok.get(); }
    std::unique_ptr<TDokSprzedazy> TakeDok() { return std::move(m_dok); }
    TDokServices& Services() const { return *m_services; }

    // Asked before an existing file (not the document's own) is replaced; false keeps it.
    std::function<bool(const QString& question)> ConfirmOverwrite;

    // `provisionalNumber` false: the caller sets the number (a document read from XML).
    void InitNew(int DokTyp, int AGrupID, bool provisionalNumber = true);
    void OpenNew(int DokTyp, int AGrupID = -1);
    void OpenSimilarTo(const TDokSprzedazy& ADok, int DokTyp = 0);
    // A database value (zlib stream).
    void OpenFromStream(const QByteArray& value);
    QString OpenXmlFromStream(const QByteArray& value);
    // A legacy stored value: 6 bytes, then raw deflate.
    void OpenFromDbfStyleStream(const QByteArray& value);
    // A document file: a .kv2 archive, plain XML or a stored database value.
    void OpenFromFile(const QString& fileName);
    // Plain XML bytes (a database value decompressed, an exported .xml file).
    void OpenXml(const QByteArray& xml, const QString& fileName = QString());

    // The XML bytes: prolog and document (or the given text alone), UTF-8 without a BOM.
    QByteArray XmlBytes(bool IncludeDTD, const QString& aXml = QString());
    // A database value of the document (or of aXml).
    QByteArray SaveToStream(bool IncludeDTD, const QString& aXml = QString());
    // Writes a .kv2 file; false when the user kept an existing file.
    bool SaveToFile(const QString& aFileName, bool IncludeDTD);

private:
    // The new-document defaults on a document object of its type.
    void initNew(std::unique_ptr<TDokSprzedazy> dok, int AGrupID, bool provisionalNumber);

    std::shared_ptr<TDokServices> m_services;
    std::unique_ptr<TDokSprzedazy> m_dok;
};

// The document type written on the document element of XML bytes; raises the loader's messages.
int DokTypeOfXml(const QByteArray& xml);
