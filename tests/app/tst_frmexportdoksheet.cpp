/*
 * Tests the choice of export file, period, separator and currency, then a whole export started
 * from the main window, and last the dental export dialog. The parameter tests click the dialog's
 * radio buttons by caption and read the outcome from Params(), which takes today's date as an
 * argument, so the expected ranges can be fixed. The export test replaces the modal dialogs and
 * the file name prompt with lambdas that record what they were asked. Two tests install a message
 * answerer that writes to their own local list, and they remove it before they end.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include "app/dialogs/frmdentalexport.h"
#include "app/dialogs/frmexportdoksheet.h"
#include "app/maintenance/frmsettings.h"
#include "app/shell/frmmain.h"
#include "app/widgets/messagedlg.h"
#include "app/wiring/exportwiring.h"
#include "document/variablelist.h"
#include "storage/connection.h"
#include "masterdata/dictionaries.h"
#include "support/apptestenv.h"

namespace {

// Finds a radio button by its exact caption, Polish letters included, and gives null when none
// matches. The callers click the result at once, so a caption changed in the dialog has to be
// changed in the test rows too.
QRadioButton* radio(QWidget& w, const QString& text)
{
    for (QRadioButton* r : w.findChildren<QRadioButton*>())
        if (r->text() == text)
            return r;
    return nullptr;
}

} // namespace

class TestFrmExportDokSheet : public QObject {
    Q_OBJECT
public:
    // Takes the test home by reference, so the home has to outlive this object; main() declares it
    // first for that reason.
    explicit TestFrmExportDokSheet(TAppTestHome& home) : m_home(home) {}

private:
    TAppTestHome& m_home;

private slots:
    void params_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("period");
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("cells");
        // With 15 March 2026 as today, the current month runs from 1 to 31 March, so the end is
        // the month's last day and not today.
        QTest::newRow("JPK-FA preset: this month in PLN") << 1 << "Bieżący miesiąc" << 0 << "Średnik" << QDate(2026, 3, 1)
                                                          << QDate(2026, 3, 31) << "PLN" << ";";
        // Index 11 is December. December 2026 has not come yet on 15 March 2026, so the month is
        // taken from 2025.
        QTest::newRow("December in March is last year's") << 2 << "Wybrany miesiąc" << 11 << "Średnik" << QDate(2025, 12, 1)
                                                          << QDate(2025, 12, 31) << "" << ";";
        // The sheet keeps "Tylko wskazana waluta" as JPK-FA left it.
        QTest::newRow("current year ends today") << 0 << "Bieżący rok" << 0 << "Tabulator" << QDate(2026, 1, 1)
                                                 << QDate(2026, 3, 15) << "PLN" << "\t";
        // "Inny:" is chosen but nothing is typed beside it, and the cells are then separated by a
        // semicolon.
        QTest::newRow("other separator left empty is a semicolon") << 0 << "Bieżący miesiąc" << 0 << "Inny:" << QDate(2026, 3, 1)
                                                                   << QDate(2026, 3, 31) << "PLN" << ";";
    }
    void params()
    {
        QFETCH(int, kind);
        QFETCH(QString, period);
        QFETCH(int, month);
        QFETCH(QString, separator);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, currency);
        QFETCH(QString, cells);
        TfrmExportDokSheet d;
        QCOMPARE(d.Kinds()->currentRow(), 1);
        // The sheet's caption names the separator it writes by default, a semicolon.
        QVERIFY(d.Kinds()->item(0)->text().contains(QStringLiteral("średnikiem")));
        // The file kind goes first, because changing it can replace a period the new kind does not
        // offer. A period clicked earlier could be lost.
        d.Kinds()->setCurrentRow(kind);
        radio(d, period)->click();
        radio(d, separator)->click();
        // The month list is the first combo box among the dialog's children. Rows with another
        // period pass 0 here, which does not enter their dates.
        d.findChildren<QComboBox*>().at(0)->setCurrentIndex(month);
        const TExportParams p = d.Params(QDate(2026, 3, 15));
        // List rows and FileType values part ways after the second: row 0 gives 0, row 1 gives 1,
        // but row 2 gives 3. A new row in the list has to keep this mapping in step.
        QCOMPARE(int(p.FileType), kind == 0 ? 0 : kind == 1 ? 1 : kind + 1);
        QCOMPARE(p.FromDate, from);
        QCOMPARE(p.ToDate, to);
        QCOMPARE(p.DokCurrency, currency);
        QCOMPARE(p.CellSeparator, cells);
        // Only the sheet takes its own options.
        for (QCheckBox* c : d.findChildren<QCheckBox*>())
            if (c->text() == QStringLiteral("Tylko niezapłacone"))
                QCOMPARE(c->isEnabled(), kind == 0);
    }

    // The VAT register files take one month (the quarterly one also a quarter); no other period
    // can be chosen for them, and a period chosen for another file falls back to this month.
    void vatRegisterPeriods_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("enabled");
        // These two periods are offered for all three kinds tested here; each row adds what its
        // kind allows beyond them.
        const QStringList months{"Bieżący miesiąc", "Wybrany miesiąc"};
        QTest::newRow("CSV") << 0 << (months + QStringList{"Wszystko od początku", "Bieżący rok", "Dowolny okres"});
        QTest::newRow("JPK-V7M") << 2 << months;
        QTest::newRow("JPK-V7K") << 3 << (months + QStringList{"Wybrany kwartał"});
    }

    void vatRegisterPeriods()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, enabled);
        TfrmExportDokSheet d;
        // Starts from a free period on the sheet, which the VAT register files do not offer, so
        // the switch to the tested kind has to move the choice as well as disable the button.
        d.Kinds()->setCurrentRow(0);
        radio(d, QStringLiteral("Dowolny okres"))->click();
        d.Kinds()->setCurrentRow(kind);
        QStringList on;
        // The periods share the dialog with other radio groups, so the captions of those groups
        // are filtered out. A new option in one of them has to be added to this list, or it would
        // be counted as a period.
        for (QRadioButton* r : d.findChildren<QRadioButton*>())
            if (r->group() && r->isEnabled() && !QStringList{"Średnik", "Przecinek", "Tabulator", "Inny:", "Zachowuj",
                                                               "Zamień na odstępy", "Zamień na przecinki"}.contains(r->text()))
                on << r->text();
        // Both lists are sorted because the order of the buttons in the dialog does not matter
        // here.
        on.sort();
        enabled.sort();
        QCOMPARE(on, enabled);
        const TExportParams p = d.Params(QDate(2026, 3, 15));
        // The period left after the switch has to be valid for the new kind, without another click
        // by the user.
        QVERIFY2(ExportPeriodError(p).isEmpty(), qPrintable(ExportPeriodError(p)));
        if (kind != 3)
            return;
        radio(d, QStringLiteral("Wybrany kwartał"))->click();
        // The second combo box holds the quarters, and index 1 is April to June. On 15 March 2026
        // that quarter has not begun, so the expected range is 1 April to 30 June 2025.
        d.findChildren<QComboBox*>().at(1)->setCurrentIndex(1);
        const TExportParams q = d.Params(QDate(2026, 3, 15));
        QCOMPARE(q.FromDate, QDate(2025, 4, 1));
        QCOMPARE(q.ToDate, QDate(2025, 6, 30));
        QVERIFY(ExportPeriodError(q).isEmpty());
    }

    void variantShown_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("period");
        QTest::addColumn<int>("index");
        // Year 0 leaves the year box as the dialog set it. The index counts months or quarters
        // from 0, depending on the period.
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("shown");
        // A month or a quarter, of the latest year or of a chosen one: the variant of that period.
        QTest::newRow("monthly, this month") << 2 << "Bieżący miesiąc" << 0 << 0 << "JPK_V7M (3)";
        // Index 2 with year 2021 means March 2021, so Params() has to start on 1 March 2021.
        QTest::newRow("monthly, March 2021") << 2 << "Wybrany miesiąc" << 2 << 2021 << "JPK_V7M (1)";
        QTest::newRow("quarterly, first quarter of 2025") << 3 << "Wybrany kwartał" << 0 << 2025 << "JPK_V7K (2)";
        QTest::newRow("quarterly, the latest chosen quarter") << 3 << "Wybrany kwartał" << 1 << 0 << "JPK_V7K (3)";
        QTest::newRow("the sheet shows none") << 0 << "Dowolny okres" << 0 << 0 << "";
    }
    void variantShown()
    {
        QFETCH(int, kind);
        QFETCH(QString, period);
        QFETCH(int, index);
        QFETCH(int, year);
        QFETCH(QString, shown);
        TfrmExportDokSheet d;
        // The dialog must really be shown, since isVisible() is false for a label in a hidden
        // window and the check below would fail for the rows that expect a variant.
        d.show();
        d.Kinds()->setCurrentRow(kind);
        radio(d, period)->click();
        const QList<QComboBox*> boxes = d.findChildren<QComboBox*>();
        if (period == QStringLiteral("Wybrany miesiąc"))
            boxes.at(0)->setCurrentIndex(index);
        if (period == QStringLiteral("Wybrany kwartał"))
            boxes.at(1)->setCurrentIndex(index);
        if (year)
            d.findChild<QSpinBox*>(QStringLiteral("spnRokOkresu"))->setValue(year);
        if (year) {
            const TExportParams p = d.Params(QDate::currentDate());
            // A month index maps to index + 1, a quarter index to the quarter's first month:
            // quarter 0 gives 0 * 3 + 1 = 1, so January.
            QCOMPARE(p.FromDate, QDate(year, period == QStringLiteral("Wybrany miesiąc") ? index + 1 : index * 3 + 1, 1));
            QVERIFY2(ExportPeriodError(p).isEmpty(), qPrintable(ExportPeriodError(p)));
        }
        QCOMPARE(d.VariantLabel()->isVisible(), !shown.isEmpty());
        if (shown.isEmpty())
            return;
        QVERIFY2(d.VariantLabel()->text().contains(shown), qPrintable(d.VariantLabel()->text()));
        // KSeF is mentioned for variant (3) and must be absent for the older ones.
        QCOMPARE(d.VariantLabel()->text().contains(QStringLiteral("KSeF")), shown.endsWith(QLatin1String("(3)")));
        // The file list writes the same variant with a hyphen, so "JPK_V7M (3)" is looked up as
        // "JPK-V7M (3)". The replacement works on a copy because replace() changes the string it
        // is called on.
        QVERIFY(d.Kinds()->item(kind)->text().startsWith(QString(shown).replace(QLatin1Char('_'), QLatin1Char('-'))));
        // Screenshots are saved when the variable names a folder; the row's tag keeps the pictures
        // of different rows apart.
        if (qEnvironmentVariableIsSet("KV_SCREENSHOTS"))
            d.grab().save(qEnvironmentVariable("KV_SCREENSHOTS") + QStringLiteral("/eksport_%1.png").arg(QTest::currentDataTag()));
    }

    // The currency list is the currency dictionary's; a JPK file without the seller's town
    // opens the settings until it is given, and cancelling them stops the export.
    void currenciesAndMissingTown()
    {
        QStringList messages;
        SetMessageAnswerer([&](TMessageRequest& r) {
            messages << r.Text;
            return mrOk;
        });
        TfrmMain w(m_home.Environment(QStringLiteral("export")));
        w.FirstShow();
        QVERIFY(w.Connected());
        QSqlDatabase db = w.Db().MainADConnection().Db();
        // Adds a currency of the test's own, so finding XTS in the dialog shows that the list is
        // read from the dictionary.
        SaveDictRow(db, TDictKind::Waluta, QVariant(),
                    {QStringLiteral("XTS"), QStringLiteral("waluta próbna"), QStringLiteral("¤"), 3, 8,
                     QStringLiteral(" "), QStringLiteral(",")});
        // The missing town is what makes the JPK export open the settings.
        w.DbMain()->SetStr(QStringLiteral("SprzedMiejscowosc"), QString());

        TfrmExportDokSheet dialog(&w);
        QStringList listed;
        // Stands in for the modal run: notes the currencies offered, picks the JPK-FA row and
        // accepts. It runs again on the second export and adds to the same list, so the size of
        // that list is compared before then.
        dialog.Exec = [&](QDialog&) {
            for (int i = 0; i < dialog.Currencies()->count(); ++i)
                listed << dialog.Currencies()->itemText(i);
            dialog.Kinds()->setCurrentRow(1);
            return int(QDialog::Accepted);
        };
        int settingsShown = 0;
        QString town;
        w.SettingsDialogHook = [&](TfrmSettings& s) {
            ++settingsShown;
            // Opened where the town is typed: Sprzedawca, Szczegółowe.
            QCOMPARE(s.Pages()->tabText(s.Pages()->currentIndex()), QStringLiteral("Sprzedawca"));
            QCOMPARE(s.SellerPages()->tabText(s.SellerPages()->currentIndex()), QStringLiteral("Szczegółowe"));
            // The hook plays two users. While town is empty it cancels the settings; once the test
            // has set it, the hook types the town and presses OK.
            if (town.isEmpty()) {
                s.reject();
                return;
            }
            qobject_cast<QLineEdit*>(s.Field(QStringLiteral("SprzedMiejscowosc")))->setText(town);
            s.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        };
        QStringList proposed;
        // Records the proposed name and returns no name, so the test can see whether the export
        // got as far as asking for a file.
        w.SaveFileName = [&](const QString& name) {
            proposed << name;
            return QString();
        };
        // First run: the settings are cancelled, so the export has to stop with its message before
        // a file name is proposed.
        RunDocumentExport(w, dialog);
        QVERIFY(listed.contains(QStringLiteral("PLN")) && listed.contains(QStringLiteral("EUR")));
        QVERIFY(listed.contains(QStringLiteral("XTS")));
        QCOMPARE(listed.size(), LoadDictRows(db, TDictKind::Waluta).size());
        QCOMPARE(dialog.Currencies()->currentText(), QStringLiteral("PLN"));
        QCOMPARE(settingsShown, 1);
        QVERIFY(messages.filter(QStringLiteral("Wejdź na kartę Sprzedawca")).size() == 1);
        QCOMPARE(messages.last(), QStringLiteral("Eksportowanie dokumentów przerwane przez użytkownika."));
        QVERIFY(proposed.isEmpty());

        town = QStringLiteral("Łódź");
        // Second run: the town is still missing, so the settings open once more, and the counter
        // reaches 2 over both runs. This time the town is stored and the export goes on to the
        // file name.
        RunDocumentExport(w, dialog);
        QCOMPARE(settingsShown, 2);
        QCOMPARE(w.DbMain()->GetStr(QStringLiteral("SprzedMiejscowosc")), town);
        QCOMPARE(proposed.size(), 1);
        QVERIFY(proposed.first().endsWith(QStringLiteral("_PLN.xml")));
        // The answerer holds a reference to the local message list, so it is removed before that
        // list goes out of scope.
        SetMessageAnswerer({});
    }

    // The dental dialog: presets of the command and of each document, the code of the region,
    // the forced rate, and OK refused for a NEM figure that is no number.
    void dentalDialog()
    {
        QStringList messages;
        SetMessageAnswerer([&](TMessageRequest& r) {
            messages << r.Text;
            return mrOk;
        });
        TfrmDentalExport d;
        d.Reset(QStringLiteral("/home/ala/Pulpit"));
        // The folder handed to Reset() is the parent; the dialog appends its own subfolder to it.
        QCOMPARE(d.Folder(), QStringLiteral("/home/ala/Pulpit/Eksport dokumentów"));
        QCOMPARE(d.Regions()->count(), 17);
        QCOMPARE(d.Regions()->currentText(), QStringLiteral("BE  = Berlin"));
        QCOMPARE(d.Field("edtCenaNEM")->text(), QStringLiteral("0"));
        // The values are given by position: the second comes back as LaborID, and the fourth,
        // "12,50" with a decimal comma, as a NEM price of 12.5.
        d.Fill({QStringLiteral("Faktura VAT 1-2026.xml"), QStringLiteral("5260001246"), QStringLiteral("A-1"),
                QStringLiteral("12,50"), QStringLiteral("0")});
        d.Regions()->setCurrentIndex(7);
        TDentalParams p = d.Params();
        QCOMPARE(p.Region, QStringLiteral("MVO"));
        QCOMPARE(p.NemPrice, Money::parse(QStringLiteral("12.5")));
        QCOMPARE(p.LaborID, QStringLiteral("5260001246"));
        // Without the check mark there is no forced rate and the list of rates is disabled.
        // Ticking the box enables the list, and a rate is available without a further choice.
        QVERIFY(!d.ForcedRate());
        QVERIFY(!d.Rates()->isEnabled());
        d.ForceRate()->setChecked(true);
        QVERIFY(d.Rates()->isEnabled() && d.Rates()->count() > 0);
        QVERIFY(d.ForcedRate().has_value());

        d.Field("edtWartoscNEM")->setText(QStringLiteral("dużo"));
        d.accept();
        // The refused accept() leaves the result at Rejected, which is 0 and also the value of a
        // dialog that has not finished.
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(messages, QStringList{QStringLiteral("Nieprawidłowa liczba w polu \"Wartość NEM\".")});
        // A space between thousands and a decimal comma are accepted as a number.
        d.Field("edtWartoscNEM")->setText(QStringLiteral("1 234,5"));
        d.accept();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        d.findChild<QPushButton*>(QStringLiteral("btnPomin"))->click();
        // Skipping a document has its own result code, so the caller can tell it from OK and from
        // Cancel.
        QCOMPARE(d.result(), TfrmDentalExport::Skipped);
        SetMessageAnswerer({});
    }
};

// Written out because the test object needs the home in its constructor, which QTEST_MAIN cannot
// pass. Locals are destroyed in reverse order, so the home goes last, after the test and the
// application that use it.
int main(int argc, char* argv[])
{
    TAppTestHome home;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kalVERO 2"));
    TestFrmExportDokSheet t(home);
    return QTest::qExec(&t, argc, argv);
}
#include "tst_frmexportdoksheet.moc"
