/*
 * Starts the program on test databases and checks who ends up logged in, what that user may reach,
 * and how the users window changes accounts. The login tests start it twice in one environment:
 * the first start creates the database, prepareDatabase alters it, and the second start logs in.
 * Password questions and dialogs are modal and hold up the code that opens them, so timers set
 * beforehand answer them from inside the dialog's event loop, while message boxes go to TAnswers.
 * Results are then read from the widgets and, by SQL, from the database.
 */
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include "app/docwindow/frmdok.h"
#include "app/maintenance/frmusers.h"
#include "app/shell/frmlogin.h"
#include "app/shell/frmmain.h"
#include "app/wiring/dokwindowwiring.h"
#include "document/doksprzedazy.h"
#include "document/towar.h"
#include "document/variablelist.h"
#include "storage/connection.h"
#include "storage/dbsettings.h"
#include "storage/settings.h"
#include "storage/useradmin.h"
#include "storage/users.h"
#include "support/apptestenv.h"

namespace {

// Answers the program's message boxes and keeps what they said.
struct TAnswers {
    QStringList asked;
    TAnswers()
    {
        // The answerer is set for the whole program and holds a pointer to this object, so only
        // one TAnswers may be in use at a time and it must not be copied or moved.
        SetMessageAnswerer([this](TMessageRequest& r) {
            asked << r.Text;
            return int(mrYes);
        });
    }
    // Removal in the destructor also covers a test that a failed check leaves early.
    ~TAnswers() { SetMessageAnswerer({}); }
};

// Answers the password question of the login with the given passwords in turn and gives up
// (Anuluj) when they run out; keeps the error line each question showed.
struct TLoginAnswers {
    // Taken from the front, one for each question.
    QStringList passwords;
    // One entry per question, in order, and empty when no error was shown. A wrong password
    // followed by the right one gives an empty text and then the error.
    QStringList errors;
    QTimer timer;

    explicit TLoginAnswers(const QStringList& answers) : passwords(answers)
    {
        timer.setInterval(10);
        // Looks every 10 ms whether a login window is the active modal one and does nothing
        // otherwise, so it can be started long before the question comes. One tick deals with one
        // question.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* dlg = qobject_cast<TfrmLogin*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            auto* err = dlg->findChild<QLabel*>(QStringLiteral("lbError"));
            // isVisibleTo asks whether the label itself is hidden inside the dialog, whatever the
            // state of the dialog on screen. Text in a hidden label counts as no error.
            errors << (err->isVisibleTo(dlg) ? err->text() : QString());
            // Giving up here keeps an unexpected extra question from holding the test forever; the
            // entry just added to the errors then makes the comparison with the expected questions
            // fail.
            if (passwords.isEmpty()) {
                dlg->reject();
                return;
            }
            dlg->PasswordEdit()->setText(passwords.takeFirst());
            dlg->accept();
        });
        timer.start();
    }
};

// Runs `fill` on the next modal dialog of type T, then accepts it (or rejects when `fill`
// returns false).
template <class T>
void onNextModal(std::function<bool(T*)> fill)
{
    // Has to be called before the code that opens the dialog, because that code does not return
    // until the dialog closes. The timer belongs to nobody and deletes itself once it has met a T;
    // modal windows of other types are passed over. Whatever `fill` refers to must still exist at
    // that moment.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, fill] {
        auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        // Stopped before `fill` runs, so that an event loop started from within it cannot bring a
        // second tick for the same dialog. deleteLater is needed because this code runs inside the
        // timer's own signal.
        timer->stop();
        timer->deleteLater();
        if (fill(dlg))
            dlg->accept();
        else
            dlg->reject();
    });
    timer->start();
}

QString statusUser(TfrmMain& w)
{
    return w.findChild<QLabel*>(QStringLiteral("stUser"))->text();
}

// Gives the first column of the first row. A failed statement and a result without rows both give
// an invalid QVariant, which reads as 0, as an empty string and as null.
QVariant value(QSqlDatabase db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return QVariant();
    return q.value(0);
}

void exec(QSqlDatabase db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    // QVERIFY2 marks the test as failed but returns only from this function; the caller goes on
    // with its next line.
    QVERIFY2(q.exec(), qPrintable(sql));
}

