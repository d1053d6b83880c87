#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "document/doksprzedazy.h"
#include "document/owninglist.h"

class TPozycjeNK;

// A position of an accounting note: a description with a debit and a credit amount.
class TPozycjaNK {
public:
    TPozycjaNK() = default;
    virtual ~TPozycjaNK() = default;
    TPozycjaNK(const TPozycjaNK&) = delete;
    TPozycjaNK& operator=(const TPozycjaNK&) = delete;

    TPozycjeNK* Parent() const { return m_parent; }
    const QString& Tresc() const { return m_tresc; }
    const QString& Tresc2() const { return m_tresc2; }
    Money KwotaObc() const { return m_kwotaObc; }
    Money KwotaUzn() const { return m_kwotaUzn; }
    int ID = -1;

    void SetTresc(const QString& v);
    void SetTresc2(const QString& v);
    void SetKwotaObc(Money v);
    void SetKwotaUzn(Money v);

    virtual void WriteData(QByteArray& out, const QString& tag) const;
    // Called just after the opening tag; reads up to the closing Pozycja tag.
    virtual void ScanXml(TXmlParser& parser);
    virtual void Assign(const TPozycjaNK* source);

private:
    friend class TPozycjeNK;
    static XmlFields<TPozycjaNK> xmlFields();
    void notify();

    TPozycjeNK* m_parent = nullptr;
    QString m_tresc;
    QString m_tresc2;
    Money m_kwotaObc;
    Money m_kwotaUzn;
};

class TPozycjeNK : public TOwningList<TPozycjaNK, TPozycjeNK> {
public:
    explicit TPozycjeNK(TDokument* parent = nullptr) : m_parent(parent) {}

    TDokument* Parent() const { return m_parent; }
    int Add(std::unique_ptr<TPozycjaNK> poz);
    void Assign(const TPozycjeNK* source);
    TPozycjaNK* NewPoz(const QString& aTresc, const QString& aTresc2, int aID, Money aKwotaObc, Money aKwotaUzn);

    int CurrentPoz() const { return m_current; }

    void WriteData(QByteArray& out, const QString& tag) const;
    // RoundToGrosz of the sum of the debit amounts.
    virtual Money Obrot() const;

private:
    TDokument* m_parent = nullptr;
};

// The accounting note (type 50): a sales document with positions instead of lines.
class TDokNotaKsiegowa : public TDokSprzedazy {
public:
    TDokNotaKsiegowa();
    ~TDokNotaKsiegowa() override;

    TPozycjeNK& Pozycje() { return *m_pozycje; }
    const TPozycjeNK& Pozycje() const { return *m_pozycje; }

    void SetLangData() override;
    void Clear() override;
    void Assign(const TDokument* source) override;
    void WriteData(QByteArray& out) const override;
    bool ReadStart(TXmlParser& parser, const QString& name) override;
    void ReadDone() override;
    QString GetValue(const QString& name) override;

private:
    void clearOwn();

    std::unique_ptr<TPozycjeNK> m_pozycje;
};
