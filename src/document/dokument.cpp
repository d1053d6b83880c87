/*
 * Carries the state shared by documents, tells listeners about changes, supplies named values for
 * output, and writes and reads the XML form. Most setters end in Changed, which flags the document
 * and calls OnChange. LoadFromXmlParser resets the object, checks the root element and passes the
 * content to ScanXml, which drives ReadStart, ReadElement and ReadDone through the class chain.
 * The goods document adds lines, currency and rate, and silences its line list while it resets or
 * reads. Printed labels come from one table in the language in force, so it must be loaded before
 * titles are set.
 */
#include "document/dokument.h"

#include <algorithm>

#include <QUuid>

#include "document/currencyformat.h"
#include "document/doclabels.h"
#include "document/doktypes.h"
#include "document/kverror.h"
#include "document/modelsettings.h"
#include "document/settingnames.h"
#include "document/towar.h"
#include "document/vatrates.h"
#include "document/xmlparser.h"
#include "document/xmlvalues.h"

namespace {

// The constructor registers each of these names as an empty item. ReadElement takes a setting only
// when its name is registered, so a name missing here is dropped on reading unless a derived class
// adds it.
const char* const kDocSettings[] = {
    Stng::DokCurrConvertForce2,     Stng::DokCurrEnableConvert,      Stng::DokCurrPLNOnlyVAT,
    Stng::DokCurrencyInHeaders,     Stng::DokCurrConvertAll,         Stng::DokShowNettoBrutto,
    Stng::DokDontShowEmptyPKWIU,    Stng::DokShowSymbol,             Stng::DokShowWZ,
    Stng::DokShowKwotaSlownie,      Stng::DokShowUwagiWord,          Stng::DokOrigCopyOff,
    Stng::DokOrigCopyOff2013,       Stng::DokDataZakDostSwitch,      Stng::DokDataZakDostAlwaysVisible,
    Stng::DokHideCurrencyInfoIfPLN, Stng::DokShowKorDwaPodsumowania, Stng::DokAlwaysShowSignatures,
    Stng::DokShowKalVEROFooter,     Stng::DokKodKrajuWAdresie,
};

} // namespace

QString FormatAmount(bool force2, bool withSymbol, bool hideZero, Money amount, const TCurrencyFormat& format)
{
    // The test is on the unrounded amount: 0.0040 with force2 is not hidden, although two decimals
    // show only zeros.
    if (hideZero && amount.isZero())
        return {};
    return FormatCurrency(amount, force2 ? 2 : FlexibleDecimals(amount), withSymbol, format);
}

QString FormatAmount(bool force2, bool withSymbol, bool hideZero, Money amount)
{
    return FormatAmount(force2, withSymbol, hideZero, amount, CurrentCurrencyFormat());
}

// ---------------------------------------------------------------------------------------------
// TDokument

TDokument::TDokument() : m_stngs(std::make_unique<TMemorySettings>())
{
    for (const char* name : kDocSettings)
        m_stngs->AddEmptyItem(QLatin1String(name));
    m_stngs->FValueMustExists = true;
    // Labels must be in place before clearOwn, because it calls SetLangData, which looks them up.
    // During construction that call reaches only this class's version, so a derived class has to
    // set its own titles in its own constructor. The label table is shared, so creating a document
    // also puts language 0 in force.
    DokLoadLabels(0);
    clearOwn();
}

TDokument::~TDokument() = default;

// Gives the identifier in braces and upper case. It throws on a null id, so a document never
// starts with one.
QString TDokument::NewGUID()
{
    const QUuid id = QUuid::createUuid();
    if (id.isNull())
        throw KvError(QStringLiteral("Nie można utworzyć unikalnego identyfikatora dokumentu"));
    return id.toString(QUuid::WithBraces).toUpper();
}

// Not virtual, so the constructor and Clear run the same reset for this class alone. The id of -1
// makes the document unissued. Language, type, settings, print mode and the number's prefix,
// suffix and size keep their values.
void TDokument::clearOwn()
{
    m_guid = NewGUID();
    m_numer = QStringLiteral("1");
    NumerId = -1;
    Num_num = -1;
    m_fileName.clear();
    m_needRefresh = true;
    Loaded = false;
    m_id = -1;
    m_wersja = 2009;
    m_printed = false;
    m_modified = false;
    SetLangData();
}

void TDokument::Clear()
{
    clearOwn();
}