// Given to user 5 as the time of the last login and compared after the second start; a login that
// wrote the time would replace it.
const QString kStamp = QStringLiteral("2024-03-04 05:06:07");

// The database as a workstation left it: applied on the first start's database before the
// program starts again.
void prepareDatabase(TfrmMain& w, const QString& setup)
{
    // A setup that matches no branch, such as the empty one of the first data row, leaves the
    // database as the first start made it.
    QSqlDatabase db = w.Db().MainADConnection().Db();
    TVariableList* s = w.DbMain();
    // The id 5 keeps this account apart from the first user, 1. The two settings make the next
    // start try this account first, without a question as long as it has no password.
    auto addUser5 = [&](bool enabled) {
        exec(db, QStringLiteral("INSERT INTO `user` (`user_id`, `lang_id`, `firstname`, `lastname`, `created`, "
                                "`loggedin`, `enabled`) VALUES (5, 1, 'Jan', 'Kowalski', '2024-01-01 00:00:00', ?, ?)"),
             {kStamp, enabled ? 1 : 0});
        s->SetInt(QStringLiteral("LastUserId"), 5);
        s->SetBool(QStringLiteral("AutoLoginIfNoPass"), true);
    };
    if (setup == QLatin1String("auto")) {
        addUser5(true);
    } else if (setup == QLatin1String("autoProtected")) {
        addUser5(true);
        // With a password set, AutoLoginIfNoPass no longer applies to user 5, and the start is
        // expected to turn to user 1.
        TUser::SetPassword(db, 5, QStringLiteral("hasło"));
    } else if (setup == QLatin1String("autoBlocked")) {
        addUser5(false);
    } else if (setup == QLatin1String("protected1")) {
        // Polish letters, an ampersand and a percent sign show that the password reaches the check
        // unchanged.
        TUser::SetPassword(db, 1, QStringLiteral("Zażółć & 100%"));
    } else if (setup == QLatin1String("blocked1")) {
        exec(db, QStringLiteral("UPDATE `user` SET `enabled` = 0 WHERE `user_id` = 1"));
    }
}

} // namespace

class TestLogin : public QObject {
    Q_OBJECT
public:
    explicit TestLogin(TAppTestHome& home) : m_home(home) {}

private slots:
    void loginAtStart_data();
    void loginAtStart();
    void issuedDocumentCarriesTheUser();
    void usersWindowChangesAccounts();
    void usersWindowKeepsAnAdministrator();

private:
    // The program started on a database prepared by `setup`; the second start is the one that
    // logs in.
    std::unique_ptr<TfrmMain> startTwice(const QString& name, const QString& setup);

    TAppTestHome& m_home;
};

// Gives null when the first start has no connection, so callers test the pointer before using the
// window. Both starts use the same environment and so meet the same database.
std::unique_ptr<TfrmMain> TestLogin::startTwice(const QString& name, const QString& setup)
{
    const TAppEnvironment env = m_home.Environment(name);
    {
        // The block ends the first window before the second is made, as if the program had been
        // closed. The settings changed in prepareDatabase must be stored by then, or the second
        // start would not see them.
        TfrmMain first(env);
        first.FirstShow();
        if (!first.Connected())
            return nullptr;
        prepareDatabase(first, setup);
    }
    auto w = std::make_unique<TfrmMain>(env);
    w->FirstShow();
    return w;
}

