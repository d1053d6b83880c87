/*
 * Builds a temporary database through the application's own module and fills it with sales
 * documents that tests can hand to the e-invoice writer. Control runs from newDok, which opens a
 * document with common header data, through line, which adds goods, to issue, which stores it;
 * Make chains these per kind and derives corrections from a freshly issued invoice. The fixture,
 * the numbering and the services are shared by the documents of one object, so it has to outlive
 * the loaders it hands out. A separate function validates a written file with xmllint.
 */
#pragma once

#include <memory>

#include <QDate>
#include <QDir>
#include <QProcess>
#include <QtTest>

#include "document/dokkorekta.h"
#include "document/dokleaves.h"
#include "document/dokloader.h"
#include "document/kverror.h"
#include "document/lang.h"
#include "document/podmiot.h"
#include "document/textutils.h"
#include "document/towar.h"
#include "storage/dokservices.h"
#include "storage/dokstore.h"
#include "storage/numbering.h"
#include "support/storagetest.h"

// A database with issued sales documents of every e-invoice kind, for the writer's and the
// printout's tests.
struct TKsefDocs {
    // Holds the database, so it is created first and released last; numbering and services are
    // built on top of it.
    std::unique_ptr<TModuleFixture> f;
    std::unique_ptr<TNumbering> numbering;
    std::shared_ptr<TDokServices> services;

    TKsefDocs()
    {
        // The path comes from the source tree at build time, so the test does not depend on its
        // working directory.
        SetLanguageFolder(QStringLiteral(KV_SOURCE_DIR "/data/lang"));
        LoadLanguageFiles();
        f = std::make_unique<TModuleFixture>();
        f->module->Startup();
        numbering = std::make_unique<TNumbering>(db());
        services = std::make_shared<TDbDokServices>(f->DbMain(), nullptr, numbering.get(), db());
        TVariableList* s = f->DbMain();
        // The same NIP as newDok gives the seller, there written with a prefix and dashes: "PL
        // 526-000-12-46".
        s->SetStr(QStringLiteral("SprzedNIP"), QStringLiteral("5260001246"));
        s->SetStr(QStringLiteral("SprzedNazwa"), QStringLiteral("Sklep \"Pod Lipą\" & S-ka"));
    }
    ~TKsefDocs()
    {
        // Released in the reverse order of creation, since the services hold a raw pointer to the
        // numbering and both use the fixture's database.
        services.reset();
        numbering.reset();
        f.reset();
    }

    // Valid only while f is set, hence the constructor calls it after Startup.
    QSqlDatabase& db() { return f->module->MainADConnection().Db(); }

    static Money m(const char* s) { return Money::parse(QString::fromLatin1(s)); }

