#include "output/dokexport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "document/dokkorekta.h"
#include "document/dokleaves.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/doktypes.h"
#include "document/kverror.h"
#include "document/lang.h"
#include "document/podmiot.h"
#include "document/textutils.h"
#include "document/towar.h"
#include "document/xmlvalues.h"
#include "output/jpkv7forms.h"
#include "storage/documentlist.h"
#include "document/countries.h"

namespace ExportText {

QString XmlText(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // Characters XML 1.0 cannot hold would make the whole file unreadable.
        if ((u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) || u == 0xFFFE || u == 0xFFFF)
            continue;
        kept += c;
    }
    return XmlEscape(kept);
}

QString ReplaceLineBreaks(const QString& text, const QString& replacement)
{
    const QString repl = replacement.isEmpty() ? QStringLiteral("\r\n") : replacement;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // A pair of different break characters is one break.
            if (i + 1 < text.size() && (text[i + 1] == QLatin1Char('\r') || text[i + 1] == QLatin1Char('\n'))
                && text[i + 1] != c)
                ++i;
            out += repl;
        } else {
            out += c;
        }
    }
    return out;
}

QString Amount2(Money value)
{
    return RoundToGrosz(value).toString(2);
}

QString Shortest(Money value)
{
    QString s = value.toString(4);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

QString Quantity(double value)
{
    QString s = QString::number(value, 'f', 6);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

QString NipNumber(const QString& nip)
{
    QString n;
    for (const QChar c : nip)
        if (c.isLetterOrNumber() && c.unicode() < 128)
            n += c.toUpper();
    if (n.size() >= 2 && n[0].isLetter() && n[1].isLetter())
        n = n.mid(2);
    return n;
}

} // namespace ExportText

using namespace ExportText;

namespace {

const QString kSender = QStringLiteral("Eksport dokumentów");
const QString kCancelled = QStringLiteral("Eksportowanie dokumentów przerwane przez użytkownika.");

const Money R23 = Money::fromRaw(2300);
const Money R8 = Money::fromRaw(800);
const Money R5 = Money::fromRaw(500);
const Money R4 = Money::fromRaw(400);
const Money R0 = Money();

bool takesType(TExportFileType type, int dokTyp)
{
    // Estimates, orders, two proforma kinds, accounting notes and contracts are no sales.
    if (type == TExportFileType::Csv)
        return IsExportedSalesType(dokTyp);
    static const QList<int> fa{20, 22, 30, 31, 32, 34, 220, 230, 231, 232, 233};
    static const QList<int> v7{10, 30, 31, 32, 230, 231, 232};
    return type == TExportFileType::JpkFa ? fa.contains(dokTyp) : v7.contains(dokTyp);
}

QString euPrefix(QString code)
{
    code = code.toUpper();
    return code == QLatin1String("GR") ? QStringLiteral("EL") : code;
}

bool isPolishNip(const QString& nip)
{
    const QString n = NipNumber(nip);
    if (n.size() != 10)
        return false;
    for (const QChar c : n)
        if (!c.isDigit())
            return false;
    return true;
}

bool cashAccounting(const TDokSprzedazy& d)
{
    if (auto f = dynamic_cast<const TDokFakturaVAT*>(&d))
        return f->IsMP();
    if (auto k = dynamic_cast<const TDokFakturaKor*>(&d))
        return k->IsMP();
    return false;
}

// The margin procedure of a margin invoice or its correction; -1 for other documents.
int marginProcedure(const TDokSprzedazy& d)
{
    if (auto f = dynamic_cast<const TDokFakturaMarza*>(&d))
        return f->ProceduraMarzy();
    if (auto k = dynamic_cast<const TDokFakturaMarzaKor*>(&d))
        return k->ProceduraMarzy();
    return -1;
}

// The output written a line at a time, each ending in CR LF; children of the root start at the
// left margin and each level below adds two spaces.
class XmlOut {
public:
    explicit XmlOut(QIODevice& dev) : m_dev(dev) {}
    void raw(const QString& text)
    {
        const QByteArray bytes = text.toUtf8();
        if (m_dev.write(bytes) != bytes.size())
            m_failed = true;
    }
    void line(const QString& text) { raw(QString(m_depth * 2, QLatin1Char(' ')) + text + QStringLiteral("\r\n")); }
    void blank() { raw(QStringLiteral("\r\n")); }
    void open(const QString& name, const QString& attrs = QString())
    {
        line(QLatin1Char('<') + name + attrs + QLatin1Char('>'));
        ++m_depth;
    }
    void close(const QString& name)
    {
        --m_depth;
        line(QStringLiteral("</") + name + QLatin1Char('>'));
    }
    void el(const QString& name, const QString& value)
    {
        line(QLatin1Char('<') + name + QLatin1Char('>') + XmlText(value) + QStringLiteral("</") + name + QLatin1Char('>'));
        if (m_fieldLog)
            m_fieldLog(QStringLiteral("......................... Pole: ") + name.mid(name.indexOf(QLatin1Char(':')) + 1)
                       + QStringLiteral(": ") + value);
    }
    // Every field written is also logged with its value (the JPK writers).
    void setFieldLog(std::function<void(const QString&)> log) { m_fieldLog = std::move(log); }
    void setDepth(int d) { m_depth = d; }
    bool failed() const { return m_failed; }

private:
    QIODevice& m_dev;
    int m_depth = 0;
    bool m_failed = false;
    std::function<void(const QString&)> m_fieldLog;
};

// The export log: each step with the time and the sender, written as it happens.
class ExportLog {
public:
    ExportLog(const QString& path, const std::function<void(const QString&)>& echo) : m_file(path), m_echo(echo)
    {
        QFile::remove(path);
        m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    void operator()(const QString& text)
    {
        // A JPK log holds a line per field: the time is formatted once a second.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        if (now != m_second) {
            m_second = now;
            m_prefix = QDateTime::fromSecsSinceEpoch(now).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral(": [")
                       + kSender + QStringLiteral("]: ");
        }
        const QString l = m_prefix + text;
        if (m_file.isOpen())
            m_file.write((l + QStringLiteral("\r\n")).toUtf8());
        if (m_echo)
            m_echo(text);
    }

private:
    QFile m_file;
    std::function<void(const QString&)> m_echo;
    qint64 m_second = -1;
    QString m_prefix;
};

struct Seller {
    QString nip;
    QString name;
    QString country;
};

class ExportRun {
public:
    ExportRun(QSqlDatabase db, std::shared_ptr<TDokServices> services, const TExportParams& p, const TExportUi& ui,
              ExportLog& log, const TJpkKsefLookup& ksef)
        : m_db(db), m_services(std::move(services)), m_p(p), m_ui(ui), m_log(log), m_ksef(ksef)
    {
        const TDokServices& s = *m_services;
        m_seller.nip = NipNumber(s.DbString(QStringLiteral("SprzedNIP"), QString()));
        m_seller.name = s.DbString(QStringLiteral("SprzedNazwa"), QString());
        m_seller.country = s.DbString(QStringLiteral("SprzedKodKraju"), QString()).trimmed().toUpper();
    }

    void write(QIODevice& dev);
    int written() const { return m_written; }
    int rows() const { return m_rows; }

private:
    // Reads a row's document; a failure stops the export.
    std::unique_ptr<TDokLoader> read(const TDokRow& row);
    // The rules that keep a document out (logged); true when it goes in.
    bool accept(TDokSprzedazy& d, const QString& description);
    bool kontrCountryPasses(const TDokSprzedazy& d) const;
    template<typename F> void forEachDocument(F&& body);
    QString name(const QString& text) const { return ReplaceLineBreaks(text, m_p.LineBreakRepl); }
    Money pln(const TDokSprzedazy& d, Money v) const { return d.Waluta() == QLatin1String("PLN") ? v : d.ToPLN(v); }

    void faHeader(XmlOut& x);
    void faDocument(XmlOut& x, TDokSprzedazy& d);
    void faLines(XmlOut& x, const TDokSprzedazy& d, const TTowary& lines, bool negate);
    void writeCsv(XmlOut& x);
    QString cell(const QString& v) const { return CsvQuote(v, m_p.CellSeparator, m_p.LineBreakRepl); }
    void v7Header(XmlOut& x);
    void v7Document(XmlOut& x, TDokSprzedazy& d, int dokId);
    void ksefMark(XmlOut& x, const TDokSprzedazy& d, int dokId);
    QString sellerEmail();

    QSqlDatabase m_db;
    std::shared_ptr<TDokServices> m_services;
    const TExportParams& m_p;
    const TExportUi& m_ui;
    ExportLog& m_log;
    const TJpkKsefLookup& m_ksef;
    const TJpkV7Form* m_form = nullptr; // JPK_V7: the variant written
    Seller m_seller;
    bool m_yesToAll = false;
    int m_written = 0;
    int m_rows = 0;
    QList<int> m_ids;
    Money m_total;      // JPK_FA: sum of P_15; JPK_V7: VAT in PLN
    Money m_rowsTotal;  // JPK_FA: sum of the rows' net values
};

std::unique_ptr<TDokLoader> ExportRun::read(const TDokRow& row)
{
    try {
        return ReadStoredDocument(m_db, m_services, row.id, row.guid);
    } catch (const KvError& e) {
        const QString message = QStringLiteral("Wystąpił błąd podczas odczytywania dokumentu: %1. Treść błędu:\r\n%2")
                                    .arg(QStringLiteral("%1 (%2)").arg(row.id).arg(row.numer), e.message());
        m_log(message);
        throw KvError(message, e.detail());
    }
}

bool ExportRun::accept(TDokSprzedazy& d, const QString& description)
{
    const auto skip = [&](const QString& why) {
        m_log(QStringLiteral("Błąd. Pomijam dokument ") + description + QStringLiteral(". ") + why);
        return false;
    };
    if (NipNumber(d.Sprzedawca().NIP()) != m_seller.nip)
        return skip(QStringLiteral("NIP sprzedawcy niezgodny."));
    if (m_p.FileType != TExportFileType::Csv) {
        const QString sc = d.Sprzedawca().CountryCode().trimmed().toUpper();
        if (sc != QLatin1String("PL") && sc.isEmpty() && !m_seller.country.isEmpty()) {
            bool take = m_yesToAll;
            if (!take && m_ui.AskSellerCountry) {
                const TCountryAnswer a = m_ui.AskSellerCountry(QStringLiteral("Dokument ") + description
                                                               + QStringLiteral(". Kraj sprzedawcy nieokreślony. Czy uznać "
                                                                                "Polskę jako kraj sprzedawcy? "));
                take = a != TCountryAnswer::No;
                m_yesToAll = a == TCountryAnswer::YesToAll;
            }
            if (take) {
                d.Sprzedawca().SetCountryCode(QStringLiteral("PL"));
                m_log(QStringLiteral("Uwaga. Dokument ") + description + QStringLiteral(". Uznano PL jako kod kraju sprzedawcy."));
            }
        }
        if (d.Sprzedawca().CountryCode().trimmed().toUpper() != QLatin1String("PL"))
            return skip(QStringLiteral("Kraj sprzedawcy nieokreślony lub inny niż Polska."));
        if (d.Nabywca().CountryCode().trimmed().isEmpty()) {
            QString code = d.Nabywca().NipCountryCode();
            if (code == QLatin1String("EL"))
                code = QStringLiteral("GR");
            if (code.isEmpty() && isPolishNip(d.Nabywca().NIP()))
                code = QStringLiteral("PL");
            if (code.isEmpty())
                return skip(QStringLiteral("Kraj nabywcy nieokreślony."));
            d.Nabywca().SetCountryCode(code);
            m_log(QStringLiteral("Uwaga. Dokument ") + description + QStringLiteral(". Uznano ") + code
                  + QStringLiteral(" jako kod kraju nabywcy."));
        }
        if (m_p.FileType != TExportFileType::JpkFa && d.Waluta() != QLatin1String("PLN") && d.Kurs() <= Money())
            return skip(QStringLiteral("Brak kursu waluty ") + d.Waluta() + QLatin1Char('.'));
    }
    return kontrCountryPasses(d);
}

bool ExportRun::kontrCountryPasses(const TDokSprzedazy& d) const
{
    const QString buyer = d.Nabywca().CountryCode().trimmed().toUpper();
    const QString seller = d.Sprzedawca().CountryCode().trimmed().toUpper();
    switch (m_p.KontrCountry) {
    case TKontrCountry::All: return true;
    case TKontrCountry::Same: return buyer == seller;
    case TKontrCountry::Different: return buyer != seller;
    case TKontrCountry::Poland: return buyer == QLatin1String("PL");
    case TKontrCountry::OnlyEU: return IsEuMember(buyer, true) && buyer != seller;
    case TKontrCountry::OutsideEU: return !IsEuMember(buyer, true) && buyer != seller;
    }
    return true;
}

// Every document of the period in the order of issue date, type, counter and number, read a
// page at a time so that memory stays flat in the number of documents; `body` gets each one the
// rules let through, and the progress is reported after it.
template<typename F> void ExportRun::forEachDocument(F&& body)
{
    TDokFilter filter;
    if (!m_p.AllPeriod) {
        filter.from = m_p.FromDate;
        // A period ending today has no upper date, so documents dated ahead are not lost.
        if (m_p.ToDate != QDate::currentDate())
            filter.to = m_p.ToDate;
    }
    ForEachDokRow(m_db, filter, [&](const TDokRow& row) {
        if (!takesType(m_p.FileType, row.type))
            return;
        const bool oneCurrency = m_p.FileType == TExportFileType::JpkFa || m_p.FileType == TExportFileType::Csv;
        if (oneCurrency && !m_p.DokCurrency.isEmpty() && row.waluta != m_p.DokCurrency)
            return;
        if (m_p.FileType == TExportFileType::Csv && m_p.OnlyUnpayed && row.pozdozapl.value_or(Money()).isZero())
            return;
        auto loader = read(row);
        TDokSprzedazy& d = *loader->Dok();
        const QString description = QStringLiteral("%1 (ID %2. %3)").arg(m_written + 1).arg(row.id).arg(DokCaption(d));
        if (!accept(d, description))
            return;
        m_log(QStringLiteral("Eksportowanie dokumentu ") + description);
        m_ids << row.id;
        body(row, d);
        ++m_written;
        if (m_ui.Progress && !m_ui.Progress(m_written))
            throw KvError(kCancelled);
    });
}

void ExportRun::write(QIODevice& dev)
{
    XmlOut x(dev);
    if (m_p.FileType == TExportFileType::Csv) {
        writeCsv(x);
        if (x.failed())
            throw KvError(QStringLiteral("Nie zapisano danych do pliku."));
        return;
    }
    const bool fa = m_p.FileType == TExportFileType::JpkFa;
    x.setFieldLog([this](const QString& l) { m_log(l); });
    if (!fa) {
        m_form = &JpkV7Form(m_p.FileType == TExportFileType::JpkV7K, JpkV7Variant(m_p));
        m_log(QStringLiteral("Wariant formularza: ") + m_form->Code() + QLatin1Char('.'));
    }
    m_log(QStringLiteral("Zapisywanie nagłówków."));
    if (fa)
        faHeader(x);
    else
        v7Header(x);
    if (!fa) {
        x.blank();
        x.open(QStringLiteral("tns:Ewidencja"));
        x.setDepth(1);
    }
    forEachDocument([&](const TDokRow& row, TDokSprzedazy& d) {
        if (fa)
            faDocument(x, d);
        else
            v7Document(x, d, row.id);
    });
    m_log(QStringLiteral("Zapisywanie sum kontrolnych."));
    if (fa) {
        m_log(QStringLiteral("MakeJPKFADokTotal"));
        x.blank();
        x.open(QStringLiteral("tns:FakturaCtrl"));
        x.el(QStringLiteral("tns:LiczbaFaktur"), QString::number(m_written));
        x.el(QStringLiteral("tns:WartoscFaktur"), Shortest(m_total));
        x.close(QStringLiteral("tns:FakturaCtrl"));
        x.setDepth(0);
        // Second pass: the lines of the documents written, in the same order.
        for (int id : std::as_const(m_ids)) {
            TDokLoader loader(m_services);
            const QByteArray value = LoadDocumentValue(m_db, id);
            if (value.isEmpty())
                throw KvError(QStringLiteral("Nie można ponownie otworzyć dokumentu %1").arg(id));
            loader.OpenFromStream(value);
            const TDokSprzedazy& d = *loader.Dok();
            m_log(QStringLiteral("......Zapisywanie pozycji z dokumentu ") + d.Numer());
            m_log(QStringLiteral("MakeJPKFADokRows"));
            if (auto k = dynamic_cast<const TDokKorekta*>(&d))
                faLines(x, d, k->TowaryBylo(), true);
            faLines(x, d, d.Towary(), false);
            if (m_ui.Progress && !m_ui.Progress(m_written))
                throw KvError(kCancelled);
        }
        m_log(QStringLiteral("Zapisywanie sum kontrolnych pozycji."));
        m_log(QStringLiteral("MakeJPKFADokRowsTotal"));
        x.blank();
        x.open(QStringLiteral("tns:FakturaWierszCtrl"));
        x.el(QStringLiteral("tns:LiczbaWierszyFaktur"), QString::number(m_rows));
        x.el(QStringLiteral("tns:WartoscWierszyFaktur"), Shortest(m_rowsTotal));
        x.close(QStringLiteral("tns:FakturaWierszCtrl"));
    } else {
        m_log(QStringLiteral("MakeJPKVATSprzTotal"));
        x.blank();
        x.open(QStringLiteral("tns:SprzedazCtrl"));
        x.el(QStringLiteral("tns:LiczbaWierszySprzedazy"), QString::number(m_written));
        x.el(QStringLiteral("tns:PodatekNalezny"), Shortest(m_total));
        x.close(QStringLiteral("tns:SprzedazCtrl"));
        x.blank();
        x.open(QStringLiteral("tns:ZakupCtrl"));
        x.el(QStringLiteral("tns:LiczbaWierszyZakupow"), QStringLiteral("0"));
        x.el(QStringLiteral("tns:PodatekNaliczony"), QStringLiteral("0"));
        x.close(QStringLiteral("tns:ZakupCtrl"));
        x.setDepth(0);
        x.line(QStringLiteral("</tns:Ewidencja>"));
    }
    x.setDepth(0);
    x.line(QStringLiteral("</tns:JPK>"));
    if (x.failed())
        throw KvError(QStringLiteral("Nie zapisano danych do pliku."));
}

QString nowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss"));
}

void ExportRun::faHeader(XmlOut& x)
{
    const TDokServices& s = *m_services;
    x.line(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    x.line(QStringLiteral("<tns:JPK xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                          "xmlns:tns=\"http://jpk.mf.gov.pl/wzor/2022/02/17/02171/\" "
                          "xmlns:etd=\"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2018/08/24/eD/DefinicjeTypy/\">"));
    x.blank();
    x.open(QStringLiteral("tns:Naglowek"));
    x.line(QStringLiteral("<tns:KodFormularza kodSystemowy=\"JPK_FA (4)\" wersjaSchemy=\"1-0\">JPK_FA</tns:KodFormularza>"));
    x.el(QStringLiteral("tns:WariantFormularza"), QStringLiteral("4"));
    x.el(QStringLiteral("tns:CelZlozenia"), QStringLiteral("1"));
    x.el(QStringLiteral("tns:DataWytworzeniaJPK"), nowText());
    x.el(QStringLiteral("tns:DataOd"), m_p.FromDate.toString(Qt::ISODate));
    x.el(QStringLiteral("tns:DataDo"), m_p.ToDate.toString(Qt::ISODate));
    x.el(QStringLiteral("tns:KodUrzedu"), QStringLiteral("%1").arg(s.DbInt(QStringLiteral("SprzedUrzadSkarbowy"), 0), 4, 10, QLatin1Char('0')));
    x.close(QStringLiteral("tns:Naglowek"));
    x.setDepth(0);
    x.blank();
    x.open(QStringLiteral("tns:Podmiot1"));
    x.open(QStringLiteral("tns:IdentyfikatorPodmiotu"));
    x.el(QStringLiteral("tns:NIP"), m_seller.nip);
    x.el(QStringLiteral("tns:PelnaNazwa"), name(m_seller.name));
    x.close(QStringLiteral("tns:IdentyfikatorPodmiotu"));
    x.open(QStringLiteral("tns:AdresPodmiotu"));
    const auto setting = [&](const char* n) { return s.DbString(QString::fromLatin1(n), QString()).trimmed(); };
    x.el(QStringLiteral("etd:KodKraju"), m_seller.country);
    x.el(QStringLiteral("etd:Wojewodztwo"), setting("SprzedWojewodztwo"));
    x.el(QStringLiteral("etd:Powiat"), setting("SprzedPowiat"));
    x.el(QStringLiteral("etd:Gmina"), setting("SprzedGmina"));
    if (!setting("SprzedUlica").isEmpty())
        x.el(QStringLiteral("etd:Ulica"), setting("SprzedUlica"));
    x.el(QStringLiteral("etd:NrDomu"), setting("SprzedNrDomu"));
    if (!setting("SprzedNrLokalu").isEmpty())
        x.el(QStringLiteral("etd:NrLokalu"), setting("SprzedNrLokalu"));
    x.el(QStringLiteral("etd:Miejscowosc"), setting("SprzedMiejscowosc"));
    x.el(QStringLiteral("etd:KodPocztowy"), setting("SprzedKodPocztowy"));
    x.close(QStringLiteral("tns:AdresPodmiotu"));
    x.close(QStringLiteral("tns:Podmiot1"));
    x.setDepth(0);
}

void ExportRun::faDocument(XmlOut& x, TDokSprzedazy& d)
{
    m_log(QStringLiteral("MakeJPKFADokRow"));
    x.setDepth(0);
    x.blank();
    x.open(QStringLiteral("tns:Faktura"));
    const bool foreign = d.Waluta() != QLatin1String("PLN");
    x.el(QStringLiteral("tns:KodWaluty"), d.Waluta());
    x.el(QStringLiteral("tns:P_1"), d.DataWyst().toString(Qt::ISODate));
    x.el(QStringLiteral("tns:P_2A"), d.Numer());
    const TKontrahent& buyer = d.Nabywca();
    if (!buyer.Name().trimmed().isEmpty())
        x.el(QStringLiteral("tns:P_3A"), name(buyer.Name()));
    if (!buyer.Address().trimmed().isEmpty())
        x.el(QStringLiteral("tns:P_3B"), name(buyer.AddressWithCC()));
    const TSprzedawca& seller = d.Sprzedawca();
    x.el(QStringLiteral("tns:P_3C"), seller.Name());
    x.el(QStringLiteral("tns:P_3D"), seller.AddressWithCC());
    QString sellerPrefix = seller.NipCountryCode();
    if (sellerPrefix.isEmpty() && seller.CountryCode().toUpper() == QLatin1String("PL"))
        sellerPrefix = QStringLiteral("PL");
    if (!sellerPrefix.isEmpty())
        x.el(QStringLiteral("tns:P_4A"), sellerPrefix);
    x.el(QStringLiteral("tns:P_4B"), seller.NipNumber());
    if (!buyer.NipNumber().isEmpty()) {
        QString prefix = buyer.NipCountryCode();
        if (prefix.isEmpty())
            prefix = euPrefix(buyer.CountryCode());
        if (prefix.isEmpty())
            prefix = QStringLiteral("PL");
        if (IsEuMember(prefix, false) || prefix == QLatin1String("GB")) {
            x.el(QStringLiteral("tns:P_5A"), prefix);
            x.el(QStringLiteral("tns:P_5B"), buyer.NipNumber());
        }
    }
    x.el(QStringLiteral("tns:P_6"), d.DataSprzKonc().toString(Qt::ISODate));
    const auto group = [&](const QString& n, Money net, Money vat, Money vatForPln) {
        x.el(QStringLiteral("tns:P_13_") + n, Amount2(net));
        x.el(QStringLiteral("tns:P_14_") + n, Amount2(vat));
        if (foreign)
            x.el(QStringLiteral("tns:P_14_") + n + QLatin1Char('W'), Amount2(d.ToPLN(vatForPln)));
    };
    for (const auto& [n, rate] : {std::pair{QStringLiteral("1"), R23}, {QStringLiteral("2"), R8}, {QStringLiteral("3"), R5}})
        if (!d.ObrotNetto(rate).isZero())
            group(n, d.ObrotNetto(rate), d.KwotaVat(rate), d.KwotaVat(rate));
    const Money n4 = d.ObrotNetto(R4), noo = d.ObrotNetto(VatCode::ReverseCharge);
    if (!n4.isZero() || !noo.isZero())
        group(QStringLiteral("4"), noo + n4, d.KwotaVat(VatCode::ReverseCharge) + d.KwotaVat(R4), d.KwotaVat(R4));
    if (!d.ObrotNetto(VatCode::NotSubject).isZero()) {
        x.el(QStringLiteral("tns:P_13_5"), Amount2(d.ObrotNetto(VatCode::NotSubject)));
        x.el(QStringLiteral("tns:P_14_5"), Amount2(d.KwotaVat(VatCode::NotSubject)));
    }
    if (!d.ObrotNetto(R0).isZero())
        x.el(QStringLiteral("tns:P_13_6"), Amount2(d.ObrotNetto(R0)));
    if (!d.ObrotNetto(VatCode::Exempt).isZero())
        x.el(QStringLiteral("tns:P_13_7"), Amount2(d.ObrotNetto(VatCode::Exempt)));
    const Money gross = RoundToGrosz(d.ObrotBrutto(VatCode::AllRates));
    x.el(QStringLiteral("tns:P_15"), Amount2(gross));
    m_total += gross;
    const auto flag = [&](const char* n, bool v) {
        x.el(QStringLiteral("tns:") + QString::fromLatin1(n), v ? QStringLiteral("true") : QStringLiteral("false"));
    };
    flag("P_16", cashAccounting(d));
    flag("P_17", false);
    flag("P_18", d.ReverseCharge());
    flag("P_18A", d.MechPodzielPlatn());
    const int typ = d.DokTyp();
    if (typ == 20 || typ == 22 || typ == 233) {
        flag("P_19", true);
        x.el(QStringLiteral("tns:P_19A"), QStringLiteral("Art. 113 ust. 1 i 9 ustawy"));
    } else if (typ == 31) {
        flag("P_19", true);
        x.el(QStringLiteral("tns:P_19A"), QStringLiteral("Art. 41 ust. 3 ustawy"));
    } else {
        flag("P_19", false);
    }
    flag("P_20", false);
    flag("P_21", false);
    flag("P_22", false);
    flag("P_23", false);
    const int procedure = marginProcedure(d);
    flag("P_106E_2", procedure == 0);
    flag("P_106E_3", procedure >= 1 && procedure <= 3);
    if (procedure == 1)
        x.el(QStringLiteral("tns:P_106E_3A"), QStringLiteral("procedura marży - towary używane"));
    else if (procedure == 2)
        x.el(QStringLiteral("tns:P_106E_3A"), QStringLiteral("procedura marży - dzieła sztuki"));
    else if (procedure == 3)
        x.el(QStringLiteral("tns:P_106E_3A"), QStringLiteral("procedura marży - przedmioty kolekcjonerskie i antyki"));
    if (auto k = dynamic_cast<const TDokKorekta*>(&d)) {
        x.el(QStringLiteral("tns:RodzajFaktury"), QStringLiteral("KOREKTA"));
        // A correction without a reason keeps the text such files have always carried.
        const QString reason = ReplaceLineBreaks(k->PrzyczynaKorekty().trimmed(), QStringLiteral(" ")).left(256);
        x.el(QStringLiteral("tns:PrzyczynaKorekty"),
             reason.isEmpty() ? QStringLiteral("/nie określono lub podano w polu uwag/") : reason);
        QString refers = k->Dotyczy().trimmed();
        if (refers.isEmpty())
            refers = k->DotyczyNr().trimmed();
        x.el(QStringLiteral("tns:NrFaKorygowanej"), refers);
    } else {
        x.el(QStringLiteral("tns:RodzajFaktury"), QStringLiteral("VAT"));
    }
    x.close(QStringLiteral("tns:Faktura"));
}

QString lineText(const TDokSprzedazy& d, const QString& polish, const QString& foreign)
{
    QString t = IsBilingual(d.Jezyk()) && !foreign.trimmed().isEmpty() ? foreign + QStringLiteral(" (") + polish + QLatin1Char(')')
                                                                        : polish;
    return t.left(252);
}

QString rateText(Money rate)
{
    if (rate == VatCode::Exempt)
        return QStringLiteral("zw");
    if (rate == VatCode::NotSubject)
        return QStringLiteral("np");
    if (rate == VatCode::ReverseCharge)
        return QStringLiteral("oo");
    if (rate == VatCode::NoSettlement)
        return {};
    return QString::number(qRound64(rate.toDouble() * 100));
}

void ExportRun::faLines(XmlOut& x, const TDokSprzedazy& d, const TTowary& lines, bool negate)
{
    const bool gross = d.OdCenBrutto();
    for (int i = 0; i < lines.Count(); ++i) {
        const TTowar& t = *lines.Item(i);
        x.setDepth(0);
        x.blank();
        x.open(QStringLiteral("tns:FakturaWiersz"));
        x.el(QStringLiteral("tns:P_2B"), d.Numer());
        const QString n = lineText(d, t.Nazwa1(), t.Nazwa2());
        if (!n.trimmed().isEmpty())
            x.el(QStringLiteral("tns:P_7"), n);
        const QString unit = lineText(d, t.JM1(), t.JM2());
        if (!unit.trimmed().isEmpty())
            x.el(QStringLiteral("tns:P_8A"), unit);
        x.el(QStringLiteral("tns:P_8B"), Quantity(negate ? -t.Ilosc() : t.Ilosc()));
        const Money net = RoundToGrosz(t.WartoscNetto(gross));
        // The schema's amounts hold two decimals: prices are written to the grosz.
        if (gross) {
            x.el(QStringLiteral("tns:P_9B"), Shortest(RoundToGrosz(t.CenaBruttoForJPK(gross))));
            const Money value = RoundToGrosz(t.WartoscBrutto(gross));
            x.el(QStringLiteral("tns:P_11A"), Shortest(negate ? -value : value));
        } else {
            x.el(QStringLiteral("tns:P_9A"), Shortest(RoundToGrosz(t.CenaNettoForJPK(gross))));
            x.el(QStringLiteral("tns:P_11"), Shortest(negate ? -net : net));
        }
        const QString rate = rateText(t.StawkaVat());
        if (!rate.isEmpty())
            x.el(QStringLiteral("tns:P_12"), rate);
        x.close(QStringLiteral("tns:FakturaWiersz"));
        m_rowsTotal += negate ? -net : net;
        ++m_rows;
    }
}

void ExportRun::v7Header(XmlOut& x)
{
    const TJpkV7Form& form = *m_form;
    x.line(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    x.line(QStringLiteral("<tns:JPK xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:tns=\"%1\" xmlns:etd=\"%2\">")
               .arg(form.Namespace, form.EtdNamespace));
    x.blank();
    x.open(QStringLiteral("tns:Naglowek"));
    x.line(QStringLiteral("<tns:KodFormularza kodSystemowy=\"%1\" wersjaSchemy=\"%2\">JPK_VAT</tns:KodFormularza>")
               .arg(form.Code(), form.SchemaVersion));
    x.el(QStringLiteral("tns:WariantFormularza"), QString::number(form.Variant));
    x.el(QStringLiteral("tns:DataWytworzeniaJPK"), nowText());
    x.el(QStringLiteral("tns:NazwaSystemu"), TDokExport::SystemName());
    x.line(QStringLiteral("<tns:CelZlozenia poz=\"P_7\">1</tns:CelZlozenia>"));
    x.el(QStringLiteral("tns:KodUrzedu"),
         QStringLiteral("%1").arg(m_services->DbInt(QStringLiteral("SprzedUrzadSkarbowy"), 0), 4, 10, QLatin1Char('0')));
    x.el(QStringLiteral("tns:Rok"), QString::number(m_p.ToDate.year()));
    x.el(QStringLiteral("tns:Miesiac"), QString::number(m_p.ToDate.month()));
    x.close(QStringLiteral("tns:Naglowek"));
    x.setDepth(0);
    x.blank();
    x.open(QStringLiteral("tns:Podmiot1"), QStringLiteral(" rola=\"Podatnik\""));
    x.open(QStringLiteral("tns:OsobaNiefizyczna"));
    x.el(QStringLiteral("tns:NIP"), m_seller.nip);
    x.el(QStringLiteral("tns:PelnaNazwa"), name(m_seller.name));
    x.el(QStringLiteral("tns:Email"), sellerEmail());
    x.close(QStringLiteral("tns:OsobaNiefizyczna"));
    x.close(QStringLiteral("tns:Podmiot1"));
    x.setDepth(0);
}

QString ExportRun::sellerEmail()
{
    const QString email = m_services->DbString(QStringLiteral("SprzedEmail"), QString()).trimmed();
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    if (at > 0 && at < email.size() - 1 && email.size() <= 255)
        return email;
    if (!email.isEmpty())
        m_log(QStringLiteral("Uwaga. Adres e-mail sprzedawcy w Ustawieniach (") + email
              + QStringLiteral(") jest nieprawidłowy: zapisano adres zastępczy."));
    // The form requires an address; without one in the settings it says that none was given.
    return QStringLiteral("nie.podano@adresu.email");
}

// Variant 3: whether and how the document went through the national e-invoice system. Documents
// other than invoices (receipts) are DI; an invoice with its number is NrKSeF; one issued
// offline, or sent and not yet answered, is OFF; any other invoice was issued outside it (BFK).
void ExportRun::ksefMark(XmlOut& x, const TDokSprzedazy& d, int dokId)
{
    if (d.DokTyp() == 10) {
        x.el(QStringLiteral("tns:DI"), QStringLiteral("1"));
        return;
    }
    const TJpkKsefState s = m_ksef ? m_ksef(dokId) : TJpkKsefState{};
    const QString number = s.NrKsef.trimmed();
    if (s.Stan == 2 && !number.isEmpty())
        x.el(QStringLiteral("tns:NrKSeF"), number);
    else if (s.Stan == 1 || s.Stan == 2 || s.Stan == 4)
        x.el(QStringLiteral("tns:OFF"), QStringLiteral("1"));
    else
        x.el(QStringLiteral("tns:BFK"), QStringLiteral("1"));
}

void ExportRun::v7Document(XmlOut& x, TDokSprzedazy& d, int dokId)
{
    m_log(QStringLiteral("MakeJPKVATDokRecord"));
    x.setDepth(1);
    x.blank();
    x.open(QStringLiteral("tns:SprzedazWiersz"));
    const TKontrahent& buyer = d.Nabywca();
    const QString country = euPrefix(buyer.CountryCode().trimmed());
    x.el(QStringLiteral("tns:LpSprzedazy"), QString::number(m_written + 1));
    const QString nip = buyer.NipNumber();
    if (!nip.isEmpty()) {
        const QString prefix = buyer.NipCountryCode().isEmpty() ? country : buyer.NipCountryCode();
        if (!prefix.isEmpty())
            x.el(QStringLiteral("tns:KodKrajuNadaniaTIN"), prefix);
    }
    x.el(QStringLiteral("tns:NrKontrahenta"), nip.isEmpty() ? QStringLiteral("brak") : nip);
    const QString buyerName = name(buyer.Name()).trimmed();
    x.el(QStringLiteral("tns:NazwaKontrahenta"), buyerName.isEmpty() ? QStringLiteral("brak") : buyerName);
    x.el(QStringLiteral("tns:DowodSprzedazy"), d.Numer());
    x.el(QStringLiteral("tns:DataWystawienia"), d.DataWyst().toString(Qt::ISODate));
    x.el(QStringLiteral("tns:DataSprzedazy"), d.DataSprzKonc().toString(Qt::ISODate));
    if (m_form->KsefMarks)
        ksefMark(x, d, dokId);
    for (int g = 1; g <= 13; ++g)
        if (d.Towary().AnyGTUCode(g))
            x.el(QStringLiteral("tns:GTU_%1").arg(g, 2, 10, QLatin1Char('0')), QStringLiteral("1"));
    const auto one = [&](const char* n, bool v) {
        if (v)
            x.el(QStringLiteral("tns:") + QString::fromLatin1(n), QStringLiteral("1"));
    };
    const int typ = d.DokTyp();
    const int procedure = marginProcedure(d);
    if (m_form->SeparateSwEe) {
        one("SW", d.SprzedazWysylkowa());
        one("EE", d.UslugiElektronicz());
    } else {
        // From variant 2 the distance sale and the electronic services are one marker.
        one("WSTO_EE", d.SprzedazWysylkowa() || d.UslugiElektronicz());
    }
    one("TP", d.PowiazaniaNabSprz());
    one("MR_T", procedure == 0);
    one("MR_UZ", procedure == 1);
    if (m_form->MarksSplitPayment)
        one("MPP", d.MechPodzielPlatn());

    const auto N = [&](Money rate, bool services = false) { return d.ObrotNetto(rate, services); };
    const auto sumOf = [&](bool services) {
        return N(VatCode::Exempt, services) + N(VatCode::NoSettlement, services) + N(VatCode::NotSubject, services)
               + N(VatCode::ReverseCharge, services) + N(R0, services);
    };
    const bool intraEu = typ == 31 || typ == 231;
    const bool inPoland = country == QLatin1String("PL");
    const bool buyerInEu = IsEuMember(country, true);
    const auto k = [&](const QString& field, Money value) {
        const Money v = RoundToGrosz(pln(d, value));
        if (!v.isZero())
            x.el(QStringLiteral("tns:") + field, Amount2(v));
    };
    if (inPoland && !intraEu)
        k(QStringLiteral("K_10"), N(VatCode::Exempt) + N(VatCode::NoSettlement) + N(VatCode::NotSubject));
    if (!inPoland) {
        const Money k11 = intraEu && buyerInEu ? sumOf(true) : sumOf(false);
        k(QStringLiteral("K_11"), k11);
        if (buyerInEu && !RoundToGrosz(pln(d, k11)).isZero())
            k(QStringLiteral("K_12"), sumOf(true));
    }
    if (inPoland && !intraEu)
        k(QStringLiteral("K_13"), N(R0));
    // A base and its tax come as a pair: a base too small to carry any tax still has its K_16.
    const auto pair = [&](const char* base, const char* tax, Money rate) {
        const Money n = RoundToGrosz(pln(d, N(rate))), v = RoundToGrosz(pln(d, d.KwotaVat(rate)));
        if (n.isZero() && v.isZero())
            return;
        x.el(QStringLiteral("tns:") + QLatin1String(base), Amount2(n));
        x.el(QStringLiteral("tns:") + QLatin1String(tax), Amount2(v));
    };
    pair("K_15", "K_16", R5);
    pair("K_17", "K_18", R8);
    pair("K_19", "K_20", R23);
    // The intra-EU supply of goods: what the document holds beyond its services.
    if (intraEu)
        k(QStringLiteral("K_21"), sumOf(false) - sumOf(true));
    // The schema takes K_31 only together with its tax, which reverse-charge lines do not carry.
    if (!intraEu && !RoundToGrosz(pln(d, N(VatCode::ReverseCharge))).isZero()) {
        k(QStringLiteral("K_31"), N(VatCode::ReverseCharge));
        x.el(QStringLiteral("tns:K_32"), Amount2(pln(d, d.KwotaVat(VatCode::ReverseCharge))));
    }
    if (typ == 32 || typ == 232)
        k(QStringLiteral("SprzedazVAT_Marza"), N(VatCode::NoSettlement));
    m_total += RoundToGrosz(pln(d, d.KwotaVat(VatCode::AllRates)));
    x.close(QStringLiteral("tns:SprzedazWiersz"));
}

QString money2(Money v)
{
    return FormatAmount(true, false, false, v);
}

// The fewest of four, three or two decimals that show the value exactly.
QString moneyFlex(Money v)
{
    return FormatAmount(false, false, false, v);
}

QString dateText(const QDate& d)
{
    return d.isValid() && d != ZeroDate() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// Types whose sheet shows the gross total as net: documents without VAT.
bool netIsGross(int typ)
{
    static const QList<int> types{3, 11, 20, 22, 32, 41, 42, 60, 199, 220, 232, 233};
    return types.contains(typ);
}

void ExportRun::writeCsv(XmlOut& x)
{
    m_log(QStringLiteral("Zapisywanie nagłówków."));
    const QString sep = m_p.CellSeparator.isEmpty() ? QStringLiteral(";") : m_p.CellSeparator;
    QStringList header{"ID", "GUID", "Typ", "DokTyp", "Numer", "Język", "Język S", "Data wyst.", "Data sprz.", "Nr zam.",
                       "ID Nab.", "NIP Nab.", "Symb. Nab.", "Nazwa Nab.", "Adres Nab.", "Kraj Nab.", "ID Odb.", "NIP Odb.",
                       "Nazwa Odb.", "Adres Odb.", "Kraj Odb.", "Termin pł.", "Waluta", "Kurs", "Do zapł.", "Pozostało"};
    if (m_p.DokContent)
        header << QStringList{"ID tow.", "Symbol", "Nazwa", "PKWIU", "Stawka VAT", "J.M.", "Cena jedn.", "Ilość",
                              "Wartość netto", "Wartość brutto", "Kwota VAT"};
    else
        header << QStringList{"Ob. brutto", "Ob. netto", "Kwota VAT", "Ob. bez VAT", "ZW netto.", "NP netto", "Odwr. obc.",
                              "0% netto", "23% brutto", "23% netto", "23% VAT", "8% brutto", "8% netto", "8% VAT",
                              "5% brutto", "5% netto", "5% VAT"};
    x.raw(header.join(sep) + QStringLiteral("\r\n"));
    forEachDocument([&](const TDokRow& row, TDokSprzedazy& d) {
        const TKontrahent& b = d.Nabywca();
        const TKontrahent& o = d.Odbiorca();
        const bool foreign = d.Waluta() != QLatin1String("PLN") && d.Kurs() > Money();
        const QStringList doc{
            QString::number(row.id), row.guid, QString::number(row.type), DokTypName(row.type), d.Numer(),
            row.jezyk ? QString::number(*row.jezyk) : QString(), DokLanguageCaption(row.jezyk), dateText(row.datawyst),
            dateText(d.DataSprzKonc()), d.NumerZamow(), row.kontrId ? QString::number(*row.kontrId) : QString(),
            row.kontrNip, row.kontrSymbol, row.kontrNazwa, b.Address(), b.CountryCode(), QString::number(o.ID), o.NIP(),
            o.Name(), o.Address(), o.CountryCode(), dateText(row.termin), row.waluta, foreign ? moneyFlex(d.Kurs()) : QString(),
            row.dozaplaty ? money2(*row.dozaplaty) : QString(), row.pozdozapl ? money2(*row.pozdozapl) : QString()};
        QStringList cells;
        for (const QString& v : doc)
            cells << cell(v);
        const QString docCells = cells.join(sep);
        if (m_p.DokContent) {
            const bool gross = d.OdCenBrutto();
            for (int i = 0; i < d.Towary().Count(); ++i) {
                const TTowar& t = *d.Towary().Item(i);
                QString qty = Quantity(t.Ilosc());
                qty.replace(QLatin1Char('.'), DecimalSeparator());
                const QStringList line{QString::number(t.TowID()), t.Symbol(), t.Nazwa1(), t.PKWIU(), moneyFlex(t.StawkaVat()),
                                       t.JM1(), money2(t.CenaNetto()), qty, money2(t.WartoscNetto(gross)),
                                       money2(t.WartoscBrutto(gross)), money2(t.KwotaVat(gross))};
                QStringList lc;
                for (const QString& v : line)
                    lc << cell(v);
                x.raw(docCells + sep + lc.join(sep) + QStringLiteral("\r\n"));
                ++m_rows;
            }
        } else {
            const bool noVat = netIsGross(d.DokTyp());
            const Money all = VatCode::AllRates;
            QStringList totals{money2(d.ObrotBrutto(all)), money2(noVat ? d.ObrotBrutto(all) : d.ObrotNetto(all)),
                               money2(noVat ? Money() : d.KwotaVat(all)), money2(d.ObrotNetto(VatCode::NoSettlement)),
                               money2(d.ObrotNetto(VatCode::Exempt)), money2(d.ObrotNetto(VatCode::NotSubject)),
                               money2(d.ObrotNetto(VatCode::ReverseCharge)), money2(d.ObrotNetto(R0))};
            for (Money r : {R23, R8, R5})
                totals << money2(d.ObrotBrutto(r)) << money2(d.ObrotNetto(r)) << money2(d.KwotaVat(r));
            QStringList tc;
            for (const QString& v : totals)
                tc << cell(v);
            x.raw(docCells + sep + tc.join(sep) + QStringLiteral("\r\n"));
        }
    });
    m_log(QStringLiteral("Zapisywanie sum kontrolnych."));
}

} // namespace

bool IsExportedSalesType(int dokTyp)
{
    static const QList<int> left{1, 3, 2, 40, 42, 50, 60};
    return !left.contains(dokTyp);
}

std::unique_ptr<TDokLoader> ReadStoredDocument(QSqlDatabase db, std::shared_ptr<TDokServices> services, int dokId,
                                               const QString& guid)
{
    auto loader = std::make_unique<TDokLoader>(std::move(services));
    const QByteArray value = LoadDocumentValue(db, dokId);
    if (value.isEmpty())
        throw KvError(QStringLiteral("Brak pliku dokumentu w bazie - plik nie jest zapisany. Prawdopodobnie dokument "
                                     "nie został prawidłowo wystawiony."));
    loader->OpenFromStream(value);
    if (loader->Dok()->GUID().compare(guid, Qt::CaseInsensitive) != 0)
        throw KvError(QStringLiteral("Nieprawidłowy GUID."));
    if (loader->Dok()->ID() != dokId)
        loader->Dok()->SetIDHard(dokId);
    return loader;
}

QString ExportFileName(const TExportParams& p)
{
    QString base = p.FileType == TExportFileType::Csv    ? QStringLiteral("Dokumenty_")
                   : p.FileType == TExportFileType::JpkFa ? QStringLiteral("JPK-FA_")
                                                          : QStringLiteral("JPK-VAT_");
    base += p.FromDate.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-') + p.ToDate.toString(QStringLiteral("yyyyMMdd"));
    if (!p.DokCurrency.isEmpty())
        base += QLatin1Char('_') + p.DokCurrency;
    return base + (p.FileType == TExportFileType::Csv ? QStringLiteral(".csv") : QStringLiteral(".xml"));
}

TDokExport::TDokExport(QSqlDatabase db, std::shared_ptr<TDokServices> services) : m_db(db), m_services(std::move(services)) {}

QString TDokExport::SystemName()
{
    return QStringLiteral("kalVERO 2 wer. 2.0");
}

int JpkV7Variant(const TExportParams& p)
{
    return p.JpkVariant != 0 ? p.JpkVariant : JpkV7VariantOfPeriod(p.ToDate);
}

QString JpkV7VariantError(const TExportParams& p)
{
    if (p.FileType != TExportFileType::JpkV7M && p.FileType != TExportFileType::JpkV7K)
        return {};
    const int variant = JpkV7Variant(p);
    if (variant < 1 || variant > 3)
        return QStringLiteral("Nieznany wariant pliku JPK_V7: %1 (dostępne: 1, 2, 3).").arg(variant);
    const TJpkV7Form& f = JpkV7Form(p.FileType == TExportFileType::JpkV7K, variant);
    const int year = p.ToDate.year();
    if (year < f.FirstYear || year > f.LastYear)
        return (f.LastYear == 9999 ? QStringLiteral("Plik %1 obejmuje okresy od roku %3, a wybrano okres roku %2.")
                                   : QStringLiteral("Plik %1 obejmuje okresy lat %3–%4, a wybrano okres roku %2."))
            .arg(f.Code())
            .arg(year)
            .arg(f.FirstYear)
            .arg(f.LastYear);
    return {};
}

QString ExportPeriodError(const TExportParams& p)
{
    const bool monthly = p.FileType == TExportFileType::JpkV7M;
    if (!monthly && p.FileType != TExportFileType::JpkV7K)
        return {};
    const QString allowed = monthly ? QStringLiteral("jeden miesiąc kalendarzowy")
                                    : QStringLiteral("jeden miesiąc albo jeden kwartał kalendarzowy");
    const QString what = monthly ? QStringLiteral("JPK_V7M") : QStringLiteral("JPK_V7K");
    if (p.AllPeriod || !p.FromDate.isValid() || !p.ToDate.isValid())
        return QStringLiteral("Plik %1 obejmuje %2; wybierz okres.").arg(what, allowed);
    const QDate& from = p.FromDate;
    const QDate& to = p.ToDate;
    const bool startsMonth = from.day() == 1;
    const bool oneMonth = startsMonth && to == from.addMonths(1).addDays(-1);
    const bool oneQuarter = startsMonth && (from.month() - 1) % 3 == 0 && to == from.addMonths(3).addDays(-1);
    if (oneMonth || (!monthly && oneQuarter))
        return {};
    return QStringLiteral("Plik %1 obejmuje %2, a wybrano okres od %3 do %4.")
        .arg(what, allowed, from.toString(Qt::ISODate), to.toString(Qt::ISODate));
}

TExportResult TDokExport::Run(const TExportParams& params, const QString& outPath, const TExportUi& ui)
{
    if (const QString err = ExportPeriodError(params); !err.isEmpty())
        throw KvError(err);
    if (const QString err = JpkV7VariantError(params); !err.isEmpty())
        throw KvError(err);
    TExportResult result;
    const QFileInfo info(outPath);
    result.LogFile = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("_log.txt");
    ExportLog log(result.LogFile, ui.Log);
    log(QStringLiteral("Przygotowanie zbioru danych."));
    log(QStringLiteral("Przygotowanie pliku: ") + info.fileName());
    try {
        QSaveFile out(outPath);
        if (!out.open(QIODevice::WriteOnly))
            throw KvError(QStringLiteral("Nie zapisano danych do pliku: ") + outPath, out.errorString());
        out.write("\xEF\xBB\xBF");
        ExportRun run(m_db, m_services, params, ui, log, m_ksef);
        run.write(out);
        if (!out.commit())
            throw KvError(QStringLiteral("Nie zapisano danych do pliku: ") + outPath, out.errorString());
        result.Written = run.written();
        result.Rows = run.rows();
        log(QStringLiteral("Eksportowanie zakończone."));
        log(QStringLiteral("Dane zostały zapisane w pliku: ") + outPath);
    } catch (const KvError& e) {
        log(e.message());
        throw;
    }
    return result;
}
