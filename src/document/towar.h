#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QDate>
#include <QString>

#include "document/money.h"
#include "document/owninglist.h"
#include "document/xmlfields.h"

class TDocumentLink;
class TTowary;
class TXmlParser;

// One line of a goods document. Every price, value and VAT amount is recomputed on each read
// from the stored fields, the owner's discount mode and the buyer's standing discount.
class TTowar {
public:
    TTowar();
    virtual ~TTowar() = default;
    TTowar(const TTowar&) = delete;
    TTowar& operator=(const TTowar&) = delete;

    TTowary* Parent() const { return m_parent; }

    const QString& PKWIU() const { return m_pkwiu; }
    const QString& Symbol() const { return m_symbol; }
    // Index 1: Polish, 2: the document's second language.
    QString Nazwa(int index) const;
    QString JM(int index) const; // JM(2) falls back to JM1 when JM2 is empty
    const QString& Nazwa1() const { return m_nazwa1; }
    const QString& Nazwa2() const { return m_nazwa2; }
    const QString& JM1() const { return m_jm1; }
    const QString& JM2() const { return m_jm2; }
    bool IsService() const { return m_isService; }
    const QString& WZ() const { return m_wz; }
    double Ilosc() const { return m_ilosc; }
    Money Cena() const { return m_cena; }
    bool IsCenaBrutto() const { return m_isCenaBrutto; }
    Money StawkaVat() const { return m_stawkaVat; }
    Money Rabat() const { return m_rabat; }
    int TowID() const { return m_towID; }
    int StoreID() const { return m_storeID; }
    Money PrevKurs() const { return m_prevKurs; }
    const QString& PrevWaluta() const { return m_prevWaluta; }
    const QString& PrevNumerTabeli() const { return m_prevNumerTabeli; }
    QDate PrevDataPublikacji() const { return m_prevDataPublikacji; }
    Money PrevCena() const { return m_prevCena; }
    bool PrevPrintInTowar() const { return m_prevPrintInTowar; }
    int GTU() const { return m_gtu; }

    // Notifying setters: store a differing value, then tell the list.
    void SetPKWIU(const QString& v);
    void SetSymbol(const QString& v);
    void SetNazwa(int index, const QString& v);
    void SetJM(int index, const QString& v);
    void SetIsService(bool v);
    void SetWZ(const QString& v);
    void SetIlosc(double v);
    void SetCena(Money v);
    void SetStawkaVat(Money v);
    void SetRabat(Money v);
    void SetPrevKurs(Money v);
    void SetPrevWaluta(const QString& v);
    void SetPrevNumerTabeli(const QString& v);
    void SetPrevDataPublikacji(const QDate& v);
    void SetPrevCena(Money v);
    void SetPrevPrintInTowar(bool v);
    void SetGTU(int v);
    // Plain values.
    void SetIsCenaBrutto(bool v) { m_isCenaBrutto = v; }
    void SetTowID(int v) { m_towID = v; }
    void SetStoreID(int v) { m_storeID = v; }

    // Discounted unit prices; writing stores `Cena` and the price basis.
    Money CenaNetto() const;
    Money CenaBrutto() const;
    void SetCenaNetto(Money v);
    void SetCenaBrutto(Money v);
    Money GetOrygCenaNetto() const;
    Money GetOrygCenaBrutto() const;

    int GetTypRabatu() const;
    Money GetCurrentRabat() const;

    Money WartoscNetto(bool OdBrutto) const;
    Money WartoscBrutto(bool OdBrutto) const;
    Money KwotaVat(bool OdBrutto) const;
    Money CenaNettoForJPK(bool OdBrutto) const;
    Money CenaBruttoForJPK(bool OdBrutto) const;

    virtual void WriteData(QByteArray& out, const QString& tag) const;
    // Called just after the opening tag; reads up to the closing Towar or ByloTowar tag.
    virtual void ScanXml(TXmlParser& parser);
    virtual void Assign(const TTowar* source);

protected:
    friend class TTowary;
    void notify();
    // Unit price with the discount of mode 1 and the rounding rule of a two-decimal price;
    // `toGross` selects the basis.
    Money unitPrice(bool toGross) const;
    // The line's elements in file order.
    static XmlFields<TTowar> xmlFields();
    // Reads one element of the line; false when it is not one of this class's.
    virtual bool readXmlField(const QString& element, const QString& text);

