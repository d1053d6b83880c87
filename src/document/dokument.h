#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QDate>
#include <QString>

#include "document/currencyformat.h"
#include "document/documentlink.h"
#include "document/money.h"
#include "document/printmode.h"
#include "document/variablelist.h"
#include "document/xmlfields.h"

class TTowar;
class TTowary;
class TXmlParser;

// The base of every document: identity, type, language, number, state flags, the settings
// snapshot and the named values every output reads.
//
// Construction runs each class's own reset, so a new object is already cleared; Clear() later
// resets the whole chain.
class TDokument : public TDocumentLink {
public:
    TDokument();
    ~TDokument() override;
    TDokument(const TDokument&) = delete;
    TDokument& operator=(const TDokument&) = delete;

    static QString NewGUID();

    int ID() const { return m_id; }
    void SetID(int id);
    void SetIDHard(int id);
    bool Wystawiony() const { return m_id >= 0; }

    quint16 Wersja() const { return m_wersja; }
    void SetWersja(quint16 v) { m_wersja = v; }
    const QString& GUID() const { return m_guid; }
    void SetGUID(const QString& guid) { m_guid = guid; }
    int DokTyp() const { return m_dokTyp; }
    int Jezyk() const { return m_jezyk; }
    void SetJezyk(int jezyk);
    void ChangeJezykTemp(int jezyk);
    const QString& Tytul() const { return m_tytul; }
    const QString& Podtytul() const { return m_podtytul; }

    const QString& Numer() const { return m_numer; }
    void SetNumer(const QString& numer);
    bool ManualNum = false;
    int NumerId = -1;
    int Num_num = -1;
    QString Num_prefix;
    QString Num_sufix;
    int Num_size = 0;

    // Read-and-reset: the window polls it to know whether to rebuild the print image.
    bool NeedRefresh();
    bool PeekNeedRefresh() const { return m_needRefresh; }
    void SetNeedRefresh(bool v) { m_needRefresh = v; }
    const QString& FileName() const { return m_fileName; }
    void ChangeFileName(const QString& fileName);
    bool Loaded = false;
    bool Printed() const { return m_printed; }
    void SetPrinted(bool printed);
    TPrintMode PrintMode = TPrintMode::OriginalAndCopy;
    bool Modified() const { return m_modified; }
    void SetModified(bool modified);

    std::function<void(TDokument&)> OnFileNameChange;
    std::function<void(TDokument&)> OnChange;

    TMemorySettings& Stngs() { return *m_stngs; }
    const TMemorySettings& Stngs() const { return *m_stngs; }
    // A boolean document setting; false when the class does not hold the name.
    bool StngBool(const QString& name) const;

    // Whether the layout prints the original/copy caption.
    bool ShowOrigCopy() const;
    // The issue date where a class has one; the zero date otherwise.
    virtual QDate IssueDate() const;

    // TDocumentLink
    void Changed() override;

    virtual void SetLangData();
    virtual void WriteData(QByteArray& out) const;
    // Reads the document element's content from the parser's position in one pass (see ReadStart).
    void ScanXml(TXmlParser& parser);
    virtual void Clear();
    virtual void Assign(const TDokument* source);
    virtual QString GetValue(const QString& name);
    virtual QString GetValue2(const QString& name);

    // Writes the document element (without prolog) and clears Modified.
    QString SaveToString();
    // The same text appended to `out` in UTF-8.
    void SaveToUtf8(QByteArray& out);
    // Reads a document element; the parser holds the whole file.
    void LoadFromXmlParser(TXmlParser& parser);

protected:
    // The one reading pass over the document element. Each class is offered every start tag
    // first, most derived class first (true: it read the element's content itself, as lines
    // and parties are read); every other element reaches ReadElement at its end with its text
    // (`typeAttr`: the element's "type" attribute; `empty`: it was an empty tag), base class
    // first. ReadDone runs once after the pass, base class first.
    virtual bool ReadStart(TXmlParser& parser, const QString& name);
    virtual void ReadElement(const QString& name, const QString& text, const QString& typeAttr, bool empty);
    virtual void ReadDone() {}
    // A DataWyst element has been passed: older corrections wrote their before lines there.
    bool readPastIssueDate() const { return m_readPastIssueDate; }
    void setReadPastIssueDate() { m_readPastIssueDate = true; }

