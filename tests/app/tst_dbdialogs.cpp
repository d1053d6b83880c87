/*
 * Exercises the database connection dialogs against a real main window, from defining a connection
 * through opening, closing and deleting it to backing up, restoring and copying its database.
 * Before a test, init() opens a new main window in an environment of its own; cleanup() destroys
 * it again. Message boxes are answered by TAnswers, so a test queues its answers before the call
 * that asks and reads the recorded texts afterwards. The dialogs are driven through their methods
 * and controls, mostly without being shown, and the result is checked in the dialog, in the list
 * of definitions and on disk.
 */
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include "app/maintenance/frmbackups.h"
#include "app/maintenance/frmconndef.h"
#include "app/maintenance/frmdbmanager.h"
#include "app/shell/frmmain.h"
#include "document/variablelist.h"
#include "storage/connection.h"
#include "storage/settingsmanager.h"
#include <QSqlQuery>
#include "support/apptestenv.h"

namespace {

// Takes the user's place at message boxes. The installed lambda holds this object's address, so
// the object must stay where it is while installed; the destructor swaps in an empty function so
// that no later message calls into a dead object.
struct TAnswers {
    QStringList asked;
    // Results to hand out, taken from the front, one per question. Tests assign the whole list,
    // which also drops anything left from an earlier step.
    QList<int> answers;
    void install()
    {
        SetMessageAnswerer([this](TMessageRequest& r) {
            asked << r.Text;
            // An empty queue answers mrOk, so plain notices need no entry. With {mrYes} queued,
            // the first box gets mrYes and a second one mrOk.
            return answers.isEmpty() ? mrOk : answers.takeFirst();
        });
    }
    ~TAnswers() { SetMessageAnswerer({}); }
};

// Searches DriverLinks() for the position that SetKind() takes, so the tests don't depend on the
// order of the kinds. An unknown id gives -1, the same value Kind() reports while nothing is
// chosen.
int kindIndex(const char* id)
{
    const auto& links = DriverLinks();
    for (size_t i = 0; i < links.size(); ++i)
        if (links[i].id == QLatin1String(id))
            return static_cast<int>(i);
    return -1;
}

} // namespace

// Qt Test runs the private slots in the order declared and wraps init() and cleanup() around each
// test, and around each data row of sizeTexts().
class TestDbDialogs : public QObject {
    Q_OBJECT
public:
    explicit TestDbDialogs(TAppTestHome& home) : m_home(home) {}

private slots:
    void init();
    void cleanup();
    void newSqliteDefinition();
    void noKindAndRefusedFile();
    void serverKindsAndPasswordNotInClear();
    void tlsChoice();
    void managerListsAndDeletes();
    void managerOpensAndCloses();
    void atMostFourDefinitions();
    void sizeTexts_data();
    void sizeTexts();
    void backupsWindowListsAndCopies();
    void managerBacksUpAndRestores();
    void managerCopiesContent();

private:
    // Only referred to; main() owns it and keeps it alive longer than this object.
    TAppTestHome& m_home;
    // The dialogs in the tests are locals that use this window's Db(), so they are gone before
    // cleanup() destroys the window.
    std::unique_ptr<TfrmMain> m_main;
    TAnswers m_answers;
    // Makes folder and file names differ between tests. In a full run the first test gets run1;
    // the five rows of sizeTexts() use up five numbers, so backupsWindowListsAndCopies() works
    // with 13.
    int m_run = 0;
};

void TestDbDialogs::init()
{
    // The recorder lives as long as the test object, so texts and unused answers of the previous
    // test have to be emptied by hand.
    m_answers.asked.clear();
    m_answers.answers.clear();
    // Installed before the window is built, so a message raised during start-up is answered
    // instead of waiting for a user.
    m_answers.install();
    m_main = std::make_unique<TfrmMain>(m_home.Environment(QStringLiteral("run%1").arg(++m_run)));
    m_main->FirstShow();
    // The tests that follow count on one definition with an open connection. A failure here makes
    // Qt Test skip the test itself.
    QVERIFY(m_main->Connected());
}

void TestDbDialogs::cleanup()
{
    m_main.reset();
}

