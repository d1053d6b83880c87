/*
 * Gives each kind of sales document its type code and title, and creates the right class for a
 * type code. SetLangData looks the title up by label key, so it has to run again whenever the
 * language, the issue date or a field behind the title changes; the setters and ReadDone do this.
 * The VAT invoice kinds vary the title through the virtual titleKey, while the margin invoice
 * replaces SetLangData itself. DokClassFor ties the codes to the classes, including the
 * corrections and the accounting note.
 */
#include "document/dokleaves.h"

#include "document/dokkorekta.h"
#include "document/doclabels.h"
#include "document/kverror.h"
#include "document/modelsettings.h"
#include "document/notaksiegowa.h"
#include "document/podmiot.h"
#include "document/settingnames.h"
#include "document/towar.h"
#include "document/xmlparser.h"
#include "document/xmlvalues.h"

namespace {

// The first day of the newer titles. An invoice issued on 2012-12-31 still gets the older ones,
// one issued on 2013-01-01 does not.
const QDate kVat2013(2013, 1, 1);

} // namespace

// --- simple kinds ---

TDokFixedTitle::TDokFixedTitle(int typ, const char* titleKey) : m_titleKey(QLatin1String(titleKey))
{
    setDokTyp(typ);
    SetLangData();
}

void TDokFixedTitle::SetLangData()
{
    // The base call comes first because setTitles passes on the subtitle as it stands after that
    // call.
    TDokSprzedazy::SetLangData();
    setTitles(DokLabel(m_titleKey), Podtytul());
}

TDokParagon::TDokParagon(int typ) : TDokFixedTitle(typ, "Paragon")
{
    Stngs().AddEmptyItem(Stng::DokParagonBezNabywcy);
}

TDokParagonNoVat::TDokParagonNoVat() : TDokParagon(DokCode(DokTyp::ParagonNoVat))
{
    Nabywca().SetCountryCode(QStringLiteral("PL"));
    // Filling in the country must not make a newly created document count as edited.
    SetModified(false);
}

// --- VAT invoices ---

TDokFakturaVAT::TDokFakturaVAT(int typ)
{
    setDokTyp(typ);
    SetLangData();
}

bool TDokFakturaVAT::issuedBefore2013() const
{
    return DataWyst() < kVat2013;
}

void TDokFakturaVAT::SetIsMP(bool v)
{
    if (m_isMP == v)
        return;
    m_isMP = v;
    // The flag can change the title of an invoice issued before 2013, so the titles are renewed
    // before the change is reported.
    SetLangData();
    Changed();
}

QString TDokFakturaVAT::titleKey() const
{
    // The flag shows in the title only for older issue dates; later invoices are plain "Faktura"
    // whether or not it is set.
    return m_isMP && issuedBefore2013() ? QStringLiteral("FakturaMP") : QStringLiteral("Faktura");
}

void TDokFakturaVAT::SetLangData()
{
    TDokSprzedazy::SetLangData();
    setTitles(DokLabel(titleKey()), Podtytul());
}

void TDokFakturaVAT::WriteData(QByteArray& out) const
{
    TDokSprzedazy::WriteData(out);
    out += "  <JestMP>";
    XmlOut::Bool(out, m_isMP);
    out += "</JestMP>\r\n";
}

void TDokFakturaVAT::ReadElement(const QString& name, const QString& text, const QString& typeAttr, bool empty)
{
    TDokSprzedazy::ReadElement(name, text, typeAttr, empty);
    // An empty element leaves the flag as it was.
    if (!empty && name == QLatin1String("JestMP"))
        m_isMP = XmlToBool(text);
}

void TDokFakturaVAT::ReadDone()
{
    TDokSprzedazy::ReadDone();
    // The title needs both the issue date and JestMP, which may come in any order, so it is
    // settled after the last element.
    SetLangData();
}

void TDokFakturaVAT::Assign(const TDokument* source)
{
    // Other kinds of source have no such flag, and the present value then stays.
    if (const auto* s = dynamic_cast<const TDokFakturaVAT*>(source))
        m_isMP = s->m_isMP;
    TDokSprzedazy::Assign(source);
}

