/*
 * Creates, opens, copies and writes the document held by a loader, and supplies the fallback
 * answers of the services it asks for settings, numbers and rates. A new document and one read
 * from XML both pass through the private initNew, which lays down the defaults before file content
 * or a copied source goes over them. The stream and file openers unpack their bytes and hand them
 * to OpenXml; the writers build on XmlBytes. Failures detected here are raised as KvError, with a
 * technical cause in its detail where there is one.
 */
#include "document/dokloader.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include "document/currencyformat.h"
#include "document/dokcontainer.h"
#include "document/dokleaves.h"
#include "document/dokprolog.h"
#include "document/doksprzedazy.h"
#include "document/doktypes.h"
#include "document/kverror.h"
#include "document/podmiot.h"
#include "document/settingnames.h"
#include "document/variablelist.h"
#include "document/xmlparser.h"
#include "document/xmlvalues.h"

namespace {

const QString kBadDocument = QStringLiteral("Nieprawidłowy dokument lub nieokreślony typ dokumentu.");

// One boolean default. The numeric default rate does not fit this shape, so DefaultDocSettings
// sets it apart from the table.
struct DocSettingDefault {
    const char* name;
    bool value;
};

// Defaults of the document settings in a new database.
const DocSettingDefault kDocDefaults[] = {
    {Stng::DokCurrEnableConvert, true},       {Stng::DokCurrPLNOnlyVAT, false},         {Stng::DokCurrencyInHeaders, false},
    {Stng::DokCurrConvertAll, false},         {Stng::DokCurrConvertForce2, false},      {Stng::DokShowNettoBrutto, false},
    {Stng::DokDontShowEmptyPKWIU, true},      {Stng::DokShowSymbol, false},             {Stng::DokShowWZ, false},
    {Stng::DokShowKwotaSlownie, true},        {Stng::DokShowUwagiWord, true},           {Stng::DokOrigCopyOff, false},
    {Stng::DokOrigCopyOff2013, true},         {Stng::DokDataZakDostSwitch, true},       {Stng::DokDataZakDostAlwaysVisible, false},
    {Stng::DokHideCurrencyInfoIfPLN, false},  {Stng::DokShowKorDwaPodsumowania, true},  {Stng::DokAlwaysShowSignatures, false},
    {Stng::DokShowKalVEROFooter, true},       {Stng::DokParagonBezNabywcy, true},       {Stng::DokKodKrajuWAdresie, true},
    {Stng::DokUserEuStawka, false},
};

} // namespace

// --- services ---

QString TDokServices::DbString(const QString&, const QString& fallback) const
{
    return fallback;
}

bool TDokServices::DbBool(const QString&, bool fallback) const
{
    return fallback;
}

int TDokServices::DbInt(const QString&, int fallback) const
{
    return fallback;
}

void TDokServices::CopyDocSettings(TVariableList& stngs) const
{
    DefaultDocSettings(stngs);
}

void TDokServices::ProvisionalNumber(TDokument&, int, bool) const {}

QString TDokServices::TranslatePaymentForm(const QString&, int) const
{
    return {};
}

void TDokServices::SetExchangeRate(TDokTowarowy&) const {}

// No answer makes initNew fall back on the general settings and on PaidOnTheSpot.
std::optional<TDokServices::TPaymentDefaults> TDokServices::PaymentFormDefaults(const QString&) const
{
    return std::nullopt;
}

// Compares the trimmed, lower-cased text by its beginning, with and without the Polish letter, so
// "Gotówka" and "gotowka" both match, and so does "Karta płatnicza". The word "blik" may stand
// anywhere in the text. An empty form gives false.
bool PaidOnTheSpot(const QString& form)
{
    const QString f = form.trimmed().toLower();
    return f.startsWith(QStringLiteral("gotów")) || f.startsWith(QStringLiteral("gotow")) ||
           f.startsWith(QStringLiteral("kart")) || f.contains(QStringLiteral("blik"));
}

void DefaultDocSettings(TVariableList& stngs)
{
    for (const auto& d : kDocDefaults) {
        // Names missing from the list are skipped, so a list that holds fewer settings gains no
        // new entries here.
        const QString name = QLatin1String(d.name);
        if (stngs.Exists(name))
            stngs.SetBool(name, d.value);
    }
    if (stngs.Exists(Stng::DokDefEuStawka))
        stngs.SetDouble(Stng::DokDefEuStawka, 0.0);
}