// An issued document cannot take another id: -1 to 15 works, 15 to 16 throws before anything
// changes. A negative id is accepted and makes the document unissued again, after which a new id
// may be set.
void TDokument::SetID(int id)
{
    if (m_id >= 0 && id >= 0)
        throw KvError(QStringLiteral("Nie można wystawić dokumentu już wcześniej wystawionego."));
    m_id = id;
    Changed();
}

// Skips the check in SetID and so can replace the id of an issued document.
void TDokument::SetIDHard(int id)
{
    m_id = id;
    Changed();
}

void TDokument::SetJezyk(int jezyk)
{
    if (jezyk == m_jezyk)
        return;
    // The labels of the new language are loaded before SetLangData, otherwise the titles would be
    // taken from the previous language.
    m_jezyk = jezyk;
    DokLoadLabels(jezyk);
    SetLangData();
    Changed();
}

// Switches labels and titles but leaves m_jezyk and the flags alone, so the document is still
// saved in its own language and does not count as modified. A negative argument returns to the
// document's language; callers must do this after a temporary switch, because the label table is
// shared.
void TDokument::ChangeJezykTemp(int jezyk)
{
    DokLoadLabels(jezyk < 0 ? m_jezyk : jezyk);
    SetLangData();
}

void TDokument::SetNumer(const QString& numer)
{
    if (numer == m_numer)
        return;
    m_numer = numer;
    Changed();
}

bool TDokument::NeedRefresh()
{
    const bool v = m_needRefresh;
    m_needRefresh = false;
    return v;
}

void TDokument::ChangeFileName(const QString& fileName)
{
    if (fileName == m_fileName)
        return;
    m_fileName = fileName;
    if (OnFileNameChange)
        OnFileNameChange(*this);
}

// Works one way: false is ignored, and only a reset or a load can take the mark back. It notifies
// listeners without setting Modified or asking for a new print image.
void TDokument::SetPrinted(bool printed)
{
    if (!printed || m_printed)
        return;
    m_printed = true;
    if (OnChange)
        OnChange(*this);
}

// Notifies only on a real change and leaves the refresh flag alone, unlike Changed.
void TDokument::SetModified(bool modified)
{
    if (modified == m_modified)
        return;
    m_modified = modified;
    if (OnChange)
        OnChange(*this);
}

bool TDokument::StngBool(const QString& name) const
{
    const TData* d = m_stngs->Find(name);
    // Registered settings start out empty, so a new document answers false for each of them until
    // a value is read, assigned or set.
    if (!d || d->IsEmpty())
        return false;
    return d->GetAsBoolean();
}

QDate TDokument::IssueDate() const
{
    return ZeroDate();
}

bool TDokument::ShowOrigCopy() const
{
    // The issue date decides which setting counts: a document of 31 December 2012 obeys
    // DokOrigCopyOff, one of 1 January 2013 obeys DokOrigCopyOff2013. An invalid date is treated
    // as earlier than 2013.
    const QDate issued = IssueDate();
    const bool from2013 = issued.isValid() && issued >= QDate(2013, 1, 1);
    if (!from2013 && StngBool(Stng::DokOrigCopyOff))
        return false;
    if (from2013 && StngBool(Stng::DokOrigCopyOff2013))
        return false;
    return true;
}

// The common end of the setters that alter content. Both flags are set before OnChange runs, so a
// handler that asks for them already sees the new state.
void TDokument::Changed()
{
    m_needRefresh = true;
    m_modified = true;
    if (OnChange)
        OnChange(*this);
}

void TDokument::SetLangData()
{
    m_tytul = DokLabel(QStringLiteral("Dokument"));
    m_podtytul.clear();
}

// Copies language and settings but not identity: id, GUID, number and file name stay those of the
// target. Titles are rebuilt through the virtual SetLangData rather than copied, so they fit the
// target's own class. A null source changes nothing.
void TDokument::Assign(const TDokument* source)
{
    if (!source)
        return;
    m_jezyk = source->m_jezyk;
    m_stngs->Assign(*source->m_stngs);
    DokLoadLabels(m_jezyk);
    SetLangData();
    Changed();
}