TDokFakturaVATUE::TDokFakturaVATUE() : TDokFakturaVAT(DokCode(DokTyp::FakturaVATUE))
{
    Stngs().AddEmptyItem(Stng::DokDefEuStawka);
    Stngs().AddEmptyItem(Stng::DokUserEuStawka);
}

QString TDokFakturaWewn::titleKey() const
{
    return IsMP() && issuedBefore2013() ? QStringLiteral("FakturaWewnMP") : QStringLiteral("FakturaWewn");
}

QString TDokFakturaPFMar::titleKey() const
{
    // Here the date alone decides; the cash-accounting flag has no part in it.
    return issuedBefore2013() ? QStringLiteral("FakturaPFMar") : QStringLiteral("FakturaPF");
}

void TDokTymWZ::Assign(const TDokument* source)
{
    TDokFakturaVAT::Assign(source);
    // Runs backwards because Delete moves the later lines down. Going forwards over goods,
    // service, service, deleting index 1 would move the last service to index 1 while the loop
    // went on to 2.
    for (int i = Towary().Count() - 1; i >= 0; --i)
        if (Towary().Item(i)->IsService())
            Towary().Delete(i);
}

// --- margin invoice ---

QString ProceduraMarzyLabelKey(int procedura)
{
    switch (procedura) {
    case 0: return QStringLiteral("PmBiuraPodr");
    case 1: return QStringLiteral("PmTowaryUzyw");
    case 2: return QStringLiteral("PmDzielaSztuki");
    case 3: return QStringLiteral("PmPrzedmKolekc");
    // The empty key tells AppendProceduraMarzy to leave the subtitle unchanged, so an unexpected
    // number from a file prints no label.
    default: return {};
    }
}

QString AppendProceduraMarzy(const QString& subtitle, int procedura, bool bilingual)
{
    const QString key = ProceduraMarzyLabelKey(procedura);
    if (key.isEmpty())
        return subtitle;
    QString out = subtitle;
    // A separator is needed only between two texts. An empty subtitle becomes the label alone,
    // without a leading full stop or line break.
    if (!out.isEmpty())
        out += bilingual ? QStringLiteral("\r\n") : QStringLiteral(".  ");
    return out + DokLabel(key);
}

TDokFakturaMarza::TDokFakturaMarza() : TDokFakturaVAT(DokCode(DokTyp::FakturaMarza)), m_proceduraMarzy(ModelSettings().ProceduraMarzy)
{
    // The base constructor has already set titles, but with its own SetLangData and before
    // m_proceduraMarzy had a value, so they are set again.
    SetLangData();
}

void TDokFakturaMarza::SetProceduraMarzy(int v)
{
    if (m_proceduraMarzy == v)
        return;
    m_proceduraMarzy = v;
    SetLangData();
    Changed();
}

void TDokFakturaMarza::SetLangData()
{
    TDokFakturaVAT::SetLangData();
    // Older invoices name the margin scheme in the title and leave the procedure out. Later ones
    // are titled "Faktura" and carry the procedure in the subtitle.
    if (issuedBefore2013()) {
        setTitles(DokLabel(IsMP() ? QStringLiteral("FakturaMarzaMP") : QStringLiteral("FakturaMarza")), Podtytul());
        return;
    }
    setTitles(DokLabel(QStringLiteral("Faktura")),
              AppendProceduraMarzy(Podtytul(), m_proceduraMarzy, DokIsBilingual(DokLabelsIndex())));
}

void TDokFakturaMarza::WriteData(QByteArray& out) const
{
    TDokFakturaVAT::WriteData(out);
    out += "  <ProceduraMarzy>";
    XmlOut::Int(out, m_proceduraMarzy);
    out += "</ProceduraMarzy>\r\n";
}

void TDokFakturaMarza::ReadElement(const QString& name, const QString& text, const QString& typeAttr, bool empty)
{
    TDokFakturaVAT::ReadElement(name, text, typeAttr, empty);
    // Blank text means procedure 0 and does not reach XmlToInt.
    if (!empty && name == QLatin1String("ProceduraMarzy"))
        m_proceduraMarzy = text.trimmed().isEmpty() ? 0 : XmlToInt(text);
}

void TDokFakturaMarza::ReadDone()
{
    TDokFakturaVAT::ReadDone();
    SetLangData();
}