void TestLogin::loginAtStart_data()
{
    // Qt Test runs loginAtStart once for each row below. The values of a row must follow the order
    // of these columns, and user 0 stands for nobody logged in.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("passwords");
    QTest::addColumn<int>("user");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("questions"); // error line of each password question
    QTest::addColumn<QString>("message");

    const QString wrong = QStringLiteral("Nieprawidłowe hasło użytkownika.");
    // The space at the end belongs to the expected text, as the status label is compared whole.
    const QString admin = QStringLiteral("Użytkownik: Administrator ");
    QTest::newRow("new database: the first user")
        << "" << QStringList() << 1 << admin << QStringList() << "";
    QTest::newRow("last user without password logs in automatically")
        << "auto" << QStringList() << 5 << "Użytkownik: Jan Kowalski" << QStringList() << "";
    QTest::newRow("last user with password: the first user instead")
        << "autoProtected" << QStringList() << 1 << admin << QStringList() << "";
    // The refusal of user 5 is reported in a message, and the start still goes on to user 1, for
    // whom no password is asked.
    QTest::newRow("blocked last user refused, the first user instead")
        << "autoBlocked" << QStringList() << 1 << admin << QStringList()
        << "Nie można się zalogować. Użytkownik 5 jest zablokowany.";
    // The two passwords differ only in the case of the first letter. The first question shows no
    // error, the second shows the refusal of the first answer, and no message box follows.
    QTest::newRow("protected first user: wrong password refused, right one accepted")
        << "protected1" << QStringList{"zażółć & 100%", "Zażółć & 100%"} << 1 << admin
        << QStringList{"", wrong} << "";
    // Three questions come, showing nothing, the error and the error again. The third refusal
    // brings no fourth question but a message box with the same text.
    QTest::newRow("protected first user: three wrong passwords")
        << "protected1" << QStringList{"a", "b", "c"} << 0 << "Niezalogowany" << QStringList{"", wrong, wrong}
        << wrong;
    // Without any password the single question is cancelled at once: one entry with no error, and
    // no message.
    QTest::newRow("protected first user: login given up")
        << "protected1" << QStringList() << 0 << "Niezalogowany" << QStringList{""} << "";
    QTest::newRow("blocked first user: nobody, with the reason")
        << "blocked1" << QStringList() << 0 << "Niezalogowany" << QStringList()
        << "Nie można się zalogować. Użytkownik 1 jest zablokowany.";
}

void TestLogin::loginAtStart()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, passwords);
    QFETCH(int, user);
    QFETCH(QString, status);
    QFETCH(QStringList, questions);
    QFETCH(QString, message);

    // Both must be in place before startTwice, because the login runs while the window is starting
    // and would wait there for an answer.
    TAnswers a;
    TLoginAnswers login(passwords);
    // Static, so it goes on counting from row to row: start1, start2 and so on give each row a
    // database of its own.
    static int run = 0;
    std::unique_ptr<TfrmMain> w = startTwice(QStringLiteral("start") + QString::number(++run), setup);
    QVERIFY(w && w->Connected());
    // Compares the number of questions as well as their errors, so a question too many or too few
    // fails here.
    QCOMPARE(login.errors, questions);
    QCOMPARE(w->UserId(), user);
    QCOMPARE(w->IsLogged(), user > 0);
    QCOMPARE(statusUser(*w), status);
    if (message.isEmpty())
        QVERIFY2(a.asked.isEmpty(), qPrintable(a.asked.join(QLatin1Char('\n'))));
    else
        QCOMPARE(a.asked, QStringList{message});
    // The application's tables are reached only with somebody logged in.
    QCOMPARE(w->Menu(QStringLiteral("mnuTabele"))->isEnabled(), user > 0);
    QCOMPARE(w->Action(QStringLiteral("actTableNumeracja"))->isEnabled(), user > 0);
    QCOMPARE(w->Action(QStringLiteral("actOpen"))->isEnabled(), user > 0);
    if (user == 0) {
        // A document handed over by a later start waits for a login too.
        const QString file = MakeKv2Fixture(m_home.Path() + QStringLiteral("/handover") + QString::number(run),
                                            QStringLiteral("faktura_eur.xml"), QStringLiteral("a.kv2"));
        // With nobody logged in the file must open no window and be remembered instead. The run
        // number in its directory keeps the rows apart.
        w->HandOverReceived({file});
        QVERIFY(w->DokWindows().isEmpty());
        QCOMPARE(w->FileToTryOpen(), file);
    }

    QSqlDatabase db = w->Db().MainADConnection().Db();
    if (user == 5) {
        // Automatic login touches neither the account nor the settings.
        QCOMPARE(value(db, QStringLiteral("SELECT `loggedin` FROM `user` WHERE `user_id` = 5")).toString(), kStamp);
    }
    if (user > 0) {
        // Stored at once, not only when the program ends.
        TDBSettings stored(db, QStringLiteral("settings"));
        stored.Load();
        QCOMPARE(stored.GetInt(QStringLiteral("LastUserId")), user);
    }
    // A password is never kept in the clear.
    const QString pass = value(db, QStringLiteral("SELECT `pass` FROM `user` WHERE `user_id` = 1")).toString();
    // Empty in the rows that give user 1 no password; otherwise it must have the form of a hash
    // and contain no part of the password set in prepareDatabase.
    QVERIFY(pass.isEmpty() || (UserPassword::IsHash(pass) && !pass.contains(QStringLiteral("Zażółć"))));
}

