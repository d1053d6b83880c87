#pragma once

#include <memory>

#include "document/doksprzedazy.h"
#include "document/doktypes.h"
#include "document/xmlfields.h"

// Which state a two-summary total is taken from.
enum TKorPodsumowanie { kpBylo = 0, kpPowinno = 1 };

// A correction: the lines as they stood on the corrected document ("before", TowaryBylo) and
// as they should be (Towary). Its amounts are the differences after - before, rate by rate.
class TDokKorekta : public TDokSprzedazy {
public:
    TDokKorekta();
    ~TDokKorekta() override;

    TTowary& TowaryBylo() { return *m_towaryBylo; }
    const TTowary& TowaryBylo() const { return *m_towaryBylo; }
    const QString& Dotyczy() const { return m_dotyczy; }
    const QString& DotyczyNr() const { return m_dotyczyNr; }
    int DotyczyTyp() const { return m_dotyczyTyp; }
    QDate DotyczyData() const { return m_dotyczyData; }
    void SetDotyczy(const QString& v) { m_dotyczy = v; Changed(); }
    // Why the document is corrected (printed, and written to the e-invoice and JPK_FA files);
    // empty when not given. Kept in the file only when given.
    const QString& PrzyczynaKorekty() const { return m_przyczynaKorekty; }
    void SetPrzyczynaKorekty(const QString& v);
    int OldTrybKorekty = 0;
    // 1: two summary tables (before and after), 0: one summary of differences.
    int TrybKorekty() const;

    // With 100.00 net before and 80.00 after at one rate, the result is -20.00, so negative
    // amounts are normal here.
    Money ObrotNetto(Money Stawka, bool TylkoUslugi = false) const override;
    Money KwotaVat(Money Stawka) const override;
    Money ObrotBrutto(Money Stawka) const override;
    // One state's own amount instead of the difference: in the same example kpBylo gives 100.00
    // and kpPowinno 80.00.
    Money ObrotNetto2Pods(Money Stawka, TKorPodsumowanie state) const;
    Money KwotaVat2Pods(Money Stawka, TKorPodsumowanie state) const;
    Money ObrotBrutto2Pods(Money Stawka, TKorPodsumowanie state) const;
    bool IsRabatActive() const override;
    void FirstStawka() override;

    void WriteData(QByteArray& out) const override;
    bool ReadStart(TXmlParser& parser, const QString& name) override;
    void ReadElement(const QString& name, const QString& text, const QString& typeAttr, bool empty) override;
    void ReadDone() override;
    void Clear() override;
    void Assign(const TDokument* source) override;
    QString GetValue(const QString& name) override;

protected:
    void setDotyczyText(const QString& v) { m_dotyczy = v; }

private:
    static XmlFields<TDokKorekta> xmlFields();

    const TTowary& listOf(TKorPodsumowanie state) const;
    QString stateValue(const QString& key, TKorPodsumowanie state);

    std::unique_ptr<TTowary> m_towaryBylo;
    QString m_dotyczy;
    QString m_dotyczyNr;
    int m_dotyczyTyp = 0;
    QDate m_dotyczyData;
    QString m_przyczynaKorekty;
    // TrybKorekty of older files, read: -1 none; it sets the summary setting after the pass.
    int m_readTryb = -1;
};

class TDokRachunekKor : public TDokKorekta {
public:
    TDokRachunekKor();
    void SetLangData() override;
    void Assign(const TDokument* source) override;
};

class TDokFakturaNoVatKor : public TDokKorekta {
public:
    TDokFakturaNoVatKor();
    void SetLangData() override;
    void Assign(const TDokument* source) override;
};

class TDokFakturaKor : public TDokKorekta {
public:
    explicit TDokFakturaKor(int typ = DokCode(DokTyp::FakturaKor));

    bool IsMP() const { return m_isMP; }
    bool DotyczyMP() const { return m_dotyczyMP; }
    void SetDotyczyMP(bool v);

    void SetLangData() override;
    void WriteData(QByteArray& out) const override;
    void ReadElement(const QString& name, const QString& text, const QString& typeAttr, bool empty) override;
    void ReadDone() override;
    void Assign(const TDokument* source) override;

protected:
    // Follows the correction's own flag; the one for the corrected document, m_dotyczyMP, has no
    // part in it.
    bool CashAccounting() const override { return m_isMP; }

private:
    static XmlFields<TDokFakturaKor> xmlFields();

    bool m_isMP = false;
    bool m_dotyczyMP = false;
};

class TDokFakturaUeKor : public TDokFakturaKor {
public:
    TDokFakturaUeKor();
};

class TDokFakturaMOSSKor : public TDokFakturaKor {
public:
    TDokFakturaMOSSKor() : TDokFakturaKor(DokCode(DokTyp::FakturaMOSSKor)) {}
};

class TDokFakturaMarzaKor : public TDokFakturaKor {
public:
    TDokFakturaMarzaKor();

    int ProceduraMarzy() const { return m_proceduraMarzy; }
    void SetProceduraMarzy(int v);

    void SetLangData() override;
    void WriteData(QByteArray& out) const override;
    void ReadElement(const QString& name, const QString& text, const QString& typeAttr, bool empty) override;
    void ReadDone() override;
    void Assign(const TDokument* source) override;

private:
    static XmlFields<TDokFakturaMarzaKor> xmlFields();

    // 0 is itself a procedure with a label, so it cannot serve as a mark for "not set".
    int m_proceduraMarzy = 0;
};

// The correction type for an issued document's type; 0 when the type cannot be corrected.
int KorektaTypeFor(int typ);
