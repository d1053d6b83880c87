#include "document/podmiot.h"

#include "document/documentlink.h"
#include "document/kverror.h"
#include "document/xmlparser.h"
#include "document/xmlvalues.h"

namespace {

QString foldPolish(const QString& s)
{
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

QString element(const char* name, const QString& value)
{
    return QStringLiteral("    <%1>%2</%1>\r\n").arg(QLatin1String(name), value);
}

} // namespace

QString NormalizeNip(const QString& nip)
{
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
KV_PARTY_SETTER(SetName, m_name)
KV_PARTY_SETTER(SetAddress, m_address)
KV_PARTY_SETTER(SetNIP, m_nip)
KV_PARTY_SETTER(SetEmail, m_email)
#undef KV_PARTY_SETTER

void TPodmiot::SetCountryCode(const QString& v)
{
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
    const QString n = NormalizeNip(m_nip);
    if (n.size() >= 2 && n[0].isLetter() && n[1].isLetter())
        return n.left(2);
    return {};
}

QString TPodmiot::NipNumber() const
{
    const QString n = NormalizeNip(m_nip);
    const QString cc = NipCountryCode();
    if (!cc.isEmpty() && n.startsWith(cc))
        return n.mid(2);
    return n;
}

void TPodmiot::WriteFields(QString& out) const
{
    out += element("Nazwa", XmlEscape(m_name));
    out += element("Adres", XmlEscape(m_address));
    out += element("KodKraju", XmlEscape(m_countryCode));
    out += element("NIP", XmlEscape(m_nip));
    out += element("Email", XmlEscape(m_email));
}

void TPodmiot::WriteData(QString& out, const QString& tag) const
{
    out += QStringLiteral("  <") + tag + QStringLiteral(">\r\n");
    WriteFields(out);
    out += QStringLiteral("  </") + tag + QStringLiteral(">\r\n");
}

void TPodmiot::guarded(TXmlParser& parser, const std::function<void()>& reader)
{
    try {
        reader();
    } catch (const KvError& e) {
        throw XmlReadError(parser, e.message(), false);
    }
}

void TPodmiot::scanElements(TXmlParser& parser, const QString& tag,
                            const std::function<void(const QString&, const QString&)>& store)
{
    QString current;
    QString collected;
    while (parser.Scan()) {
        switch (parser.CurPartType()) {
        case TXmlParser::ptStartTag:
            current = parser.CurName();
            collected.clear();
            break;
        case TXmlParser::ptContent:
        case TXmlParser::ptCData:
            collected += parser.CurContent();
            break;
        case TXmlParser::ptEmptyTag:
            if (parser.CurName() == tag)
                return;
            store(parser.CurName(), QString());
            break;
        case TXmlParser::ptEndTag:
            if (parser.CurName() == tag)
                return;
            store(current, collected);
            collected.clear();
            break;
        default:
            break;
        }
    }
    throw KvError(QStringLiteral("Nieoczekiwany koniec pliku: brak znacznika </%1>.").arg(tag));
}

void TPodmiot::ScanXml(TXmlParser& parser, const QString& tagRef)
{
    const QString tag = tagRef; // may alias the parser's current name
    guarded(parser, [&] {
        scanElements(parser, tag, [this](const QString& el, const QString& text) {
            if (el == QLatin1String("Nazwa"))
                m_name = text;
            else if (el == QLatin1String("Adres"))
                m_address = text;
            else if (el == QLatin1String("KodKraju"))
                m_countryCode = text;
            else if (el == QLatin1String("NIP"))
                m_nip = text;
            else if (el == QLatin1String("Email"))
                m_email = text;
        });
    });
}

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

void TSprzedawca::WriteFields(QString& out) const
{
    TPodmiot::WriteFields(out);
    if (m_printInfo)
        out += element("InfoText", XmlEscape(m_infoText));
}

void TSprzedawca::ScanXml(TXmlParser& parser, const QString& tagRef)
{
    const QString tag = tagRef;
    const qsizetype start = parser.Position();
    TPodmiot::ScanXml(parser, tag);
    parser.SetPosition(start);
    guarded(parser, [&] {
        scanElements(parser, tag, [this](const QString& el, const QString& text) {
            if (el == QLatin1String("InfoText")) {
                m_infoText = text;
                m_printInfo = !text.isEmpty();
            }
        });
    });
}

void TSprzedawca::Assign(const TPodmiot* source)
{
    if (!source)
        return;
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

void TKontrahent::WriteFields(QString& out) const
{
    TPodmiot::WriteFields(out);
    out += element("Rabat", MoneyToXml(m_rabat, 2));
}

void TKontrahent::WriteData(QString& out, const QString& tag) const
{
    out += QStringLiteral("  <%1 id=\"%2\">\r\n").arg(tag).arg(ID);
    WriteFields(out);
    out += QStringLiteral("  </") + tag + QStringLiteral(">\r\n");
}

void TKontrahent::ScanXml(TXmlParser& parser, const QString& tagRef)
{
    const QString tag = tagRef;
    guarded(parser, [&] {
        if (parser.HasAttr(QStringLiteral("nabid")))
            ID = XmlToInt(parser.Attr(QStringLiteral("nabid")));
        if (parser.HasAttr(QStringLiteral("id")))
            ID = XmlToInt(parser.Attr(QStringLiteral("id")));
    });
    const qsizetype start = parser.Position();
    TPodmiot::ScanXml(parser, tag);
    parser.SetPosition(start);
    guarded(parser, [&] {
        scanElements(parser, tag, [this](const QString& el, const QString& text) {
            if (el == QLatin1String("Rabat"))
                m_rabat = text.trimmed().isEmpty() ? Money() : XmlToMoney(text);
        });
    });
}

void TKontrahent::Assign(const TPodmiot* source)
{
    if (!source)
        return;
    if (const auto* k = dynamic_cast<const TKontrahent*>(source)) {
        m_rabat = k->m_rabat;
        ID = k->ID;
    }
    TPodmiot::Assign(source);
}