// The logged-in user, not the first one, is stamped on the rows an issue writes; a user without
// roles neither reaches the users window nor adds customers.
void TestLogin::issuedDocumentCarriesTheUser()
{
    TAnswers a;
    std::unique_ptr<TfrmMain> w = startTwice(QStringLiteral("stamp"), QStringLiteral("auto"));
    QVERIFY(w && w->Connected());
    // The rest of the test depends on this: with user 5 logged in, a row stamped with the first
    // user cannot pass for a right one.
    QCOMPARE(w->UserId(), 5);
    QVERIFY(!w->Action(QStringLiteral("actTableUzytkownicy"))->isEnabled());

    // Has to come before OpenDokFile, which needs the document windows installed. The function
    // given here adds each new one to the main window.
    InstallDokWindows(*w, [&w](TFrmDokBase* x) { w->AddDokWindow(x); });
    TVariableList* s = w->DbMain();
    s->SetStr(QStringLiteral("SprzedNazwa"), QStringLiteral("Sklep"));
    s->SetStr(QStringLiteral("SprzedAdres"), QStringLiteral("Rynek 1, Kraków"));
    s->SetStr(QStringLiteral("SprzedKodKraju"), QStringLiteral("PL"));
    s->SetBool(QStringLiteral("ItfAutoCloseMadeDok"), false);
    // Issuing follows the program setting for goods typed by hand.
    w->ProgramSettings().AutoAddTowar = false;
    const QString file = MakeKv2Fixture(m_home.Path() + QStringLiteral("/stampdok"), QStringLiteral("faktura_eur.xml"),
                                        QStringLiteral("a.kv2"));
    w->OpenDokFile(file);
    auto* dok = qobject_cast<TfrmDok*>(w->ActiveFrmDok());
    QVERIFY(dok);
    // Lines typed by hand: not taken from the goods table.
    for (int i = 0; i < dok->Dok()->Towary().Count(); ++i)
        dok->Dok()->Towary().Item(i)->SetTowID(-1);
    // Queued now and run by the event loop of the dialog that Gotowe opens, which would otherwise
    // wait for somebody to close it. Does nothing when no modal window is up.
    QTimer::singleShot(0, [] {
        if (QWidget* dlg = QApplication::activeModalWidget())
            dlg->close();
    });
    QCOMPARE(dok->Gotowe(), TIssueResult::Issued);

    QSqlDatabase db = w->Db().MainADConnection().Db();
    QCOMPARE(value(db, QStringLiteral("SELECT COUNT(*) FROM `dokument`")).toInt(), 1);
    QCOMPARE(value(db, QStringLiteral("SELECT `user_id` FROM `dokument`")).toInt(), 5);
    // Counts the rows stamped with anybody else. In SQL a comparison with NULL is not true, so a
    // payment of user 5 that nobody has confirmed is not counted.
    QCOMPARE(value(db, QStringLiteral("SELECT COUNT(*) FROM `payment` WHERE `user_id` <> 5 OR `confirmed_by` <> 5"))
                 .toInt(),
             0);
    // Without "Tworzenie kontrahentów" the buyer is not added to the customers.
    QCOMPARE(value(db, QStringLiteral("SELECT COUNT(*) FROM `kontrahent`")).toInt(), 0);
    // The lines carry no goods id and AutoAddTowar is off, so issuing has no reason to add goods.
    QCOMPARE(value(db, QStringLiteral("SELECT COUNT(*) FROM `towar`")).toInt(), 0);
}

