/*
 * Holds the seller, buyer and recipient data of a document, reads and writes them as XML, and
 * splits a tax number into country prefix and number. Setters report a changed value to the parent
 * document, while reading stores straight into the members and reports nothing. WriteData frames
 * what the virtual WriteFields puts out, and ScanXml hands each child element to the virtual
 * readXmlField, so the derived parties add their own elements by overriding these two and calling
 * the base for the rest.
 */
#include "document/podmiot.h"

#include "document/documentlink.h"
#include "document/kverror.h"
#include "document/xmlparser.h"
#include "document/xmlvalues.h"

namespace {

QString foldPolish(const QString& s)
{
    // The two strings are matched by position, so they must keep equal length and order: Ł is at
    // index 3 of the first and becomes L, index 3 of the second.
    static const QString from = QStringLiteral("ĄĆĘŁŃÓŚŹŻąćęłńóśźż");
    static const QString to = QStringLiteral("ACELNOSZZacelnoszz");
    QString out = s;
    for (QChar& c : out) {
        const qsizetype i = from.indexOf(c);
        if (i >= 0)
            c = to[i];
    }
    return out;
}

constexpr QByteArrayView kIndent = "    ";

} // namespace

QString NormalizeNip(const QString& nip)
{
    // Folding comes before the filter, which would otherwise drop Polish letters instead of
    // replacing them. Lower-casing lets one letter range cover both cases. For example, "pl 12-34"
    // becomes "PL1234".
    const QString folded = foldPolish(nip).toLower();
    QString out;
    out.reserve(folded.size());
    for (const QChar c : folded) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            out += c;
    }
    return out.toUpper();
}

void TPodmiot::notify()
{
    if (m_parent)
        m_parent->Changed();
}

#define KV_PARTY_SETTER(Setter, member)                                                                      \
    void TPodmiot::Setter(const QString& v)                                                                   \
    {                                                                                                         \
        if (member == v)                                                                                      \
            return;                                                                                           \
        member = v;                                                                                           \
        notify();                                                                                             \
    }
// SetCountryCode is written out separately because it has to normalise its text before comparing.
KV_PARTY_SETTER(SetName, m_name)
KV_PARTY_SETTER(SetAddress, m_address)
KV_PARTY_SETTER(SetNIP, m_nip)
KV_PARTY_SETTER(SetEmail, m_email)
#undef KV_PARTY_SETTER

void TPodmiot::SetCountryCode(const QString& v)
{
    // The normalised code is what gets compared, so setting " pl " over a stored "PL" changes
    // nothing and sends no notification. A single character gives an empty code, which clears the
    // stored one.
    const QString code = v.size() >= 2 ? v.trimmed().left(2).toUpper() : QString();
    if (code == m_countryCode)
        return;
    m_countryCode = code;
    notify();
}

QString TPodmiot::AddressWithCC() const
{
    if (m_countryCode.isEmpty())
        return m_address;
    return m_address + QStringLiteral(" (") + m_countryCode + QLatin1Char(')');
}

QString TPodmiot::NipCountryCode() const
{
    // Looks only at the tax number, not at m_countryCode. Two leading letters are needed: "PL
    // 12-34" gives "PL", while "P1234" and "1234" give an empty text.
    const QString n = NormalizeNip(m_nip);
    if (n.size() >= 2 && n[0].isLetter() && n[1].isLetter())
        return n.left(2);
    return {};
}

QString TPodmiot::NipNumber() const
{
    const QString n = NormalizeNip(m_nip);
    // The prefix comes from the same normalised text, so cutting two characters removes exactly
    // that prefix: "PL 12-34" gives "1234", and a number without a prefix is returned whole.
    const QString cc = NipCountryCode();
    if (!cc.isEmpty() && n.startsWith(cc))
        return n.mid(2);
    return n;
}

XmlFields<TPodmiot> TPodmiot::xmlFields()
{
    // The order here is the order in the file. A country code read from a file goes straight into
    // the member, without passing through SetCountryCode.
    static const XmlField<TPodmiot> fields[] = {
        {"Nazwa", &TPodmiot::m_name},
        {"Adres", &TPodmiot::m_address},
        {"KodKraju", &TPodmiot::m_countryCode},
        {"NIP", &TPodmiot::m_nip},
        {"Email", &TPodmiot::m_email},
    };
    return fields;
}

void TPodmiot::WriteFields(QByteArray& out) const
{
    XmlFieldsWrite<TPodmiot>(out, *this, xmlFields(), kIndent);
}

bool TPodmiot::readXmlField(const QString& element, const QString& text)
{
    return XmlFieldsRead<TPodmiot>(*this, xmlFields(), element, text);
}

void TPodmiot::WriteData(QByteArray& out, const QString& tag) const
{
    out += "  <";
    XmlOut::Text(out, tag);
    out += ">\r\n";
    WriteFields(out);
    out += "  </";
    XmlOut::Text(out, tag);
    out += ">\r\n";
}

// Only KvError is converted; other exceptions pass through unchanged.
void TPodmiot::guarded(TXmlParser& parser, const std::function<void()>& reader)
{
    try {
        reader();
    } catch (const KvError& e) {
        throw XmlReadError(parser, e.message(), false);
    }
}