// Accepts a definition whose file is missing, then opens it for editing and defines the same file
// once more to see how equal names are kept apart.
void TestDbDialogs::newSqliteDefinition()
{
    TAnyDacModule& db = m_main->Db();
    TfrmConnDef dlg(db, QString());
    // -1 means no kind has been chosen; noKindAndRefusedFile() shows that TryAccept() refuses in
    // this state.
    QCOMPARE(dlg.Kind(), -1);
    dlg.SetKind(kindIndex("LocSQLiteDriver"));
    // A new SQLite definition proposes the default file.
    QCOMPARE(QDir::fromNativeSeparators(dlg.FileEdit()->text()),
             db.LocalAppDataPath() + QStringLiteral("data/kalvero2.sqlite"));
    const QString file = m_home.Path() + QStringLiteral("/inne/firma2.sqlite");
    dlg.FileEdit()->setText(file);
    // Answers the question about the missing file. The count of one below shows that nothing else
    // was asked.
    m_answers.answers = {mrYes};
    QVERIFY(dlg.TryAccept());
    QCOMPARE(m_answers.asked.size(), 1);
    QVERIFY(m_answers.asked.first().startsWith(QStringLiteral("Podany plik nie istnieje: ")));
    QCOMPARE(dlg.StoredName(), QStringLiteral("firma2.sqlite, Lokalna baza SQLite"));
    // The definition the main window started with and the new one.
    QCOMPARE(db.ConnDefs().Count(), 2);
    QCOMPARE(db.ConnDefs().Find(dlg.StoredName())->Database(), file);
    QVERIFY(m_main->Connected()); // the working database is untouched

    // Editing it: the kind stays; a second definition of the same file gets a counter.
    TfrmConnDef edit(db, dlg.StoredName());
    QVERIFY(!edit.KindBox()->isEnabled());
    // The field may show native separators, which are backslashes on Windows, while the definition
    // holds forward slashes; hence the conversion before comparing.
    QCOMPARE(QDir::fromNativeSeparators(edit.FileEdit()->text()), file);
    TfrmConnDef again(db, QString());
    again.SetKind(kindIndex("LocSQLiteDriver"));
    again.FileEdit()->setText(file);
    QVERIFY(again.TryAccept());
    // The name is made of the file name and the kind, so a second definition of one file would
    // collide with the first.
    QCOMPARE(again.StoredName(), QStringLiteral("firma2.sqlite, Lokalna baza SQLite (1)"));
}

// Both refusals use the same frame, a fixed opening with the cause after "Treść błędu:", and
// neither adds a definition.
void TestDbDialogs::noKindAndRefusedFile()
{
    TAnyDacModule& db = m_main->Db();
    TfrmConnDef dlg(db, QString());
    QVERIFY(!dlg.TryAccept());
    QCOMPARE(m_answers.asked.last(), QStringLiteral("Nie udało się nawiązać połączenia. Spróbuj skorygować ustawienia. "
                                                    "Treść błędu:\r\nNie określono rodzaju połączenia z bazą danych."));
    dlg.SetKind(kindIndex("LocSQLiteDriver"));
    dlg.FileEdit()->setText(m_home.Path() + QStringLiteral("/nie/ma.sqlite"));
    // The No is used up by the question about the missing file. The error message that follows
    // finds the queue empty, gets mrOk, and is the text asked.last() reads.
    m_answers.answers = {mrNo};
    QVERIFY(!dlg.TryAccept());
    QCOMPARE(m_answers.asked.last(), QStringLiteral("Nie udało się nawiązać połączenia. Spróbuj skorygować ustawienia. "
                                                    "Treść błędu:\r\nBrak pliku bazy danych"));
    // SQLite creates a missing file when it opens one, so a refusal has to come before any attempt
    // to open it.
    QVERIFY(!QFile::exists(m_home.Path() + QStringLiteral("/nie/ma.sqlite")));
    QCOMPARE(db.ConnDefs().Count(), 1);
}