    // Returns a document that is neither issued nor numbered and has no lines. A test that writes
    // it without issue() sets a number itself.
    std::unique_ptr<TDokLoader> newDok(int typ, const QString& waluta, bool gross)
    {
        auto loader = std::make_unique<TDokLoader>(services);
        loader->OpenNew(typ);
        TDokSprzedazy& d = *loader->Dok();
        // Has to be set before lines are added, because line() passes this mode along with each
        // price.
        d.SetOdCenBrutto(gross);
        d.SetDataWyst(QDate(2026, 3, 10));
        d.SetDataSprz(QDate(2026, 3, 9));
        d.SetMiejsceWyst(QStringLiteral("Kraków"));
        d.SetFormaPl(1, QStringLiteral("przelew"));
        d.SetZaplaconoCalosc(false);
        d.SetTerminPlatnosci(QDate(2026, 3, 24));
        d.SetKontoBankowe(QStringLiteral("PL 61 1090 1014 0000 0712 1981 2874"));
        d.SetWaluta(waluta);
        // Only a foreign currency gets an exchange rate.
        if (waluta != QLatin1String("PLN"))
            d.SetKurs(m("4.3125"));
        // Quotes, "&", Polish letters and both kinds of line break are there to exercise escaping
        // and whitespace handling in the output.
        d.Sprzedawca().SetName(QStringLiteral("Sklep \"Pod Lipą\" & S-ka"));
        d.Sprzedawca().SetAddress(QStringLiteral("Rynek 1\r\n30-001 Kraków"));
        d.Sprzedawca().SetCountryCode(QStringLiteral("PL"));
        d.Sprzedawca().SetNIP(QStringLiteral("PL 526-000-12-46"));
        d.Nabywca().SetName(QStringLiteral("Kowalski & Syn\n\"Żółw\" Sp. z o.o."));
        d.Nabywca().SetAddress(QStringLiteral("Długa 2\n00-950 Warszawa"));
        d.Nabywca().SetCountryCode(QStringLiteral("PL"));
        d.Nabywca().SetNIP(QStringLiteral("5260250274"));
        return loader;
    }
    static void line(TDokSprzedazy& d, const QString& name, double qty, const char* price, Money rate, int gtu = 0,
                     bool service = false)
    {
        // The symbol follows the current count, so the first line is SYM-1 and the second SYM-2.
        // The price counts as gross or net according to the document's mode.
        d.Towary().NewTowar(QStringLiteral("SYM-%1").arg(d.Towary().Count() + 1), name, QString(), QString(),
                            QStringLiteral("szt."), QString(), QString(), -1, qty, m(price), d.OdCenBrutto(), service, gtu,
                            rate, Money(), 0, Money(), QString(), QString(), ZeroDate(), Money(), false);
    }
    void issue(TDokLoader& loader)
    {
        // Answers each question with yes and logs warnings, so issuing runs without a user.
        TIssueUi yes{[](const QString& w) { qWarning("%s", qPrintable(w)); }, [](const QString&) { return true; }};
        TDokStore store(db(), *numbering, *services, 1);
        // Any other result becomes an exception, so a test cannot go on with a document that was
        // not stored.
        if (store.Issue(loader, yes) != TIssueResult::Issued)
            throw KvError(QStringLiteral("not issued"));
    }

    // The base kind of a correction kind.
    static int BaseKind(int typ) { return typ >= 230 ? typ - 200 : typ == 233 ? 22 : typ; }

