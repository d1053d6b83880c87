/*
 * Turns a sales document into the XML of an FA(3) e-invoice, or refuses it with a KvError that
 * tells the user which field is at fault. TFa3Writer checks the type and number, then a TFa3Run
 * walks the document once and appends to one buffer through a stream writer. Output goes forward
 * only, so the order of calls is the order of elements in the file. The VAT summary and the
 * invoice lines classify rates by the same function, which keeps the two in agreement. The
 * document itself is not changed.
 */
#include "output/export/fa3writer.h"

#include <map>

#include <QRegularExpression>
#include <QXmlStreamWriter>

#include "document/dokkorekta.h"
#include "document/dokleaves.h"
#include "document/doksprzedazy.h"
#include "document/doktypes.h"
#include "document/kverror.h"
#include "document/podmiot.h"
#include "document/towar.h"
#include "output/dokexport.h"

namespace {

// The namespace identifies the version of the schema and has to match it character for character.
// Run() names it both as the default namespace and for the root, so elements are written without a
// prefix.
const QString kNs = QStringLiteral("http://crd.gov.pl/wzor/2025/06/25/13775/");
const QString kEtd = QStringLiteral("http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2022/01/05/eD/DefinicjeTypy/");

// The member states as the schema's TKodyKrajowUE lists them (Greece as EL, Northern Ireland XI).
bool IsEuCode(const QString& c)
{
    static const QStringList codes = {"AT", "BE", "BG", "CY", "CZ", "DK", "EE", "FI", "FR", "DE", "EL", "HR", "HU", "IE",
                                      "IT", "LV", "LT", "LU", "MT", "NL", "PL", "PT", "RO", "SK", "SI", "ES", "SE", "XI"};
    return codes.contains(c);
}

// A country of an address: the ISO code (GR for Greece).
QString IsoCountry(const QString& code)
{
    const QString c = code.trimmed().toUpper();
    return c == QLatin1String("EL") ? QStringLiteral("GR") : c;
}

// The prefix of a VAT number for a country (EL for Greece).
QString EuPrefix(const QString& code)
{
    const QString c = code.trimmed().toUpper();
    return c == QLatin1String("GR") ? QStringLiteral("EL") : c;
}

// Text as the schema's token types see it: characters XML cannot carry dropped, every run of
// blanks and line breaks one space, no blanks at the ends.
QString Token(const QString& text)
{
    // Most texts are already tokens: shared, not copied.
    bool clean = !text.isEmpty() && text.front() != QLatin1Char(' ') && text.back() != QLatin1Char(' ');
    // Looks for a reason to rebuild the text: a control character, a surrogate, a code XML bars,
    // or two spaces in a row. Tabs and line breaks are below 0x20 and so lead to the slow path
    // too.
    for (qsizetype i = 0; clean && i < text.size(); ++i) {
        const ushort u = text[i].unicode();
        if (u < 0x20 || u == 0xFFFE || u == 0xFFFF || (u >= 0xD800 && u <= 0xDFFF) ||
            (u == 0x20 && i + 1 < text.size() && text[i + 1] == QLatin1Char(' ')))
            clean = false;
    }
    if (clean)
        return text;
    QString out;
    out.reserve(text.size());
    bool blank = false;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // Tab, LF and CR are let through here because they count as blanks below. Surrogates are
        // dropped one by one, so a character above U+FFFF disappears whole.
        if ((u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) || u == 0xFFFE || u == 0xFFFF || c.isSurrogate())
            continue;
        if (u == 0x20 || u == 0x09 || u == 0x0A || u == 0x0D) {
            // A blank is only remembered and is written when a further character follows. Blanks
            // at the start are ignored since the output is still empty, and those at the end are
            // never written: "  a \r\n b " becomes "a b".
            blank = !out.isEmpty();
            continue;
        }
        if (blank)
            out += QLatin1Char(' ');
        blank = false;
        out += c;
    }
    return out;
}

// The rate columns of the summary. The number is the order of the groups in the file.
enum class TCol { R1, R2, R3, R4, R5, Kr, Wdt, Ex, Zw, Np1, Np2, Oo, Marza };

// The totals of one column. Several rates can add to the same column, for instance 23 % and 22 %;
// vatPln is the VAT converted to PLN, needed when the invoice is in another currency.
struct TColSums {
    Money net, vat, vatPln;
};

bool IsKorekta(int typ)
{
    return IsDokTypIn(typ, {DokTyp::FakturaKor, DokTyp::FakturaUeKor, DokTyp::FakturaMarzaKor, DokTyp::FakturaNoVatKor,
                           DokTyp::FakturaMOSSKor});
}

bool IsMarza(int typ)
{
    return IsDokTypIn(typ, {DokTyp::FakturaMarza, DokTyp::FakturaMarzaKor});
}

bool IsExemptSeller(int typ)
{
    return IsDokTypIn(typ, {DokTyp::FakturaNoVat, DokTyp::FakturaNoVatKor});
}

bool IsIntraEu(int typ)
{
    return TraitsOf(typ).intraEu;
}

bool IsOss(int typ)
{
    return TraitsOf(typ).moss;
}

int MarginProcedure(const TDokSprzedazy& d)
{
    if (auto f = dynamic_cast<const TDokFakturaMarza*>(&d))
        return f->ProceduraMarzy();
    if (auto k = dynamic_cast<const TDokFakturaMarzaKor*>(&d))
        return k->ProceduraMarzy();
    return -1;
}

bool CashAccounting(const TDokSprzedazy& d)
{
    if (auto f = dynamic_cast<const TDokFakturaVAT*>(&d))
        return f->IsMP();
    if (auto k = dynamic_cast<const TDokFakturaKor*>(&d))
        return k->IsMP();
    return false;
}

