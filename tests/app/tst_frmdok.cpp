/*
 * Takes the document window through issuing, storing again, corrections, similar documents,
 * e-invoices, buyer search and group issue, and compares the result with the rows in the database.
 * Most tests load a fixture with fromFixture, change the document and call Gotowe, whose result
 * tells whether it was issued, updated, refused or cancelled. init gives each test an empty
 * database with the seller filled in and clears the records kept by the callbacks. Message boxes
 * are recorded in messages and answered from answer. Windows made by a window land in added, and
 * cleanup deletes them before the database goes.
 */
#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "app/docwindow/frmdok.h"
#include "app/widgets/messagedlg.h"
#include "document/currencyformat.h"
#include "document/dokleaves.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "document/lang.h"
#include "document/modelsettings.h"
#include "document/podmiot.h"
#include "document/towar.h"
#include "document/variablelist.h"
#include "storage/connection.h"
#include "storage/connsettings.h"
#include "storage/dokservices.h"
#include "masterdata/groupissue.h"
#include "storage/numbering.h"
#include "storage/settings.h"
#include "support/apptestenv.h"

namespace {

QString scalar(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return QStringLiteral("<none>");
    return q.value(0).toString();
}

// QFAIL marks the test as failed but returns from this helper alone; the calling test goes on to
// its next line.
void exec(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        QFAIL(qPrintable(sql));
}

} // namespace

class TestFrmDok : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Replaced before each test and released after it; windows still alive must not outlast it.
    std::unique_ptr<TDokWindowDb> base;
    QStringList messages;   // every box shown: "<caption>|<text>"
    int answer = mrYes;     // the answer to every question
    // Windows received through AddWindow. They belong to this list until cleanup deletes them, so
    // tests hold plain pointers to them.
    QList<TFrmDokBase*> added;
    int afterIssue = 0;
    QStringList opened;

    QSqlDatabase& db() { return base->Db(); }

    // Replaces what the program would do outside the window with callbacks that just record. They
    // capture this object, and the environment is made from the current base, so it is built anew
    // for each use.
    TFrmDokEnv env()
    {
        TFrmDokEnv e = base->Env(dir.path());
        e.AddWindow = [this](TFrmDokBase* w) { added << w; };
        e.AfterIssue = [this](TfrmDok*) { ++afterIssue; };
        e.OpenExternal = [this](const QString& p) { opened << p; };
        return e;
    }

    // Writes the fixture as dok.kv2 and opens it, so the window is captioned "dok.kv2" until the
    // document is issued.
    std::unique_ptr<TfrmDok> fromFixture(const char* xml)
    {
        const QString path = MakeKv2Fixture(dir.path(), QString::fromLatin1(xml), QStringLiteral("dok.kv2"));
        auto w = std::unique_ptr<TfrmDok>(TfrmDok::CreateFromFile(env(), path));
        // The unique_ptr owns the window. With delete-on-close left on, close() would delete it as
        // well, and tests that look at a closed window would read freed memory.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        return w;
    }

    // Reads the stored blob back through a loader and writes it out again, so callers compare the
    // documents and not the stored form. A missing row gives an empty array, which differs from
    // the XML of a document.
    QByteArray storedXml(int id)
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("SELECT `fileblob` FROM `dokument` WHERE `dok_id` = ?"));
        q.addBindValue(id);
        if (!q.exec() || !q.next())
            return {};
        TDokLoader back;
        back.OpenFromStream(q.value(0).toByteArray());
        return back.XmlBytes(true);
    }

    // Fills in the name, address and country, the three things whose absence makes the window
    // refuse to issue.
    void seller()
    {
        TVariableList* s = base->DbMain();
        s->SetStr(QStringLiteral("SprzedNazwa"), QStringLiteral("Sklep"));
        s->SetStr(QStringLiteral("SprzedAdres"), QStringLiteral("Rynek 1, Kraków"));
        s->SetStr(QStringLiteral("SprzedKodKraju"), QStringLiteral("PL"));
    }