void FillSellerFromSettings(const TDokServices& s, TDokSprzedazy& d)
{
    TSprzedawca& seller = d.Sprzedawca();
    seller.SetName(s.DbString(Stng::SprzedNazwa, QString()));
    seller.SetAddress(s.DbString(Stng::SprzedAdres, QString()));
    seller.SetCountryCode(s.DbString(Stng::SprzedKodKraju, QString()));
    seller.SetNIP(s.DbString(Stng::SprzedNIP, QString()));
    // The fallback is the seller's present text, so a store without this name leaves it as it was,
    // whereas the name, address, country and NIP above turn empty in that case.
    seller.SetInfoText(s.DbString(QStringLiteral("SprzedInfo"), seller.InfoText()));
    seller.SetPrintInfo(s.DbBool(QStringLiteral("SprzedPrintInfo"), true));
    // Every VAT invoice kind carries the flag, margin and internal invoices included.
    if (auto* vat = dynamic_cast<TDokFakturaVAT*>(&d))
        vat->SetIsMP(s.DbBool(Stng::SprzedVATMP, false));
}

// --- loader ---

TDokLoader::TDokLoader(std::shared_ptr<TDokServices> services)
    : m_services(services ? std::move(services) : std::make_shared<TDokServices>())
{
}

// Defined here because the header only forward-declares TDokSprzedazy, and the unique_ptr needs
// the complete type to delete it.
TDokLoader::~TDokLoader() = default;

void TDokLoader::InitNew(int DokTyp, int AGrupID, bool provisionalNumber)
{
    // The old document goes first, so after an unknown type the loader holds none and Dok()
    // returns null.
    m_dok.reset();
    auto dok = DokClassFor(DokTyp);
    if (!dok)
        throw KvError(kBadDocument);
    initNew(std::move(dok), AGrupID, provisionalNumber);
}

