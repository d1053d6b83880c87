/*
 * Tests the language label files from raw bytes to printed captions. TLangTable decodes and parses
 * one file, TLangTables holds one table per language index, and TLabels picks captions for a
 * chosen language from its own table and that of its single language. Most tests write a temporary
 * folder with writeAllTables, load it and then call LoadLabels. The folder in force is
 * program-wide state, so cleanup resets it after each test, and the check of the shipped files
 * relies on that reset.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "document/lang.h"

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failed QVERIFY2 returns from this helper only; the test is marked as failed, but the
    // calling function carries on.
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    // The QFile destructor flushes and closes the file on return, so the caller can load it
    // straight away.
    f.write(bytes);
}

// Puts the UTF-8 byte-order mark in front. Without it the decoder takes the bytes as Windows-1250,
// and the two bytes of "ä" in "Käufer" would become two wrong characters.
QByteArray utf8(const char* text)
{
    return QByteArray("\xEF\xBB\xBF") + QByteArray(text);
}

// A folder with all seven label files, each naming its own table in Faktura and Lp.
void writeAllTables(const QString& folder)
{
    for (int i = 0; i < LangCount; ++i) {
        const QByteArray code = LangFileCode(i).toLatin1();
        // The values carry the file code, so a caption shows which table it came from: index 1
        // writes F-DEPL and Lp-DEPL, index 2 writes F-DE and Lp-DE. The doubled backslash puts a
        // backslash and the letter n into the file, not a line break.
        writeFile(folder + QLatin1Char('/') + LangFileCode(i) + QStringLiteral(".lang.txt"),
                  utf8("Faktura=F-" + code + "\r\nLp=Lp-" + code + "\r\nDataZakDostawy=line one\\nline two\r\n"
                       "Uwagi=keep \\n as is\r\n"));
    }
}

} // namespace

class TestLang : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function and data row, failed ones included. Without it the folder set
    // in programTablesFollowTheFolderInForce would stay in force after its temporary directory is
    // gone.
    void cleanup() { SetLanguageFolder(QString()); }

    void languageIndexes_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("bilingual");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("fileCode");
        QTest::addColumn<int>("single");
        QTest::newRow("Polish") << 0 << false << "PL" << "PL" << 0;
        // Bilingual indexes are the odd ones, and the single language is the index after them: 1
        // gives 2, 3 gives 4, 5 gives 6. The plain code drops the Polish part that the file code
        // keeps.
        QTest::newRow("German with Polish") << 1 << true << "DE" << "DEPL" << 2;
        QTest::newRow("German") << 2 << false << "DE" << "DE" << 2;
        QTest::newRow("English with Polish") << 3 << true << "EN" << "ENPL" << 4;
        QTest::newRow("English") << 4 << false << "EN" << "EN" << 4;
        QTest::newRow("French with Polish") << 5 << true << "FR" << "FRPL" << 6;
        QTest::newRow("French") << 6 << false << "FR" << "FR" << 6;
        // An index outside 0 to 6 gives empty codes, and SingleLanguage returns it unchanged
        // instead of clamping it.
        QTest::newRow("past the end") << 7 << false << "" << "" << 7;
        QTest::newRow("negative") << -1 << false << "" << "" << -1;
    }
    void languageIndexes()
    {
        QFETCH(int, index);
        QFETCH(bool, bilingual);
        QFETCH(QString, code);
        QFETCH(QString, fileCode);
        QFETCH(int, single);
        QCOMPARE(IsBilingual(index), bilingual);
        QCOMPARE(LangCode(index), code);
        QCOMPARE(LangFileCode(index), fileCode);
        QCOMPARE(SingleLanguage(index), single);
    }

    void decodeEncodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBFWystawi\xC5\x82") << QStringLiteral("Wystawił");
        // The explicit length is needed because the text holds zero bytes, at which a QByteArray
        // made from a plain C string would stop. The last pair, 42 01, is U+0142, "ł", with the
        // low byte first.
        QTest::newRow("UTF-16 LE with mark") << QByteArray("\xFF\xFEW\0y\0B\x01", 8) << QStringLiteral("Wył");
        // The literal is split before "B" because B is a hexadecimal digit, and \x01B would be
        // read as a single escape.
        QTest::newRow("UTF-16 BE with mark") << QByteArray("\xFE\xFF\0W\0y\x01" "B", 8) << QStringLiteral("Wył");
        QTest::newRow("Windows-1250 without mark") << QByteArray("Wystawi\xB3 \xA3\xF3\x9F") << QStringLiteral("Wystawił Łóź");
    }
    void decodeEncodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(TLangTable::decode(bytes), text);
    }

    void parseLines()
    {
        // Three rules show in this input: blanks around key and value are trimmed, a line without
        // "=" or with an empty key is skipped, and the first of two equal keys wins.
        const TLangTable t = TLangTable::parse(utf8("Faktura=Rechnung\r\n"
                                                    " Nabywca = Käufer \n"
                                                    "no equals sign here\n"
                                                    "=no key\n"
                                                    "Wzor=a=b\n"
                                                    "Faktura=second one is ignored\n"
                                                    "Puste=\n"));
        QCOMPARE(t.value(QStringLiteral("Faktura")), QStringLiteral("Rechnung"));
        QCOMPARE(t.value(QStringLiteral("FAKTURA")), QStringLiteral("Rechnung")); // keys ignore case
        QCOMPARE(t.value(QStringLiteral("Nabywca")), QStringLiteral("Käufer"));
        QCOMPARE(t.value(QStringLiteral("Wzor")), QStringLiteral("a=b"));        // split at the first "="
        // value gives an empty string both for an empty entry and for a missing key, so only
        // contains can tell the two apart.
        QVERIFY(t.contains(QStringLiteral("Puste")));
        QCOMPARE(t.value(QStringLiteral("Puste")), QString());
        QCOMPARE(t.value(QStringLiteral("Brak")), QString());
        // The four entries are Faktura, Nabywca, Wzor and Puste.
        QCOMPARE(t.count(), 4);
    }

    // Bilingual captions from the language's own table, table captions from the single language.
    void loadLabelsTakesTheRightTables()
    {
        QTemporaryDir dir;
        writeAllTables(dir.path());
        TLangTables tables;
        // load returns one message per file it could not read, so an empty list means that all
        // seven were found.
        QCOMPARE(tables.load(dir.path()), QStringList());

        TLabels labels;
        // Index 1 takes Faktura from the DEPL table, but Lp is a table caption and comes from
        // SingleLanguage(1), which is 2, the DE table.
        labels.LoadLabels(1, tables);
        QCOMPARE(labels.language(), 1);
        QCOMPARE(labels.get(QStringLiteral("Faktura")), QStringLiteral("F-DEPL"));
        QCOMPARE(labels.get(QStringLiteral("Lp")), QStringLiteral("Lp-DE"));

        labels.LoadLabels(6, tables);
        QCOMPARE(labels.language(), 6);
        QCOMPARE(labels.get(QStringLiteral("Faktura")), QStringLiteral("F-FR"));
        QCOMPARE(labels.get(QStringLiteral("Lp")), QStringLiteral("Lp-FR"));

        labels.LoadLabels(0, tables);
        QCOMPARE(labels["Faktura"], QStringLiteral("F-PL"));
        QCOMPARE(labels["Lp"], QStringLiteral("Lp-PL"));

        // Only the delivery-date caption turns "\n" into a line break.
        QCOMPARE(labels.get(QStringLiteral("DataZakDostawy")), QStringLiteral("line one\r\nline two"));
        QCOMPARE(labels.get(QStringLiteral("Uwagi")), QStringLiteral("keep \\n as is"));
        // Label keys missing from the file and names that are not label keys give nothing.
        QCOMPARE(labels.get(QStringLiteral("Nabywca")), QString());
        QCOMPARE(labels.get(QStringLiteral("NotALabel")), QString());

        // Direct lookups use the single language's table.
        QCOMPARE(tables.label(3, QStringLiteral("Faktura")), QStringLiteral("F-EN"));
        QCOMPARE(tables.label(0, QStringLiteral("Faktura")), QStringLiteral("F-PL"));

        // Unlike SingleLanguage, LoadLabels does not keep an index out of range: 42 falls back to
        // 0, Polish.
        labels.LoadLabels(42, tables);
        QCOMPARE(labels.language(), 0);
        QCOMPARE(labels["Faktura"], QStringLiteral("F-PL"));
    }

    void userOverrideChangesOnlyItsKeys()
    {
        QTemporaryDir dir;
        writeAllTables(dir.path());
        // The file code in the name ties the override to one table, index 1. The lower-case
        // "faktura" still replaces Faktura because keys ignore case, and Nabywca shows that an
        // override can add a label key the base file lacks.
        writeFile(dir.filePath(QStringLiteral("user.DEPL.lang.txt")),
                  "faktura=Meine Rechnung\r\nNabywca=Kunde\r\n"); // no byte-order mark: Windows-1250
        TLangTables tables;
        QCOMPARE(tables.load(dir.path()), QStringList());

        TLabels labels;
        labels.LoadLabels(1, tables);
        QCOMPARE(labels["Faktura"], QStringLiteral("Meine Rechnung"));
        QCOMPARE(labels["Nabywca"], QStringLiteral("Kunde"));
        // Lp is read from the DE table, which an override for DEPL does not touch.
        QCOMPARE(labels["Lp"], QStringLiteral("Lp-DE"));
        QCOMPARE(labels["DataZakDostawy"], QStringLiteral("line one\r\nline two"));
        labels.LoadLabels(2, tables);
        QCOMPARE(labels["Faktura"], QStringLiteral("F-DE"));
    }

    void missingFileIsReportedAndLoadingGoesOn()
    {
        QTemporaryDir dir;
        writeAllTables(dir.path());
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("EN.lang.txt"))));
        TLangTables tables;
        tables.load(dir.path());
        // Plants an entry in the table whose file is gone, so the next load has to prove that it
        // empties the table even when there is nothing to read into it.
        tables.table(4).setValue(QStringLiteral("Stale"), QStringLiteral("from before"));

        const QStringList messages = tables.load(dir.path());
        const QString path = QDir::toNativeSeparators(QDir(dir.path()).absoluteFilePath(QStringLiteral("EN.lang.txt")));
        QCOMPARE(messages, QStringList{QStringLiteral("Nie można załadować pliku językowego: \r\n") + path});
        QVERIFY(tables.table(4).isEmpty()); // a reload leaves nothing of the old table
        // Index 5 comes after the missing index 4, so a filled table shows that loading did not
        // stop at the failure.
        QCOMPARE(tables.table(5).value(QStringLiteral("Faktura")), QStringLiteral("F-FRPL"));

        TLabels labels;
        labels.LoadLabels(3, tables);
        QCOMPARE(labels["Faktura"], QStringLiteral("F-ENPL"));
        // The general caption still comes from ENPL, but table captions for index 3 need the
        // missing EN table and stay empty.
        QCOMPARE(labels["Lp"], QString());
    }

    void programTablesFollowTheFolderInForce()
    {
        QTemporaryDir dir;
        writeAllTables(dir.path());
        // The folder has to be set before LoadLanguageFiles, which fills the program-wide tables
        // that LoadLabels reads when it gets no tables of its own.
        SetLanguageFolder(dir.path());
        QCOMPARE(LanguageFolder(), dir.path());
        QCOMPARE(LoadLanguageFiles(), QStringList());
        TLabels labels;
        labels.LoadLabels(5);
        QCOMPARE(labels["Faktura"], QStringLiteral("F-FRPL"));
        QCOMPARE(labels["Lp"], QStringLiteral("Lp-FR"));
    }

    // The label files shipped with the program: copied beside the executables and complete.
    void shippedFilesAreComplete()
    {
        QCOMPARE(QDir(LanguageFolder()).absolutePath(), QDir(QCoreApplication::applicationDirPath()).absolutePath());
        TLangTables tables;
        QCOMPARE(tables.load(LanguageFolder()), QStringList());
        QStringList all = TLabels::GeneralKeys() + TLabels::TableKeys();
        QCOMPARE(TLabels::GeneralKeys().size(), 54);
        QCOMPARE(TLabels::TableKeys().size(), 46);
        // Both lists are sorted so that the order of lines in a file does not matter. The
        // comparison itself is case-sensitive, so the keys in the files must also match the
        // program's spelling.
        all.sort(Qt::CaseInsensitive);
        for (int i = 0; i < LangCount; ++i) {
            QStringList keys = tables.table(i).keys();
            keys.sort(Qt::CaseInsensitive);
            QCOMPARE(keys, all);
            for (const QString& key : all)
                QVERIFY2(!tables.table(i).value(key).isEmpty(), qPrintable(LangFileCode(i) + QLatin1Char(' ') + key));
        }

        TLabels labels;
        labels.LoadLabels(1, tables);
        QCOMPARE(labels["Faktura"], QStringLiteral("Rechnung / Faktura"));
        QCOMPARE(labels["Lp"], QStringLiteral("Pos."));
        labels.LoadLabels(0, tables);
        QCOMPARE(labels["Wystawil"], QStringLiteral("Wystawił"));
        // The shipped caption holds the two characters "\n", which become a real line break on
        // loading.
        QVERIFY(labels["DataZakDostawy"].contains(QLatin1String("\r\n")));

        // The copies beside the program are the files of the source tree.
        for (int i = 0; i < LangCount; ++i) {
            const QString name = LangFileCode(i) + QStringLiteral(".lang.txt");
            QFile shipped(QDir(LanguageFolder()).filePath(name));
            // KV_SOURCE_DIR is joined to the path at compile time, so the source tree must still
            // be in place when the test runs.
            QFile source(QStringLiteral(KV_SOURCE_DIR "/data/lang/") + name);
            QVERIFY(shipped.open(QIODevice::ReadOnly) && source.open(QIODevice::ReadOnly));
            // The comparison is byte for byte, so a label file edited in the source tree fails
            // here until it is copied beside the program again.
            QCOMPARE(shipped.readAll(), source.readAll());
        }
    }
};

// Creates a QCoreApplication without a GUI, which applicationDirPath needs.
QTEST_GUILESS_MAIN(TestLang)
#include "tst_lang.moc"