void TestLogin::usersWindowChangesAccounts()
{
    TAnswers a;
    TfrmMain w(m_home.Environment(QStringLiteral("users")));
    w.FirstShow();
    QVERIFY(w.IsLogged());
    // The administrator reaches the window from "Tabele".
    QAction* cmd = w.Action(QStringLiteral("actTableUzytkownicy"));
    QVERIFY(cmd->isEnabled());
    QVERIFY(w.Menu(QStringLiteral("mnuTabele"))->actions().contains(cmd));
    bool opened = false;
    // Armed before the command is triggered, because trigger() returns only after the window has
    // closed. The lambda sets `opened` and returns it, so the window is accepted.
    onNextModal<TfrmUsers>([&](TfrmUsers*) { return opened = true; });
    cmd->trigger();
    QVERIFY(opened);

    QSqlDatabase db = w.Db().MainADConnection().Db();
    // The two flags are rights of the user given first: with both false, as for the viewer at the
    // end, the buttons that change accounts are disabled.
    TfrmUsers users(db, {w.UserId(), true, true});
    QCOMPARE(users.Grid()->rowCount(), 1);
    // The own account cannot be blocked.
    QCOMPARE(users.CurrentUserRowId(), 1);
    QVERIFY(!users.EnableButton()->isEnabled());

    // Add: names with Polish letters and quotes, a password typed twice, a role.
    onNextModal<TfrmUserEdit>([](TfrmUserEdit* d) {
        d->findChild<QLineEdit*>(QStringLiteral("edFirstName"))->setText(QStringLiteral("Zofia"));
        d->findChild<QLineEdit*>(QStringLiteral("edLastName"))->setText(QStringLiteral("O'Brien & Wąs"));
        d->findChild<QLineEdit*>(QStringLiteral("edPassword"))->setText(QStringLiteral("tajne-1"));
        d->findChild<QLineEdit*>(QStringLiteral("edPassword2"))->setText(QStringLiteral("tajne-1"));
        // The first role in the list is expected to be the one with role_id 1, which the count in
        // user_role confirms.
        d->findChild<QListWidget*>(QStringLiteral("lstRoles"))->item(0)->setCheckState(Qt::Checked);
        return true;
    });
    users.Add();
    QCOMPARE(users.Grid()->rowCount(), 2);
    // After Add the new account is the selected row. The blocking and password steps below rely on
    // that selection too.
    const int id = users.CurrentUserRowId();
    QVERIFY(id > 1);
    QCOMPARE(value(db, QStringLiteral("SELECT `lastname` FROM `user` WHERE `user_id` = ?"), {id}).toString(),
             QStringLiteral("O'Brien & Wąs"));
    const QString stored = value(db, QStringLiteral("SELECT `pass` FROM `user` WHERE `user_id` = ?"), {id}).toString();
    QVERIFY(UserPassword::IsHash(stored));
    // The stored text is a hash, so the password is checked with Verify and not by comparing
    // texts.
    QVERIFY(UserPassword::Verify(stored, QStringLiteral("tajne-1")));
    QCOMPARE(value(db, QStringLiteral("SELECT COUNT(*) FROM `user_role` WHERE `user_id` = ? AND `role_id` = 1"), {id})
                 .toInt(),
             1);

    // Passwords that differ are refused in the dialog; nothing is added.
    onNextModal<TfrmUserEdit>([&](TfrmUserEdit* d) {
        d->findChild<QLineEdit*>(QStringLiteral("edFirstName"))->setText(QStringLiteral("Ewa"));
        d->findChild<QLineEdit*>(QStringLiteral("edPassword"))->setText(QStringLiteral("x"));
        d->findChild<QLineEdit*>(QStringLiteral("edPassword2"))->setText(QStringLiteral("y"));
        d->accept(); // refused: stays open
        // Returning false makes onNextModal reject the dialog that is still open, so Add comes
        // back without an account.
        return false;
    });
    users.Add();
    QCOMPARE(a.asked.last(), QStringLiteral("Podane hasła nie są zgodne."));
    QCOMPARE(users.Grid()->rowCount(), 2);

    // Block and unblock.
    QVERIFY(users.EnableButton()->isEnabled());
    users.ToggleEnabled();
    QCOMPARE(value(db, QStringLiteral("SELECT `enabled` FROM `user` WHERE `user_id` = ?"), {id}).toInt(), 0);
    // The caption names what the next click would do, so a blocked account offers unblocking.
    QCOMPARE(users.EnableButton()->text(), QStringLiteral("&Odblokuj"));
    users.ToggleEnabled();
    QCOMPARE(value(db, QStringLiteral("SELECT `enabled` FROM `user` WHERE `user_id` = ?"), {id}).toInt(), 1);

    // Set another password, then clear it.
    onNextModal<TfrmUserPassword>([](TfrmUserPassword* d) {
        d->findChild<QLineEdit*>(QStringLiteral("edPassword"))->setText(QStringLiteral("nowe"));
        d->findChild<QLineEdit*>(QStringLiteral("edPassword2"))->setText(QStringLiteral("nowe"));
        return true;
    });
    users.ChangePassword();
    QVERIFY(UserPassword::Verify(
        value(db, QStringLiteral("SELECT `pass` FROM `user` WHERE `user_id` = ?"), {id}).toString(), QStringLiteral("nowe")));
    // Accepting with both fields empty removes the password: the column becomes NULL and does not
    // hold a hash of an empty text.
    onNextModal<TfrmUserPassword>([](TfrmUserPassword*) { return true; });
    users.ChangePassword();
    QVERIFY(value(db, QStringLiteral("SELECT `pass` FROM `user` WHERE `user_id` = ?"), {id}).isNull());

    // A viewer sees the accounts but changes nothing.
    TfrmUsers viewer(db, {id, false, false});
    QCOMPARE(viewer.Grid()->rowCount(), 2);
    QVERIFY(!viewer.AddButton()->isEnabled());
    QVERIFY(!viewer.EditButton()->isEnabled());
    QVERIFY(!viewer.PasswordButton()->isEnabled());
    QVERIFY(!viewer.SavePermissionsButton()->isEnabled());
}