// Fills the object while it is still a local and hands it to m_dok last, so an exception from a
// service leaves no half-prepared document in the loader. The language is set early because the
// translation of the payment form asks for it.
void TDokLoader::initNew(std::unique_ptr<TDokSprzedazy> dok, int AGrupID, bool provisionalNumber)
{
    const int DokTyp = dok->DokTyp();
    const TDokServices& s = *m_services;
    dok->SetJezyk(s.DbInt(QStringLiteral("NewDokJezyk"), 0));
    dok->SetWaluta(s.DbString(QStringLiteral("NewDokWaluta"), QStringLiteral("PLN")));
    dok->SetOdCenBrutto(s.DbBool(QStringLiteral("NewDokOdCenBrutto"), true));
    dok->SetPodatekJakoSuma(s.DbBool(QStringLiteral("NewDokPodatekJakoSuma"), false));
    dok->SetGrupID(AGrupID);
    // Group 0 is a real group; a negative id means none. The placeholder texts must follow
    // SetGrupID, which blanks the buyer whenever the group changes.
    if (AGrupID >= 0) {
        dok->Nabywca().SetName(QStringLiteral("[Dane nabywcy zostaną pobrane]"));
        dok->Nabywca().SetAddress(QStringLiteral("[z ustawień grupy kontrahentów]"));
    }
    if (provisionalNumber)
        s.ProvisionalNumber(*dok, s.LastNumerId());
    dok->SetWystawil(s.DbString(Stng::SprzedWystawil, QString()));
    dok->SetMiejsceWyst(s.DbString(Stng::DokMiejsceWyst, QString()));
    if (TraitsOf(DokTyp).newTakesReverseCharge)
        dok->SetReverseCharge(s.LastReverseCharge());
    const QString forma = s.DbString(QStringLiteral("DokFormaPlatnosci"), QString());
    dok->SetFormaPl(1, forma);
    dok->SetFormaPl(2, s.TranslatePaymentForm(forma, dok->Jezyk()));
    // The paid state follows the form: the dictionary's word where it has one, otherwise only
    // a form paid on the spot (cash, card) may start as paid; a transfer waits for its term.
    bool paid = s.DbBool(QStringLiteral("DokZaplaconoCalosc"), true);
    int days = s.DbInt(QStringLiteral("DokTerminPlatnosci"), 14);
    const std::optional<TDokServices::TPaymentDefaults> pf = s.PaymentFormDefaults(forma);
    // With the setting at true and no dictionary entry, "Przelew" turns paid to false, while a
    // blank form keeps the setting. A cash form does not turn a false setting into true.
    if (pf && pf->paidInFull)
        paid = *pf->paidInFull;
    else if (!forma.trimmed().isEmpty() && !PaidOnTheSpot(forma))
        paid = false;
    // A term of 0 from the dictionary counts as an answer too: it replaces the setting's days and
    // leads to no due date below.
    if (pf && pf->termDays >= 0)
        days = pf->termDays;
    dok->SetZaplaconoCalosc(paid);
    // The issue date is still the constructor's today, so 14 days from 1 March give 15 March. Zero
    // days store the zero date, for which HasTerminPl is false.
    dok->SetTerminPlatnosci(days != 0 ? dok->DataWyst().addDays(days) : ZeroDate());
    if (TraitsOf(DokTyp).hasPayments) {
        std::optional<TDokServices::TPaymentDefaults> bank = pf && pf->bankId > 0 ? pf : s.FirstBankAccount();
        // The default account chosen in the settings wizard comes before the table's first one.
        const QString konto = s.DbString(Stng::DokKontoBankowe, QString());
        // The form's own account comes first, then the one from the settings, then the table's
        // first. The test on pf is repeated because bank may already hold the table's first
        // account, which has to give way to the settings.
        if (!(pf && pf->bankId > 0) && !konto.isEmpty()) {
            dok->KontoBankoweId = s.DbInt(Stng::DokKontoBankoweId, -1);
            dok->SetKontoBankowe(konto);
        } else if (bank && bank->bankId > 0) {
            dok->KontoBankoweId = bank->bankId;
            dok->SetKontoBankowe(bank->bankText);
        }
    }
    // Every kind starts with the standing remark, internal invoices and notes included.
    dok->SetStalaUwaga(s.DbString(QStringLiteral("DokStalaUwaga"), QString()));
    s.CopyDocSettings(dok->Stngs());
    dok->NeedRefresh();
    dok->SetNeedRefresh(true);
    // Comes after the setters, which report their changes, so that a new document starts as
    // unmodified.
    dok->SetModified(false);
    m_dok = std::move(dok);
}

// Adds the buyer's country to InitNew, proposing the seller's own unless the kind's traits ask for
// an empty one. That late setter is why the modified flag is cleared again.
void TDokLoader::OpenNew(int DokTyp, int AGrupID)
{
    InitNew(DokTyp, AGrupID);
    if (!TraitsOf(DokTyp).buyerCountryStartsEmpty)
        m_dok->Nabywca().SetCountryCode(m_services->DbString(Stng::SprzedKodKraju, QString()));
    m_dok->SetModified(false);
}

void TDokLoader::OpenSimilarTo(const TDokSprzedazy& ADok, int DokTyp)
{
    // Zero asks for the same kind as the source; another value turns, for instance, one kind of
    // sales document into another.
    const int typ = DokTyp != 0 ? DokTyp : ADok.DokTyp();
    // Copy what is needed of the source first: it may be the loader's own document.
    auto source = DokClassFor(ADok.DokTyp());
    if (!source)
        throw KvError(kBadDocument);
    source->Assign(&ADok);
    source->SetNumer(ADok.Numer());
    source->NumerId = ADok.NumerId;
    // The dates are read straight from ADok, since the sales part of Assign does not copy the
    // issue date into source. They must be taken before InitNew, which frees the loader's own
    // document.
    const QDate srcIssue = ADok.DataWyst();
    const QDate srcSale = ADok.DataSprz();
    const QDate srcEnd = ADok.SprzedazCiagla() ? ADok.DataSprzKonc() : ADok.DataSprz();
    const bool srcHasDue = ADok.HasTerminPl();
    const QDate srcDue = ADok.TerminPl();

    InitNew(typ, -1);
    TDokSprzedazy& d = *m_dok;
    d.Assign(source.get());
    d.SetGUID(TDokument::NewGUID());
    // The source's numbering scheme is reused just when the kind stays the same. For another kind,
    // or a source without a scheme, this second numbering is skipped.
    if (source->NumerId >= 0 && source->DokTyp() == typ)
        m_services->ProvisionalNumber(d, source->NumerId);
    d.SetMiejsceWyst(m_services->DbString(Stng::DokMiejsceWyst, QString()));
    const QDate today = QDate::currentDate();
    // Keeps the source's payment span, not its date: issued 1 March and due 15 March, copied on 10
    // April, becomes due on 24 April. A source without a term stays without one.
    d.SetTerminPlatnosci(srcHasDue ? today.addDays(srcIssue.daysTo(srcDue)) : ZeroDate());
    d.SetDataWyst(today);
    // Set before the end date, because SetDataSprzKonc compares with it. A continuous sale from 1
    // to 31 May spans 30 days, so a copy made on 10 June ends on 10 July.
    d.SetDataSprz(today);
    // The stored end follows the source's period length.
    d.SetDataSprzKonc(today.addDays(srcSale.daysTo(srcEnd)));
    // Runs after Assign to replace the seller copied from the source with the one in the present
    // settings.
    FillSellerFromSettings(*m_services, d);
    d.SetModified(false);
}