// The end of the lookup chain: derived classes try their own names and then come here, and an
// unknown name gives an empty text.
QString TDokument::GetValue(const QString& name)
{
    if (name == QLatin1String("Numer"))
        return m_numer;
    if (name == QLatin1String("Tytul"))
        return m_tytul;
    if (name == QLatin1String("Podtytul"))
        return m_podtytul;
    // The caption follows PrintMode alone; whether it should be printed at all is answered
    // separately by ShowOrigCopy.
    if (name == QLatin1String("oryg_kopia")) {
        switch (PrintMode) {
        case TPrintMode::Original: return DokLabel(QStringLiteral("Oryginal"));
        case TPrintMode::Copy: return DokLabel(QStringLiteral("Kopia"));
        case TPrintMode::OriginalAndCopy:
            return DokLabel(QStringLiteral("Oryginal")) + QStringLiteral(" / ") + DokLabel(QStringLiteral("Kopia"));
        default: return {};
        }
    }
    return {};
}

QString TDokument::GetValue2(const QString& name)
{
    return GetValue(name);
}

// The counterpart of ReadStart and ReadElement: names and attributes must match on both sides.
// ReadStart takes the language from the "numer" attribute, not from the text, and the type is
// checked against the root element's "typ", not against DokTyp.
void TDokument::WriteData(QByteArray& out) const
{
    XmlOut::Open(out, "  ", "GUID");
    XmlOut::Escaped(out, m_guid);
    XmlOut::Close(out, "GUID");
    out += "  <DokTyp numer=\"";
    XmlOut::Int(out, m_dokTyp);
    out += "\">";
    XmlOut::Escaped(out, DokTypName(m_dokTyp));
    out += "</DokTyp>\r\n  <DokJezyk numer=\"";
    XmlOut::Int(out, m_jezyk);
    out += "\">";
    XmlOut::Text(out, DokLangCode(m_jezyk));
    out += "</DokJezyk>\r\n  <Numer manual=\"";
    XmlOut::Bool(out, ManualNum);
    out += "\" numerid=\"";
    XmlOut::Int(out, NumerId);
    out += "\" num=\"";
    XmlOut::Int(out, Num_num);
    out += "\" size=\"";
    XmlOut::Int(out, Num_size);
    out += "\" prefix=\"";
    XmlOut::Escaped(out, Num_prefix);
    out += "\" sufix=\"";
    XmlOut::Escaped(out, Num_sufix);
    out += "\">";
    XmlOut::Escaped(out, m_numer);
    out += "</Numer>\r\n  <Ustawienia>\r\n";
    m_stngs->AppendXml(out, "    ");
    out += "  </Ustawienia>\r\n";
}

void TDokument::ScanXml(TXmlParser& parser)
{
    // The flag belongs to a single pass; left over from an earlier one, it would make the goods
    // document drop its lines.
    m_readPastIssueDate = false;
    QString typeAttr;
    try {
        ScanElements(
            parser, {},
            [this, &typeAttr](TXmlParser& p, const QString& name) {
                if (ReadStart(p, name))
                    return true;
                // The text arrives only at the end of the element, when its attributes are gone,
                // so "type" is kept from the start tag. The variable holds the latest start tag's
                // value, which is right for elements without children, such as the settings.
                typeAttr = p.Attr(QStringLiteral("type"));
                return false;
            },
            [this, &typeAttr](const QString& name, const QString& text, bool empty) {
                ReadElement(name, text, typeAttr, empty);
            });
    } catch (const KvError& e) {
        RethrowAsReadError(parser, e);
    }
    // Reached only when the pass has not thrown, so derived classes can build their totals or
    // indexes here from what was read.
    ReadDone();
}

// Returns false for the names it handles too, because they still have text to deliver: the
// attributes of Numer are read here, the number itself in ReadElement. The language is applied at
// once, and a missing "numer" keeps the current one.
bool TDokument::ReadStart(TXmlParser& parser, const QString& name)
{
    if (name == QLatin1String("DokJezyk")) {
        const QString n = parser.Attr(QStringLiteral("numer"));
        if (!n.isEmpty()) {
            m_jezyk = XmlToInt(n);
            DokLoadLabels(m_jezyk);
            SetLangData();
        }
    } else if (name == QLatin1String("Numer")) {
        // An absent attribute reads as -1, which is also what clearOwn gives NumerId and Num_num.
        auto intAttr = [&](const char* a) {
            const QString v = parser.Attr(QLatin1String(a));
            return v.isEmpty() ? -1 : XmlToInt(v);
        };
        ManualNum = XmlToBool(parser.Attr(QStringLiteral("manual")));
        NumerId = intAttr("numerid");
        Num_num = intAttr("num");
        Num_size = intAttr("size");
        Num_prefix = parser.Attr(QStringLiteral("prefix"));
        Num_sufix = parser.Attr(QStringLiteral("sufix"));
    }
    return false;
}