// Choosing a kind fills in its defaults. The password is then followed from the field into the
// definition, past the two files on disk and back into a dialog.
void TestDbDialogs::serverKindsAndPasswordNotInClear()
{
    TAnyDacModule& db = m_main->Db();
    TfrmConnDef dlg(db, QString());
    dlg.SetKind(kindIndex("SrvMySQLDriver"));
    QCOMPARE(dlg.PortBox()->value(), 3306);
    QCOMPARE(dlg.ServerBox()->currentText(), QStringLiteral("localhost"));
    QCOMPARE(dlg.DatabaseEdit()->text(), QStringLiteral("kalvero2db"));
    QVERIFY(dlg.UserEdit()->text().isEmpty());
    // isHidden() reads the widget's own flag. isVisible() would be false for every control here,
    // because the dialog is not shown.
    QVERIFY(dlg.MariaDbLink()->isHidden());
    dlg.SetKind(kindIndex("SrvMariaDbDriver"));
    // The port follows the kind: the 3306 set for MySQL gives way to 3307.
    QCOMPARE(dlg.PortBox()->value(), 3307);
    QVERIFY(!dlg.MariaDbLink()->isHidden());
    QCOMPARE(dlg.PasswordEdit()->echoMode(), QLineEdit::Password);

    // What the dialog stores: the password reaches the definition but never the file in clear.
    dlg.UserEdit()->setText(QStringLiteral("kalvero"));
    dlg.PasswordEdit()->setText(QStringLiteral("TajneHaslo-77"));
    // Builds the definition straight from the fields, without the connection attempt of
    // TryAccept(), so the test needs no running server.
    TConnDef def = dlg.FieldsDef();
    QCOMPARE(def.Password(), QStringLiteral("TajneHaslo-77"));
    // The name is the key by which the editing dialog finds the definition again, so it has to be
    // set before Add().
    def.SetName(db.MakeConnDefName(def));
    QCOMPARE(def.Name(), QStringLiteral("kalvero2db na localhost, Serwer MariaDB"));
    db.ConnDefs().Add(def);
    db.ConnDefs().Save();
    for (const QString& f : {db.ConnDefs().FileName(), db.ConnDefs().SecretFileName()}) {
        QFile file(f);
        // Without this check a file that could not be opened would read as empty and pass the
        // search for the password.
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(f));
        QVERIFY2(!file.readAll().contains("TajneHaslo-77"), qPrintable(f));
    }
    TfrmConnDef edit(db, def.Name());
    QCOMPARE(edit.PasswordEdit()->text(), QStringLiteral("TajneHaslo-77"));
    QCOMPARE(edit.PortBox()->value(), 3307);
}

// Follows the TLS mode from the box into the definition and back, together with the CA file, which
// belongs to the VerifyCA mode.
void TestDbDialogs::tlsChoice()
{
    TAnyDacModule& db = m_main->Db();
    TfrmConnDef dlg(db, QString());
    dlg.SetKind(kindIndex("SrvMariaDbDriver"));
    // A new server definition requires TLS; the CA file is asked for only to verify the server.
    QCOMPARE(dlg.TlsBox()->currentText(), QStringLiteral("Wymagane"));
    // isVisibleTo() tells whether the field would show if the dialog did. Unlike isHidden() it
    // also takes hidden parents in between into account.
    QVERIFY(dlg.TlsBox()->isVisibleTo(&dlg));
    QVERIFY(!dlg.CAFileEdit()->isVisibleTo(&dlg));
    QCOMPARE(int(dlg.FieldsDef().TlsMode()), int(TTlsMode::Required));
    // The mode is kept as item data, so the entry is found by mode and not by its position or
    // caption.
    dlg.TlsBox()->setCurrentIndex(dlg.TlsBox()->findData(int(TTlsMode::VerifyCA)));
    QVERIFY(dlg.CAFileEdit()->isVisibleTo(&dlg));
    dlg.CAFileEdit()->setText(QStringLiteral(" /etc/kalvero/ca serwera.pem "));
    dlg.UserEdit()->setText(QStringLiteral("kalvero"));
    TConnDef def = dlg.FieldsDef();
    QCOMPARE(int(def.TlsMode()), int(TTlsMode::VerifyCA));
    // Spaces around the path are trimmed; the one inside the file name stays.
    QCOMPARE(def.TlsCAFile(), QStringLiteral("/etc/kalvero/ca serwera.pem"));
    def.SetName(db.MakeConnDefName(def));
    db.ConnDefs().Add(def);
    db.ConnDefs().Save();

    // Edited again: the choice is shown; turning verification off drops the CA file.
    TfrmConnDef edit(db, def.Name());
    QCOMPARE(int(edit.TlsBox()->currentData().toInt()), int(TTlsMode::VerifyCA));
    QCOMPARE(QDir::fromNativeSeparators(edit.CAFileEdit()->text()), QStringLiteral("/etc/kalvero/ca serwera.pem"));
    edit.TlsBox()->setCurrentIndex(edit.TlsBox()->findData(int(TTlsMode::Off)));
    QVERIFY(!edit.CAFileEdit()->isVisibleTo(&edit));
    QCOMPARE(int(edit.FieldsDef().TlsMode()), int(TTlsMode::Off));
    // The parameter has to be absent altogether, not just empty.
    QVERIFY(!edit.FieldsDef().HasParam(QStringLiteral("TLS_CA")));

    // SQLite knows no TLS.
    TfrmConnDef local(db, QString());
    local.SetKind(kindIndex("LocSQLiteDriver"));
    QVERIFY(!local.TlsBox()->isVisibleTo(&local));
    QVERIFY(!local.CAFileEdit()->isVisibleTo(&local));
    QVERIFY(!local.FieldsDef().HasParam(QStringLiteral("TLS")));
}

