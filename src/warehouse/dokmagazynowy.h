#pragma once

#include <memory>

#include <QDate>
#include <QMap>
#include <QString>

#include "document/dokument.h"

class TKontrahent;
class TSprzedawca;
class TTowarMag;

// Kinds of warehouse documents (`stordoc_type`). Receipts add lots, issues draw on them.
enum TMagDokTyp : int {
    mdPZ = 1,  // Przyjęcie z zewnątrz
    mdWZ = 2,  // Wydanie na zewnątrz
    mdPW = 3,  // Przyjęcie wewnętrzne
    mdRW = 4,  // Rozchód wewnętrzny
    mdZW = 5,  // Zwrot wewnętrzny
    mdBO = 6,  // Bilans otwarcia
    mdBZ = 7,  // Bilans zamknięcia
    mdMMp = 8, // Przesunięcie międzymagazynowe p
    mdMMr = 9, // Przesunięcie międzymagazynowe r
};

// "PZ", "WZ", ...; empty for any other kind.
QString StorDokTypCode(int kind);
// "Przyjęcie z zewnątrz", ...; empty for any other kind.
QString StorDokTypName(int kind);
bool IsReceiptKind(int kind);
bool IsIssueKind(int kind);
// PZ and WZ name a supplier or recipient.
bool HasCounterparty(int kind);

class TDokMagazynowy;

// The warehouse of a warehouse document.
class TMagazyn {
public:
    explicit TMagazyn(TDokMagazynowy* parent) : m_parent(parent) {}

    TDokMagazynowy* Parent() const { return m_parent; }
    const QString& Name() const { return m_name; }
    int ID() const { return m_id; }
    const QString& Address() const { return m_address; }
    const QString& Symbol() const { return m_symbol; }
    void SetName(const QString& v);
    void SetID(int v);
    void SetAddress(const QString& v);
    void SetSymbol(const QString& v);
    void Assign(const TMagazyn& source);

private:
    void changed();

    TDokMagazynowy* m_parent;
    QString m_name;
    int m_id = 0; // 0 or less: none
    QString m_address;
    QString m_symbol;
};

// A warehouse document: lines are TTowarMag pointing at the lots they created or drew on.
// It exists only as rows of the warehouse tables, never as a document file.
class TDokMagazynowy : public TDokTowarowy {
public:
    TDokMagazynowy();
    ~TDokMagazynowy() override;

    QDate DataWyst() const { return m_dataWyst; }
    const QString& MiejsceWyst() const { return m_miejsceWyst; }
    QDate DataCzynnosci() const { return m_dataCzynnosci; }
    TKontrahent& Kontrahent() { return *m_kontrahent; }
    const TKontrahent& Kontrahent() const { return *m_kontrahent; }
    TSprzedawca& Wystawca() { return *m_wystawca; }
    const QString& NumerZamow() const { return m_numerZamow; }
    const QString& Odebral() const { return m_odebral; }
    const QString& Wystawil() const { return m_wystawil; }
    const QString& Uwagi() const { return m_uwagi; }
    TMagazyn& Magazyn() { return *m_magazyn; }
    const TMagazyn& Magazyn() const { return *m_magazyn; }
    int MagDokTyp() const { return m_magDokTyp; }
    const QString& DokumentPotw() const { return m_dokumentPotw; }
    int DokumentPotwID() const { return m_dokumentPotwID; }
    int StoreId = 0;
    QString StoreSymbol;
    QString StoreName;

    void SetDataWyst(const QDate& v);
    void SetMiejsceWyst(const QString& v);
    void SetDataCzynnosci(const QDate& v);
    void SetNumerZamow(const QString& v);
    void SetOdebral(const QString& v);
    void SetWystawil(const QString& v);
    void SetUwagi(const QString& v);
    void SetMagDokTyp(int v);
    void SetDokumentPotw(const QString& v);
    void SetDokumentPotwID(int v);

    QDate IssueDate() const override { return m_dataWyst; }
    // The warehouse line at `index`; lines of another class are not expected in this document.
    TTowarMag* Line(int index) const;
    // Appends a line; it is the document's own and notifies it.
    TTowarMag* AddLine();

    void Clear() override;
    // From a sales document: its confirming reference, date of sale, buyer, remarks and the
    // lines taken from this document's warehouse. From a warehouse document: the operation
    // date, counterparty, warehouse and remarks.
    void Assign(const TDokument* source) override;

private:
    void clearOwn();

    QDate m_dataWyst;
    QString m_miejsceWyst;
    QDate m_dataCzynnosci;
    std::unique_ptr<TKontrahent> m_kontrahent;
    std::unique_ptr<TSprzedawca> m_wystawca;
    QString m_numerZamow;
    QString m_odebral;
    QString m_wystawil;
    QString m_uwagi;
    std::unique_ptr<TMagazyn> m_magazyn;
    int m_magDokTyp = 0;
    QString m_dokumentPotw;
    int m_dokumentPotwID = 0;
};

// The issuing party printed on a warehouse document, from the database settings.
struct TStorDokIssuer {
    QString Nazwa;   // SprzedNazwa
    QString Adres;   // SprzedAdres
    QString Nip;     // SprzedNIP
    QString Miejsce; // DokMiejsceWyst
};

// The named values of the printout (KontrahentA, StorDokTitle, DataWystawienia, ...); the
// counterparty's block only for PZ and WZ.
QMap<QString, QString> StorDokPrintValues(const TDokMagazynowy& dok, const TStorDokIssuer& issuer);