void TDokument::ReadElement(const QString& name, const QString& text, const QString& typeAttr, bool)
{
    // An element without text keeps what the document has.
    if (text.isEmpty())
        return;
    // Names that are neither known here nor registered as settings are passed over without an
    // error; derived classes call this method first and then look for their own.
    if (name == QLatin1String("GUID"))
        m_guid = text;
    else if (name == QLatin1String("Numer"))
        m_numer = text;
    else if (m_stngs->Exists(name))
        m_stngs->SetFromXml(name, typeAttr, text);
}

// Builds the root element around the virtual WriteData, so a derived class adds content without
// touching the frame. An unissued document is written with dokid -1, which loads back as unissued.
void TDokument::SaveToUtf8(QByteArray& out)
{
    // Most documents fit; a longer one grows the buffer a few times.
    out.reserve(out.size() + 16 * 1024);
    out += "<kalVERO2Dokument wersja=\"";
    XmlOut::Int(out, m_wersja);
    out += "\" typ=\"";
    XmlOut::Int(out, m_dokTyp);
    out += "\" dokid=\"";
    XmlOut::Int(out, m_id);
    out += "\" wydrukowany=\"";
    XmlOut::Bool(out, m_printed);
    out += "\">\r\n  <Wersja>";
    XmlOut::Int(out, m_wersja);
    out += "</Wersja>\r\n";
    WriteData(out);
    out += "</kalVERO2Dokument>\r\n";
    // Modified is cleared once the text exists, before the caller has stored it; a caller whose
    // write fails must set it again.
    m_modified = false;
    if (OnChange)
        OnChange(*this);
}

QString TDokument::SaveToString()
{
    QByteArray out;
    SaveToUtf8(out);
    return QString::fromUtf8(out);
}

// The object must already have the right type, because the file's type is compared with it and not
// taken over. Loading replaces the whole content, and after an error the document is left cleared
// and unmodified, with the exception passed on.
void TDokument::LoadFromXmlParser(TXmlParser& parser)
{
    Clear();
    try {
        parser.StartScan();
        bool found = false;
        while (parser.Scan()) {
            if (parser.CurPartType() == TXmlParser::ptStartTag && parser.CurName() == QLatin1String("kalVERO2Dokument")) {
                found = true;
                break;
            }
        }
        if (!found)
            throw KvError(QStringLiteral("Nieprawidłowy dokument lub nieokreślony typ dokumentu."));
        bool ok = false;
        const int wersja = parser.Attr(QStringLiteral("wersja")).trimmed().toInt(&ok);
        // Versions 2000 to 2009 are accepted, so 2010 is refused. The check comes before the cast
        // below, which would otherwise cut a large number down to 16 bits.
        if (!ok || wersja < 2000 || wersja > 2009)
            throw KvError(QStringLiteral("Nieprawidłowa wersja pliku: ") + parser.Attr(QStringLiteral("wersja")).trimmed());
        m_wersja = static_cast<quint16>(wersja);
        const int typ = parser.Attr(QStringLiteral("typ")).trimmed().toInt(&ok);
        if (!ok || typ != m_dokTyp)
            throw KvError(QStringLiteral("Nieprawidłowy typ dokumentu"));
        const QString dokid = parser.Attr(QStringLiteral("dokid")).trimmed();
        // A missing dokid means a document that was never issued.
        m_id = dokid.isEmpty() ? -1 : XmlToInt(dokid);
        m_printed = XmlToBool(parser.Attr(QStringLiteral("wydrukowany")));
        parser.CheckNesting();
        ScanXml(parser);
        // The scan can end because the input ran out. Without this check a file cut off after some
        // lines would load as a shorter document.
        if (!parser.ElementClosed())
            throw XmlReadError(parser, QStringLiteral("Nieoczekiwany koniec pliku: brak znacznika </kalVERO2Dokument>."),
                               true);
    } catch (...) {
        // Content may have been partly read, so the full virtual reset runs again. The flags are
        // set after it, since Clear in a derived class may change them.
        Clear();
        m_needRefresh = true;
        m_modified = false;
        throw;
    }
    // The flags are set after the pass so that nothing done while reading leaves the document
    // modified. The print image still has to be rebuilt.
    m_needRefresh = true;
    m_modified = false;
    Loaded = true;
    if (OnChange)
        OnChange(*this);
}

