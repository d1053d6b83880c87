#include <QtTest>

#include "ksef/ksefqr.h"
#include "ksef/ksefstore.h"
#include "support/ksefdocs.h"

namespace {

struct TRun {
    int status = -1;
    QString out, err;
};

TRun Cli(const QStringList& args)
{
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kalvero2-cli"), args);
    TRun r;
    if (!p.waitForFinished(60000))
        return r;
    r.status = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The command-line tool writes the FA(3) file of a stored document (keeping it with the
// document), prints the link of what is kept, writes the file of a document file, and refuses
// kinds that do not go to the system.
class TstKsefCli : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void commands()
    {
        TKsefDocs docs;
        auto inv = docs.Make(30, QStringLiteral("PLN"), false);
        const QString dbFile = docs.db().databaseName();
        const QString id = QString::number(inv->Dok()->ID());
        const QString out = m_dir.filePath("faktura.xml");

        // Nothing kept yet.
        TRun r = Cli({"ksef", "qr", dbFile, id});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains("nie ma jeszcze zapisanego pliku e-faktury"), qPrintable(r.err));

        r = Cli({"ksef", "xml", dbFile, id, out});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        const QByteArray fa3 = ReadAll(out);
        QCOMPARE(Fa3SchemaErrors(out), QString());
        QCOMPARE(TKsefStore(docs.db()).Load(inv->Dok()->ID())->Fa3, fa3);

        r = Cli({"ksef", "qr", dbFile, id});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out.trimmed(), KsefQr::InvoiceLink(TKsefEnv::Production, "5260001246", QDate(2026, 3, 10), fa3));

        // Written again the unchanged document keeps its bytes.
        QCOMPARE(Cli({"ksef", "xml", dbFile, id, out}).status, 0);
        QCOMPARE(ReadAll(out), fa3);

        // The correction of an accepted invoice names its KSeF number, read from the database.
        const QString nr = QStringLiteral("5260001246-20260310-0100001AF629-AF");
        TKsefStore(docs.db()).SetKsefNumber(inv->Dok()->ID(), nr);
        TDokLoader kor(docs.services);
        kor.OpenNew(230);
        kor.Dok()->Assign(inv->Dok());
        kor.Dok()->SetDataWyst(QDate(2026, 3, 20));
        kor.Dok()->Towary().Item(0)->SetIlosc(5);
        docs.issue(kor);
        const QString korOut = m_dir.filePath("korekta.xml");
        r = Cli({"ksef", "xml", dbFile, QString::number(kor.Dok()->ID()), korOut});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY(ReadAll(korOut).contains("<NrKSeFFaKorygowanej>" + nr.toUtf8() + "</NrKSeFFaKorygowanej>"));
        QCOMPARE(Fa3SchemaErrors(korOut), QString());

        // A document file: written, nothing stored; the corrected number given as an option.
        const QString file = m_dir.filePath("korekta.kv2.xml");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(kor.Dok()->SaveToString().toUtf8());
        }
        const QString fileOut = m_dir.filePath("z-pliku.xml");
        r = Cli({"ksef", "xml", file, fileOut, "--corrected-ksef", nr});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QCOMPARE(Fa3SchemaErrors(fileOut), QString());
        QVERIFY(ReadAll(fileOut).contains(nr.toUtf8()));

        // A receipt does not go to KSeF.
        auto receipt = docs.newDok(10, QStringLiteral("PLN"), false);
        TKsefDocs::line(*receipt->Dok(), QStringLiteral("Kawa"), 1, "8", TKsefDocs::m("0.23"));
        docs.issue(*receipt);
        r = Cli({"ksef", "xml", dbFile, QString::number(receipt->Dok()->ID()), m_dir.filePath("paragon.xml")});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains("nie jest fakturą przesyłaną do KSeF"), qPrintable(r.err));
        QVERIFY(!QFile::exists(m_dir.filePath("paragon.xml")));
        QCOMPARE(Cli({"ksef", "qr", dbFile, QString::number(receipt->Dok()->ID())}).status, 1);
    }
};

QTEST_GUILESS_MAIN(TstKsefCli)
#include "tst_ksefcli.moc"