// The writing of one document. The buffer is filled as the methods run, so an object is used for a
// single Run(). Any method may throw through refuse(), and the half-built XML is then dropped with
// the object.
class TFa3Run {
public:
    TFa3Run(const TDokSprzedazy& d, const TFa3Context& ctx) : m_d(d), m_ctx(ctx), m_typ(d.DokTyp()) {}

    QByteArray Run();

private:
    // A text field: checked, then written. `label` names the field for the person reading the
    // refusal; `required` refuses an empty value, else an empty value is not written.
    bool text(const QString& element, const QString& value, int maxLen, const QString& label, bool required = false);
    // The same for a field of line `line`: the label is put together only for a refusal.
    bool lineText(const QString& element, const QString& value, int maxLen, const char* label, int line);
    // Writes the value without checks; the stream writer escapes it. Free text goes through text()
    // or lineText() instead, which clean it and enforce the length.
    void el(const QString& element, const QString& value) { m_x.writeTextElement(element, value); }
    // Always throws, so code after a call to it runs only when the check has passed.
    void refuse(const QString& label, const QString& why) const
    {
        throw KvError(QStringLiteral("E-faktura (FA(3)) nie może zostać utworzona: %1 – %2.").arg(label, why));
    }

    void header();
    void seller();
    void party(const TPodmiot& p, const QString& who);
    void address(const TPodmiot& p, const QString& who, bool required = false);
    void fa();
    void summary();
    void annotations();
    void correction();
    void lines(const TTowary& list, bool before, int& n);
    void payment();

    TCol colOf(Money rate) const;
    QString rateCode(Money rate) const;
    QString amount(Money v) const { return ExportText::Amount2(v); }
    QString buyerCountry() const;

    const TDokSprzedazy& m_d;
    // The document and the context are held by reference and must live until Run() returns.
    const TFa3Context& m_ctx;
    const int m_typ;
    // Has to stay above m_x: members are built in the order of declaration, and the writer opens
    // this array as soon as it is constructed.
    QByteArray m_out;
    QXmlStreamWriter m_x{&m_out};
};

// Returns whether the element was written. The length is measured after Token(), so surplus blanks
// do not count against the limit. A text that is too long is refused and never cut, because a
// shortened name or number would change the invoice.
bool TFa3Run::text(const QString& element, const QString& value, int maxLen, const QString& label, bool required)
{
    const QString t = Token(value);
    if (t.isEmpty()) {
        if (required)
            refuse(label, QStringLiteral("pole jest puste"));
        return false;
    }
    if (t.size() > maxLen)
        refuse(label, QStringLiteral("tekst ma %1 znaków, dopuszczalne jest %2 (pole %3)")
                          .arg(t.size())
                          .arg(maxLen)
                          .arg(element));
    el(element, t);
    return true;
}

// Called several times for each line of the invoice, so the empty case returns before any cleaning
// and the label with the line number is not built on the normal path.
bool TFa3Run::lineText(const QString& element, const QString& value, int maxLen, const char* label, int line)
{
    if (value.isEmpty())
        return false;
    const QString t = Token(value);
    if (t.isEmpty())
        return false;
    // text() is called here for its refusal: the length already exceeds the limit, so it throws
    // and the element below is not written.
    if (t.size() > maxLen)
        text(element, t, maxLen, QStringLiteral("%1 (pozycja %2)").arg(QString::fromUtf8(label)).arg(line));
    el(element, t);
    return true;
}

// The country entered for the buyer wins; the prefix of the VAT number is used when none is
// entered. The result may be empty.
QString TFa3Run::buyerCountry() const
{
    QString c = m_d.Nabywca().CountryCode().trimmed().toUpper();
    if (c.isEmpty())
        c = m_d.Nabywca().NipCountryCode();
    return c;
}

// Chooses the summary column of a rate. The document type decides first: on a margin,
// exempt-seller or OSS invoice every rate falls into one column. Next come the special codes,
// which are not percentages, and then the plain rates. A rate with no column ends the export.
TCol TFa3Run::colOf(Money rate) const
{
    if (IsMarza(m_typ))
        return TCol::Marza;
    if (IsExemptSeller(m_typ))
        return TCol::Zw;
    if (IsOss(m_typ))
        return TCol::R5;
    if (rate == VatCode::Exempt)
        return TCol::Zw;
    if (rate == VatCode::ReverseCharge)
        return TCol::Oo;
    if (rate == VatCode::NotSubject || rate == VatCode::NoSettlement)
        return IsIntraEu(m_typ) ? TCol::Np2 : TCol::Np1;
    const qint64 r = rate.raw();
    // Raw values are hundredths of a percent, so 2300 is 23 %. The older rates 22, 7 and 3 % share
    // the columns of 23, 8 and 4 %; rateCode() tells them apart again.
    if (r == 2300 || r == 2200)
        return TCol::R1;
    if (r == 800 || r == 700)
        return TCol::R2;
    if (r == 500)
        return TCol::R3;
    if (r == 400 || r == 300)
        return TCol::R4;
    if (r == 0) {
        if (IsIntraEu(m_typ))
            return TCol::Wdt;
        // At 0 % the buyer's country separates export from a domestic supply. US gives export. PL,
        // DE or an empty country gives the domestic column. GR is turned into EL first, as the
        // list holds only that spelling.
        const QString c = EuPrefix(buyerCountry());
        if (!c.isEmpty() && c != QLatin1String("PL") && !IsEuCode(c))
            return TCol::Ex;
        return TCol::Kr;
    }
    // The rate is stored as a fraction, so it is multiplied by 100 for the message: 0.06 reads as
    // 6 %.
    refuse(QStringLiteral("stawka VAT %1 %").arg(ExportText::Shortest(rate * Money::fromUnits(100))),
           QStringLiteral("stawki nie ma w e-fakturze krajowej"));
    // Not reached, as refuse() throws; it only gives the function a value on every path.
    return TCol::R1;
}