// ---------------------------------------------------------------------------------------------
// TDokTowarowy

TDokTowarowy::TDokTowarowy() : m_towary(std::make_unique<TTowary>(this))
{
    // Connects the line list to the document, so that a change in the lines updates the store ids
    // and flags the document. clearOwn detaches this handler for its own work and puts it back.
    m_towary->OnChange = [this](TTowary&) { towaryChanged(); };
    clearOwn();
}

TDokTowarowy::~TDokTowarowy()
{
    // Lines must not call back into a half-destroyed document.
    m_towary->OnChange = nullptr;
}

void TDokTowarowy::clearOwn()
{
    m_odCenBrutto = false;
    m_podatekJakoSuma = false;
    m_waluta = QStringLiteral("PLN");
    m_kurs = Money();
    m_tabelaWalut.clear();
    m_dataWaluty = ZeroDate();
    // The handler is set aside so that emptying the list does not run towaryChanged and mark a
    // just cleared document as modified. Moving from a std::function leaves its content
    // unspecified, hence the explicit nullptr. With the handler off, the store ids have to be
    // cleared by hand.
    auto handler = std::move(m_towary->OnChange);
    m_towary->OnChange = nullptr;
    m_towary->Clear();
    m_storeIDs.clear();
    m_towary->OnChange = std::move(handler);
}

void TDokTowarowy::Clear()
{
    // The base goes first and clears Modified; clearOwn must then leave that flag alone.
    TDokument::Clear();
    clearOwn();
}

void TDokTowarowy::towaryChanged()
{
    // The ids are rebuilt before listeners are told, so an OnChange handler reads the current
    // list.
    rebuildStoreIDs();
    Changed();
}

// Collects the distinct store ids of goods lines in order of first appearance; services and ids of
// zero or less are left out. Goods lines with ids 3, 5, 3 and 0 give 3, 5.
void TDokTowarowy::rebuildStoreIDs()
{
    m_storeIDs.clear();
    for (int i = 0; i < m_towary->Count(); ++i) {
        const TTowar* t = m_towary->Item(i);
        if (t->IsService() || t->StoreID() <= 0)
            continue;
        if (std::find(m_storeIDs.begin(), m_storeIDs.end(), t->StoreID()) == m_storeIDs.end())
            m_storeIDs.push_back(t->StoreID());
    }
}

// Setting an equal value does nothing, so filling a form with the stored values does not mark the
// document as modified.
#define KV_DOC_SETTER(Class, Setter, Type, member)                                                           \
    void Class::Setter(Type v)                                                                                \
    {                                                                                                         \
        if (member == v)                                                                                      \
            return;                                                                                           \
        member = v;                                                                                           \
        Changed();                                                                                            \
    }
// Each setter changes its one field: a new currency neither resets the rate nor recalculates line
// prices, which is up to the caller.
KV_DOC_SETTER(TDokTowarowy, SetOdCenBrutto, bool, m_odCenBrutto)
KV_DOC_SETTER(TDokTowarowy, SetPodatekJakoSuma, bool, m_podatekJakoSuma)
KV_DOC_SETTER(TDokTowarowy, SetWaluta, const QString&, m_waluta)
KV_DOC_SETTER(TDokTowarowy, SetKurs, Money, m_kurs)
KV_DOC_SETTER(TDokTowarowy, SetTabelaWalut, const QString&, m_tabelaWalut)
KV_DOC_SETTER(TDokTowarowy, SetDataWaluty, const QDate&, m_dataWaluty)
#undef KV_DOC_SETTER

bool TDokTowarowy::ShowsConversion() const
{
    // A rate of zero stands for "no rate", so a foreign currency without one is printed without
    // PLN figures. Exports get none either.
    if (m_waluta == QLatin1String("PLN") || m_kurs <= Money() || !StngBool(Stng::DokCurrEnableConvert) ||
        PrintMode == TPrintMode::Export)
        return false;
    // A print of the original alone can be excluded by a program-wide model setting, whatever the
    // document's own settings say.
    if (PrintMode == TPrintMode::Original && ModelSettings().DisableCurrencyConvertOneSheet)
        return false;
    return true;
}