    // An issued document of that kind with lines at every rate the kind takes; a correction
    // corrects such an invoice (one line changed, one removed) and gives its reason.
    std::unique_ptr<TDokLoader> Make(int typ, const QString& waluta, bool gross)
    {
        // 233 has to be tested before the subtraction, which would turn it into 33 instead of 22;
        // 230 becomes 30 and 235 becomes 35.
        const int base = typ == 233 ? 22 : typ >= 230 ? typ - 200 : typ;
        auto inv = newDok(base, waluta, gross);
        TDokSprzedazy& d = *inv->Dok();
        // Paid in full in gross mode, due on a date in net mode.
        d.SetZaplaconoCalosc(gross);
        switch (base) {
        case 30:
            d.Odbiorca().SetName(QStringLiteral("Oddział \"Północ\" & Co."));
            d.Odbiorca().SetAddress(QStringLiteral("Portowa 3\n80-001 Gdańsk"));
            d.Odbiorca().SetCountryCode(QStringLiteral("PL"));
            // Seven lines with seven different rates; the writer's test expects their rate codes
            // in this order. Only the first line carries a GTU code.
            line(d, QStringLiteral("Papier A4 \"biały\" & gruby"), 2, "40.65", m("0.23"), 1);
            line(d, QStringLiteral("Książka"), 3, "10.00", m("0.05"));
            line(d, QStringLiteral("Chleb\nżytni"), 1.5, "12.50", m("0.08"));
            line(d, QStringLiteral("Dostawa krajowa 0 %"), 1, "100", m("0"));
            line(d, QStringLiteral("Lekcja"), 1, "50", VatCode::Exempt, 0, true);
            line(d, QStringLiteral("Usługa za granicą"), 1, "70", VatCode::NotSubject, 0, true);
            // 4 × 25.333 = 101.332, an amount that does not end at a whole grosz. As the last line
            // it is also the one a correction removes.
            line(d, QStringLiteral("Złom"), 4, "25.333", VatCode::ReverseCharge);
            break;
        case 31:
            d.Nabywca().SetName(QStringLiteral("Müller GmbH"));
            d.Nabywca().SetAddress(QStringLiteral("Hauptstraße 5\n10115 Berlin"));
            d.Nabywca().SetCountryCode(QStringLiteral("DE"));
            d.Nabywca().SetNIP(QStringLiteral("DE123456789"));
            // Goods at 0 % and services are kept apart in the file: 1000 falls in one column, 200
            // + 150 = 350 in another.
            line(d, QStringLiteral("Maszyna"), 1, "1000", m("0"));
            line(d, QStringLiteral("Montaż"), 1, "200", m("0"), 0, true);
            line(d, QStringLiteral("Szkolenie"), 1, "150", VatCode::NotSubject, 0, true);
            break;
        case 32:
            // The cast relies on OpenNew having made a margin invoice for kind 32.
            static_cast<TDokFakturaMarza&>(d).SetProceduraMarzy(1);
            line(d, QStringLiteral("Rower używany"), 1, "300", VatCode::NoSettlement);
            line(d, QStringLiteral("Lampa"), 2, "45.5", VatCode::NoSettlement);
            break;
        case 22:
            // A continuous sale over a period.
            d.SetSprzedazCiagla(true);
            // Replaces the single sale date from newDok with the start of the period.
            d.SetDataSprz(QDate(2026, 2, 1));
            d.SetDataSprzKonc(QDate(2026, 2, 28));
            line(d, QStringLiteral("Naprawa"), 1, "120", VatCode::NoSettlement, 0, true);
            line(d, QStringLiteral("Części"), 3, "7.77", VatCode::NoSettlement);
            break;
        case 35:
            d.Nabywca().SetName(QStringLiteral("Jean Dupont"));
            d.Nabywca().SetAddress(QStringLiteral("1 rue de la Paix\n75002 Paris"));
            d.Nabywca().SetCountryCode(QStringLiteral("FR"));
            // Clears the NIP set by newDok, which makes the buyer a consumer without a tax number.
            d.Nabywca().SetNIP(QString());
            line(d, QStringLiteral("E-book"), 1, "9.99", m("0.055"), 0, true);
            line(d, QStringLiteral("Kurs online"), 1, "50", m("0.2"), 0, true);
            break;
        }
        // The invoice is issued even when a correction is wanted, because the correction starts as
        // a copy of an issued document.
        issue(*inv);
        if (typ == base)
            return inv;
        auto kor = std::make_unique<TDokLoader>(services);
        kor->OpenNew(typ);
        // The copy comes first, and the date, quantity and deletion below then change it.
        kor->Dok()->Assign(inv->Dok());
        kor->Dok()->SetDataWyst(QDate(2026, 3, 20));
        // For kind 30 the first quantity goes from 2 to 3, and the deletion leaves six of the
        // seven lines.
        kor->Dok()->Towary().Item(0)->SetIlosc(kor->Dok()->Towary().Item(0)->Ilosc() + 1);
        kor->Dok()->Towary().Delete(kor->Dok()->Towary().Count() - 1);
        // The line feed is deliberate: the document file keeps it, while the e-invoice shows a
        // space.
        static_cast<TDokKorekta*>(kor->Dok())->SetPrzyczynaKorekty(QStringLiteral("Zwrot towaru & błędna ilość\n„reklamacja”"));
        issue(*kor);
        return kor;
    }
};

// xmllint against the FA(3) schema with the catalogue, no network; empty when valid.
inline QString Fa3SchemaErrors(const QString& file)
{
    const QString schemas = QStringLiteral(KV_SCHEMAS);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // libxml2 reads this variable and resolves the addresses of imported schemas to local copies,
    // which --nonet makes necessary.
    env.insert(QStringLiteral("XML_CATALOG_FILES"), schemas + QStringLiteral("/catalog.xml"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--nonet"), QStringLiteral("--noout"), QStringLiteral("--schema"),
                                        schemas + QStringLiteral("/ksef_fa3/FA_3_1.xsd"), file});
    // Also false when xmllint cannot be started, so a missing tool shows up as an error and not as
    // a valid file.
    if (!p.waitForFinished(60000))
        return QStringLiteral("xmllint did not finish");
    // xmllint writes to standard error on success too, so the exit code decides and the text is
    // returned only on failure.
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAllStandardError());
}