namespace {

// The type written on the document element; the scan stops at that element. Raises the
// loader's messages.
int rootType(TXmlParser& p)
{
    try {
        while (p.Scan()) {
            // Other elements are passed over, and so is a document element with no attributes at
            // all; such a file ends in the general message below, not in the one about a missing
            // type.
            if ((p.CurPartType() != TXmlParser::ptStartTag && p.CurPartType() != TXmlParser::ptEmptyTag) ||
                p.CurName() != QLatin1String("kalVERO2Dokument") ||
                p.CurAttr().isEmpty())
                continue;
            if (!p.HasAttr(QStringLiteral("typ")) || p.Attr(QStringLiteral("typ")).trimmed().isEmpty())
                throw KvError(QStringLiteral("Nieokreślony typ dokumentu."));
            // "12a" fails the conversion and is reported as an invalid type; "0" converts but is
            // refused as a bad document, as zero stands for no type.
            bool ok = false;
            const int typ = p.Attr(QStringLiteral("typ")).trimmed().toInt(&ok);
            if (!ok)
                throw KvError(QStringLiteral("Nieprawidłowy typ dokumentu."));
            if (typ == 0)
                throw KvError(kBadDocument);
            return typ;
        }
    } catch (const KvError& e) {
        // The messages raised above are recognised by their text and pass unchanged; a parser
        // error is wrapped, with its own text as the detail. Rewording a message in one place only
        // would get it wrapped as well.
        if (e.message() == QStringLiteral("Nieokreślony typ dokumentu.") ||
            e.message() == QStringLiteral("Nieprawidłowy typ dokumentu.") || e.message() == kBadDocument)
            throw;
        throw KvError(kBadDocument, e.message());
    }
    // Reached when the input ends without a usable document element.
    throw KvError(kBadDocument);
}

} // namespace

int DokTypeOfXml(const QByteArray& xml)
{
    TXmlParser p;
    p.LoadFromBuffer(xml);
    const int typ = rootType(p);
    // The object is created merely to learn whether the number has a class, and is dropped at
    // once.
    if (!DokClassFor(typ))
        throw KvError(kBadDocument);
    return typ;
}

void TDokLoader::OpenXml(const QByteArray& xml, const QString& fileName)
{
    m_dok.reset();
    // One parser: the type comes from the document element, then the document reads the file.
    TXmlParser parser;
    parser.LoadFromBuffer(xml);
    // rootType leaves the parser at the document element, and LoadFromXmlParser goes on from that
    // position.
    auto dok = DokClassFor(rootType(parser));
    if (!dok)
        throw KvError(kBadDocument);
    initNew(std::move(dok), -1, false);
    ChangeLocales(QStringLiteral("PLN"));
    // m_dok is already set, so if reading throws, the loader keeps a document object of this type
    // and the caller gets the error.
    m_dok->LoadFromXmlParser(parser);
    m_dok->ChangeFileName(fileName);
    m_dok->SetModified(false);
}

void TDokLoader::OpenFromStream(const QByteArray& value)
{
    OpenXml(DokContainer::DecompressDbValue(value));
}