// The P_12 code of a line, derived from the column so that lines and summary cannot disagree. Raw
// 2200 lands in R1 but still prints "22". OSS and margin lines have no code here and get an empty
// string. An unknown rate is refused inside colOf().
QString TFa3Run::rateCode(Money rate) const
{
    switch (colOf(rate)) {
    case TCol::R1: return rate.raw() == 2200 ? QStringLiteral("22") : QStringLiteral("23");
    case TCol::R2: return rate.raw() == 700 ? QStringLiteral("7") : QStringLiteral("8");
    case TCol::R3: return QStringLiteral("5");
    case TCol::R4: return rate.raw() == 300 ? QStringLiteral("3") : QStringLiteral("4");
    case TCol::Kr: return QStringLiteral("0 KR");
    case TCol::Wdt: return QStringLiteral("0 WDT");
    case TCol::Ex: return QStringLiteral("0 EX");
    case TCol::Zw: return QStringLiteral("zw");
    case TCol::Np1: return QStringLiteral("np I");
    case TCol::Np2: return QStringLiteral("np II");
    case TCol::Oo: return QStringLiteral("oo");
    case TCol::R5:
    case TCol::Marza: return {};
    }
    return {};
}

// Builds the whole file: header, seller, buyer, an optional recipient, then the invoice body. Each
// writeStartElement() needs its own writeEndElement(), or the elements that follow would end up
// nested inside the wrong one.
QByteArray TFa3Run::Run()
{
    // About 600 bytes a line: the buffer grows once, not at every doubling.
    qsizetype lineCount = m_d.Towary().Count();
    if (auto k = dynamic_cast<const TDokKorekta*>(&m_d))
        lineCount += k->TowaryBylo().Count();
    // For 100 lines this reserves 68,096 bytes. It is only an estimate; the array still grows if
    // the texts are longer.
    m_out.reserve(4096 + 640 * lineCount);
    m_x.setAutoFormatting(false);
    m_x.writeStartDocument(QStringLiteral("1.0"));
    // Namespaces declared before a start element belong to that element, so both calls must come
    // before the root is opened.
    m_x.writeDefaultNamespace(kNs);
    m_x.writeNamespace(kEtd, QStringLiteral("etd"));
    m_x.writeStartElement(kNs, QStringLiteral("Faktura"));
    header();
    seller();
    m_x.writeStartElement(QStringLiteral("Podmiot2"));
    party(m_d.Nabywca(), QStringLiteral("nabywca"));
    // JST and GV are fixed values, the same for each buyer; nothing in the document is consulted
    // for them.
    m_x.writeTextElement(QStringLiteral("JST"), QStringLiteral("2"));
    m_x.writeTextElement(QStringLiteral("GV"), QStringLiteral("2"));
    m_x.writeEndElement();
    const TKontrahent& rec = m_d.Odbiorca();
    // The recipient is optional, and a name that is empty after cleaning means there is none.
    if (!Token(rec.Name()).isEmpty()) {
        m_x.writeStartElement(QStringLiteral("Podmiot3"));
        party(rec, QStringLiteral("odbiorca"));
        m_x.writeTextElement(QStringLiteral("Rola"), QStringLiteral("2"));
        m_x.writeEndElement();
    }
    fa();
    m_x.writeEndElement();
    m_x.writeEndDocument();
    return m_out;
}

