/*
 * Implements an accounting note made up of debit and credit positions, with their XML reading and
 * writing and the values that can be asked for by name. A changed position tells its list, whose
 * OnChange handler, set by the document, calls Changed(). Resetting the note and reading a
 * position take that handler away meanwhile, so the list reports nothing. ReadStart appends one
 * position for each Pozycja element, and ReadDone then puts the cursor on the first, where
 * GetValue takes its PNK_ values from.
 */
#include "document/notaksiegowa.h"

#include "document/doclabels.h"
#include "document/doktypes.h"
#include "document/kverror.h"
#include "document/settingnames.h"
#include "document/xmlparser.h"
#include "document/xmlvalues.h"

// --- position ---

void TPozycjaNK::notify()
{
    if (m_parent)
        m_parent->Notify();
}

void TPozycjaNK::SetTresc(const QString& v)
{
    // Storing an equal value returns before notify(), so it does not count as an edit; the other
    // setters keep the same rule.
    if (m_tresc == v)
        return;
    m_tresc = v;
    notify();
}

void TPozycjaNK::SetTresc2(const QString& v)
{
    if (m_tresc2 == v)
        return;
    m_tresc2 = v;
    notify();
}

void TPozycjaNK::SetKwotaObc(Money v)
{
    if (m_kwotaObc == v)
        return;
    m_kwotaObc = v;
    notify();
}

void TPozycjaNK::SetKwotaUzn(Money v)
{
    if (m_kwotaUzn == v)
        return;
    m_kwotaUzn = v;
    notify();
}

XmlFields<TPozycjaNK> TPozycjaNK::xmlFields()
{
    // WriteData and ScanXml share this table, so renaming an element changes both what is written
    // and what is recognised in existing files. Reading goes through the member pointers, past the
    // setters, and so without notify().
    static const XmlField<TPozycjaNK> fields[] = {
        {"Poz_Tresc", &TPozycjaNK::m_tresc},
        {"Poz_Tresc2", &TPozycjaNK::m_tresc2},
        {"Poz_KwotaObc", &TPozycjaNK::m_kwotaObc, 2},
        {"Poz_KwotaUzn", &TPozycjaNK::m_kwotaUzn, 2},
    };
    return fields;
}

// Leaves the element open after its fields; TPozycjeNK::WriteData adds the closing tag once this
// virtual call returns.
void TPozycjaNK::WriteData(QByteArray& out, const QString& tag) const
{
    out += "  <";
    XmlOut::Text(out, tag);
    out += " pozid=\"";
    XmlOut::Int(out, ID);
    out += "\">\r\n";
    XmlFieldsWrite<TPozycjaNK>(out, *this, xmlFields(), "    ");
}

void TPozycjaNK::ScanXml(TXmlParser& parser)
{
    try {
        const QString id = parser.Attr(QStringLiteral("pozid"));
        ID = id.trimmed().isEmpty() ? -1 : XmlToInt(id);
        static const QStringList ends{QStringLiteral("Pozycja")};
        ScanChildElements(parser, ends, [this](const QString& el, const QString& text) {
            // An element without text keeps the position's default.
            if (!text.isNull())
                XmlFieldsRead<TPozycjaNK>(*this, xmlFields(), el, text);
        });
    } catch (const KvError& e) {
        throw XmlReadError(parser, e.message(), true);
    }
}

// Copies the members directly and reports once at the end, even if nothing differed. ID is copied
// too, while the parent stays as it was.
void TPozycjaNK::Assign(const TPozycjaNK* source)
{
    if (!source)
        return;
    m_tresc = source->m_tresc;
    m_tresc2 = source->m_tresc2;
    m_kwotaObc = source->m_kwotaObc;
    m_kwotaUzn = source->m_kwotaUzn;
    ID = source->ID;
    notify();
}

// --- list ---

int TPozycjeNK::Add(std::unique_ptr<TPozycjaNK> poz)
{
    if (!poz)
        throw KvError(QStringLiteral("Nie mogę utworzyć nowej pozycji."));
    poz->m_parent = this;
    return append(std::move(poz));
}

void TPozycjeNK::Assign(const TPozycjeNK* source)
{
    Clear();
    if (source)
        for (int i = 0; i < source->Count(); ++i) {
            auto p = std::make_unique<TPozycjaNK>();
            TPozycjaNK* raw = p.get();
            Add(std::move(p));
            raw->Assign(source->Item(i));
        }
    First();
}

// The list owns the position from Add on; the returned pointer is only for access. One call raises
// up to five changes: one for the append and one for each setter whose value differs from the
// default.
TPozycjaNK* TPozycjeNK::NewPoz(const QString& aTresc, const QString& aTresc2, int aID, Money aKwotaObc,
                               Money aKwotaUzn)
{
    auto p = std::make_unique<TPozycjaNK>();
    TPozycjaNK* raw = p.get();
    Add(std::move(p));
    raw->SetTresc(aTresc);
    raw->SetTresc2(aTresc2);
    raw->ID = aID;
    raw->SetKwotaObc(aKwotaObc);
    raw->SetKwotaUzn(aKwotaUzn);
    return raw;
}