void TestDbDialogs::managerListsAndDeletes()
{
    TAnyDacModule& db = m_main->Db();
    TfrmDbManager dlg(db, m_main->SettingsManager());
    QCOMPARE(dlg.List()->count(), 1);
    // A reference into the list, valid only until the definition is deleted further down.
    const TConnDef& def = db.ConnDefs().At(0);
    QCOMPARE(TfrmDbManager::ItemTitle(1, def), QStringLiteral("1. kalvero2.sqlite. Lokalna baza SQLite"));
    const QStringList lines = dlg.ItemLines(def);
    QCOMPARE(lines.at(0), QStringLiteral("Typ połączenia: Plik lokalny"));
    QVERIFY(lines.at(1).startsWith(QStringLiteral("Ścieżka: ")));
    // The line joins the states that apply. After closing, only "Domyślne" remains, as
    // managerOpensAndCloses() checks.
    QCOMPARE(lines.at(2), QStringLiteral("Status połączenia: Domyślne, Otwarte"));
    QVERIFY(dlg.Button(QStringLiteral("Backup"))->isEnabled());
    QCOMPARE(dlg.Button(QStringLiteral("OpenClose"))->text(), QStringLiteral("Zamknij połączenie"));
    QVERIFY(dlg.Button(QStringLiteral("Location"))->isEnabled());

    // Copied out now, because def no longer refers to anything after the deletion.
    const QString file = def.Database();
    // No leaves the count at 1; the Yes that follows takes it to 0.
    m_answers.answers = {mrNo};
    dlg.DeleteConnection();
    QCOMPARE(db.ConnDefs().Count(), 1);
    m_answers.answers = {mrYes};
    dlg.DeleteConnection();
    QVERIFY(m_answers.asked.last().startsWith(QStringLiteral("Czy na pewno usunąć to połączenie z bazą danych?\r\n"
                                                             "Połączenie: kalvero2.sqlite, Lokalna baza SQLite")));
    QCOMPARE(db.ConnDefs().Count(), 0);
    QCOMPARE(dlg.List()->count(), 0);
    QVERIFY(!m_main->Connected());
    // The setting names the default definition, so it has to be emptied along with it, or it would
    // point to one that no longer exists.
    QVERIFY(m_main->SettingsManager().RegMain().GetStr(QStringLiteral("DbConnDef")).isEmpty());
    QVERIFY(QFile::exists(file)); // the database itself stays
    QVERIFY(!dlg.Button(QStringLiteral("Edit"))->isEnabled());
    m_main->UpdateMainView();
    QCOMPARE(m_main->findChild<QLabel*>(QStringLiteral("stDb"))->text(), QStringLiteral("Brak połączenia z bazą danych."));
}

// One method does both: it closes an open connection and opens a closed one. The definition stays
// the default either way; only the open state, the caption and the backup button change.
void TestDbDialogs::managerOpensAndCloses()
{
    TAnyDacModule& db = m_main->Db();
    TfrmDbManager dlg(db, m_main->SettingsManager());
    dlg.OpenCloseConnection();
    QVERIFY(!m_main->Connected());
    QCOMPARE(dlg.ItemLines(db.ConnDefs().At(0)).last(), QStringLiteral("Status połączenia: Domyślne"));
    QCOMPARE(dlg.Button(QStringLiteral("OpenClose"))->text(), QStringLiteral("Otwórz połączenie"));
    QVERIFY(!dlg.Button(QStringLiteral("Backup"))->isEnabled());
    dlg.OpenCloseConnection();
    QVERIFY(m_main->Connected());
    // Opening again must also log the user in, not merely connect.
    QVERIFY(m_main->IsLogged());
}