void TFa3Run::header()
{
    m_x.writeStartElement(QStringLiteral("Naglowek"));
    m_x.writeStartElement(QStringLiteral("KodFormularza"));
    m_x.writeAttribute(QStringLiteral("kodSystemowy"), QStringLiteral("FA (3)"));
    m_x.writeAttribute(QStringLiteral("wersjaSchemy"), QStringLiteral("1-0E"));
    m_x.writeCharacters(QStringLiteral("FA"));
    m_x.writeEndElement();
    el(QStringLiteral("WariantFormularza"), QStringLiteral("3"));
    // Converted to UTC whichever time was given, because the "Z" appended below declares it as
    // UTC. 14:00 at an offset of +02:00 is written as 12:00:00Z.
    const QDateTime created = (m_ctx.Created.isValid() ? m_ctx.Created : QDateTime::currentDateTimeUtc()).toUTC();
    el(QStringLiteral("DataWytworzeniaFa"), created.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z'));
    text(QStringLiteral("SystemInfo"), m_ctx.SystemInfo, 256, QStringLiteral("nazwa programu"));
    m_x.writeEndElement();
}

void TFa3Run::seller()
{
    const TSprzedawca& s = m_d.Sprzedawca();
    m_x.writeStartElement(QStringLiteral("Podmiot1"));
    m_x.writeStartElement(QStringLiteral("DaneIdentyfikacyjne"));
    const QString nip = s.NipNumber();
    // Ten digits: the first is not zero and the second and third are not both zero. 1010000000
    // matches, 1000000000 does not. This tests the shape alone, not the check digit.
    static const QRegularExpression nipRe(QStringLiteral("^[1-9]((\\d[1-9])|([1-9]\\d))\\d{7}$"));
    if (!nipRe.match(nip).hasMatch())
        refuse(QStringLiteral("NIP sprzedawcy"), nip.isEmpty() ? QStringLiteral("nie podano NIP")
                                                               : QStringLiteral("\"%1\" nie jest polskim NIP").arg(nip));
    el(QStringLiteral("NIP"), nip);
    text(QStringLiteral("Nazwa"), s.Name(), 512, QStringLiteral("nazwa sprzedawcy"), true);
    m_x.writeEndElement();
    address(s, QStringLiteral("sprzedawcy"), true);
    // The e-mail from the context goes before the one stored with the seller, while the phone
    // comes from the context only.
    const QString email = Token(m_ctx.SellerEmail.isEmpty() ? s.Email() : m_ctx.SellerEmail);
    const QString phone = Token(m_ctx.SellerPhone);
    // The group is opened only when it will have content, so that no empty element is written.
    if (!email.isEmpty() || !phone.isEmpty()) {
        m_x.writeStartElement(QStringLiteral("DaneKontaktowe"));
        if (!email.isEmpty()) {
            if (email.size() < 3 || !email.contains(QLatin1Char('@')) || email.startsWith(QLatin1Char('@')) ||
                email.endsWith(QLatin1Char('@')))
                refuse(QStringLiteral("e-mail sprzedawcy"), QStringLiteral("\"%1\" nie jest adresem e-mail").arg(email));
            text(QStringLiteral("Email"), email, 255, QStringLiteral("e-mail sprzedawcy"));
        }
        text(QStringLiteral("Telefon"), phone, 16, QStringLiteral("telefon sprzedawcy"));
        m_x.writeEndElement();
    }
    m_x.writeEndElement();
}

// The first row of the address becomes AdresL1 and all further rows are joined with spaces into
// AdresL2, so three rows still fit the two fields. Without a first row the whole element is left
// out, or refused when `required` is set, as it is for the seller. An empty country counts as PL.
void TFa3Run::address(const TPodmiot& p, const QString& who, bool required)
{
    QString country = IsoCountry(p.CountryCode());
    if (country.isEmpty())
        country = QStringLiteral("PL");
    const QStringList rows = p.Address().split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    QString l1 = rows.value(0);
    QString l2 = rows.size() > 1 ? QStringList(rows.mid(1)).join(QLatin1Char(' ')) : QString();
    if (Token(l1).isEmpty()) {
        if (required)
            refuse(QStringLiteral("adres %1").arg(who), QStringLiteral("nie podano adresu"));
        return;
    }
    m_x.writeStartElement(QStringLiteral("Adres"));
    el(QStringLiteral("KodKraju"), country);
    text(QStringLiteral("AdresL1"), l1, 512, QStringLiteral("adres %1").arg(who), true);
    text(QStringLiteral("AdresL2"), l2, 512, QStringLiteral("adres %1 (druga linia)").arg(who));
    m_x.writeEndElement();
}

// Writes one way of identifying the buyer or recipient: no number, a Polish NIP, an EU VAT number,
// or a number from another country. The branches depend on their order: a Polish number that fails
// the NIP pattern must reach the refusal, not be passed off as a foreign number.
void TFa3Run::party(const TPodmiot& p, const QString& who)
{
    m_x.writeStartElement(QStringLiteral("DaneIdentyfikacyjne"));
    const QString number = p.NipNumber();
    QString prefix = p.NipCountryCode();
    QString country = p.CountryCode().trimmed().toUpper();
    // A number entered without a prefix takes it from the country: GR gives EL, the spelling the
    // EU list uses.
    if (prefix.isEmpty())
        prefix = EuPrefix(country);
    static const QRegularExpression nipRe(QStringLiteral("^[1-9]((\\d[1-9])|([1-9]\\d))\\d{7}$"));
    if (number.isEmpty()) {
        el(QStringLiteral("BrakID"), QStringLiteral("1"));
    } else if ((prefix.isEmpty() || prefix == QLatin1String("PL")) && nipRe.match(number).hasMatch()) {
        el(QStringLiteral("NIP"), number);
    } else if (!prefix.isEmpty() && prefix != QLatin1String("PL") && IsEuCode(prefix)) {
        // Up to 12 characters, capital letters, digits, "+" or "*". The number goes without its
        // prefix, which has its own element.
        static const QRegularExpression vatRe(QStringLiteral("^[0-9A-Z+*]{1,12}$"));
        if (!vatRe.match(number).hasMatch())
            refuse(QStringLiteral("numer VAT UE (%1)").arg(who),
                   QStringLiteral("\"%1\" nie jest numerem VAT UE (do 12 liter i cyfr)").arg(number));
        el(QStringLiteral("KodUE"), prefix);
        el(QStringLiteral("NrVatUE"), number);
    } else if (prefix == QLatin1String("PL") || prefix.isEmpty()) {
        // Reached only when the number is taken as Polish, by prefix or for lack of one, and does
        // not have the shape of a NIP.
        refuse(QStringLiteral("NIP (%1)").arg(who), QStringLiteral("\"%1\" nie jest polskim NIP").arg(number));
    } else {
        // Outside the EU list the prefix serves as the country code.
        el(QStringLiteral("KodKraju"), IsoCountry(prefix));
        text(QStringLiteral("NrID"), number, 50, QStringLiteral("numer identyfikacji podatkowej (%1)").arg(who), true);
    }
    text(QStringLiteral("Nazwa"), p.Name(), 512, QStringLiteral("nazwa (%1)").arg(who));
    m_x.writeEndElement();
    // `who` is also a key: the exact word "nabywca" selects the buyer's wording for address
    // messages, and any other value gets the recipient's.
    address(p, who == QLatin1String("nabywca") ? QStringLiteral("nabywcy") : QStringLiteral("odbiorcy"));
}

// The invoice body. Totals and annotations come before the lines, so summary() has to compute them
// from the document and cannot add them up while the lines are being written.
void TFa3Run::fa()
{
    m_x.writeStartElement(QStringLiteral("Fa"));
    const QString waluta = m_d.Waluta().trimmed().isEmpty() ? QStringLiteral("PLN") : m_d.Waluta().trimmed().toUpper();
    static const QRegularExpression curRe(QStringLiteral("^[A-Z]{3}$"));
    if (!curRe.match(waluta).hasMatch())
        refuse(QStringLiteral("waluta"), QStringLiteral("\"%1\" nie jest kodem waluty").arg(waluta));
    el(QStringLiteral("KodWaluty"), waluta);
    // Shared by the dates of issue and sale: one that is invalid or outside 2006-01-01 to
    // 2050-01-01 is refused, not left out.
    const auto date = [&](const QString& element, const QDate& dt, const QString& label) {
        if (!dt.isValid() || dt < QDate(2006, 1, 1) || dt > QDate(2050, 1, 1))
            refuse(label, QStringLiteral("data spoza zakresu 2006–2050"));
        el(element, dt.toString(Qt::ISODate));
    };
    date(QStringLiteral("P_1"), m_d.DataWyst(), QStringLiteral("data wystawienia"));
    text(QStringLiteral("P_1M"), m_d.MiejsceWyst(), 256, QStringLiteral("miejsce wystawienia"));
    text(QStringLiteral("P_2"), m_d.Numer(), 256, QStringLiteral("numer faktury"), true);
    // A year up to 1900 is treated as no date of sale, and the element is then left out.
    // Continuous sale writes a period, whose end date must pass the range check as well.
    if (m_d.SprzedazCiagla() && m_d.DataSprz().isValid() && m_d.DataSprz().year() > 1900) {
        m_x.writeStartElement(QStringLiteral("OkresFa"));
        date(QStringLiteral("P_6_Od"), m_d.DataSprz(), QStringLiteral("początek okresu sprzedaży"));
        date(QStringLiteral("P_6_Do"), m_d.DataSprzKonc(), QStringLiteral("koniec okresu sprzedaży"));
        m_x.writeEndElement();
    } else if (m_d.DataSprz().isValid() && m_d.DataSprz().year() > 1900) {
        date(QStringLiteral("P_6"), m_d.DataSprz(), QStringLiteral("data sprzedaży"));
    }
    summary();
    annotations();
    if (IsKorekta(m_typ)) {
        el(QStringLiteral("RodzajFaktury"), QStringLiteral("KOR"));
        correction();
    } else {
        el(QStringLiteral("RodzajFaktury"), QStringLiteral("VAT"));
    }
    // One counter for both lists. With two lines before the correction and three after it, the
    // numbers run from 1 to 5 and none repeats within the file.
    int n = 0;
    if (auto k = dynamic_cast<const TDokKorekta*>(&m_d))
        lines(k->TowaryBylo(), true, n);
    lines(m_d.Towary(), false, n);
    payment();
    m_x.writeEndElement();
}

// Collects the distinct rates, asks the document for the totals of each and adds them up by
// column, since several rates can share one. A column that no rate reached is not written, which
// differs from a column whose total is zero.
void TFa3Run::summary()
{
    // Every rate of the document's summary, the before lines of a correction included.
    std::vector<Money> rates;
    const auto collect = [&](const TTowary& list) {
        for (int i = 0; i < list.Count(); ++i) {
            const Money r = list.Item(i)->StawkaVat();
            if (std::find(rates.begin(), rates.end(), r) == rates.end())
                rates.push_back(r);
        }
    };
    collect(m_d.Towary());
    // A rate found only before the correction still needs its column: when a line moves from 8 %
    // to 23 %, both must appear.
    if (auto k = dynamic_cast<const TDokKorekta*>(&m_d))
        collect(k->TowaryBylo());
    std::map<TCol, TColSums> cols;
    const bool gross = m_d.OdCenBrutto();
    for (Money r : rates) {
        if (IsIntraEu(m_typ) && r.isZero()) {
            // At 0 % on an intra-EU invoice the goods are the intra-EU supply, the services are
            // supplied where the buyer is (not taxed here).
            const Money all = m_d.ObrotNetto(r);
            const Money services = m_d.ObrotNetto(r, true);
            // From 1000 in all with 300 of services, 700 goes to WDT and 300 to Np2. With services
            // alone no WDT column is made. When both are zero WDT is still created, so that the
            // rate leaves a trace in the summary.
            if (!(all - services).isZero() || services.isZero())
                cols[TCol::Wdt].net += all - services;
            if (!services.isZero())
                cols[TCol::Np2].net += services;
            continue;
        }
        TColSums& s = cols[colOf(r)];
        const Money vat = m_d.KwotaVat(r);
        if (IsMarza(m_typ)) {
            // Margin invoices report the gross value in their single column, with no VAT next to
            // it.
            s.net += m_d.ObrotBrutto(r);
            continue;
        }
        // When prices are gross the net value is what remains after VAT, so the two add up exactly
        // to the gross: 123.00 less 23.00 gives 100.00.
        s.net += gross ? m_d.ObrotBrutto(r) - vat : m_d.ObrotNetto(r);
        s.vat += vat;
        s.vatPln += m_d.ToPLN(vat);
    }
    // An empty currency counts as PLN here, as it does in fa().
    const bool foreign = m_d.Waluta().trimmed().toUpper() != QLatin1String("PLN") && !m_d.Waluta().trimmed().isEmpty();
    const auto withVat = [&](TCol c, const char* n) {
        auto it = cols.find(c);
        if (it == cols.end())
            return;
        el(QStringLiteral("P_13_") + QLatin1String(n), amount(it->second.net));
        el(QStringLiteral("P_14_") + QLatin1String(n), amount(it->second.vat));
        // The extra element with the "W" suffix gives the same VAT in PLN and appears only on an
        // invoice in another currency.
        if (foreign)
            el(QStringLiteral("P_14_") + QLatin1String(n) + QLatin1Char('W'), amount(it->second.vatPln));
    };
    withVat(TCol::R1, "1");
    withVat(TCol::R2, "2");
    withVat(TCol::R3, "3");
    withVat(TCol::R4, "4");
    // The OSS column has no PLN counterpart, so it does not go through withVat().
    if (auto it = cols.find(TCol::R5); it != cols.end()) {
        el(QStringLiteral("P_13_5"), amount(it->second.net));
        el(QStringLiteral("P_14_5"), amount(it->second.vat));
    }
    const auto netOnly = [&](TCol c, const QString& element) {
        if (auto it = cols.find(c); it != cols.end())
            el(element, amount(it->second.net));
    };
    netOnly(TCol::Kr, QStringLiteral("P_13_6_1"));
    netOnly(TCol::Wdt, QStringLiteral("P_13_6_2"));
    netOnly(TCol::Ex, QStringLiteral("P_13_6_3"));
    netOnly(TCol::Zw, QStringLiteral("P_13_7"));
    netOnly(TCol::Np1, QStringLiteral("P_13_8"));
    netOnly(TCol::Np2, QStringLiteral("P_13_9"));
    netOnly(TCol::Oo, QStringLiteral("P_13_10"));
    netOnly(TCol::Marza, QStringLiteral("P_13_11"));
    // The amount due is taken from the document over all rates at once and rounded here; it is not
    // a sum of the columns above.
    el(QStringLiteral("P_15"), amount(RoundToGrosz(m_d.ObrotBrutto(VatCode::AllRates))));
}

// Answers each yes-or-no question of the schema, with 1 for yes and 2 for no. Groups that offer a
// choice, such as the exemption, get a positive element or its "N" counterpart, never both.
void TFa3Run::annotations()
{
    const auto yesNo = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("2"); };
    m_x.writeStartElement(QStringLiteral("Adnotacje"));
    el(QStringLiteral("P_16"), yesNo(CashAccounting(m_d)));
    el(QStringLiteral("P_17"), yesNo(false));
    el(QStringLiteral("P_18"), yesNo(m_d.ReverseCharge() || m_d.Towary().AnyReverseCharge()));
    el(QStringLiteral("P_18A"), yesNo(m_d.MechPodzielPlatn()));
    m_x.writeStartElement(QStringLiteral("Zwolnienie"));
    // An exempt seller's invoice counts as exempt as a whole; on other types one exempt line is
    // enough, and the loop stops at the first.
    bool exemptLines = IsExemptSeller(m_typ);
    for (int i = 0; !exemptLines && i < m_d.Towary().Count(); ++i)
        exemptLines = m_d.Towary().Item(i)->StawkaVat() == VatCode::Exempt;
    if (exemptLines) {
        el(QStringLiteral("P_19"), QStringLiteral("1"));
        // The seller's basis from the settings, else the small-business exemption of an exempt
        // seller or the exemptions of the act in general. (The document's VAT note is the
        // intra-EU supply's note, no exemption basis.)
        QString basis = Token(m_ctx.ExemptionBasis);
        if (basis.isEmpty())
            basis = IsExemptSeller(m_typ) ? QStringLiteral("art. 113 ust. 1 ustawy o VAT")
                                          : QStringLiteral("art. 43 ust. 1 ustawy o VAT");
        text(QStringLiteral("P_19A"), basis, 256, QStringLiteral("podstawa zwolnienia z VAT"), true);
    } else {
        el(QStringLiteral("P_19N"), QStringLiteral("1"));
    }
    m_x.writeEndElement();
    m_x.writeStartElement(QStringLiteral("NoweSrodkiTransportu"));
    el(QStringLiteral("P_22N"), QStringLiteral("1"));
    m_x.writeEndElement();
    el(QStringLiteral("P_23"), yesNo(false));
    m_x.writeStartElement(QStringLiteral("PMarzy"));
    const int procedure = IsMarza(m_typ) ? MarginProcedure(m_d) : -1;
    // The procedure number is the index into `kinds`, so 0 gives P_PMarzy_2 and 3 gives
    // P_PMarzy_3_3. The range check guards the array; -1, meaning no margin, takes the other
    // branch.
    if (procedure >= 0 && procedure <= 3) {
        el(QStringLiteral("P_PMarzy"), QStringLiteral("1"));
        static const char* const kinds[] = {"P_PMarzy_2", "P_PMarzy_3_1", "P_PMarzy_3_2", "P_PMarzy_3_3"};
        el(QLatin1String(kinds[procedure]), QStringLiteral("1"));
    } else {
        el(QStringLiteral("P_PMarzyN"), QStringLiteral("1"));
    }
    m_x.writeEndElement();
    m_x.writeEndElement();
}

