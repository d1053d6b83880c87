/*
 * Saves a changed printer configuration, reads it back through a second object, and then hands the
 * loader damaged files to see them rejected. Both tests work in a QTemporaryDir of their own.
 */
#include <QFile>
#include <QPageLayout>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include "output/printersetup.h"

class TestPrinterSetup : public QObject {
    Q_OBJECT
private slots:
    void savedSettingsComeBack()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("kalVERO 2"));
        {
            // The inner scope ends this object before a second one loads, so the values checked
            // later can come only from the file.
            PrinterSetup setup(folder);
            QVERIFY(!setup.load()); // no file yet: defaults
            QPrinter* p = setup.printer();
            p->setPageSize(QPageSize(QPageSize::A5));
            p->setPageOrientation(QPageLayout::Landscape);
            // Four different margins make two swapped sides show up.
            p->setPageMargins(QMarginsF(5, 6, 7, 8), QPageLayout::Millimeter);
            p->setCopyCount(3);
            p->setColorMode(QPrinter::GrayScale);
            setup.save();
        }
        QCOMPARE(QFileInfo(folder + QStringLiteral("/PrinterSetup.cfg")).isFile(), true);
        PrinterSetup setup(folder);
        // Taken before load(), so the comparison shows that loading changes the printer in place.
        QPrinter* p = setup.printer();
        QVERIFY(setup.load());
        QCOMPARE(setup.printer(), p); // reports keep pointing at the same printer
        QCOMPARE(p->pageLayout().pageSize().id(), QPageSize::A5);
        QCOMPARE(p->pageLayout().orientation(), QPageLayout::Landscape);
        QCOMPARE(p->pageLayout().margins(QPageLayout::Millimeter), QMarginsF(5, 6, 7, 8));
        QCOMPARE(p->copyCount(), 3);
        QCOMPARE(p->colorMode(), QPrinter::GrayScale);
    }

    void damagedFileIsDeleted_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("foreign file") << QByteArray("\x01\x02binary junk");
        QTest::newRow("bad value") << QByteArray("kalVERO2-PrinterSetup=1\nPageSize=abc\n");
        // Copies=2 is valid by itself; the copy count of 1 checked at the end shows that it is not
        // applied when the file is rejected.
        QTest::newRow("missing values") << QByteArray("kalVERO2-PrinterSetup=1\nCopies=2\n");
    }
    void damagedFileIsDeleted()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(PrinterSetup::fileName());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        // Closing flushes the bytes before load() reads them.
        f.close();
        PrinterSetup setup(dir.path());
        QVERIFY(!setup.load());
        QVERIFY(!QFile::exists(path));
        QCOMPARE(setup.printer()->copyCount(), 1);
    }
};

QTEST_MAIN(TestPrinterSetup)
#include "tst_printersetup.moc"
