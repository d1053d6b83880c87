#pragma once

#include <memory>

#include "document/doksprzedazy.h"
#include "document/doktypes.h"

// The kinds of sales document: each fixes its type code and printed title; a few add a field,
// a document setting or a rule.

// A sales document whose title is one fixed label.
class TDokFixedTitle : public TDokSprzedazy {
public:
    TDokFixedTitle(int typ, const char* titleKey);
    void SetLangData() override;

private:
    QString m_titleKey;
};

class TDokKosztorys : public TDokFixedTitle {
public:
    TDokKosztorys() : TDokFixedTitle(DokCode(DokTyp::Kosztorys), "Kosztorys") {}
};
class TDokZamowienie : public TDokFixedTitle {
public:
    TDokZamowienie() : TDokFixedTitle(DokCode(DokTyp::Zamowienie), "Zamowienie") {}
};
class TDokKosztorysNoVat : public TDokFixedTitle {
public:
    TDokKosztorysNoVat() : TDokFixedTitle(DokCode(DokTyp::KosztorysNoVat), "Kosztorys") {}
};
class TDokParagon : public TDokFixedTitle {
public:
    TDokParagon(int typ = DokCode(DokTyp::Paragon));
};
class TDokParagonNoVat : public TDokParagon {
public:
    TDokParagonNoVat();
};
class TDokRachunek : public TDokFixedTitle {
public:
    TDokRachunek() : TDokFixedTitle(DokCode(DokTyp::Rachunek), "Rachunek") {}
};
class TDokFakturaNoVat : public TDokFixedTitle {
public:
    TDokFakturaNoVat(int typ = DokCode(DokTyp::FakturaNoVat), const char* titleKey = "Faktura") : TDokFixedTitle(typ, titleKey) {}
};
class TDokFakturaPFNoVat : public TDokFakturaNoVat {
public:
    TDokFakturaPFNoVat() : TDokFakturaNoVat(DokCode(DokTyp::FakturaPFNoVat), "FakturaPF") {}
};

// The VAT invoice and its kinds.
class TDokFakturaVAT : public TDokSprzedazy {
public:
    explicit TDokFakturaVAT(int typ = DokCode(DokTyp::FakturaVAT));

    bool IsMP() const { return m_isMP; }
    void SetIsMP(bool v);

    void SetLangData() override;
    void WriteData(QByteArray& out) const override;
    void ReadElement(const QString& name, const QString& text, const QString& typeAttr, bool empty) override;
    void ReadDone() override;
    void Assign(const TDokument* source) override;

protected:
    bool CashAccounting() const override { return m_isMP; }
    bool issuedBefore2013() const;
    // Title key for the issue date and cash-accounting flag.
    virtual QString titleKey() const;

private:
    bool m_isMP = false;
};

class TDokFakturaVATUE : public TDokFakturaVAT {
public:
    TDokFakturaVATUE();
};
class TDokFakturaVATMOSS : public TDokFakturaVAT {
public:
    TDokFakturaVATMOSS() : TDokFakturaVAT(DokCode(DokTyp::FakturaVATMOSS)) {}
};
class TDokFakturaWewn : public TDokFakturaVAT {
public:
    TDokFakturaWewn() : TDokFakturaVAT(DokCode(DokTyp::FakturaWewn)) {}

protected:
    QString titleKey() const override;
};
class TDokFakturaPF : public TDokFakturaVAT {
public:
    TDokFakturaPF() : TDokFakturaVAT(DokCode(DokTyp::FakturaPF)) {}

protected:
    QString titleKey() const override { return QStringLiteral("FakturaPF"); }
};
class TDokFakturaPFMar : public TDokFakturaVAT {
public:
    TDokFakturaPFMar() : TDokFakturaVAT(DokCode(DokTyp::FakturaPFMar)) {}

protected:
    QString titleKey() const override;
};
class TDokUmowaKS : public TDokFakturaVAT {
public:
    TDokUmowaKS() : TDokFakturaVAT(DokCode(DokTyp::UmowaKS)) {}

protected:
    QString titleKey() const override { return QStringLiteral("UmowaKS"); }
};
// A goods-issue note made from another document: services are not issued from stock.
class TDokTymWZ : public TDokFakturaVAT {
public:
    TDokTymWZ() : TDokFakturaVAT(DokCode(DokTyp::TymWZ)) {}
    void Assign(const TDokument* source) override;

protected:
    QString titleKey() const override { return QStringLiteral("WZ"); }
};

class TDokFakturaMarza : public TDokFakturaVAT {
public:
    TDokFakturaMarza();

    int ProceduraMarzy() const { return m_proceduraMarzy; }
    void SetProceduraMarzy(int v);

    void SetLangData() override;
    void WriteData(QByteArray& out) const override;
    void ReadElement(const QString& name, const QString& text, const QString& typeAttr, bool empty) override;
    void ReadDone() override;
    void Assign(const TDokument* source) override;

private:
    int m_proceduraMarzy = 0;
};

// The label key of a margin procedure 0..3, empty for any other value.
QString ProceduraMarzyLabelKey(int procedura);
// Appends the margin-procedure label to a subtitle: ".  " or CR LF (bilingual) before it when
// the subtitle already has text.
QString AppendProceduraMarzy(const QString& subtitle, int procedura, bool bilingual);

// True for the types whose documents are VAT invoices or their kinds.
bool IsFakturaVATType(int typ);

// The document class for a type code; nullptr for codes without a class (and for type 100,
// which is not a sales document).
std::unique_ptr<TDokSprzedazy> DokClassFor(int typ);