// Identifies the corrected invoice by date, number and, if known, its KSeF number.
void TFa3Run::correction()
{
    const auto* k = dynamic_cast<const TDokKorekta*>(&m_d);
    if (!k)
        return;
    text(QStringLiteral("PrzyczynaKorekty"), k->PrzyczynaKorekty(), 256, QStringLiteral("przyczyna korekty"));
    m_x.writeStartElement(QStringLiteral("DaneFaKorygowanej"));
    const QDate dt = k->DotyczyData();
    if (!dt.isValid() || dt < QDate(2006, 1, 1) || dt > QDate(2050, 1, 1))
        refuse(QStringLiteral("data wystawienia faktury korygowanej"), QStringLiteral("nie podano daty"));
    el(QStringLiteral("DataWystFaKorygowanej"), dt.toString(Qt::ISODate));
    // The separate number field is preferred; the general reference text is used when it is blank.
    // If both are empty the field is refused as required.
    const QString nr = k->DotyczyNr().trimmed().isEmpty() ? k->Dotyczy() : k->DotyczyNr();
    text(QStringLiteral("NrFaKorygowanej"), nr, 256, QStringLiteral("numer faktury korygowanej"), true);
    const QString ksef = m_ctx.CorrectedKsefNumber.trimmed();
    // Exactly one of two forms is written: NrKSeFN when the invoice has no KSeF number, or NrKSeF
    // followed by the number itself.
    if (ksef.isEmpty()) {
        el(QStringLiteral("NrKSeFN"), QStringLiteral("1"));
    } else {
        // The parts are an identifier, a date as yyyymmdd from 2020 on, twelve hexadecimal digits
        // and two more. The hyphen in the middle of the twelve is optional, and hexadecimal
        // letters must be capitals.
        static const QRegularExpression re(QStringLiteral(
            "^([1-9]((\\d[1-9])|([1-9]\\d))\\d{7}|M\\d{9}|[A-Z]{3}\\d{7})-(20[2-9][0-9]|2[1-9][0-9]{2}|[3-9][0-9]{3})"
            "(0[1-9]|1[0-2])(0[1-9]|[1-2][0-9]|3[0-1])-([0-9A-F]{6})-?([0-9A-F]{6})-([0-9A-F]{2})$"));
        if (!re.match(ksef).hasMatch())
            refuse(QStringLiteral("numer KSeF faktury korygowanej"), QStringLiteral("\"%1\" nie jest numerem KSeF").arg(ksef));
        el(QStringLiteral("NrKSeF"), QStringLiteral("1"));
        el(QStringLiteral("NrKSeFFaKorygowanej"), ksef);
    }
    m_x.writeEndElement();
}

