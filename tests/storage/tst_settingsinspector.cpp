/*
 * Drives the settings inspector's table model directly, without a view, over a settings list held
 * in memory. Each test fills the list, attaches it with SetList and then compares what the model
 * shows with what the list holds. The model works on that list and not on a copy, so edits made
 * through it are checked on the list's own items.
 */
#include <QTest>

#include "document/kverror.h"
#include "document/xmlvalues.h"
#include "storage/settingsinspectormodel.h"

class TestSettingsInspector : public QObject {
    Q_OBJECT
private slots:
    // The decimal separator applies to all tests here: 1.5 is shown as "1,5" and the typed "12,5"
    // is read as a number.
    void initTestCase() { SetDecimalSeparator(QLatin1Char(',')); }

    void valueTexts()
    {
        TMemorySettings l;
        l.AddEmptyItem(QStringLiteral("Pusta"));
        l.SetStr(QStringLiteral("Tekst"), QStringLiteral("abc"));
        l.SetInt(QStringLiteral("Liczba"), 42);
        l.SetBool(QStringLiteral("Prawda"), true);
        l.SetBool(QStringLiteral("Falsz"), false);
        l.SetDouble(QStringLiteral("Ulamek"), 1.5);
        l.SetBinary(QStringLiteral("Bajty"), QByteArray::fromHex("0aff"));
        l.SetStr(QStringLiteral("MailSMTPPass"), QStringLiteral("tajne"));
        TSettingsInspectorModel m;
        QCOMPARE(m.rowCount(), 0);
        // The second argument names the settings whose values are masked: "tajne" has five letters
        // and appears as eight asterisks.
        m.SetList(&l, {QStringLiteral("MailSMTPPass")});
        QCOMPARE(m.rowCount(), 8);
        QCOMPARE(m.columnCount(), 2);
        // Rows follow the order of insertion. True appears as -1 and false as 0, and bytes as
        // pairs of hex digits.
        const QStringList expected = {QStringLiteral("<EMPTY>"), QStringLiteral("abc"), QStringLiteral("42"),
                                      QStringLiteral("-1"),      QStringLiteral("0"),   QStringLiteral("1,5"),
                                      QStringLiteral("0A FF"),   QStringLiteral("********")};
        for (int r = 0; r < 8; ++r) {
            QCOMPARE(m.data(m.index(r, 0)).toString(), l.Item(r)->SName());
            QCOMPARE(m.data(m.index(r, 1)).toString(), expected[r]);
        }
        m.SetList(nullptr);
        QCOMPARE(m.rowCount(), 0);
    }

    void editing()
    {
        TMemorySettings l;
        l.SetInt(QStringLiteral("A"), 1);
        l.SetBinary(QStringLiteral("B"), QByteArray(2, 1));
        TSettingsInspectorModel m;
        m.SetList(&l);
        QCOMPARE(m.EditCaption(0), QStringLiteral("Zmienna: A"));
        QCOMPARE(TSettingsInspectorModel::TypeCaptions().size(), 8);
        QCOMPARE(TSettingsInspectorModel::TypeOfChoice(5), stDateTime);
        QCOMPARE(TSettingsInspectorModel::ChoiceOfType(stBool), 6);

        // Storing replaces the type along with the value: the item began as an integer.
        m.StoreValue(0, stCurrency, QStringLiteral("12,5"));
        QCOMPARE(l.Item(0)->SType(), stCurrency);
        try {
            m.StoreValue(0, stInteger, QStringLiteral("dwa"));
            QFAIL("no error raised");
        } catch (const KvError& e) {
            QVERIFY(e.message().startsWith(QStringLiteral("Nie można zapisać zmiennej. Treść błędu: ")));
        }
        QCOMPARE(l.Item(0)->GetAsString(), QStringLiteral("12,5")); // unchanged by the failure
        m.StoreValue(1, stBinary, QStringLiteral("FF"));             // binary is not edited
        QCOMPARE(l.Item(1)->SData(), QByteArray(2, 1));
        // Unlike the call above, StoreBool does replace the binary item, which then shows -1 for
        // true.
        m.StoreBool(1, true);
        QCOMPARE(m.data(m.index(1, 1)).toString(), QStringLiteral("-1"));
        // With a time of midnight only the date is shown.
        m.StoreDateTime(0, QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
        QCOMPARE(m.data(m.index(0, 1)).toString(), QStringLiteral("2024-05-06"));
        // The item leaves the list itself and not just the view.
        m.DeleteItem(0);
        QCOMPARE(m.rowCount(), 1);
        QVERIFY(!l.Exists(QStringLiteral("A")));
    }
};

QTEST_GUILESS_MAIN(TestSettingsInspector)
#include "tst_settingsinspector.moc"