// init() supplies one definition and the loop adds three, which makes the limit of four. They go
// straight into the list, since their files are not needed for counting.
void TestDbDialogs::atMostFourDefinitions()
{
    TAnyDacModule& db = m_main->Db();
    for (int i = 0; i < 3; ++i) {
        TConnDef d;
        d.SetParam(QStringLiteral("DriverID"), QStringLiteral("LocSQLiteDriver"));
        d.SetParam(QStringLiteral("Database"), m_home.Path() + QStringLiteral("/x%1.sqlite").arg(i));
        d.SetName(db.MakeConnDefName(d));
        db.ConnDefs().Add(d);
    }
    TfrmDbManager dlg(db, m_main->SettingsManager());
    QCOMPARE(dlg.List()->count(), 4);
    dlg.NewConnection();
    QCOMPARE(m_answers.asked.last(), QStringLiteral("Obecnie nie ma możliwości tworzenia większej liczby połączeń."));
}

// The unit changes at 1024 and the quotient is cut, not rounded: 1048575 / 1024 is just under 1024
// and gives "1023 KB", and 5243880 / 1048576 is a little over 5 and gives "5 MB".
void TestDbDialogs::sizeTexts_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << qint64(0) << "0 B";
    QTest::newRow("below a kibibyte") << qint64(1023) << "1023 B";
    QTest::newRow("one kibibyte") << qint64(1024) << "1 KB";
    QTest::newRow("below a mebibyte") << qint64(1024 * 1024 - 1) << "1023 KB";
    QTest::newRow("mebibytes, whole") << qint64(5 * 1024 * 1024 + 1000) << "5 MB";
}

void TestDbDialogs::sizeTexts()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(TfrmBackups::SizeText(bytes), text);
}

