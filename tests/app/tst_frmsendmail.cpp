/*
 * Checks the dialog that collects the options for mailing a sales document: what it shows at
 * first, which fields enable each other, what accepting returns and remembers, and which
 * recipients it refuses. Settings are held in memory and passed to two dialogs in turn, so the
 * second shows what the first stored. Nothing is sent; the tests end at the options.
 */
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "app/dialogs/frmsendmail.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/variablelist.h"
#include "support/doktestfiles.h"

namespace {

// Closes the message box the next accept shows; returns whether there was one.
void closeNextBox(bool* shown)
{
    // Has to be called before accept, which blocks while its message box is open. The zero timer
    // fires in the box's own event loop, where the box is the active modal widget.
    QTimer::singleShot(0, [shown] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            *shown = true;
            box->close();
        }
    });
}

} // namespace

class TestFrmSendMail : public QObject {
    Q_OBJECT
private slots:
    void fillsAndRemembers()
    {
        // Keeps the loaded document alive; the dialogs below are built on it.
        auto l = OpenTestDocument("faktura_eur.xml");
        TMemSettings db;
        TfrmSendMail dlg(*l->Dok(), {QStringLiteral("klient@example.com"), QStringLiteral("Klient <GmbH>")}, &db);
        QCOMPARE(dlg.ToEdit()->text(), QStringLiteral("klient@example.com"));
        QCOMPARE(dlg.ToNameEdit()->text(), QStringLiteral("Klient <GmbH>"));
        QVERIFY(!dlg.CopyBox()->isChecked());
        QVERIFY(!dlg.CopyToEdit()->isEnabled());
        QVERIFY(dlg.BodyEdit()->toPlainText().startsWith(QStringLiteral("W załączeniu przesyłam dokument:\n")));
        // With empty settings the dialog starts from PDF and a plain text body.
        QVERIFY(dlg.FormatButton(QStringLiteral("PDF"))->isChecked());
        QVERIFY(dlg.TextButton()->isChecked());
        QVERIFY(dlg.ConversionBox()->isEnabled());

        dlg.CopyBox()->setChecked(true);
        QVERIFY(dlg.CopyToEdit()->isEnabled());
        dlg.CopyToEdit()->setText(QStringLiteral("ksiegowa@example.com"));
        dlg.CopyToNameEdit()->setText(QStringLiteral("Księgowa"));
        dlg.SubjectEdit()->setText(QStringLiteral("Faktura [Numer]"));
        // HTML rules out the choice of a plain text body, so that button is disabled and the
        // options report Html.
        dlg.FormatButton(QStringLiteral("HTML"))->setChecked(true);
        QVERIFY(!dlg.TextButton()->isEnabled());
        dlg.ReceiptBox()->setChecked(true);
        dlg.accept();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        const TDokMailOptions o = dlg.Options();
        QVERIFY(o.Html);
        QVERIFY(o.DispositionNotification);
        QVERIFY(o.Cc.has_value());
        QCOMPARE(o.Cc->Name, QStringLiteral("Księgowa"));
        QCOMPARE(o.Subject, QStringLiteral("Faktura [Numer]"));
        QCOMPARE(db.GetStr(QStringLiteral("DefaultSendAttachmentFormat")), QStringLiteral("HTML"));
        QCOMPARE(db.GetStr(QStringLiteral("DefaultSendCCMailAddress")), QStringLiteral("ksiegowa@example.com"));

        // The next message starts from the remembered choices; the copy box starts unticked.
        TfrmSendMail again(*l->Dok(), {}, &db);
        QVERIFY(again.FormatButton(QStringLiteral("HTML"))->isChecked());
        QVERIFY(again.ReceiptBox()->isChecked());
        QVERIFY(!again.CopyBox()->isChecked());
        QCOMPARE(again.CopyToEdit()->text(), QStringLiteral("ksiegowa@example.com"));
    }

    void refusesBadRecipient_data()
    {
        QTest::addColumn<QString>("to");
        QTest::newRow("empty") << QStringLiteral("   ");
        QTest::newRow("name instead of address") << QStringLiteral("Jan Kowalski");
        // A line break would end the address header and turn the rest into a header of its own, so
        // such an address must be refused.
        QTest::newRow("header in the address") << QStringLiteral("a@b.pl\r\nBcc: c@d.pl");
    }
    void refusesBadRecipient()
    {
        QFETCH(QString, to);
        auto l = OpenTestDocument("faktura_eur.xml");
        TfrmSendMail dlg(*l->Dok(), {to, QString()}, nullptr);
        bool shown = false;
        closeNextBox(&shown);
        dlg.accept();
        // Shows that the refusal was announced; the result alone could not tell a silent refusal
        // from one with a message.
        QVERIFY(shown);
        QVERIFY(dlg.result() != int(QDialog::Accepted));
    }
};

QTEST_MAIN(TestFrmSendMail)
#include "tst_frmsendmail.moc"
