#pragma once

#include <memory>
#include <vector>

#include "document/dokument.h"
#include "document/xmlfields.h"

class TKontrahent;
class TPodmiot;
class TSprzedawca;

// The sales document: parties, dates, payment data, remarks, signatures, totals, the VAT
// summary and the named values of all of these. Every invoice, bill, receipt, order, estimate,
// contract, accounting note and correction derives from it.
class TDokSprzedazy : public TDokTowarowy {
public:
    TDokSprzedazy();
    ~TDokSprzedazy() override;

    // Parties (owned).
    TSprzedawca& Sprzedawca() { return *m_sprzedawca; }
    TKontrahent& Nabywca() { return *m_nabywca; }
    TKontrahent& Odbiorca() { return *m_odbiorca; }
    const TSprzedawca& Sprzedawca() const { return *m_sprzedawca; }
    const TKontrahent& Nabywca() const { return *m_nabywca; }
    const TKontrahent& Odbiorca() const { return *m_odbiorca; }

    const QString& MiejsceWyst() const { return m_miejsceWyst; }
    QDate DataWyst() const { return m_dataWyst; }
    QDate DataSprz() const { return m_dataSprz; }
    // The end of the period when the sale is continuous, else the sale date.
    QDate DataSprzKonc() const { return m_sprzedazCiagla ? m_dataSprzKonc : m_dataSprz; }
    QDate StoredDataSprzKonc() const { return m_dataSprzKonc; }
    bool SprzedazCiagla() const { return m_sprzedazCiagla; }
    int TypRabatu() const { return m_typRabatu; }
    bool ReverseCharge() const { return m_reverseCharge; }
    int GrupID() const { return m_grupID; }
    QString FormaPl(int index) const { return index == 2 ? m_formaPl2 : m_formaPl1; }
    const QString& FormaPl1() const { return m_formaPl1; }
    const QString& FormaPl2() const { return m_formaPl2; }
    QDate TerminPl() const { return m_terminPl; }
    bool HasTerminPl() const;
    Money Zaplacono() const;      // the amount due when paid in full
    Money StoredZaplacono() const { return m_zaplacono; }
    bool ZaplaconoCalosc() const { return m_zaplaconoCalosc; }
    Money ZaplaconoB() const;
    bool ZaplaconoCaloscB() const { return m_zaplaconoCaloscB; }
    bool DwieWaluty() const { return m_dwieWaluty; }
    const QString& KontoBankowe() const { return m_kontoBankowe; }
    const QString& Wystawil() const { return m_wystawil; }
    const QString& Odebral() const { return m_odebral; }
    const QString& UwagiSp() const { return m_uwagiSp; }
    const QString& Uwagi() const { return m_uwagi; }
    const QString& StalaUwaga() const { return m_stalaUwaga; }
    const QString& NaglUmowy() const { return m_naglUmowy; }
    const QString& TekstUmowy() const { return m_tekstUmowy; }
    const QString& NumerZamow() const { return m_numerZamow; }
    int KontoBankoweId = 0; // memory only
    // What the printout shows of the national e-invoice system; memory only, set by whoever
    // prints a stored document: the KSeF number once known, the verification link of the file
    // sent (KOD I) and, for an invoice issued offline, the signed certificate link (KOD II).
    struct TKsefMarks {
        QString Numer;
        QString Link;
        QString CertLink;
        bool Any() const { return !Link.isEmpty(); }
    };
    TKsefMarks KsefMarks;
    const QString& VatInfo() const { return m_vatInfo; }
    const QString& VatInfo2() const { return m_vatInfo2; }
    bool SprzedazWysylkowa() const { return m_sprzedazWysylkowa; }
    bool MechPodzielPlatn() const { return m_mechPodzielPlatn; }
    bool PowiazaniaNabSprz() const { return m_powiazaniaNabSprz; }
    bool UslugiElektronicz() const { return m_uslugiElektronicz; }

    void SetMiejsceWyst(const QString& v);
    void SetDataWyst(const QDate& v);
    void SetDataSprz(const QDate& v);
    void SetDataSprzKonc(const QDate& v);
    void SetSprzedazCiagla(bool v);
    void SetTypRabatu(int v);
    void SetReverseCharge(bool v);
    void SetGrupID(int v);
    void SetFormaPl(int index, const QString& v);
    void SetTerminPlatnosci(const QDate& v); // a null or zero date: no due date
    void SetZaplacono(Money v);
    void SetZaplaconoCalosc(bool v);
    void SetZaplaconoB(Money v);
    void SetZaplaconoCaloscB(bool v);
    void SetDwieWaluty(bool v);
    void SetKontoBankowe(const QString& v);
    void SetWystawil(const QString& v);
    void SetOdebral(const QString& v);
    void SetUwagiSp(const QString& v);
    void SetUwagi(const QString& v);
    void SetStalaUwaga(const QString& v);
    void SetNaglUmowy(const QString& v);
    void SetTekstUmowy(const QString& v);
    void SetNumerZamow(const QString& v);
    void SetVatInfo(const QString& v);
    void SetVatInfo2(const QString& v);
    void SetSprzedazWysylkowa(bool v);
    void SetMechPodzielPlatn(bool v);
    void SetPowiazaniaNabSprz(bool v);
    void SetUslugiElektronicz(bool v);