// Writes one list as FaWiersz elements. `n` is carried in and out, so the second list goes on
// counting where the first ended; the limit of 10000 thus covers both together. The number also
// appears in refusals, so the user can find the line.
void TFa3Run::lines(const TTowary& list, bool before, int& n)
{
    const bool gross = m_d.OdCenBrutto();
    const bool foreign = m_d.Waluta().trimmed().toUpper() != QLatin1String("PLN") && !m_d.Waluta().trimmed().isEmpty();
    for (int i = 0; i < list.Count(); ++i) {
        const TTowar& t = *list.Item(i);
        ++n;
        if (n > 10000)
            refuse(QStringLiteral("pozycje"), QStringLiteral("e-faktura mieści najwyżej 10000 pozycji"));
        m_x.writeStartElement(QStringLiteral("FaWiersz"));
        el(QStringLiteral("NrWierszaFa"), QString::number(n));
        lineText(QStringLiteral("P_7"), t.Nazwa1(), 512, "nazwa towaru lub usługi", n);
        lineText(QStringLiteral("Indeks"), t.Symbol(), 50, "symbol towaru", n);
        lineText(QStringLiteral("PKWiU"), t.PKWIU(), 50, "PKWiU", n);
        lineText(QStringLiteral("P_8A"), t.JM1(), 256, "jednostka miary", n);
        el(QStringLiteral("P_8B"), ExportText::Quantity(t.Ilosc()));
        // A line shows either gross price and value or net price and value, according to how the
        // document is priced; the two pairs are not mixed.
        if (gross) {
            el(QStringLiteral("P_9B"), ExportText::Shortest(t.CenaBrutto()));
            el(QStringLiteral("P_11A"), amount(t.WartoscBrutto(gross)));
        } else {
            el(QStringLiteral("P_9A"), ExportText::Shortest(t.CenaNetto()));
            el(QStringLiteral("P_11"), amount(t.WartoscNetto(gross)));
        }
        // The same split as in summary(): a service at 0 % on an intra-EU invoice is "np II", not
        // "0 WDT". A change here has to be made there too.
        const QString code = IsIntraEu(m_typ) && t.StawkaVat().isZero() && t.IsService() ? QStringLiteral("np II")
                                                                                      : rateCode(t.StawkaVat());
        // An empty code means a margin or OSS line. For OSS the percentage itself is written: a
        // stored 0.19 becomes 19. The range from 0 to 1 keeps anything that is no percentage out
        // of the field.
        if (!code.isEmpty())
            el(QStringLiteral("P_12"), code);
        else if (IsOss(m_typ) && t.StawkaVat() >= Money() && t.StawkaVat() <= Money::fromUnits(1))
            el(QStringLiteral("P_12_XII"), ExportText::Shortest(t.StawkaVat() * Money::fromUnits(100)));
        // Groups 1 to 13 are written with two digits, 7 as GTU_07; any other value means there is
        // no group.
        if (t.GTU() >= 1 && t.GTU() <= 13)
            el(QStringLiteral("GTU"), QStringLiteral("GTU_%1").arg(t.GTU(), 2, 10, QLatin1Char('0')));
        if (foreign && !m_d.Kurs().isZero())
            el(QStringLiteral("KursWaluty"), ExportText::Shortest(m_d.Kurs()));
        if (before)
            el(QStringLiteral("StanPrzed"), QStringLiteral("1"));
        m_x.writeEndElement();
    }
}

