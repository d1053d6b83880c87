/*
 * Drives the dictionary window for several kinds of dictionary and checks its grid, its permitted
 * actions, its help topic and its stored layout, comparing with the database where rows change.
 * The tests share one database that is opened once, so rows added, edited or deleted by one test
 * stay for those after it. Modal windows are handled by a zero timer queued beforehand, which runs
 * inside the window's event loop and closes it. Cells are found by their displayed text.
 */
#include <QAction>
#include <QApplication>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTimer>

#include "app/shell/helptopics.h"
#include "app/views/frmdictionary.h"
#include "storage/settingsmanager.h"
#include "support/apptestenv.h"

// The dictionary windows over a fresh database with the seed rows.
class TestFrmDictionary : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Declared after the temporary folder, so it would be destroyed first in any case;
    // cleanupTestCase closes it explicitly before that.
    std::unique_ptr<TDokWindowDb> db;

    // Compares the displayed text exactly and returns the first match, or -1. A cell without an
    // item would be a null pointer here, so the column has to be filled in each row.
    int rowOf(QTableWidget* grid, int column, const QString& text)
    {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, column)->text() == text)
                return r;
        return -1;
    }

private slots:
    void initTestCase()
    {
        db = std::make_unique<TDokWindowDb>(dir.path());
        QVERIFY(db->Connected());
    }
    void cleanupTestCase() { db.reset(); }

    void specialRatesNeitherChangedNorDeleted()
    {
        TfrmDictionary w(db->Db(), TDictKind::Vat);
        QCOMPARE(w.windowTitle(), QStringLiteral("Stawki VAT"));
        QCOMPARE(w.Grid()->horizontalHeaderItem(0)->text(), QStringLiteral("Stawka"));
        // Rates are shown as fractions with four decimals and a comma, so 23% reads 0,2300. The
        // negative value is not a percentage but marks a special rate.
        const int exempt = rowOf(w.Grid(), 0, QStringLiteral("-1,0000"));
        const int full = rowOf(w.Grid(), 0, QStringLiteral("0,2300"));
        QVERIFY(exempt >= 0 && full >= 0);
        w.Grid()->setCurrentCell(exempt, 0);
        QVERIFY(!w.EditAction()->isEnabled());
        QVERIFY(!w.DeleteAction()->isEnabled());
        // Goes past the disabled action and calls the method itself. The row must still be there
        // at the same index.
        w.DeleteRow(false);
        QCOMPARE(rowOf(w.Grid(), 0, QStringLiteral("-1,0000")), exempt);
        w.Grid()->setCurrentCell(full, 0);
        QVERIFY(w.EditAction()->isEnabled());
        QVERIFY(w.DeleteAction()->isEnabled());
        QVERIFY(w.AddAction()->isVisible());
    }

    void unitsOnlyListAndDelete()
    {
        TfrmDictionary w(db->Db(), TDictKind::Jm);
        QVERIFY(!w.AddAction()->isVisible());
        QVERIFY(!w.EditAction()->isVisible());
        // Hiding the action is not enough: the method must refuse as well.
        QVERIFY(!w.AddRow());
        const int before = w.Grid()->rowCount();
        QVERIFY(before > 0);
        // Taken before the deletion, because afterwards row 0 shows another unit or none. The
        // first column holds the database id, which the query below relies on.
        const QString id = w.Grid()->item(0, 0)->text();
        w.Grid()->setCurrentCell(0, 0);
        w.DeleteRow(false);
        QCOMPARE(w.Grid()->rowCount(), before - 1);
        QSqlQuery q(db->Db());
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM jml WHERE jm_id = ") + id) && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }

    void remarksOfOneKind()
    {
        // Both rows go in before the window is created, so it has them when it fills its grid. The
        // total of 2 also needs the table to be empty beforehand. The quotes, the ampersand and
        // the percent sign check that the text passes through unchanged.
        QSqlQuery q(db->Db());
        QVERIFY(q.exec(QStringLiteral("INSERT INTO uwaga (symbol, tekst, typ) VALUES ('K', 'Końcowa \"A\" & 100%', 1)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO uwaga (symbol, tekst, typ) VALUES ('S', 'Sprzedawca', 2)")));
        TfrmDictionary w(db->Db(), TDictKind::Uwaga);
        QCOMPARE(w.Grid()->rowCount(), 2);
        w.SetTyp(1);
        QCOMPARE(w.Grid()->rowCount(), 1);
        QCOMPARE(w.Grid()->item(0, 2)->text(), QStringLiteral("Końcowa \"A\" & 100%"));

        // Choosing, as the document data dialog offers it.
        w.SetChoosing(true);
        w.Grid()->setCurrentCell(0, 0);
        // In choosing mode Return accepts the current row. The window is never executed here, so
        // the outcome is read from result().
        QTest::keyClick(w.Grid(), Qt::Key_Return);
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(w.ChosenText(), QStringLiteral("Końcowa \"A\" & 100%"));
        QCOMPARE(w.ChosenSymbol(), QStringLiteral("K"));
    }

    // The currency dialog shows each pattern as an amount with the symbol and separator typed so
    // far; the chosen pattern stays while they change and is what OK stores.
    void currencyPatternsFollowTheSymbol()
    {
        TfrmDictionary w(db->Db(), TDictKind::Waluta);
        w.Grid()->setCurrentCell(rowOf(w.Grid(), 0, QStringLiteral("EUR")), 0);
        QStringList seen;
        // Must be queued before EditRow, which blocks until the dialog closes. Capturing seen by
        // reference works because the lambda finishes before EditRow returns.
        QTimer::singleShot(0, [&] {
            QWidget* dlg = QApplication::activeModalWidget();
            auto* neg = dlg->findChild<QComboBox*>(QStringLiteral("cbxNegFormat"));
            auto* pos = dlg->findChild<QComboBox*>(QStringLiteral("cbxFormat"));
            auto* symbol = dlg->findChild<QLineEdit*>(QStringLiteral("edt_symbol"));
            auto* sep = dlg->findChild<QLineEdit*>(QStringLiteral("edt_decimalsep"));
            seen << QString::number(neg->count()) << neg->currentText() << QString::number(pos->count());
            symbol->selectAll();
            // The typed text replaces the selected symbol, so the pattern goes from "-1,1 €" to
            // "-1,1 Eu". Typing the dot as separator then makes it "-1.1 Eu".
            QTest::keyClicks(symbol, QStringLiteral("Eu"));
            seen << neg->currentText();
            sep->selectAll();
            QTest::keyClicks(sep, QStringLiteral("."));
            seen << neg->currentText();
            pos->setCurrentIndex(0);
            seen << pos->currentText();
            // Return in the symbol field confirms the dialog, which makes EditRow return true.
            QTest::keyClick(symbol, Qt::Key_Return);
        });
        QVERIFY(w.EditRow());
        QCOMPARE(seen, (QStringList{"16", "-1,1 €", "4", "-1,1 Eu", "-1.1 Eu", "Eu1.1"}));
        QSqlQuery q(db->Db());
        QVERIFY(q.exec(QStringLiteral("SELECT symbol, format, negformat, decimalsep FROM waluta WHERE oznaczenie = 'EUR'")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("Eu"));
        // The patterns are stored by index: 0 is the one picked in the list of positive amounts.
        // The negative one was not touched, and 8 is the index it had kept while its text changed.
        QCOMPARE(q.value(1).toInt(), 0);
        QCOMPARE(q.value(2).toInt(), 8);
        QCOMPARE(q.value(3).toString(), QStringLiteral("."));
    }

    // Each window opens its own help page, and the page is there.
    void helpPages_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("topic");
        QTest::newRow("rates") << int(TDictKind::Vat) << "Stawki";
        QTest::newRow("currencies") << int(TDictKind::Waluta) << "Waluty";
        QTest::newRow("units") << int(TDictKind::Jm) << "JednMiar";
        QTest::newRow("payment forms") << int(TDictKind::FormaPlatn) << "FormyPlatn";
        QTest::newRow("bank accounts") << int(TDictKind::Bank) << "KontaBankowe";
        QTest::newRow("remarks") << int(TDictKind::Uwaga) << "Uwagi";
    }
    void helpPages()
    {
        QFETCH(int, kind);
        QFETCH(QString, topic);
        TfrmDictionary w(db->Db(), TDictKind(kind));
        QString shown;
        w.ShowHelp = [&](const QString& t) { shown = t; };
        // Finds the help action by its F1 shortcut. If the window had none, shown would stay empty
        // and the comparison would fail.
        for (QAction* a : w.actions())
            if (a->shortcut() == QKeySequence(Qt::Key_F1))
                a->trigger();
        QCOMPARE(shown, topic);
        // Checked before Find, whose result is dereferenced in the next check.
        QVERIFY(THelpTopics::Instance().Has(topic));
        QVERIFY(!THelpTopics::Instance().Find(topic)->Title.isEmpty());
    }

    // The grid's column widths and order and the window's bounds come back at the next showing.
    void layoutStored()
    {
        // Both windows are run with the same settings, file and key, which is how the second one
        // learns the layout of the first.
        const QString ini = dir.filePath(QStringLiteral("layout.ini"));
        TSettingsManager settings(QStringLiteral("Software\\Orvelt\\kalvero2"), {}, ini);
        const QString key = QStringLiteral("Software\\ORVELT\\kalVERO2\\Grids2");
        int width = 0;
        {
            TfrmDictionary w(db->Db(), TDictKind::Bank);
            QTimer::singleShot(0, [&] {
                QHeaderView* h = w.Grid()->horizontalHeader();
                // A section that stretches or fits its contents ignores resizeSection, so the mode
                // is changed first.
                h->setSectionResizeMode(0, QHeaderView::Interactive);
                h->resizeSection(0, 173);
                // Moves the third column to the front. Logical indexes do not change: column 0
                // keeps its 173 pixels but is now shown second, and logicalIndex(0) answers 2.
                h->moveSection(2, 0);
                w.resize(640, 420);
                // Closing by rejection must store the layout too.
                w.reject();
            });
            RunDictionaryWindow(w, settings, ini, key);
        }
        TfrmDictionary again(db->Db(), TDictKind::Bank);
        QTimer::singleShot(0, [&] {
            width = again.Grid()->columnWidth(0);
            again.reject();
        });
        RunDictionaryWindow(again, settings, ini, key);
        QCOMPARE(width, 173);
        QCOMPARE(again.Grid()->horizontalHeader()->logicalIndex(0), 2);
        QCOMPARE(again.size(), QSize(640, 420));
        // A stored layout naming columns that are gone is passed over.
        again.RestoreColumnLayout(QStringLiteral("nope:50;nazwa:abc;konto:120"));
        // The unknown column and the width that is not a number do no harm, and the good entry
        // after them still applies: konto is logical column 2, stays in front and becomes 120
        // wide.
        QCOMPARE(again.Grid()->horizontalHeader()->logicalIndex(0), 2);
        QCOMPARE(again.Grid()->columnWidth(2), 120);
    }
};

int main(int argc, char* argv[])
{
    // Comes before the application object and so outlives it.
    TAppTestHome home;
    QApplication app(argc, argv);
    TestFrmDictionary t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_frmdictionary.moc"