// Rounded to the grosz, for amounts that are sums of money: 0.50 at a rate of 4.2568 is 2.1284 and
// gives 2.13.
Money TDokTowarowy::ToPLN(Money v) const
{
    return RoundToGrosz(v * m_kurs);
}

Money TDokTowarowy::PriceToPLN(Money v) const
{
    return v * m_kurs;
}

// A source without lines hands over only the base part, and a null source fails the cast and is
// ignored by the base. The base call comes last, so its change notice goes out when currency and
// lines are already copied.
void TDokTowarowy::Assign(const TDokument* source)
{
    if (const auto* s = dynamic_cast<const TDokTowarowy*>(source)) {
        m_odCenBrutto = s->m_odCenBrutto;
        m_podatekJakoSuma = s->m_podatekJakoSuma;
        m_waluta = s->m_waluta;
        m_kurs = s->m_kurs;
        m_tabelaWalut = s->m_tabelaWalut;
        m_dataWaluty = s->m_dataWaluty;
        m_towary->Assign(&s->Towary());
    }
    TDokument::Assign(source);
}

XmlFields<TDokTowarowy> TDokTowarowy::xmlFields()
{
    // Writing and reading share this table, so the two cannot drift apart. Renaming an entry would
    // leave the flag unread in files saved before.
    static const XmlField<TDokTowarowy> fields[] = {
        {"OdCenBrutto", &TDokTowarowy::m_odCenBrutto},
        {"PodatekJakoSuma", &TDokTowarowy::m_podatekJakoSuma},
    };
    return fields;
}

// A derived class must write its DataWyst element after this call, because ReadStart drops the
// lines that follow that element.
void TDokTowarowy::WriteData(QByteArray& out) const
{
    TDokument::WriteData(out);
    XmlFieldsWrite<TDokTowarowy>(out, *this, xmlFields(), "  ");
    out += "  <Waluta kurs=\"";
    XmlOut::MoneyValue(out, m_kurs, 4);
    out += "\" tabela=\"";
    XmlOut::Escaped(out, m_tabelaWalut);
    out += "\" data=\"";
    // The zero date is written as an empty attribute, which ReadStart turns back into the zero
    // date.
    if (!IsZeroDate(m_dataWaluty))
        XmlOut::Date(out, m_dataWaluty);
    out += "\">";
    XmlOut::Escaped(out, m_waluta);
    out += "</Waluta>\r\n";
    m_towary->WriteData(out, QStringLiteral("Towar"));
}

bool TDokTowarowy::ReadStart(TXmlParser& parser, const QString& name)
{
    if (name == QLatin1String("Towar")) {
        auto line = std::make_unique<TTowar>();
        // The line is read even when it is dropped below, because the parser has to move past its
        // content.
        line->ScanXml(parser);
        // Lines after the issue date are the "before" lines of older correction files; the
        // correction takes them itself.
        if (!readPastIssueDate()) {
            // With the handler set aside, adding a line neither rebuilds the store ids nor
            // notifies listeners with a half-read document; ReadDone rebuilds the ids once at the
            // end.
            auto handler = std::move(m_towary->OnChange);
            m_towary->Add(std::move(line));
            m_towary->OnChange = std::move(handler);
        }
        return true;
    }
    if (name == QLatin1String("DataWyst"))
        setReadPastIssueDate();
    if (name == QLatin1String("Waluta")) {
        bool ok = false;
        const QString k = parser.Attr(QStringLiteral("kurs"));
        const Money kurs = Money::fromString(k, &ok);
        // An unreadable or missing rate becomes zero, meaning no conversion, and does not stop the
        // load. An invalid date becomes the zero date in the same way.
        m_kurs = ok ? kurs : Money();
        m_tabelaWalut = parser.Attr(QStringLiteral("tabela"));
        const QString d = parser.Attr(QStringLiteral("data")).trimmed();
        const QDate date = QDate::fromString(d, QStringLiteral("yyyy-MM-dd"));
        m_dataWaluty = date.isValid() ? date : ZeroDate();
    }
    return TDokument::ReadStart(parser, name);
}