// Maps free text to the form's code: 1 to 7 for a known form, 0 for text it does not recognise and
// -1 for none. The first match wins, so "karta kredytowa" is 2 and not 5, and "przelew BLIK" is 6
// and not 7.
int PaymentForm(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t.isEmpty())
        return -1;
    if (t.startsWith(QStringLiteral("gotów")) || t.startsWith(QStringLiteral("gotow")))
        return 1;
    if (t.startsWith(QStringLiteral("kart")))
        return 2;
    if (t.startsWith(QStringLiteral("bon")))
        return 3;
    if (t.startsWith(QStringLiteral("czek")))
        return 4;
    if (t.startsWith(QStringLiteral("kredyt")))
        return 5;
    if (t.startsWith(QStringLiteral("przelew")))
        return 6;
    if (t.contains(QStringLiteral("mobil")) || t.contains(QStringLiteral("blik")))
        return 7;
    return 0;
}

// Writes the payment details for types that have them. A due date outside the range is left out
// and does not stop the invoice, unlike the dates in fa().
void TFa3Run::payment()
{
    if (!TraitsOf(m_typ).hasPayments)
        return;
    m_x.writeStartElement(QStringLiteral("Platnosc"));
    const bool paid = m_d.ZaplaconoCalosc();
    if (paid) {
        el(QStringLiteral("Zaplacono"), QStringLiteral("1"));
        // The document is fully paid, so its issue date serves as the payment date, raised to
        // 2016-07-01 if it is earlier.
        QDate when = m_d.DataWyst();
        if (when < QDate(2016, 7, 1))
            when = QDate(2016, 7, 1);
        el(QStringLiteral("DataZaplaty"), when.toString(Qt::ISODate));
    } else if (m_d.HasTerminPl() && m_d.TerminPl().isValid() && m_d.TerminPl() >= QDate(2016, 7, 1) &&
               m_d.TerminPl() <= QDate(2050, 1, 1)) {
        m_x.writeStartElement(QStringLiteral("TerminPlatnosci"));
        el(QStringLiteral("Termin"), m_d.TerminPl().toString(Qt::ISODate));
        m_x.writeEndElement();
    }
    const int form = PaymentForm(m_d.FormaPl1());
    // A known form gets its code. An unknown one is passed on as a description in the user's own
    // words, and no text writes neither.
    if (form > 0) {
        el(QStringLiteral("FormaPlatnosci"), QString::number(form));
    } else if (form == 0) {
        el(QStringLiteral("PlatnoscInna"), QStringLiteral("1"));
        text(QStringLiteral("OpisPlatnosci"), m_d.FormaPl1(), 256, QStringLiteral("forma płatności"), true);
    }
    QString account = m_d.KontoBankowe().trimmed().isEmpty() ? m_ctx.SellerBankAccount : m_d.KontoBankowe();
    QString nrb;
    // Spaces, hyphens and other signs are removed and letters become capitals, so "pl 12-34"
    // counts as the six characters PL1234. The length limit below applies to this cleaned form.
    for (const QChar c : account)
        if (c.isLetterOrNumber() && c.unicode() < 128)
            nrb += c.toUpper();
    if (!nrb.isEmpty()) {
        if (nrb.size() < 10 || nrb.size() > 34)
            refuse(QStringLiteral("rachunek bankowy"),
                   QStringLiteral("numer rachunku ma %1 znaków, dopuszczalne jest od 10 do 34").arg(nrb.size()));
        m_x.writeStartElement(QStringLiteral("RachunekBankowy"));
        el(QStringLiteral("NrRB"), nrb);
        m_x.writeEndElement();
    }
    m_x.writeEndElement();
}

} // namespace