void TestDbDialogs::backupsWindowListsAndCopies()
{
    const QString folder = m_home.Path() + QStringLiteral("/kopie_%1/").arg(m_run);
    QDir().mkpath(folder);
    // A QVERIFY in a lambda leaves only the lambda. The failure is still recorded, though the test
    // runs on.
    auto write = [&](const QString& name, int size) {
        QFile f(folder + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'k'));
    };
    write(QStringLiteral("2024-05-03_kalvero2.sqlite"), 500);
    write(QStringLiteral("2024-05-03_1_kalvero2.sqlite"), 2048);
    write(QStringLiteral("2024-05-04_kalvero2.sqlite"), 3 * 1024 * 1024);
    // Not named like a backup: four files are written, but three rows are listed.
    write(QStringLiteral("inna.zip"), 10);
    TMemorySettings settings;
    TfrmBackups dlg(QStringLiteral("SQLite"), folder, &settings);
    // The settings start empty, so it is the window's constructor that puts both folder entries
    // there.
    QVERIFY(settings.Exists(QStringLiteral("DefaultDbExportPath")));
    QVERIFY(settings.Exists(QStringLiteral("DefaultDbImportPath")));
    QCOMPARE(dlg.List()->count(), 3);
    QVERIFY(dlg.List()->item(0)->text().startsWith(QStringLiteral("2024-05-03_1_kalvero2.sqlite\t2 KB\t")));
    // 500 + 2048 + 3145728 = 3148276 bytes, a little over 3 mebibytes, cut to 3.
    QCOMPARE(dlg.TotalLabel()->text(), QStringLiteral("Łączny rozmiar kopii zapasowych: 3 MB"));
    // Optional picture of the window: KV_SHOTS names the folder it is saved in. Without the
    // variable the window is not shown.
    if (qEnvironmentVariableIsSet("KV_SHOTS")) {
        dlg.show();
        QApplication::processEvents();
        dlg.grab().save(qEnvironmentVariable("KV_SHOTS") + QStringLiteral("/backups.png"));
    }

    // Export to a folder with a name already there: a free name, the folder remembered.
    const QString out = m_home.Path() + QStringLiteral("/eksport ąę & 100%_/");
    // The folder name mixes spaces, Polish letters, & and %, characters that are easily damaged
    // while a path or a message is put together.
    QDir().mkpath(out);
    dlg.List()->setCurrentRow(1);
    QCOMPARE(dlg.Export(out), out + QStringLiteral("2024-05-03_kalvero2.sqlite"));
    // The name is taken by the first export, so "(0)" is put before the extension and the earlier
    // copy is not overwritten.
    QCOMPARE(dlg.Export(out), out + QStringLiteral("2024-05-03_kalvero2(0).sqlite"));
    QVERIFY(m_answers.asked.last().startsWith(QStringLiteral("Kopia bazy danych została wyeksportowana do: \r\n")));
    // absolutePath() drops the trailing slash of the folder, which is the form the setting is kept
    // in.
    QCOMPARE(settings.GetStr(QStringLiteral("DefaultDbExportPath")), QDir(out).absolutePath());

    // Import back: a free name in the backups folder, listed and selected.
    const QString imported = dlg.Import(out + QStringLiteral("2024-05-03_kalvero2(0).sqlite"));
    // This name is still free in the backups folder, so the import keeps it unchanged.
    QCOMPARE(imported, folder + QStringLiteral("2024-05-03_kalvero2(0).sqlite"));
    QCOMPARE(dlg.List()->count(), 4);
    QCOMPARE(dlg.SelectedFile(), imported);
    QCOMPARE(settings.GetStr(QStringLiteral("DefaultDbImportPath")), QDir(out).absolutePath());
    // The mask leaves the read bits of group and others. Neither may be set, so the imported copy
    // can't be read by other accounts.
    QCOMPARE(QFile::permissions(imported) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

    // Deleting asks; a read-only file stays; the selection keeps its place.
    dlg.List()->setCurrentRow(3);
    m_answers.answers = {mrNo};
    dlg.Delete();
    QCOMPARE(dlg.List()->count(), 4);
    QFile::setPermissions(dlg.SelectedFile(), QFileDevice::ReadOwner);
    // The Yes goes to the question; the notice about the read-only file then gets the default
    // mrOk.
    m_answers.answers = {mrYes};
    dlg.Delete();
    QCOMPARE(m_answers.asked.last(),
             QStringLiteral("Plik ma ustawiony atrybut \"Tylko do oczytu\". Nie można usunąć tego pliku."));
    QCOMPARE(dlg.List()->count(), 4);
    dlg.List()->setCurrentRow(1);
    m_answers.answers = {mrYes};
    dlg.Delete();
    QCOMPARE(dlg.List()->count(), 3);
    // The file that followed the deleted one moves up under the selection.
    QCOMPARE(dlg.List()->currentRow(), 1);

    // "Przywróć" returns the chosen file.
    dlg.Restore();
    // The window only picks the file and closes as accepted. The copy must still exist for whoever
    // reads it back.
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(QFile::exists(dlg.SelectedFile()));
}

// A row is added after the backup, so its absence afterwards proves that the restore replaced the
// content.
void TestDbDialogs::managerBacksUpAndRestores()
{
    TAnyDacModule& db = m_main->Db();
    TfrmDbManager dlg(db, m_main->SettingsManager());
    QVERIFY(dlg.Button(QStringLiteral("Restore"))->isEnabled());
    dlg.MakeBackup();
    const QString made = m_answers.asked.last();
    QVERIFY2(made.startsWith(QStringLiteral("Utworzono kopię zapasową bazy danych. Szczegóły kopii zapasowej: \r\n")),
             qPrintable(made));
    // The message puts the path on its second line, so the path begins one character after the
    // line feed.
    const QString backup = made.mid(made.indexOf(QLatin1Char('\n')) + 1);
    QVERIFY(QFile::exists(backup));

    // The query is a temporary, so no statement of it is still open on the connection when the
    // restore begins.
    QSqlQuery(db.MainADConnection().Db())
        .exec(QStringLiteral("INSERT INTO uwaga (symbol, tekst, typ) VALUES ('po kopii', 'Żółw', 1)"));
    // The backups window offers the copy; here it is chosen without showing the window.
    db.FBeforeBackupRestore = [&](const QString& baseId, QString& file) {
        TfrmBackups backups(baseId, file, nullptr);
        QCOMPARE(backups.List()->count(), 1);
        file = backups.SelectedFile();
    };
    dlg.RestoreBackup();
    QCOMPARE(m_answers.asked.last(),
             QStringLiteral("Przywrócono stan bazy danych z kopii zapasowej. Szczegóły kopii zapasowej: \r\n") + backup);
    QVERIFY(m_main->Connected());
    QVERIFY(m_main->IsLogged());
    QSqlQuery q(db.MainADConnection().Db());
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM uwaga WHERE symbol = 'po kopii'")) && q.next());
    QCOMPARE(q.value(0).toInt(), 0);

    // Cancelled: nothing changes.
    db.FBeforeBackupRestore = [](const QString&, QString& file) { file.clear(); };
    const int asked = m_answers.asked.size();
    dlg.RestoreBackup();
    QCOMPARE(m_answers.asked.size(), asked);
    QVERIFY(m_main->Connected());
}

