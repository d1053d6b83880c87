/*
 * Fills in the export dialog through its widgets, calls accept() directly and reads back the
 * result, the file path and the stored settings. The first test hands one in-memory settings
 * object to two dialogs in turn, so the second shows what the first one stored. The other test
 * passes no settings at all.
 */
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include "app/dialogs/frmexportdok.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/variablelist.h"
#include "support/doktestfiles.h"

class TestFrmExportDok : public QObject {
    Q_OBJECT
private slots:
    // The proposed path, the remembered choices, and what OK stores.
    void proposesAndRemembers()
    {
        QTemporaryDir dir;
        auto l = OpenTestDocument("faktura_eur.xml");
        TMemSettings db;
        TfrmExportDok dlg(QStringLiteral("PDF"), *l->Dok(), &db, dir.path());
        QVERIFY(dlg.PathEdit()->text().startsWith(dir.path() + QLatin1Char('/')));
        QVERIFY(dlg.PathEdit()->text().endsWith(QLatin1String(".pdf")));
        // A slash from the document number would split the proposed name into a folder and a file.
        QVERIFY(!dlg.PathEdit()->text().contains(QLatin1String("12/2026")));
        QVERIFY(dlg.TextButton()->isChecked());
        QCOMPARE(dlg.MarkGroup()->isEnabled(), l->Dok()->ShowOrigCopy());
        QVERIFY(dlg.ConversionBox()->isEnabled()); // EUR

        dlg.PathEdit()->setText(dir.filePath(QStringLiteral("Faktura źródło & co.htm")));
        dlg.MarkButton(1)->setChecked(true);
        dlg.ConversionBox()->setChecked(true);
        dlg.accept();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // The typed extension .htm gives way to the .pdf of the chosen format, while the spaces,
        // the ampersand and the Polish letters of the name stay.
        QCOMPARE(dlg.FilePath(), dir.filePath(QStringLiteral("Faktura źródło & co.pdf")));
        QCOMPARE(db.GetStr(QStringLiteral("DefaultExportPdfPath")), dir.path());
        QCOMPARE(db.GetInt(QStringLiteral("DefaultExportPrintMode")), 1);
        QVERIFY(db.GetBool(QStringLiteral("DefaultExportDisableCurrencyConvert")));
        if (l->Dok()->ShowOrigCopy())
            QCOMPARE(dlg.PrintMode(), TPrintMode::Copy);

        // The next export starts from the remembered folder and choices.
        TfrmExportDok again(QStringLiteral("PDF"), *l->Dok(), &db, QStringLiteral("/nonexistent"));
        // The folder passed to this dialog does not exist, so a path under dir can come only from
        // the settings.
        QVERIFY(again.PathEdit()->text().startsWith(dir.path()));
        QVERIFY(again.MarkButton(1)->isChecked());
        QVERIFY(again.ConversionBox()->isChecked());
    }

    void refusesMissingFolder()
    {
        auto l = OpenTestDocument("faktura_eur.xml");
        TfrmExportDok dlg(QStringLiteral("HTML"), *l->Dok(), nullptr, QStringLiteral("/tmp"));
        QVERIFY(dlg.PathEdit()->text().endsWith(QLatin1String(".html")));
        QVERIFY(!dlg.TextButton());
        dlg.PathEdit()->setText(QStringLiteral("/nonexistent/folder/x.html"));
        // Queued before accept(), because the refusal opens a modal message whose own event loop
        // would hold the test. The timer fires inside that loop and closes the box.
        QTimer::singleShot(0, [] {
            if (QWidget* box = QApplication::activeModalWidget())
                box->close();
        });
        dlg.accept();
        QVERIFY(dlg.result() != int(QDialog::Accepted));
    }
};

QTEST_MAIN(TestFrmExportDok)
#include "tst_frmexportdok.moc"