void TDokTowarowy::ReadElement(const QString& name, const QString& text, const QString& typeAttr, bool empty)
{
    TDokument::ReadElement(name, text, typeAttr, empty);
    // An empty tag keeps the value from the reset, so an empty Waluta tag leaves PLN.
    if (empty)
        return;
    if (!XmlFieldsRead<TDokTowarowy>(*this, xmlFields(), name, text) && name == QLatin1String("Waluta"))
        m_waluta = text.trimmed();
}

void TDokTowarowy::ReadDone()
{
    TDokument::ReadDone();
    rebuildStoreIDs();
}

// The caller passes the PLN figure already converted, because prices and values round differently.
// The pair carries symbols to tell the currencies apart: 100.00 at 4.2567 prints 100.00 with
// 425.67 in brackets on the next line. Without conversion force2 is ignored and the amount shows
// the decimals it needs.
QString TDokTowarowy::plnTwin(Money value, Money pln, bool force2) const
{
    if (ShowsConversion() && StngBool(Stng::DokCurrConvertAll)) {
        QString out = FormatAmount(force2, true, false, value, WalutaFormat());
        out += QStringLiteral("\r\n(") + FormatAmount(force2, true, false, pln, CurrencyFormatOf(QStringLiteral("PLN"))) +
               QLatin1Char(')');
        return out;
    }
    return FormatAmount(false, false, false, value, WalutaFormat());
}

// Tells which price, currency, rate and table a converted line came from, in square brackets
// starting on a new line so that it can follow the name. It is empty unless the line asks for the
// note and has a previous currency. labelIndex picks the label language separately from the one in
// force, since the two names of a line may need different ones.
QString TDokTowarowy::conversionNote(const TTowar& t, int labelIndex) const
{
    if (!t.PrevPrintInTowar() || t.PrevWaluta().isEmpty())
        return {};
    auto label = [&](const char* key) { return DokSingleLangTable(labelIndex, QLatin1String(key)); };
    const TCurrencyFormat own = WalutaFormat();
    const QString prevCena = FormatAmount(false, false, false, t.PrevCena(), CurrencyFormatOf(t.PrevWaluta(), own));
    QString note = QStringLiteral("\r\n[");
    note += QStringLiteral("%1: %2 %3.").arg(label(t.IsCenaBrutto() ? "CenaB" : "CenaN"), prevCena, t.PrevWaluta());
    note += QStringLiteral("\r\n%1: 1 %2 = %3 %4.")
                .arg(label("Kurs"), t.PrevWaluta(), FormatAmount(false, false, false, t.PrevKurs(), own), m_waluta);
    // A table known by its number alone is printed without a date rather than with the zero date.
    if (!t.PrevNumerTabeli().isEmpty() && IsZeroDate(t.PrevDataPublikacji()))
        note += QStringLiteral("\r\n%1: %2.").arg(label("TabelaWalut"), t.PrevNumerTabeli());
    else if (!t.PrevNumerTabeli().isEmpty())
        note += QStringLiteral("\r\n%1: %2 (%3).")
                    .arg(label("TabelaWalut"), t.PrevNumerTabeli(), DateToXml(t.PrevDataPublikacji()));
    note += QLatin1Char(']');
    return note;
}

