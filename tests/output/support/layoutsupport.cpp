/*
 * Builds sample sales documents in code, stores and reloads them as XML fixtures, and turns
 * laid-out reports into PNG files or plain text for comparison. fill() holds the content of each
 * sample: it opens a new document in a loader, applies the shared parties() data, then overrides
 * and adds what is special to that sample. BuildSample() and WriteFixtures() start from this code,
 * while LoadFixture() starts from the stored file. Dates, numbers and amounts are fixed, so the
 * content does not depend on the day of the run. InitLayoutTests() sets up labels, currency format
 * and settings and belongs before the rest.
 */
#include "layoutsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "document/currencyformat.h"
#include "document/dokkorekta.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "document/lang.h"
#include "document/modelsettings.h"
#include "document/notaksiegowa.h"
#include "document/podmiot.h"
#include "document/towar.h"
#include "output/dokform.h"
#include "output/layoutsettings.h"
#include "output/pgreport.h"

namespace {

// Amounts are written as decimal text with a dot, so they reach Money without passing through a
// binary double.
Money m(const char* s)
{
    return Money::parse(QString::fromLatin1(s));
}

// Adds one item with the fields the samples vary and fixed values for the rest. The rate is a
// fraction, "0.23" for 23%. Whether the price is net or gross is read from the document at this
// moment, so SetOdCenBrutto() has to come before the first line.
void line(TDokSprzedazy& d, const QString& nazwa, const QString& nazwa2, const QString& jm, double ilosc,
          const char* cena, const char* stawka, const QString& pkwiu = {}, const QString& symbol = {})
{
    d.Towary().NewTowar(symbol, nazwa, nazwa2, QString(), jm, QString(), pkwiu, -1, ilosc, m(cena), d.OdCenBrutto(),
                        false, 0, m(stawka), Money(), 0, Money(), QString(), QString(), QDate(), Money(), false);
}

// Fills seller, buyer, dates, payment and remarks with common values. Call it before any
// sample-specific setter, because it would overwrite the number, buyer or dates set earlier.
void parties(TDokSprzedazy& d)
{
    d.Sprzedawca().SetName(QStringLiteral("Pracownia Stolarska Dębowy Kąt Sp. z o.o."));
    d.Sprzedawca().SetAddress(QStringLiteral("ul. Leśna 12\r\n34-500 Zakopane"));
    d.Sprzedawca().SetNIP(QStringLiteral("7361234567"));
    d.Sprzedawca().SetInfoText(QStringLiteral("Pracownia Stolarska Dębowy Kąt Sp. z o.o., KRS 0000123456, "
                                              "kapitał zakładowy 50 000 zł, tel. 18 201 22 33"));
    d.Sprzedawca().SetPrintInfo(true);
    d.Nabywca().SetName(QStringLiteral("Hotel Pod Giewontem Anna Wierchowa"));
    d.Nabywca().SetAddress(QStringLiteral("ul. Kościeliska 40\r\n34-500 Zakopane"));
    d.Nabywca().SetNIP(QStringLiteral("7362223344"));
    d.SetMiejsceWyst(QStringLiteral("Zakopane"));
    d.SetDataWyst(QDate(2026, 12, 10));
    d.SetDataSprz(QDate(2026, 12, 8));
    d.SetTerminPlatnosci(QDate(2026, 12, 24));
    d.SetFormaPl(1, QStringLiteral("przelew"));
    // The second payment text is cleared here; the bilingual sample fills it in afterwards.
    d.SetFormaPl(2, QString());
    d.SetZaplaconoCalosc(false);
    d.SetKontoBankowe(QStringLiteral("PKO BP 12 1020 3541 0000 5502 0123 4567"));
    d.SetWystawil(QStringLiteral("Jan Kowalski"));
    d.SetUwagi(QStringLiteral("Meble wykonano na zamówienie. Gwarancja 24 miesiące od dnia odbioru."));
    d.SetStalaUwaga(QStringLiteral("Dziękujemy i zapraszamy ponownie"));
    d.SetNumer(QStringLiteral("FV/154/12/2026"));
    d.SetIDHard(154);
    d.Stngs().SetBool(QStringLiteral("DokShowKwotaSlownie"), true);
    d.Stngs().SetBool(QStringLiteral("DokDontShowEmptyPKWIU"), true);
}

// Four items with three VAT rates, two of them without a PKWiU code. Both callers use net prices,
// which gives 6400.00 + 5124.00 + 450.00 + 119.97 = 12093.97 net. The correction sample changes
// items by their position, so the order here matters.
void invoiceLines(TDokSprzedazy& d)
{
    line(d, QStringLiteral("Stół dębowy 180×90 cm, olejowany"), QStringLiteral("Eichentisch 180×90 cm, geölt"),
         QStringLiteral("szt."), 2, "3200", "0.23", QStringLiteral("31.01.12"));
    line(d, QStringLiteral("Krzesło tapicerowane, tkanina welurowa butelkowa zieleń"),
         QStringLiteral("Polsterstuhl, Velours flaschengrün"), QStringLiteral("szt."), 8, "640.50", "0.23",
         QStringLiteral("31.01.11"));
    line(d, QStringLiteral("Transport i montaż u klienta"), QStringLiteral("Transport und Montage beim Kunden"),
         QStringLiteral("usł."), 1, "450", "0.08");
    line(d, QStringLiteral("Konserwacja blatu – preparat 0,5 l"), QStringLiteral("Pflegeöl 0,5 l"),
         QStringLiteral("szt."), 3, "39.99", "0.05");
}

// Puts the named sample into the loader. Each branch calls OpenNew() first, since l.Dok() is the
// document that call created. An unknown name throws instead of leaving an empty loader.
void fill(TDokLoader& l, const QString& name)
{
    if (name == QLatin1String("faktura")) {
        l.OpenNew(30);
        TDokSprzedazy& d = *l.Dok();
        d.SetOdCenBrutto(false);
        parties(d);
        invoiceLines(d);
        // Replaces the sale date of 8 December from parties() with the issue date, so this sample
        // has both on the same day.
        d.SetDataSprz(QDate(2026, 12, 10));
    } else if (name == QLatin1String("faktura_eur_de")) {
        l.OpenNew(30);
        TDokSprzedazy& d = *l.Dok();
        d.SetOdCenBrutto(false);
        d.SetJezyk(1);
        parties(d);
        // The buyer from parties() is replaced by a German one, while the seller stays the same.
        d.Nabywca().SetName(QStringLiteral("Holzhandel Bergmann GmbH"));
        d.Nabywca().SetAddress(QStringLiteral("Lindenstraße 7\r\n80331 München"));
        d.Nabywca().SetNIP(QStringLiteral("DE123456789"));
        d.Nabywca().SetCountryCode(QStringLiteral("DE"));
        d.SetFormaPl(2, QStringLiteral("Überweisung"));
        d.SetNumer(QStringLiteral("FV/155/12/2026"));
        d.SetWaluta(QStringLiteral("EUR"));
        // The rate belongs to the day before the issue date of 10 December. The items below come
        // to 2 × 760 + 8 × 152.25 = 2738.00 EUR net, about 11536.56 PLN at this rate.
        d.SetKurs(m("4.2135"));
        d.SetTabelaWalut(QStringLiteral("238/A/NBP/2026"));
        d.SetDataWaluty(QDate(2026, 12, 9));
        for (const char* s : {"DokCurrEnableConvert", "DokCurrConvertAll", "DokCurrencyInHeaders"})
            d.Stngs().SetBool(QLatin1String(s), true);
        line(d, QStringLiteral("Stół dębowy 180×90 cm, olejowany"), QStringLiteral("Eichentisch 180×90 cm, geölt"),
             QStringLiteral("szt."), 2, "760", "0.23", QStringLiteral("31.01.12"));
        line(d, QStringLiteral("Krzesło tapicerowane"), QStringLiteral("Polsterstuhl"), QStringLiteral("szt."), 8,
             "152.25", "0.23", QStringLiteral("31.01.11"));
    } else if (name == QLatin1String("korekta")) {
        // The correction needs an invoice to correct, so one is built in a loader of its own. That
        // loader lives only to the end of this branch, while the correction lives on in l.
        TDokLoader src;
        src.OpenNew(30);
        TDokSprzedazy& f = *src.Dok();
        f.SetOdCenBrutto(false);
        parties(f);
        invoiceLines(f);
        l.OpenNew(230);
        TDokSprzedazy& d = *l.Dok();
        d.Assign(&f);
        // These values come after Assign() so that the correction's own date, number and remarks
        // win over those of the invoice.
        d.SetMiejsceWyst(QStringLiteral("Zakopane"));
        d.SetDataWyst(QDate(2026, 12, 14));
        d.SetNumer(QStringLiteral("FK/7/12/2026"));
        d.SetIDHard(160);
        d.SetWystawil(QStringLiteral("Jan Kowalski"));
        d.SetUwagi(QStringLiteral("Przyczyna korekty: zwrot dwóch krzeseł i rabat na transport."));
        d.Stngs().SetBool(QStringLiteral("DokShowKorDwaPodsumowania"), true);
        d.Stngs().SetBool(QStringLiteral("DokShowKwotaSlownie"), true);
        // Positions count from 0: item 1 is the chairs, going from 8 to 6, and item 2 the
        // transport, going from 450 to 300. The net change is -1281.00 - 150.00 = -1431.00. The
        // edits must follow Assign(), which brings in the items.
        d.Towary().Item(1)->SetIlosc(6);
        d.Towary().Item(2)->SetCena(m("300"));
    } else if (name == QLatin1String("nota")) {
        l.OpenNew(50);
        // The cast is unchecked and relies on OpenNew(50) creating an accounting note; Pozycje()
        // is reached through that type.
        auto& d = static_cast<TDokNotaKsiegowa&>(*l.Dok());
        parties(d);
        d.SetNumer(QStringLiteral("NK/3/2026"));
        // The two last arguments are separate amount columns. The first gets 58.20 + 40.00 = 98.20
        // and the second 12.35, so both are in use.
        d.Pozycje().NewPoz(QStringLiteral("Odsetki za opóźnienie w zapłacie faktury FV/101/10/2026 (14 dni)"),
                           QString(), -1, m("58.20"), Money());
        d.Pozycje().NewPoz(QStringLiteral("Koszty upomnienia"), QString(), -1, m("40"), Money());
        d.Pozycje().NewPoz(QStringLiteral("Nadpłata na fakturze FV/99/10/2026"), QString(), -1, Money(), m("12.35"));
    } else if (name == QLatin1String("faktura_dluga")) {
        l.OpenNew(30);
        TDokSprzedazy& d = *l.Dok();
        d.SetOdCenBrutto(false);
        parties(d);
        d.SetNumer(QStringLiteral("FV/156/12/2026"));
        for (int i = 1; i <= 90; ++i)
            line(d, QStringLiteral("Listwa przypodłogowa dębowa, profil %1, długość 240 cm").arg(i), QString(),
                 QStringLiteral("mb"), i % 7 + 1, i % 3 == 0 ? "24.90" : "18.40", i % 5 == 0 ? "0.08" : "0.23");
    } else if (name == QLatin1String("rachunek")) {
        l.OpenNew(20);
        TDokSprzedazy& d = *l.Dok();
        parties(d);
        d.SetNumer(QStringLiteral("R/12/2026"));
        line(d, QStringLiteral("Naprawa krzesła"), QString(), QStringLiteral("usł."), 1, "180", "-1");
    } else if (name == QLatin1String("paragon")) {
        l.OpenNew(10);
        TDokSprzedazy& d = *l.Dok();
        parties(d);
        d.SetNumer(QStringLiteral("P/40/2026"));
        d.Stngs().SetBool(QStringLiteral("DokParagonBezNabywcy"), true);
        line(d, QStringLiteral("Taboret sosnowy"), QString(), QStringLiteral("szt."), 1, "149", "0.23");
    } else {
        throw KvError(QStringLiteral("Brak przykładowego dokumentu: ") + name);
    }
}

} // namespace