void TDokFakturaMarza::Assign(const TDokument* source)
{
    // From a source that is not a margin invoice, the procedure stays as it is, which for a new
    // document is the default from ModelSettings.
    if (const auto* s = dynamic_cast<const TDokFakturaMarza*>(source))
        m_proceduraMarzy = s->m_proceduraMarzy;
    TDokFakturaVAT::Assign(source);
}

// --- catalogue ---

bool IsFakturaVATType(int typ)
{
    // These are the codes of TDokFakturaVAT and the classes derived from it. Corrections and
    // invoices without VAT give false. A new class of that family needs its code added here as
    // well as in DokClassFor.
    switch (typ) {
    case DokCode(DokTyp::FakturaVAT):
    case DokCode(DokTyp::FakturaVATUE):
    case DokCode(DokTyp::FakturaMarza):
    case DokCode(DokTyp::FakturaWewn):
    case DokCode(DokTyp::FakturaVATMOSS):
    case DokCode(DokTyp::FakturaPF):
    case DokCode(DokTyp::FakturaPFMar):
    case DokCode(DokTyp::UmowaKS):
    case DokCode(DokTyp::TymWZ):
        return true;
    default: return false;
    }
}

// The caller owns the new document and must check for nullptr, which is the answer to a code
// without a case here. A type missing from this switch cannot be created by its code, even if its
// class exists.
std::unique_ptr<TDokSprzedazy> DokClassFor(int typ)
{
    switch (typ) {
    case DokCode(DokTyp::Sprzedazy): return std::make_unique<TDokSprzedazy>();
    case DokCode(DokTyp::Kosztorys): return std::make_unique<TDokKosztorys>();
    case DokCode(DokTyp::Zamowienie): return std::make_unique<TDokZamowienie>();
    case DokCode(DokTyp::KosztorysNoVat): return std::make_unique<TDokKosztorysNoVat>();
    case DokCode(DokTyp::Paragon): return std::make_unique<TDokParagon>();
    case DokCode(DokTyp::ParagonNoVat): return std::make_unique<TDokParagonNoVat>();
    case DokCode(DokTyp::Rachunek): return std::make_unique<TDokRachunek>();
    case DokCode(DokTyp::FakturaNoVat): return std::make_unique<TDokFakturaNoVat>();
    case DokCode(DokTyp::FakturaVAT): return std::make_unique<TDokFakturaVAT>();
    case DokCode(DokTyp::FakturaVATUE): return std::make_unique<TDokFakturaVATUE>();
    case DokCode(DokTyp::FakturaMarza): return std::make_unique<TDokFakturaMarza>();
    case DokCode(DokTyp::FakturaWewn): return std::make_unique<TDokFakturaWewn>();
    case DokCode(DokTyp::FakturaVATMOSS): return std::make_unique<TDokFakturaVATMOSS>();
    case DokCode(DokTyp::FakturaPF): return std::make_unique<TDokFakturaPF>();
    case DokCode(DokTyp::FakturaPFNoVat): return std::make_unique<TDokFakturaPFNoVat>();
    case DokCode(DokTyp::FakturaPFMar): return std::make_unique<TDokFakturaPFMar>();
    case DokCode(DokTyp::NotaKsiegowa): return std::make_unique<TDokNotaKsiegowa>();
    case DokCode(DokTyp::UmowaKS): return std::make_unique<TDokUmowaKS>();
    case DokCode(DokTyp::TymWZ): return std::make_unique<TDokTymWZ>();
    case DokCode(DokTyp::RachunekKor): return std::make_unique<TDokRachunekKor>();
    case DokCode(DokTyp::FakturaKor): return std::make_unique<TDokFakturaKor>();
    case DokCode(DokTyp::FakturaUeKor): return std::make_unique<TDokFakturaUeKor>();
    case DokCode(DokTyp::FakturaMarzaKor): return std::make_unique<TDokFakturaMarzaKor>();
    case DokCode(DokTyp::FakturaNoVatKor): return std::make_unique<TDokFakturaNoVatKor>();
    case DokCode(DokTyp::FakturaMOSSKor): return std::make_unique<TDokFakturaMOSSKor>();
    default: return nullptr;
    }
}