void TPodmiot::ScanXml(TXmlParser& parser, const QString& tagRef)
{
    const QStringList ends{tagRef}; // copied: the name may alias the parser's current one
    guarded(parser, [&] {
        // The result of readXmlField is dropped, so an element no class of the party knows is
        // skipped without an error.
        ScanChildElements(parser, ends,
                          [this](const QString& el, const QString& text) { readXmlField(el, text); });
    });
}

// Leaves the parent and OnChange alone, so the target stays attached to its own document, and
// leaves the notification to Assign.
void TPodmiot::assignBase(const TPodmiot* source)
{
    m_name = source->m_name;
    m_address = source->m_address;
    m_countryCode = source->m_countryCode;
    m_nip = source->m_nip;
    m_email = source->m_email;
}

void TPodmiot::Assign(const TPodmiot* source)
{
    if (!source)
        return;
    assignBase(source);
    notify();
}

// --- seller ---

void TSprzedawca::SetInfoText(const QString& v)
{
    if (m_infoText == v)
        return;
    m_infoText = v;
    notify();
}

void TSprzedawca::SetPrintInfo(bool v)
{
    if (m_printInfo == v)
        return;
    m_printInfo = v;
    notify();
}

void TSprzedawca::WriteFields(QByteArray& out) const
{
    TPodmiot::WriteFields(out);
    XmlFieldsWrite<TSprzedawca>(out, *this, xmlFields(), kIndent);
}

XmlFields<TSprzedawca> TSprzedawca::xmlFields()
{
    // An empty note prints nothing and reads back as not printed: it is not written.
    static const auto printed = [](const TSprzedawca& s) { return s.m_printInfo && !s.m_infoText.isEmpty(); };
    static const XmlField<TSprzedawca> fields[] = {
        {"InfoText", &TSprzedawca::m_infoText, 4, XmlRead::Raw, printed},
    };
    return fields;
}

bool TSprzedawca::readXmlField(const QString& element, const QString& text)
{
    // The seller's own table is tried first and the base gets what it does not know. An empty
    // InfoText element turns printing off.
    if (!XmlFieldsRead<TSprzedawca>(*this, xmlFields(), element, text))
        return TPodmiot::readXmlField(element, text);
    // Only a printed note is written, so a note in the file is one to print.
    m_printInfo = !m_infoText.isEmpty();
    return true;
}

void TSprzedawca::Assign(const TPodmiot* source)
{
    if (!source)
        return;
    // The seller's own members are copied before the base Assign, which notifies, so the document
    // sees the finished party. A source that is not a seller leaves the note as it was.
    if (const auto* s = dynamic_cast<const TSprzedawca*>(source)) {
        m_infoText = s->m_infoText;
        m_printInfo = s->m_printInfo;
    }
    TPodmiot::Assign(source);
}

// --- buyer / recipient ---

void TKontrahent::SetRabat(Money v)
{
    if (m_rabat == v)
        return;
    m_rabat = v;
    notify();
}

XmlFields<TKontrahent> TKontrahent::xmlFields()
{
    static const XmlField<TKontrahent> fields[] = {
        {"Rabat", &TKontrahent::m_rabat, 2, XmlRead::BlankIsZero},
    };
    return fields;
}

void TKontrahent::WriteFields(QByteArray& out) const
{
    TPodmiot::WriteFields(out);
    XmlFieldsWrite<TKontrahent>(out, *this, xmlFields(), kIndent);
}

bool TKontrahent::readXmlField(const QString& element, const QString& text)
{
    return XmlFieldsRead<TKontrahent>(*this, xmlFields(), element, text) || TPodmiot::readXmlField(element, text);
}

// Repeats the base framing in order to put the id attribute into the opening tag. A party typed by
// hand is written with id="-1".
void TKontrahent::WriteData(QByteArray& out, const QString& tag) const
{
    out += "  <";
    XmlOut::Text(out, tag);
    out += " id=\"";
    XmlOut::Int(out, ID);
    out += "\">\r\n";
    WriteFields(out);
    out += "  </";
    XmlOut::Text(out, tag);
    out += ">\r\n";
}

void TKontrahent::ScanXml(TXmlParser& parser, const QString& tagRef)
{
    const QString tag = tagRef;
    guarded(parser, [&] {
        // Either attribute can supply the ID, and id wins when both are present because it is read
        // last; with neither, ID keeps its value. WriteData writes only id.
        if (parser.HasAttr(QStringLiteral("nabid")))
            ID = XmlToInt(parser.Attr(QStringLiteral("nabid")));
        if (parser.HasAttr(QStringLiteral("id")))
            ID = XmlToInt(parser.Attr(QStringLiteral("id")));
    });
    TPodmiot::ScanXml(parser, tag);
}

void TKontrahent::Assign(const TPodmiot* source)
{
    if (!source)
        return;
    // AdrId and Termin are not copied and keep the target's values.
    if (const auto* k = dynamic_cast<const TKontrahent*>(source)) {
        m_rabat = k->m_rabat;
        ID = k->ID;
    }
    TPodmiot::Assign(source);
}
