#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>

#include "app/frmexportdoksheet.h"

namespace {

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
        QTest::newRow("JPK-FA preset: this month in PLN") << 1 << "Bieżący miesiąc" << 0 << "Średnik" << QDate(2026, 3, 1)
                                                          << QDate(2026, 3, 31) << "PLN" << ";";
        QTest::newRow("December in March is last year's") << 2 << "Wybrany miesiąc" << 11 << "Średnik" << QDate(2025, 12, 1)
                                                          << QDate(2025, 12, 31) << "" << ";";
        // The sheet keeps "Tylko wskazana waluta" as JPK-FA left it.
        QTest::newRow("current year ends today") << 0 << "Bieżący rok" << 0 << "Tabulator" << QDate(2026, 1, 1)
                                                 << QDate(2026, 3, 15) << "PLN" << "\t";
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
        d.Kinds()->setCurrentRow(kind);
        radio(d, period)->click();
        radio(d, separator)->click();
        d.findChildren<QComboBox*>().at(0)->setCurrentIndex(month);
        const TExportParams p = d.Params(QDate(2026, 3, 15));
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
};

QTEST_MAIN(TestFrmExportDokSheet)
#include "tst_frmexportdoksheet.moc"