void InitLayoutTests()
{
    // The folder has to be known before the label files are loaded from it.
    SetLanguageFolder(QStringLiteral(KV_SOURCE_DIR "/data/lang"));
    LoadLanguageFiles();
    ChangeLocales(QStringLiteral("PLN"));
    SetModelSettings(TModelSettings());
}

QStringList SampleNames()
{
    // Keep in step with the branches of fill(): a name without a branch makes WriteFixtures()
    // throw, and a branch not listed here gets no fixture file.
    return {QStringLiteral("faktura"), QStringLiteral("faktura_eur_de"), QStringLiteral("korekta"),
            QStringLiteral("nota"),    QStringLiteral("faktura_dluga"),  QStringLiteral("rachunek"),
            QStringLiteral("paragon")};
}

std::unique_ptr<TDokLoader> BuildSample(const QString& name)
{
    auto l = std::make_unique<TDokLoader>();
    fill(*l, name);
    return l;
}

QString FixturePath(const QString& name)
{
    // The macro must be a string literal, as it is joined with the folder name at compile time.
    return QStringLiteral(KV_TEST_DATA "/layout/") + name + QStringLiteral(".xml");
}

std::unique_ptr<TDokLoader> LoadFixture(const QString& name)
{
    QFile f(FixturePath(name));
    if (!f.open(QIODevice::ReadOnly))
        throw KvError(QStringLiteral("Brak pliku: ") + f.fileName());
    auto l = std::make_unique<TDokLoader>();
    l->OpenXml(f.readAll(), f.fileName());
    return l;
}