void TPozycjeNK::WriteData(QByteArray& out, const QString& tag) const
{
    for (const auto& p : m_items) {
        p->WriteData(out, tag);
        out += "  </";
        XmlOut::Text(out, tag);
        out += ">\r\n";
    }
}

Money TPozycjeNK::Obrot() const
{
    Money sum;
    for (const auto& p : m_items)
        sum += p->KwotaObc();
    // Credit amounts do not count. The exact sum is rounded once: two debits of 0.0040 make 0.0080
    // and give 0.01, while rounding each first would give 0.00.
    return RoundToGrosz(sum);
}

// --- the note ---

TDokNotaKsiegowa::TDokNotaKsiegowa() : m_pozycje(std::make_unique<TPozycjeNK>(this))
{
    setDokTyp(DokCode(DokTyp::NotaKsiegowa));
    m_pozycje->OnChange = [this](TPozycjeNK&) { Changed(); };
    clearOwn();
    SetLangData();
    SetModified(false);
}

TDokNotaKsiegowa::~TDokNotaKsiegowa()
{
    m_pozycje->OnChange = nullptr;
}

void TDokNotaKsiegowa::clearOwn()
{
    auto handler = std::move(m_pozycje->OnChange);
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly;
    // otherwise Clear(), which notifies for each deleted item, might still call it.
    m_pozycje->OnChange = nullptr;
    SetWaluta(QStringLiteral("PLN"));
    SetKurs(Money::fromUnits(1));
    m_pozycje->Clear();
    m_pozycje->OnChange = std::move(handler);
}

void TDokNotaKsiegowa::Clear()
{
    TDokSprzedazy::Clear();
    clearOwn();
    SetModified(false);
}

void TDokNotaKsiegowa::SetLangData()
{
    TDokSprzedazy::SetLangData();
    setTitles(DokLabel(QStringLiteral("NotaKsiegowa")), Podtytul());
}

void TDokNotaKsiegowa::Assign(const TDokument* source)
{
    // A source of another document type leaves the positions untouched. The handler stays in place
    // here, so copying positions does report changes.
    if (const auto* s = dynamic_cast<const TDokNotaKsiegowa*>(source))
        m_pozycje->Assign(&s->Pozycje());
    TDokSprzedazy::Assign(source);
}

void TDokNotaKsiegowa::WriteData(QByteArray& out) const
{
    TDokSprzedazy::WriteData(out);
    m_pozycje->WriteData(out, QStringLiteral("Pozycja"));
}

bool TDokNotaKsiegowa::ReadStart(TXmlParser& parser, const QString& name)
{
    if (name != QLatin1String("Pozycja"))
        return TDokSprzedazy::ReadStart(parser, name);
    // Reading is not an edit: the list's change handler stays silent meanwhile.
    auto handler = std::move(m_pozycje->OnChange);
    m_pozycje->OnChange = nullptr;
    try {
        auto p = std::make_unique<TPozycjaNK>();
        TPozycjaNK* raw = p.get();
        m_pozycje->Add(std::move(p));
        raw->ScanXml(parser);
    } catch (...) {
        // The handler must come back on failure too, or later edits of the positions would no
        // longer reach the document.
        m_pozycje->OnChange = std::move(handler);
        throw;
    }
    m_pozycje->OnChange = std::move(handler);
    return true;
}

void TDokNotaKsiegowa::ReadDone()
{
    TDokSprzedazy::ReadDone();
    m_pozycje->First();
}

QString TDokNotaKsiegowa::GetValue(const QString& name)
{
    QString v;
    if (name.startsWith(QLatin1String("PNK_"))) {
        const TPozycjaNK* p = m_pozycje->Count() > 0 ? m_pozycje->Current() : nullptr;
        if (p) {
            const QStringView key = QStringView(name).mid(4);
            if (key == u"Numer")
                v = QString::number(m_pozycje->IndexOf(p) + 1);
            else if (key == u"Tresc")
                v = p->Tresc();
            else if (key == u"Tresc2")
                v = p->Tresc2().isEmpty() ? p->Tresc() : p->Tresc2();
            else if (key == u"KwotaObc")
                v = FormatAmount(true, true, true, p->KwotaObc(), WalutaFormat());
            else if (key == u"KwotaUzn")
                v = FormatAmount(true, true, true, p->KwotaUzn(), WalutaFormat());
        }
    } else if (name == QLatin1String("OdebrLabel")) {
        if (StngBool(Stng::DokAlwaysShowSignatures) || !Odebral().isEmpty())
            v = DokLabel(QStringLiteral("GlownyKsiegowy")) + QLatin1Char(':');
    }
    // Whatever is still empty is passed to the base under its full name: other names, an unknown
    // PNK_ key, an empty text, or a list without positions.
    if (v.isEmpty())
        v = TDokSprzedazy::GetValue(name);
    return v;
}