// Copies the open database into a definition whose file does not exist yet: mark the source with
// CopyContent(), select the target, then call PasteContent().
void TestDbDialogs::managerCopiesContent()
{
    TAnyDacModule& db = m_main->Db();
    QSqlQuery(db.MainADConnection().Db())
        .exec(QStringLiteral("INSERT INTO uwaga (symbol, tekst, typ) VALUES ('kopiowana', 'Gęś', 1)"));
    TConnDef d;
    d.SetParam(QStringLiteral("DriverID"), QStringLiteral("LocSQLiteDriver"));
    d.SetParam(QStringLiteral("Database"), m_home.Path() + QStringLiteral("/cel%1.sqlite").arg(m_run));
    d.SetName(db.MakeConnDefName(d));
    // Added before the manager is built, so the target is in its list from the start.
    db.ConnDefs().Add(d);
    TfrmDbManager dlg(db, m_main->SettingsManager());
    const QString source = db.MainADConnection().Def().Name();
    dlg.Select(d.Name());
    // Nothing is marked yet, so there is nothing to paste; and the target, with no file behind it,
    // is not offered as a source.
    QVERIFY(!dlg.Button(QStringLiteral("Copy"))->isEnabled());
    QVERIFY(!dlg.Button(QStringLiteral("Paste"))->isEnabled());
    dlg.Select(source);
    QVERIFY(dlg.Button(QStringLiteral("Copy"))->isEnabled());
    dlg.CopyContent();
    QVERIFY(m_answers.asked.last().startsWith(QStringLiteral("Oznaczono bazę: \"%1\" do replikacji.").arg(source)));
    // The marked source is still selected, and a database can't be pasted into itself.
    QVERIFY(!dlg.Button(QStringLiteral("Paste"))->isEnabled());
    dlg.Select(d.Name());
    QVERIFY(dlg.Button(QStringLiteral("Paste"))->isEnabled());
    m_answers.answers = {mrNo};
    dlg.PasteContent();
    QVERIFY(m_answers.asked.last().startsWith(QStringLiteral("Za chwilę nastąpi replikacja zawartości bazy danych.")));
    // A No must stop the copying before the target file is created.
    QVERIFY(!QFile::exists(d.Database()));
    m_answers.answers = {mrYes};
    dlg.PasteContent();
    QCOMPARE(m_answers.asked.last(), QStringLiteral("Replikacja bazy danych zakończona powodzeniem."));
    QVERIFY(m_main->Connected());
    // The source has to be the working connection again once the copying is over.
    QCOMPARE(db.MainADConnection().Def().Name(), source);
    // Reads the target over a separate connection of its own, not through the program's classes.
    QSqlDatabase target = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cel"));
    target.setDatabaseName(d.Database());
    QVERIFY(target.open());
    {
        // The query lives in an inner block because removeDatabase() requires that no query and no
        // QSqlDatabase handle still use the connection.
        QSqlQuery q(target);
        QVERIFY(q.exec(QStringLiteral("SELECT tekst FROM uwaga WHERE symbol = 'kopiowana'")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("Gęś"));
    }
    target.close();
    // Drops the last handle; removing the connection while it is held would draw a warning from
    // Qt.
    target = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("cel"));
}

// The home is created first and so destroyed last, after the application and the test object that
// refers to it.
int main(int argc, char* argv[])
{
    TAppTestHome home;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kalVERO 2"));
    TestDbDialogs t(home);
    return QTest::qExec(&t, argc, argv);
}

#include "tst_dbdialogs.moc"
