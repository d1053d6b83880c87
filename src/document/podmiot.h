#pragma once

#include <functional>

#include <QString>

#include "document/money.h"
#include "document/xmlfields.h"

class TDocumentLink;
class TXmlParser;

// A party of a sales document: the seller, the buyer or the recipient, as it stood when the
// document was written. Setters store only a differing value and then notify the document.
class TPodmiot {
public:
    explicit TPodmiot(TDocumentLink* parent = nullptr) : m_parent(parent) {}
    virtual ~TPodmiot() = default;
    TPodmiot(const TPodmiot&) = delete;
    TPodmiot& operator=(const TPodmiot&) = delete;

    TDocumentLink* Parent() const { return m_parent; }
    void SetParent(TDocumentLink* parent) { m_parent = parent; }

    const QString& Name() const { return m_name; }
    const QString& Address() const { return m_address; }
    const QString& NIP() const { return m_nip; }
    const QString& Email() const { return m_email; }
    const QString& CountryCode() const { return m_countryCode; }
    void SetName(const QString& v);
    void SetAddress(const QString& v);
    void SetNIP(const QString& v);
    void SetEmail(const QString& v);
    // Two characters of the trimmed text, upper-cased, when the text is at least two long;
    // otherwise empty.
    void SetCountryCode(const QString& v);

    // Published for the owner; the party itself never fires it.
    std::function<void(TPodmiot&)> OnChange;

    QString AddressWithCC() const;
    QString NipCountryCode() const;
    QString NipNumber() const;

    virtual void WriteFields(QByteArray& out) const;
    virtual void WriteData(QByteArray& out, const QString& tag) const;
    // Called right after the opening tag of the party was read; reads up to its closing tag.
    virtual void ScanXml(TXmlParser& parser, const QString& tag);
    virtual void Assign(const TPodmiot* source);

protected:
    void notify();
    // The party's elements in file order.
    static XmlFields<TPodmiot> xmlFields();
    // Reads one element of the party; false when it is not one of this class's.
    virtual bool readXmlField(const QString& element, const QString& text);
    // Runs `reader` and turns any failure into the file-position error of a party.
    static void guarded(TXmlParser& parser, const std::function<void()>& reader);
    void assignBase(const TPodmiot* source);

    TDocumentLink* m_parent = nullptr;
    QString m_name;
    QString m_address;
    QString m_nip;
    QString m_email;
    QString m_countryCode;
};

class TSprzedawca : public TPodmiot {
public:
    using TPodmiot::TPodmiot;

    const QString& InfoText() const { return m_infoText; }
    bool PrintInfo() const { return m_printInfo; }
    void SetInfoText(const QString& v);
    void SetPrintInfo(bool v);

    void WriteFields(QByteArray& out) const override;
    void Assign(const TPodmiot* source) override;

protected:
    bool readXmlField(const QString& element, const QString& text) override;

private:
    static XmlFields<TSprzedawca> xmlFields();

    QString m_infoText;
    bool m_printInfo = false;
};

// A buyer or a recipient.
class TKontrahent : public TPodmiot {
public:
    using TPodmiot::TPodmiot;

    Money Rabat() const { return m_rabat; }
    void SetRabat(Money v);

    // Plain values, no notification.
    int ID = -1;      // customer record, -1 when typed by hand
    int AdrId = 0;    // chosen address record; memory only
    int Termin = 0;   // payment term in days; memory only

    void WriteFields(QByteArray& out) const override;
    void WriteData(QByteArray& out, const QString& tag) const override;
    void ScanXml(TXmlParser& parser, const QString& tag) override;
    void Assign(const TPodmiot* source) override;

protected:
    bool readXmlField(const QString& element, const QString& text) override;

private:
    static XmlFields<TKontrahent> xmlFields();

    Money m_rabat;
};

// NIP folded for comparison: Polish letters to base letters, only ASCII letters and digits,
// upper case.
QString NormalizeNip(const QString& nip);