private slots:
    void initTestCase()
    {
        SetLanguageFolder(QStringLiteral(KV_SOURCE_DIR "/data/lang"));
        LoadLanguageFiles();
        SetMessageAnswerer([this](TMessageRequest& r) {
            messages << r.Caption + QLatin1Char('|') + r.Text;
            // A box with more than one button is a question and gets the prepared answer; a box
            // with one button can only be confirmed.
            return r.Buttons.size() > 1 ? answer : mrOk;
        });
    }
    void cleanupTestCase() { SetMessageAnswerer({}); }

    void init()
    {
        // The locale and the model settings are set through free functions and are not part of the
        // test object, so a change made by one test has to be undone here for the next.
        ChangeLocales(QStringLiteral("PLN"));
        SetModelSettings(TModelSettings());
        base = std::make_unique<TDokWindowDb>(dir.path() + QStringLiteral("/") + QString::number(nextFolder()));
        QVERIFY(base->Connected());
        seller();
        messages.clear();
        answer = mrYes;
        added.clear();
        afterIssue = 0;
        opened.clear();
    }
    void cleanup()
    {
        // These windows were built on the database of base, so they are deleted first.
        qDeleteAll(added);
        added.clear();
        base.reset();
    }

    // A VAT invoice from a file is issued through the window: the row holds the same XML.
    void issueFromFile()
    {
        auto w = fromFixture("faktura_eur.xml");
        w->show();
        QVERIFY(!w->Dok()->Wystawiony());
        QCOMPARE(w->windowTitle(), QStringLiteral("dok.kv2"));
        QCOMPARE(w->Gotowe(), TIssueResult::Issued);
        TDokSprzedazy& d = *w->Dok();
        QVERIFY2(d.Wystawiony(), qPrintable(messages.join(QLatin1Char('\n'))));
        QVERIFY(!d.Modified());
        QCOMPARE(afterIssue, 1);
        // The caption is still the file name, because the question is asked before the document
        // has a number.
        QVERIFY(messages.contains(QStringLiteral("dok.kv2|Czy dokument jest już na pewno przygotowany i chcesz go "
                                                 "teraz wystawić?")));
        QCOMPARE(w->windowTitle(), QStringLiteral("Faktura ") + d.Numer());
        // Both sides are written by XmlBytes with the same argument, so a difference means that
        // the stored document itself differs.
        QCOMPARE(storedXml(d.ID()), w->Loader().XmlBytes(true));
        QCOMPARE(scalar(db(), QStringLiteral("SELECT `numer` FROM `dokument`")), d.Numer());
        // The remembered number scheme is the one the document used.
        QCOMPARE(base->RegMain().GetInt(QStringLiteral("LastNumerId")), d.NumerId);

        // "Gotowe" again stores under the same row and closes the window.
        d.SetUwagi(QStringLiteral("zmiana"));
        // For a document that is already issued the same command stores the change: the row count
        // stays 1 and the blob is replaced.
        QCOMPARE(w->Gotowe(), TIssueResult::Updated);
        QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM `dokument`")), QStringLiteral("1"));
        QCOMPARE(storedXml(d.ID()), w->Loader().XmlBytes(true));
        QVERIFY(!w->isVisible());
    }

    // The e-invoice of an issued invoice is made from the window and kept with it; the window's
    // printout then carries its verification code and OFFLINE until a KSeF number exists.
    void ksefInvoiceFromTheWindow()
    {
        auto w = fromFixture("faktura_eur.xml");
        w->show();
        QVERIFY_THROWS_EXCEPTION(KvError, w->MakeKsefInvoice()); // not issued yet
        // seller() sets no NIP, so the document gets one before it is issued.
        w->Dok()->Sprzedawca().SetNIP(QStringLiteral("526-000-12-46"));
        QCOMPARE(w->Gotowe(), TIssueResult::Issued);
        QVERIFY(!w->Dok()->KsefMarks.Any());
        QByteArray fa3;
        // Turns an exception into a test failure that shows its message, where an uncaught one
        // would show less.
        try {
            fa3 = w->MakeKsefInvoice();
        } catch (const KvError& e) {
            QFAIL(qPrintable(e.message()));
        }
        QVERIFY(fa3.contains("<KodWaluty>EUR</KodWaluty>"));
        // The hash kept in the table is the lower-case hex SHA-256 of the very bytes returned. The
        // query has no condition, as there is just one e-invoice in this database.
        QCOMPARE(scalar(db(), QStringLiteral("SELECT `fa3_sha256` FROM `ksef_dokument`")),
                 QString::fromLatin1(QCryptographicHash::hash(fa3, QCryptographicHash::Sha256).toHex()));
        QVERIFY(w->Dok()->KsefMarks.Link.contains(QStringLiteral("/invoice/")));
        QVERIFY(w->Dok()->KsefMarks.Numer.isEmpty());
        // Issued offline: the same bytes, now kept as handed over.
        QCOMPARE(w->MakeKsefInvoice(true), fa3);
        QCOMPARE(scalar(db(), QStringLiteral("SELECT `stan` FROM `ksef_dokument`")), QStringLiteral("4"));
        // A later call without the flag must neither build a new invoice nor take the state back
        // from 4.
        QCOMPARE(w->MakeKsefInvoice(false), fa3);
        QCOMPARE(scalar(db(), QStringLiteral("SELECT `stan` FROM `ksef_dokument`")), QStringLiteral("4"));
    }

    // Corrections and similar documents made from an issued invoice.
    void correctionAndSimilar()
    {
        auto w = fromFixture("faktura_eur.xml");
        w->show();
        QVERIFY(!w->Command(QStringLiteral("actKorekta"))->isEnabled());
        QCOMPARE(w->Gotowe(), TIssueResult::Issued);
        QVERIFY(w->Command(QStringLiteral("actKorekta"))->isEnabled());

        TfrmDok* kor = w->Korekta();
        QVERIFY(kor);
        // The returned window was also handed to AddWindow. The list owns it, so it is not wrapped
        // in a unique_ptr here.
        QCOMPARE(added.size(), 1);
        // Type 30 is corrected by type 230. The correction starts with as many lines as the
        // invoice and cannot be corrected itself until it is issued.
        QCOMPARE(kor->Dok()->DokTyp(), 230);
        QVERIFY(!kor->Dok()->Wystawiony());
        QCOMPARE(kor->Dok()->Towary().Count(), w->Dok()->Towary().Count());
        QVERIFY(!kor->Command(QStringLiteral("actKorekta"))->isEnabled());

        TfrmDok* same = w->Similar(SimilarKind::SameType);
        QVERIFY(same);
        QCOMPARE(same->Dok()->DokTyp(), 30);
        // A similar document is a new one: it takes over the buyer but gets its own GUID and
        // today's date.
        QVERIFY(same->Dok()->GUID() != w->Dok()->GUID());
        QVERIFY(!same->Dok()->Wystawiony());
        QCOMPARE(same->Dok()->DataWyst(), QDate::currentDate());
        QCOMPARE(same->Dok()->Nabywca().Name(), w->Dok()->Nabywca().Name());

        // The menu's action carries the kind it makes.
        w->Command(QStringLiteral("actPodobny2"))->trigger();
        // Triggering an action returns no window, so the new one is taken from the end of the
        // list. Comparing it with same shows that one was really added.
        auto* ue = qobject_cast<TfrmDok*>(added.last());
        QVERIFY(ue && ue != same);
        QCOMPARE(ue->Dok()->DokTyp(), 31);
        // The lines come from an invoice with its own VAT rates, and type 31 sets them to zero.
        for (int i = 0; i < ue->Dok()->Towary().Count(); ++i)
            QCOMPARE(ue->Dok()->Towary().Item(i)->StawkaVat(), Money());

        // The similar document is issued with a number of its own.
        QCOMPARE(same->Gotowe(), TIssueResult::Issued);
        QVERIFY(same->Dok()->Numer() != w->Dok()->Numer());
        // Four documents exist by now, but the correction and the type 31 invoice were not issued
        // and have no rows.
        QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM `dokument`")), QStringLiteral("2"));
    }

    // Availability of the similar-document commands by the seller's VAT status.
    void similarCommands_data()
    {
        QTest::addColumn<bool>("vat");
        QTest::addColumn<SimilarKind>("kind");
        QTest::addColumn<int>("typ");
        // The same command makes a different type according to the VAT status: an invoice is 30
        // for a payer and 22 for an exempt seller, an estimate 1 or 3.
        QTest::newRow("vat payer invoice") << true << SimilarKind::Faktura << 30;
        QTest::newRow("exempt invoice") << false << SimilarKind::Faktura << 22;
        QTest::newRow("vat payer estimate") << true << SimilarKind::Kosztorys << 1;
        QTest::newRow("exempt estimate") << false << SimilarKind::Kosztorys << 3;
        QTest::newRow("exempt pro forma") << false << SimilarKind::ProForma << 41;
        QTest::newRow("WZ") << true << SimilarKind::WZ << 199;
        // There is no fixed type for this kind, so 0 is returned and the type comes from the
        // source document, as correctionAndSimilar shows with 30.
        QTest::newRow("same type") << true << SimilarKind::SameType << 0;
    }
    void similarCommands()
    {
        QFETCH(bool, vat);
        QFETCH(SimilarKind, kind);
        QFETCH(int, typ);
        QCOMPARE(SimilarTypeFor(kind, vat), typ);
    }

    void similarVisibility()
    {
        // Set before the window is created, so its commands start out in the state for an exempt
        // seller.
        base->DbMain()->SetBool(QStringLiteral("SprzedVAT"), false);
        auto w = fromFixture("faktura_eur.xml");
        // Not a VAT payer: the VAT-only commands are hidden and "Ten sam typ" is off for an invoice.
        QVERIFY(!w->Command(QStringLiteral("actPodobny0"))->isEnabled());
        QVERIFY(!w->Command(QStringLiteral("actPodobny2"))->isVisible());
        QVERIFY(w->Command(QStringLiteral("actPodobny7"))->isVisible());
        base->DbMain()->SetBool(QStringLiteral("SprzedVAT"), true);
        // The setting was changed behind the window's back, so it is told to work out its commands
        // again.
        w->UpdateCommands();
        QVERIFY(w->Command(QStringLiteral("actPodobny0"))->isEnabled());
        QVERIFY(w->Command(QStringLiteral("actPodobny2"))->isVisible());
        QVERIFY(!w->Command(QStringLiteral("actPodobny7"))->isVisible());
    }

    // The checks' messages come in boxes captioned with the window caption; nothing is stored.
    void checks_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("no buyer") << 0 << QStringLiteral("Nie podano danych kontrahenta. Dokument nie może być wystawiony.");
        QTest::newRow("no lines") << 1 << QStringLiteral("Dokument nie zawiera żadnych pozycji i nie może być wystawiony.");
        QTest::newRow("no payment form") << 2 << QStringLiteral("Nie podano formy płatności. Dokument nie może być wystawiony.");
        QTest::newRow("no seller") << 3
                                   << QStringLiteral("Nie podano danych sprzedawcy: nazwy, adresu lub kraju. Proszę uzupełnić "
                                                     "ustawienia (wybierz Plik → Ustawienia).");
    }
    // Starts each time from a fixture that can be issued and spoils one thing in it, so the
    // refusal and its message come from that one check.
    void checks()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        auto w = fromFixture("faktura_eur.xml");
        TDokSprzedazy& d = *w->Dok();
        switch (kind) {
        case 0:
            d.Nabywca().SetName(QString());
            break;
        case 1:
            // Deleting moves the remaining lines down, so index 0 is deleted until none is left.
            while (d.Towary().Count() > 0)
                d.Towary().Delete(0);
            break;
        case 2:
            // Spaces alone must count as no payment form.
            d.SetFormaPl(1, QStringLiteral("  "));
            break;
        case 3:
            // The name is emptied both in the settings and in the document, so that neither can
            // supply it.
            base->DbMain()->SetStr(QStringLiteral("SprzedNazwa"), QString());
            d.Sprzedawca().SetName(QString());
            break;
        }
        QCOMPARE(w->Gotowe(), TIssueResult::Refused);
        // The caption is read after the refusal and must match the one in the box, so a refused
        // document keeps its caption. On failure all recorded boxes are printed.
        QVERIFY2(messages.contains(w->windowTitle() + QLatin1Char('|') + message), qPrintable(messages.join(QLatin1Char('\n'))));
        QVERIFY(!d.Wystawiony());
        QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM `dokument`")), QStringLiteral("0"));
    }

    // A store that fails leaves the window with the document not issued and nothing stored.
    void failedStoreKeepsDocument()
    {
        // The fault is placed on the payment and not on the document. An empty dokument table
        // afterwards therefore shows that the two are stored together or not at all.
        exec(db(), QStringLiteral("CREATE TRIGGER `fail_pay` BEFORE INSERT ON `payment` BEGIN "
                                  "SELECT RAISE(ABORT, 'dysk pełny'); END"));
        auto w = fromFixture("faktura_eur.xml");
        const QByteArray before = w->Loader().XmlBytes(true);
        QCOMPARE(w->Gotowe(), TIssueResult::Refused);
        QVERIFY(!w->Dok()->Wystawiony());
        QVERIFY(messages.last().contains(QStringLiteral("Wystąpił błąd podczas wprowadzania dokumentu do tabeli")));
        QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM `dokument`")), QStringLiteral("0"));
        QCOMPARE(afterIssue, 0);
        // The document is as it was, but for the number it was given and the GUID of the attempt.
        auto withoutIdentity = [](const QByteArray& xml) {
            // Drops the GUID and number lines, which relies on the XML having these elements on
            // lines of their own. The space after "<Numer" keeps elements whose names merely begin
            // that way in the comparison.
            QList<QByteArray> lines = xml.split('\n');
            lines.removeIf([](const QByteArray& l) {
                return l.trimmed().startsWith("<GUID>") || l.trimmed().startsWith("<Numer ");
            });
            return lines;
        };
        const QByteArray after = w->Loader().XmlBytes(true);
        QCOMPARE(withoutIdentity(after), withoutIdentity(before));
        // Covers what the filter hides: a GUID or number line that was added or lost would change
        // the total.
        QCOMPARE(after.split('\n').size(), before.split('\n').size());
        QVERIFY(!w->Dok()->Numer().isEmpty());
        // Another try after the fault went away succeeds.
        exec(db(), QStringLiteral("DROP TRIGGER `fail_pay`"));
        // Uses the same window and document, so the failed attempt must not have left anything
        // that blocks a new one.
        QCOMPARE(w->Gotowe(), TIssueResult::Issued);
        QVERIFY(w->Dok()->Wystawiony());
    }

    // Closing a modified document that is not issued asks; only Yes closes.
    void closeAsks()
    {
        auto w = fromFixture("faktura_eur.xml");
        w->show();
        QVERIFY(w->close()); // not modified: no question
        QVERIFY(messages.isEmpty());
        w->show();
        w->Dok()->SetUwagi(QStringLiteral("zmiana"));
        QVERIFY(w->Dok()->Modified());
        answer = mrNo;
        // A refused close leaves the window open after exactly one question.
        QVERIFY(!w->close());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first(), QStringLiteral("dok.kv2|W dokumencie dok.kv2 zostały wykonane zmiany.\r\nCzy na pewno "
                                                  "chcesz zamknąć dokument?"));
        answer = mrYes;
        QVERIFY(w->close());
    }

    // The buyer search: nothing for two characters, name and id matches, the payment term.
    void buyerSearch()
    {
        // The three customers differ in their terms: 123 has 0 days, 7 has 14 days, and 8 below
        // has none given. The digits 123 are an id here and part of a name in the next row.
        exec(db(), QStringLiteral("INSERT INTO `kontrahent` (`kontr_id`, `symbol`, `nazwa`, `adres`, `nip`, `kraj`, `termin`) "
                                  "VALUES (123, 'ZET', 'Zakład Zet', 'Polna 1', '1234563218', 'PL', 0)"));
        exec(db(), QStringLiteral("INSERT INTO `kontrahent` (`kontr_id`, `symbol`, `nazwa`, `adres`, `nip`, `kraj`, `termin`) "
                                  "VALUES (7, 'ALFA', 'Alfa 123 sp. z o.o.', 'Leśna 2', '', 'PL', 14)"));
        exec(db(), QStringLiteral("INSERT INTO `kontrahent` (`kontr_id`, `symbol`, `nazwa`, `adres`, `nip`, `kraj`) "
                                  "VALUES (8, 'BEZ', 'Bez terminu', 'Krótka 3', '', 'PL')"));
        auto w = fromFixture("faktura_eur.xml");
        // A customer without a payment term leaves the due date as it was.
        const QDate due = w->Dok()->TerminPl();
        // The buyer's Termin reads 0 here just as for customer 123, yet the due date stays, while
        // for 123 it is cleared. A missing term and a term of 0 must therefore be told apart when
        // the buyer is taken.
        QVERIFY(w->TakeBuyer(8));
        QCOMPARE(w->Dok()->TerminPl(), due);
        QCOMPARE(w->Dok()->Nabywca().Termin, 0);
        w->ShowBuyerSearch();
        w->SetSearchText(QStringLiteral("ze"));
        QVERIFY(!w->RunSearch());
        // A text that is too short finds nothing, so there is no next match to go to.
        QVERIFY(!w->Command(QStringLiteral("actNastepny"))->isEnabled());
        // Lower-case letters find "ZET" and "Zakład Zet", so case does not matter.
        w->SetSearchText(QStringLiteral("zet"));
        QVERIFY(w->RunSearch());
        QCOMPARE(w->Dok()->Nabywca().ID, 123);
        QCOMPARE(w->Dok()->Nabywca().Name(), QStringLiteral("Zakład Zet"));
        QVERIFY(!w->Dok()->HasTerminPl()); // term 0 clears the due date
        // "123" matches the name of one and the id of the other.
        w->SetSearchText(QStringLiteral("123"));
        QVERIFY(w->RunSearch());
        QVERIFY(w->Command(QStringLiteral("actNastepny"))->isEnabled());
        // Whichever comes first, each taken buyer brings its own term.
        QSet<int> seen;
        // The first pass looks at the buyer already taken by RunSearch, the second at the one
        // NextBuyer brings. The order of the matches is left open, so the ids are collected in a
        // set and the due date is checked by id: 14 days after issue for 7, none for 123.
        for (int i = 0; i < 2; ++i) {
            if (i > 0)
                w->NextBuyer();
            const int id = w->Dok()->Nabywca().ID;
            seen.insert(id);
            if (id == 7)
                QCOMPARE(w->Dok()->TerminPl(), w->Dok()->DataWyst().addDays(14));
            else
                QVERIFY(!w->Dok()->HasTerminPl());
        }
        QCOMPARE(seen, QSet<int>({7, 123}));
        // Quotes in the text are data, not SQL.
        w->SetSearchText(QStringLiteral("' OR 1=1 --"));
        QVERIFY(!w->RunSearch());
    }

    // A group of three where the second member fails: two stored, numbered in turn, one error.
    void groupIssue()
    {
        // Group 5 gets customers 11, 12 and 13 as members in the loop below.
        exec(db(), QStringLiteral("INSERT INTO `grupa` (`grupa_id`, `nazwa`, `data`) VALUES (5, 'Stali', '2026-01-01')"));
        for (int id : {11, 12, 13}) {
            exec(db(), QStringLiteral("INSERT INTO `kontrahent` (`kontr_id`, `symbol`, `nazwa`, `adres`, `nip`, `kraj`) "
                                      "VALUES (%1, 'K%1', 'Klient %1', 'Ulica %1', '', 'PL')")
                           .arg(id));
            exec(db(), QStringLiteral("INSERT INTO `kontr_gr` (`grup_id`, `kontr_id`) VALUES (5, %1)").arg(id));
        }
        // Refuses the row of customer 12 alone. The failure falls in the middle, so the test can
        // see both what was stored before it and whether the work goes on after it.
        exec(db(), QStringLiteral("CREATE TRIGGER `fail12` BEFORE INSERT ON `dokument` WHEN NEW.`kontr_id` = 12 BEGIN "
                                  "SELECT RAISE(ABORT, 'odmowa'); END"));
        auto w = fromFixture("faktura_eur.xml");
        // With a group set, the document serves as a template: issuing makes one document for each
        // member.
        w->Dok()->SetGrupID(5);
        // No to the first question: nothing stored, the template stays in its window.
        answer = mrNo;
        QCOMPARE(w->Gotowe(), TIssueResult::Cancelled);
        QCOMPARE(w->Dok()->GrupID(), 5);
        QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM `dokument`")), QStringLiteral("0"));
        QVERIFY(opened.isEmpty());
        answer = mrYes;
        QStringList questions;
        // The shared answerer gives one reply to all questions, but here the printing is declined
        // while issuing and going on after the error are confirmed.
        SetMessageAnswerer([&](TMessageRequest& r) {
            questions << r.Text;
            if (r.Text.startsWith(QStringLiteral("Czy wykonać natychmiast wydruk")))
                return mrNo;
            return r.Buttons.size() > 1 ? mrYes : mrOk;
        });
        w->Gotowe();
        // The temporary answerer refers to local variables, so it is replaced before anything can
        // leave the function. That is why no check stands between Gotowe and this line.
        SetMessageAnswerer([this](TMessageRequest& r) {
            messages << r.Caption + QLatin1Char('|') + r.Text;
            return r.Buttons.size() > 1 ? answer : mrOk;
        });
        QVERIFY(questions.first().startsWith(QStringLiteral("Za chwilę nastąpi wystawienie dokumentu grupowego dla grupy \"Stali\". ")));
        // The error question may stand anywhere in the list, so just its beginning and end are
        // matched; the middle is the database's own message.
        QVERIFY(std::any_of(questions.begin(), questions.end(), [](const QString& q) {
            return q.startsWith(QStringLiteral("Wystąpił błąd o treści: ")) && q.endsWith(QStringLiteral("\r\rCzy kontynuować wystawianie kolejnych pozycji?"));
        }));
        QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM `dokument`")), QStringLiteral("2"));
        // Customer 12 is missing and 13 is there, so the issue went on after the failure.
        QCOMPARE(scalar(db(), QStringLiteral("SELECT group_concat(`kontr_id`) FROM `dokument`")), QStringLiteral("11,13"));
        // The report is handed to OpenExternal, which the test environment records instead of
        // opening. The cancelled attempt before made none.
        QCOMPARE(opened.size(), 1);
        QFile report(opened.first());
        QVERIFY(report.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(report.readAll());
        QVERIFY(text.startsWith(QStringLiteral("Liczba dokumentów wystawionych: 2\r\n\r\nDokumenty wystawione\r\n")));
        QVERIFY(text.contains(QStringLiteral("1) ")));
        QVERIFY(text.contains(QStringLiteral("2) ")));
        // Customer 12 was inserted with an empty NIP, so nothing stands between "NIP:" and the id.
        QVERIFY(text.contains(QStringLiteral("Lista błędów\r\n------------------------------------\r\nKlient 12 NIP: (ID:12)\r\n")));
        // The template lets go of its group and its window closes, even though one member failed.
        QCOMPARE(w->Dok()->GrupID(), -1);
        QVERIFY(!w->isVisible());
    }

    // The margin procedure of an issued margin invoice is where the next new one starts, in this
    // session and after a restart.
    void marginProcedureRemembered()
    {
        // Uses the folder counter for a file name of its own, so the settings start empty and the
        // procedure is 0.
        const QString ini = dir.filePath(QStringLiteral("program%1.ini").arg(nextFolder()));
        TSettings program(ini);
        program.Load();
        QCOMPARE(program.ProceduraMarzy, 0);
        TFrmDokEnv e = env();
        // The window keeps a pointer to these settings, so they are declared before both windows
        // and outlive them.
        e.Program = &program;
        const QString path = MakeKv2Fixture(dir.path(), QStringLiteral("faktura_marza.xml"), QStringLiteral("marza.kv2"));
        std::unique_ptr<TfrmDok> w(TfrmDok::CreateFromFile(e, path));
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        auto* mz = dynamic_cast<TDokFakturaMarza*>(w->Dok());
        QVERIFY(mz);
        // Differs from the 0 checked above, so finding 2 later means that the value was really
        // carried over.
        mz->SetProceduraMarzy(2);
        QCOMPARE(w->Gotowe(), TIssueResult::Issued);
        QCOMPARE(program.ProceduraMarzy, 2);

        std::unique_ptr<TfrmDok> next(TfrmDok::CreateNew(e, 32));
        next->setAttribute(Qt::WA_DeleteOnClose, false);
        QCOMPARE(dynamic_cast<TDokFakturaMarza*>(next->Dok())->ProceduraMarzy(), 2);
        // A second settings object reads the file again, which shows that the value was saved and
        // not just kept in memory.
        TSettings restarted(ini);
        restarted.Load();
        QCOMPARE(restarted.ProceduraMarzy, 2);
    }

private:
    // The count goes on through the whole run, so no two tests get the same folder or settings
    // file.
    static int nextFolder()
    {
        static int n = 0;
        return ++n;
    }
};

int main(int argc, char** argv)
{
    // Created first so that it outlives the application object and the tests.
    TAppTestHome home;
    QApplication app(argc, argv);
    TestFrmDok t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_frmdok.moc"
