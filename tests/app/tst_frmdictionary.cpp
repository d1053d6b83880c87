#include <QAction>
#include <QApplication>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "app/frmdictionary.h"
#include "support/apptestenv.h"

// The dictionary windows over a fresh database with the seed rows.
class TestFrmDictionary : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<TDokWindowDb> db;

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
        const int exempt = rowOf(w.Grid(), 0, QStringLiteral("-1,0000"));
        const int full = rowOf(w.Grid(), 0, QStringLiteral("0,2300"));
        QVERIFY(exempt >= 0 && full >= 0);
        w.Grid()->setCurrentCell(exempt, 0);
        QVERIFY(!w.EditAction()->isEnabled());
        QVERIFY(!w.DeleteAction()->isEnabled());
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
        QVERIFY(!w.AddRow());
        const int before = w.Grid()->rowCount();
        QVERIFY(before > 0);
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
        QTest::keyClick(w.Grid(), Qt::Key_Return);
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(w.ChosenText(), QStringLiteral("Końcowa \"A\" & 100%"));
        QCOMPARE(w.ChosenSymbol(), QStringLiteral("K"));
    }
};

int main(int argc, char* argv[])
{
    TAppTestHome home;
    QApplication app(argc, argv);
    TestFrmDictionary t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_frmdictionary.moc"