// Writes where it is told and not to FixturePath(), so LoadFixture() sees the new files only if
// `folder` is the fixture folder itself. Existing files of the same name are replaced.
void WriteFixtures(const QString& folder)
{
    QDir().mkpath(folder);
    for (const QString& name : SampleNames()) {
        auto l = BuildSample(name);
        QFile f(QDir(folder).filePath(name + QStringLiteral(".xml")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw KvError(QStringLiteral("Nie można zapisać: ") + f.fileName());
        f.write(l->XmlBytes(true));
    }
}

// Expects a report whose pages are already made. Pages count from 0 but file names from 1, so page
// 0 of "faktura" becomes faktura-1.png. Files of higher numbers from an earlier, longer run stay
// in the folder, so callers should use the returned paths.
QStringList RenderToPng(TDokReport& rep, const QString& outDir, const QString& baseName, int dpi)
{
    QDir().mkpath(outDir);
    QStringList paths;
    for (int p = 0; p < rep.PagesCount(); ++p) {
        const QString path = QDir(outDir).filePath(QStringLiteral("%1-%2.png").arg(baseName).arg(p + 1));
        if (!rep.RenderPage(p, dpi).save(path, "PNG"))
            throw KvError(QStringLiteral("Nie można zapisać: ") + path);
        paths << path;
    }
    return paths;
}

QStringList RenderFileToPng(const QString& docFile, const TLayoutSettings& s, const QString& outDir,
                            const QString& baseName, int dpi)
{
    TDokLoader l;
    // The ending is compared without regard to case, and whatever is not .kv2 is read as XML.
    if (docFile.endsWith(QLatin1String(".kv2"), Qt::CaseInsensitive)) {
        l.OpenFromFile(docFile);
    } else {
        QFile f(docFile);
        if (!f.open(QIODevice::ReadOnly))
            throw KvError(QStringLiteral("Brak pliku: ") + docFile);
        l.OpenXml(f.readAll(), docFile);
    }
    // The report works on the document owned by l, so it is declared after the loader and
    // destroyed before it.
    TDokReport rep(l.Dok());
    // The settings must be in place before the pages are made, as the layout is built in the next
    // call.
    rep.Settings = s;
    rep.ReMakeReport();
    return RenderToPng(rep, outDir, baseName, dpi);
}

QStringList PageTexts(const TpgReport& r, int page)
{
    QStringList out;
    for (const auto& v : r.Pages[page]->Views) {
        // Views of other kinds, which carry no memo text, are skipped. A box with the lines A and
        // B gives the single entry "A|B", so the result has one entry per box, even for an empty
        // one.
        if (auto* m = dynamic_cast<const TpgMemoView*>(v.get()))
            out << m->Memo1.join(QLatin1Char('|'));
    }
    return out;
}

// The pages are joined into one flat list without a mark between them; use PageTexts() when the
// page matters.
QStringList AllTexts(const TpgReport& r)
{
    QStringList out;
    for (int p = 0; p < r.Pages.Count(); ++p)
        out << PageTexts(r, p);
    return out;
}