// No change may leave the database without an enabled account that manages users.
void TestLogin::usersWindowKeepsAnAdministrator()
{
    TAnswers a;
    TfrmMain w(m_home.Environment(QStringLiteral("keepadmin")));
    w.FirstShow();
    QSqlDatabase db = w.Db().MainADConnection().Db();
    TUserAdmin admin(db);
    TUserAccount second;
    second.firstName = QStringLiteral("Ewa");
    const int ewa = admin.AddUser(second, QString());

    // Ewa, without roles, cannot block the only administrator.
    TfrmUsers users(db, {ewa, true, true});
    users.SelectUser(1);
    users.EnableButton()->click();
    QCOMPARE(a.asked.last(), TUserAdmin::NoAdministratorMessage());
    QCOMPARE(value(db, QStringLiteral("SELECT `enabled` FROM `user` WHERE `user_id` = 1")).toInt(), 1);

    // Taking "Zarządzanie użytkownikami" from the only role that has it is refused as a whole.
    QCOMPARE(users.RoleList()->count(), 1);
    const int before = value(db, QStringLiteral("SELECT COUNT(*) FROM `role_permission`")).toInt();
    for (int i = 0; i < users.PermissionList()->count(); ++i) {
        QListWidgetItem* item = users.PermissionList()->item(i);
        // The permission is recognised by the number kept in the item's data, not by its Polish
        // label.
        if (item->data(Qt::UserRole).toInt() == Perm::ManageUsers)
            item->setCheckState(Qt::Unchecked);
    }
    users.SavePermissionsButton()->click();
    QCOMPARE(a.asked.last(), TUserAdmin::NoAdministratorMessage());
    // The same number of rows as before shows that no part of the change was saved.
    QCOMPARE(value(db, QStringLiteral("SELECT COUNT(*) FROM `role_permission`")).toInt(), before);

    // With Ewa an administrator too, the first user may be blocked.
    TUserAccount e = admin.Users().last();
    e.roles = {1};
    admin.UpdateUser(e);
    // The role was given through `admin`, outside the window, so the window has to read the
    // accounts again.
    users.Reload();
    users.SelectUser(1);
    // The same click that was refused above; the only thing changed since is Ewa's role.
    users.EnableButton()->click();
    QCOMPARE(value(db, QStringLiteral("SELECT `enabled` FROM `user` WHERE `user_id` = 1")).toInt(), 0);
}

int main(int argc, char* argv[])
{
    // Declared first so that it is destroyed last, after the application and the test object that
    // refers to it.
    TAppTestHome home;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kalVERO 2"));
    TestLogin t(home);
    return QTest::qExec(&t, argc, argv);
}

#include "tst_login.moc"