// Only decodes the value; the loader's current document is not touched.
QString TDokLoader::OpenXmlFromStream(const QByteArray& value)
{
    return QString::fromUtf8(DokContainer::DecompressDbValue(value));
}

void TDokLoader::OpenFromDbfStyleStream(const QByteArray& value)
{
    OpenXml(DokContainer::InflateLegacy(value));
}

void TDokLoader::OpenFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw KvError(QStringLiteral("Nie można otworzyć pliku archiwum zip. Nieprawidłowy format danych."),
                      file.errorString());
    // Checked before readAll, so an oversized file is refused without being loaded into memory.
    if (file.size() > DokContainer::MaxXmlSize * 2)
        throw KvError(QStringLiteral("Nie można otworzyć pliku archiwum zip. Nieprawidłowy format danych."),
                      QStringLiteral("file too large"));
    OpenXml(DokContainer::XmlOfFile(file.readAll()), fileName);
    TDokSprzedazy& d = *m_dok;
    // An issued document keeps the rate stored in its file; just an unissued one in a foreign
    // currency asks for a rate.
    if (!d.Wystawiony() && d.Waluta() != QLatin1String("PLN"))
        m_services->SetExchangeRate(d);
    // A number is proposed only for an unissued document with no scheme and no manual number.
    // Passing false keeps the mere opening of a file from adding a scheme.
    if (!d.Wystawiony() && d.NumerId < 0 && !d.ManualNum) {
        m_services->ProvisionalNumber(d, m_services->LastNumerId(), false);
        d.SetModified(false);
    }
}

QByteArray TDokLoader::XmlBytes(bool IncludeDTD, const QString& aXml)
{
    // A given text is returned alone, without a prolog and whatever IncludeDTD says. It needs no
    // document, so SaveToStream can pack a text while the loader is empty.
    if (!aXml.isEmpty())
        return aXml.toUtf8();
    if (!m_dok)
        throw KvError(QStringLiteral("Brak dokumentu do zapisania."));
    QByteArray bytes(IncludeDTD ? KV2FILE_XMLDTD : KV2FILE_XML);
    m_dok->SaveToUtf8(bytes);
    return bytes;
}

QByteArray TDokLoader::SaveToStream(bool IncludeDTD, const QString& aXml)
{
    return DokContainer::CompressDbValue(XmlBytes(IncludeDTD, aXml));
}

bool TDokLoader::SaveToFile(const QString& aFileName, bool IncludeDTD)
{
    if (!m_dok)
        throw KvError(QStringLiteral("Brak dokumentu do zapisania."));
    const QString target = aFileName.isEmpty() ? m_dok->FileName() : aFileName;
    try {
        // Raised inside the try, so it gets the save-error heading added below, unlike the missing
        // document above.
        if (target.isEmpty())
            throw KvError(QStringLiteral("Nie podano nazwy pliku."));
        // Absolute paths are compared, so saving over the document's own file asks nothing even if
        // one path is relative. Without a ConfirmOverwrite callback another existing file is
        // replaced without a question.
        if (QFileInfo::exists(target) && QFileInfo(target).absoluteFilePath() != QFileInfo(m_dok->FileName()).absoluteFilePath()) {
            const QString question = QStringLiteral("Plik \"") + target +
                                     QStringLiteral("\"\r\njuż istnieje. Czy chcesz zastąpić istniejący plik?");
            if (ConfirmOverwrite && !ConfirmOverwrite(question))
                return false;
        }
        // Only the last suffix is cut: "FV 1.2.kv2" holds the entry "FV 1.2.xml".
        const QString entry = QFileInfo(target).completeBaseName() + QStringLiteral(".xml");
        const QByteArray archive = DokContainer::MakeKv2(XmlBytes(IncludeDTD), entry);
        DokContainer::WriteFileAtomically(target, archive);
    } catch (const KvError& e) {
        throw KvError(QStringLiteral("Wystąpił błąd podczas zapisywania pliku. Treść błędu:\r\n") + e.message(),
                      e.detail());
    }
    // The document takes the new name after the write succeeded; a failed or declined save leaves
    // the old one.
    m_dok->ChangeFileName(target);
    return true;
}