bool TFa3Writer::IsKsefType(int dokTyp)
{
    return TraitsOf(dokTyp).toKsef;
}

// OSS invoices may be written as FA(3) too: RefusalMessage() lets them pass even where
// IsKsefType() says no.
bool TFa3Writer::IsOnDemandType(int dokTyp)
{
    return IsDokTyp(dokTyp, DokTyp::FakturaVATMOSS) || IsDokTyp(dokTyp, DokTyp::FakturaMOSSKor);
}

// An empty result means the type can be written, which is how Write() tests it. A type without a
// name is shown by its number.
QString TFa3Writer::RefusalMessage(int dokTyp)
{
    if (IsKsefType(dokTyp) || IsOnDemandType(dokTyp))
        return {};
    const QString name = DokTypName(dokTyp);
    return QStringLiteral("Dokument rodzaju \"%1\" nie jest fakturą przesyłaną do KSeF; e-faktura FA(3) nie zostanie "
                          "utworzona.")
        .arg(name.isEmpty() ? QString::number(dokTyp) : name);
}

// Checks the type first, so an unsupported document gets that message and not a complaint about
// one of its fields. Returns the finished XML as bytes, or throws a KvError; it never returns part
// of a file.
QByteArray TFa3Writer::Write(const TDokSprzedazy& dok, const TFa3Context& context) const
{
    const QString refusal = RefusalMessage(dok.DokTyp());
    if (!refusal.isEmpty())
        throw KvError(refusal);
    if (!dok.Wystawiony() && dok.Numer().trimmed().isEmpty())
        throw KvError(QStringLiteral("E-fakturę można utworzyć tylko dla wystawionego dokumentu z numerem."));
    TFa3Run run(dok, context);
    return run.Run();
}

QString TFa3Writer::EnvName(TKsefEnv env)
{
    switch (env) {
    case TKsefEnv::Test: return QStringLiteral("testowe");
    case TKsefEnv::Demo: return QStringLiteral("przedprodukcyjne");
    case TKsefEnv::Production: return QStringLiteral("produkcyjne");
    }
    return {};
}