    TTowary* m_parent = nullptr;
    QString m_pkwiu;
    QString m_symbol;
    QString m_nazwa1;
    QString m_nazwa2;
    bool m_isService = false;
    QString m_wz;
    QString m_jm1;
    QString m_jm2;
    double m_ilosc = 0;
    Money m_cena;
    bool m_isCenaBrutto = false;
    Money m_stawkaVat;
    Money m_rabat;
    int m_towID = -1;
    int m_storeID = 0;
    Money m_prevKurs;
    QString m_prevWaluta;
    QString m_prevNumerTabeli;
    QDate m_prevDataPublikacji;
    Money m_prevCena;
    bool m_prevPrintInTowar = false;
    int m_gtu = 0;
};

// A line as it stood before a correction.
class TTowarBylo : public TTowar {
public:
    bool Deleted() const { return m_deleted; }
    bool Changed() const { return m_changed; }
    void SetDeleted(bool v) { m_deleted = v; }
    void SetChanged(bool v) { m_changed = v; }

    void WriteData(QByteArray& out, const QString& tag) const override;

protected:
    bool readXmlField(const QString& element, const QString& text) override;

private:
    static XmlFields<TTowarBylo> xmlFields();

    bool m_deleted = false;
    bool m_changed = false;
};

// A line carrying warehouse stock data; these fields travel with warehouse documents only.
class TTowarMag : public TTowar {
public:
    int StoreProdID = -1;
    QString Package;
    QString SerialNum;
    QString Place;
    QDate ProdDate;
    QDate TermDate;

    TTowarMag();
    void Assign(const TTowar* source) override;
};

// The ordered list of lines of a document; owns its lines.
class TTowary : public TOwningList<TTowar, TTowary> {
public:
    explicit TTowary(TDocumentLink* parent = nullptr) : m_parent(parent) {}

    TDocumentLink* Parent() const { return m_parent; }
    void SetParent(TDocumentLink* parent) { m_parent = parent; }

    TTowar* operator[](int index) const { return Item(index); }

    int Add(std::unique_ptr<TTowar> towar);

    TTowar* NewTowar(const QString& aSymbol, const QString& aNazwa1, const QString& aNazwa2, const QString& aWZ,
                     const QString& aJM1, const QString& aJM2, const QString& aPKWIU, int aID, double aIlosc,
                     Money aCena, bool aIsCenaBrutto, bool aIsService, int aGTU, Money aStawkaVat, Money aRabat,
                     int aStoreID, Money aPrevKurs, const QString& aPrevWaluta, const QString& aPrevNumerTabeli,
                     const QDate& aPrevDataPublikacji, Money aPrevCena, bool aPrevPrintInTowar);

    // Plain copies of every source line, in order; then First.
    void Assign(const TTowary* source);

    // The line under the cursor used by printing.
    int CurrentTowar() const { return m_current; }

    bool AllPKWIUEmpty() const;
    bool AnyReverseCharge() const;
    bool AnyGTUCode(int gtu) const;

    void WriteData(QByteArray& out, const QString& tag) const;

    // Totals over the lines with the rate `Stawka` (VatCode::AllRates for every rate); with
    // TylkoUslugi only services take part.
    virtual Money ObrotNetto(Money Stawka, bool OdCenBrutto, bool PodatekJakoSuma, bool TylkoUslugi) const;
    virtual Money KwotaVat(Money Stawka, bool OdCenBrutto, bool PodatekJakoSuma, bool TylkoUslugi) const;
    virtual Money ObrotBrutto(Money Stawka, bool OdCenBrutto, bool PodatekJakoSuma, bool TylkoUslugi) const;
    virtual Money CenyBrutto() const;

private:
    bool takesPart(const TTowar& t, Money Stawka, bool TylkoUslugi) const;
    Money rateVat(Money Stawka, bool OdCenBrutto, bool TylkoUslugi) const;

    TDocumentLink* m_parent = nullptr;
};