QString TDokTowarowy::lineValue(QStringView n, const TTowar& t, const TTowary& list, bool withGtu)
{
    const bool gross = m_odCenBrutto;
    const bool force2 = StngBool(Stng::DokCurrConvertForce2);
    // The code is padded to two digits, so 7 gives " (GTU_07)"; values below 1 mean no code.
    const QString gtu = withGtu && t.GTU() >= 1 ? QStringLiteral(" (GTU_%1)").arg(t.GTU(), 2, 10, QLatin1Char('0'))
                                                : QString();
    if (n == u"Numer")
        return QString::number(list.IndexOf(&t) + 1);
    if (n == u"Symbol")
        return t.Symbol();
    if (n == u"Nazwa1")
        return t.Nazwa1() + gtu + conversionNote(t, 0);
    // A line without a second name shows the first one, but its note is still labelled in the
    // document's language.
    if (n == u"Nazwa2")
        return (t.Nazwa2().isEmpty() ? t.Nazwa1() : t.Nazwa2()) + gtu + conversionNote(t, Jezyk());
    if (n == u"WZ")
        return t.WZ();
    if (n == u"PKWIU")
        return t.PKWIU();
    if (n == u"JM1")
        return t.JM1();
    if (n == u"JM2")
        return t.JM(2);
    if (n == u"Rabat")
        return ShortDecimal(t.GetCurrentRabat()) + QLatin1Char('%');
    if (n == u"Ilosc")
        return ShortDecimal(t.Ilosc());
    if (n == u"CenaBrutto")
        return plnTwin(t.GetOrygCenaBrutto(), PriceToPLN(t.GetOrygCenaBrutto()), force2);
    if (n == u"CenaNetto")
        return plnTwin(t.GetOrygCenaNetto(), PriceToPLN(t.GetOrygCenaNetto()), force2);
    if (n == u"CenaBruttoRab")
        return plnTwin(t.CenaBrutto(), PriceToPLN(t.CenaBrutto()), force2);
    if (n == u"CenaNettoRab")
        return plnTwin(t.CenaNetto(), PriceToPLN(t.CenaNetto()), force2);
    // Values are worked out on the document's price basis, gross or net, and always with two
    // decimals when the PLN figure is added; unit prices follow the DokCurrConvertForce2 setting
    // instead.
    if (n == u"WartoscBrutto")
        return plnTwin(t.WartoscBrutto(gross), ToPLN(t.WartoscBrutto(gross)), true);
    if (n == u"WartoscNetto")
        return plnTwin(t.WartoscNetto(gross), ToPLN(t.WartoscNetto(gross)), true);
    if (n == u"StawkaVAT")
        return VatRates().GetSkrot(t.StawkaVat());
    if (n == u"KwotaVAT") {
        // This rate has no VAT amount to show, so the column stays blank instead of showing a
        // zero.
        if (t.StawkaVat() == VatCode::NoSettlement)
            return {};
        const Money vat = t.KwotaVat(gross);
        // Checked before DokCurrConvertAll, so with both settings on the VAT is printed in PLN
        // alone: 23.00 at 4.2567 gives 97.90.
        if (ShowsConversion() && StngBool(Stng::DokCurrPLNOnlyVAT))
            return FormatAmount(true, false, false, ToPLN(vat), CurrencyFormatOf(QStringLiteral("PLN")));
        // plnTwin is called only when it will print the pair; its plain form would not force the
        // two decimals that VAT needs.
        if (ShowsConversion() && StngBool(Stng::DokCurrConvertAll))
            return plnTwin(vat, ToPLN(vat), true);
        return FormatAmount(true, false, false, vat, WalutaFormat());
    }
    return {};
}

QString TDokTowarowy::GetValue(const QString& name)
{
    QString v;
    if (name == QLatin1String("Waluta")) {
        v = m_waluta;
    } else if (name == QLatin1String("WalutaKurs")) {
        v = m_waluta;
        if (m_waluta != QLatin1String("PLN") && m_kurs > Money())
            v += QStringLiteral("  (1 %1 = %2 PLN)").arg(m_waluta, MoneyToXml(m_kurs, 4));
    } else if (name == QLatin1String("SlowoKurs")) {
        if (m_kurs > Money())
            v = DokLabel(QStringLiteral("Kurs")) + QLatin1Char(':');
    } else if (name == QLatin1String("SlowoKursKurs")) {
        if (m_kurs > Money())
            v = DokLabel(QStringLiteral("Kurs")) + QStringLiteral(":   ") + MoneyToXml(m_kurs, 4);
    } else if (name == QLatin1String("Kurs")) {
        if (m_kurs > Money())
            v = MoneyToXml(m_kurs, 4);
    } else if (name == QLatin1String("TabelaWalut")) {
        // The table is shown only beside a usable rate and for documents of version 2007 or later;
        // its date is added only when there is one.
        if (m_kurs > Money() && !m_tabelaWalut.isEmpty() && Wersja() >= 2007) {
            v = m_tabelaWalut;
            if (!IsZeroDate(m_dataWaluty))
                v += QStringLiteral(" (") + DateToXml(m_dataWaluty) + QLatin1Char(')');
        }
    } else if (name.startsWith(QLatin1String("T_"))) {
        // Names starting with T_ refer to the list's current line, so the caller must select that
        // line before asking. An empty list or no current line gives an empty text.
        if (m_towary->Count() > 0) {
            const TTowar* t = m_towary->Current();
            if (t)
                v = lineValue(QStringView(name).mid(2), *t, *m_towary, true);
        }
    }
    // An empty result also goes on to the base class, so a name handled above must not be reused
    // there with another meaning.
    if (v.isEmpty())
        v = TDokument::GetValue(name);
    return v;
}