    void setDokTyp(int typ) { m_dokTyp = typ; }
    void setTitles(const QString& tytul, const QString& podtytul)
    {
        m_tytul = tytul;
        m_podtytul = podtytul;
    }

private:
    void clearOwn();

    int m_id = -1;
    quint16 m_wersja = 2009;
    QString m_guid;
    int m_dokTyp = 0;
    int m_jezyk = 0;
    QString m_tytul;
    QString m_podtytul;
    QString m_numer;
    bool m_needRefresh = true;
    QString m_fileName;
    bool m_printed = false;
    bool m_modified = false;
    bool m_readPastIssueDate = false;
    std::unique_ptr<TMemorySettings> m_stngs;
};

// A document with lines, a currency and an exchange rate.
class TDokTowarowy : public TDokument {
public:
    TDokTowarowy();
    ~TDokTowarowy() override;

    TTowary& Towary() { return *m_towary; }
    const TTowary& Towary() const { return *m_towary; }

    bool OdCenBrutto() const { return m_odCenBrutto; }
    bool PodatekJakoSuma() const { return m_podatekJakoSuma; }
    const QString& Waluta() const { return m_waluta; }
    // The format the document's amounts are printed in.
    TCurrencyFormat WalutaFormat() const { return CurrencyFormatOf(m_waluta); }
    Money Kurs() const { return m_kurs; }
    const QString& TabelaWalut() const { return m_tabelaWalut; }
    QDate DataWaluty() const { return m_dataWaluty; }
    const std::vector<int>& StoreIDs() const { return m_storeIDs; }
    void SetOdCenBrutto(bool v);
    void SetPodatekJakoSuma(bool v);
    void SetWaluta(const QString& v);
    void SetKurs(Money v);
    void SetTabelaWalut(const QString& v);
    void SetDataWaluty(const QDate& v);

    // PLN equivalents are printed.
    bool ShowsConversion() const;
    // RoundToGrosz(v x Kurs): values and totals in PLN.
    Money ToPLN(Money v) const;
    // v x Kurs to four places: unit prices in PLN.
    Money PriceToPLN(Money v) const;

    void WriteData(QByteArray& out) const override;
    bool ReadStart(TXmlParser& parser, const QString& name) override;
    void ReadElement(const QString& name, const QString& text, const QString& typeAttr, bool empty) override;
    void ReadDone() override;
    void Clear() override;
    void Assign(const TDokument* source) override;
    QString GetValue(const QString& name) override;

protected:
    // Named values of a line: `key` is the name without its prefix ("Nazwa1" of T_Nazwa1);
    // the position is counted in `list`; corrections' before lines print without GTU codes.
    QString lineValue(QStringView key, const TTowar& t, const TTowary& list, bool withGtu);
    QString conversionNote(const TTowar& t, int labelIndex) const;
    // figure\r\n(PLN figure) when all amounts are converted; else the plain figure.
    QString plnTwin(Money value, Money pln, bool force2) const;

private:
    // The price basis flags written after the settings.
    static XmlFields<TDokTowarowy> xmlFields();
    void clearOwn();
    void towaryChanged();
    void rebuildStoreIDs();

    std::unique_ptr<TTowary> m_towary;
    bool m_odCenBrutto = false;
    bool m_podatekJakoSuma = false;
    QString m_waluta;
    Money m_kurs;
    QString m_tabelaWalut;
    QDate m_dataWaluty;
    std::vector<int> m_storeIDs;
};

// FormatAmount: empty for a hidden zero; two decimals with force2, else the fewest of 4, 3, 2
// that show the amount; the given currency format; the symbol only with withSymbol.
QString FormatAmount(bool force2, bool withSymbol, bool hideZero, Money amount, const TCurrencyFormat& format);
// The same in the format in force.
QString FormatAmount(bool force2, bool withSymbol, bool hideZero, Money amount);