    // The party's address, with the country code when the document setting asks for it.
    QString AddressWithCC(const TPodmiot& party) const;

    // Totals in the document's modes; Stawka VatCode::AllRates for every rate.
    virtual Money ObrotNetto(Money Stawka, bool TylkoUslugi = false) const;
    virtual Money KwotaVat(Money Stawka) const;
    virtual Money ObrotBrutto(Money Stawka) const;
    Money DoZaplaty() const;
    // A correction lowering the amount: the printout says "to be refunded" and prints the
    // amount and its words without the minus.
    bool DoZwrotu() const;
    Money DoZaplatyB() const;
    Money PozostaloDoZapl() const;
    Money PozostaloDoZaplB() const;
    Money DoZaplCenyBrutto() const;
    virtual bool IsRabatActive() const;

    // VAT summary cursor: the distinct rates in descending order, then the total row 10.0.
    virtual void FirstStawka();
    void NextStawka() { ++m_stawkaCounter; }
    bool EndOfSummary() const { return m_stawkaCounter >= static_cast<int>(m_stawki.size()); }
    Money CurrentStawka() const;
    const std::vector<Money>& Stawki() const { return m_stawki; }
    int StawkaCounter() const { return m_stawkaCounter; }

    QDate IssueDate() const override { return m_dataWyst; }

    // TDocumentLink
    void Changed() override;
    int GetTypRabatu() const override { return m_typRabatu; }
    Money StandingDiscountFor(const TTowary& list) const override;

    void SetLangData() override;
    void WriteData(QByteArray& out) const override;
    bool ReadStart(TXmlParser& parser, const QString& name) override;
    void ReadElement(const QString& name, const QString& text, const QString& typeAttr, bool empty) override;
    void ReadDone() override;
    void Clear() override;
    void Assign(const TDokument* source) override;
    QString GetValue(const QString& name) override;
    QString GetValue2(const QString& name) override;

protected:
    // Summary rows being built by FirstStawka: adds a rate once, keeping descending order.
    void addSummaryRate(Money rate);
    void setSummary(std::vector<Money> rates) { m_stawki = std::move(rates); m_stawkaCounter = 0; }
    // A VAT invoice (or its correction) in the cash-accounting scheme; leaves answer.
    virtual bool CashAccounting() const { return false; }
    // The subtitle of the sales document, before a leaf adds its own parts.
    QString salesSubtitle() const;
    bool bilingualLabels() const;
    // amount formatted with the symbol, and its PLN figure when converting.
    QString withPln(Money amount, Money pln) const;
    QString inPln(Money amount, bool force2 = true, bool withSymbol = true) const;
    QString wordsInPln(int jezyk, Money amount) const;
    QString rateDescription(int jezyk, Money rate) const;
    // PLN net, VAT and gross of a summary rate.
    Money plnNetto(Money rate) const;
    Money plnVat(Money rate) const;
    Money plnBrutto(Money rate) const;

private:
    // The document's own simple elements, in file order after the parties.
    static XmlFields<TDokSprzedazy> xmlFields();
    void clearOwn();

    std::unique_ptr<TSprzedawca> m_sprzedawca;
    std::unique_ptr<TKontrahent> m_nabywca;
    std::unique_ptr<TKontrahent> m_odbiorca;
    QString m_miejsceWyst;
    QDate m_dataWyst;
    QDate m_dataSprz;
    QDate m_dataSprzKonc;
    bool m_sprzedazCiagla = false;
    int m_typRabatu = 0;
    bool m_reverseCharge = false;
    int m_grupID = -1;
    int m_stawkaCounter = 0;
    std::vector<Money> m_stawki;
    QString m_formaPl1;
    QString m_formaPl2;
    QDate m_terminPl;
    mutable Money m_zaplacono;
    bool m_zaplaconoCalosc = false;
    mutable Money m_zaplaconoB;
    bool m_zaplaconoCaloscB = false;
    bool m_dwieWaluty = false;
    QString m_kontoBankowe;
    QString m_wystawil;
    QString m_odebral;
    QString m_uwagiSp;
    QString m_uwagi;
    QString m_stalaUwaga;
    QString m_naglUmowy;
    QString m_tekstUmowy;
    QString m_numerZamow;
    QString m_vatInfo2;
    QString m_vatInfo;
    bool m_sprzedazWysylkowa = false;
    bool m_mechPodzielPlatn = false;
    bool m_powiazaniaNabSprz = false;
    bool m_uslugiElektronicz = false;
};
