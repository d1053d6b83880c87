/*
 * Checks how a user is logged in when the program opens its database, and what passwords and
 * permissions do to that. Each test gets a new fixture whose module creates the database, then
 * drives TUser with that connection and the main settings list. The settings name the last user
 * and say whether automatic login is allowed; the user table holds the enabled flag, the password
 * and the login time. Tests prepare both and then compare the TUser object with the stored row.
 */
#include <QtTest>

#include <QSqlQuery>

#include "document/kverror.h"
#include "storage/users.h"
#include "support/storagetest.h"

// Login rules, passwords and permissions on a new SQLite database.
class TstUsers : public QObject {
    Q_OBJECT

    std::unique_ptr<TModuleFixture> m_fixture;
    // A copy of the module's connection handle. It has to be released before the fixture goes
    // away, see cleanup.
    QSqlDatabase m_db;

    TVariableList& Settings() { return *m_fixture->DbMain(); }

    void Exec(const QString& sql)
    {
        QSqlQuery q(m_db);
        QVERIFY2(q.exec(sql), qPrintable(sql));
    }

    // A failed query, a missing row and a NULL column all give a result for which isNull() is
    // true.
    QVariant Value(const QString& sql)
    {
        QSqlQuery q(m_db);
        if (!q.exec(sql) || !q.next())
            return QVariant();
        return q.value(0);
    }

    // The password and the login time are left out, so a test that needs them sets them
    // afterwards. The placeholders have names but are bound by position: 0 is :p1, 1 is :p2 and 2
    // is :p3.
    static void AddUser(QSqlDatabase& db, int id, const QString& first, bool enabled)
    {
        QSqlQuery q(db);
        q.prepare("INSERT INTO `user` (user_id, lang_id, firstname, lastname, created, enabled) "
                  "VALUES (:p1, 1, :p2, 'Nowak', '2024-01-02 03:04:05', :p3)");
        q.bindValue(0, id);
        q.bindValue(1, first);
        q.bindValue(2, enabled ? 1 : 0);
        QVERIFY(q.exec());
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<TModuleFixture>();
        // Startup comes first, because the connection taken on the next line is expected to be
        // open already.
        m_fixture->module->Startup();
        m_db = m_fixture->module->MainADConnection().Db();
        QVERIFY(m_db.isOpen());
    }

    void cleanup()
    {
        // Qt wants no handle in use when a connection is removed, so this copy is dropped before
        // the fixture is destroyed.
        m_db = QSqlDatabase();
        m_fixture.reset();
    }

    // A new database logs in its administrator; the administrator role has every permission.
    void newDatabase()
    {
        TUser user;
        user.SetConnection(m_db, &Settings());
        QCOMPARE(user.StatusText(), QStringLiteral("Niezalogowany"));
        // No last user is known yet, so automatic login does nothing and raises no error.
        // LoginOnOpen below goes further and falls back to user 1.
        user.AutoLogin();
        QVERIFY(!user.IsLogged());
        QVERIFY(!user.HasPermission(1000));
        QVERIFY(user.UserStamp().isNull());

        // One second is taken off in case the login time is kept in whole seconds: 12:00:05.7
        // stored as 12:00:05 would otherwise be earlier than the start of the test.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QVERIFY(user.LoginOnOpen());
        QCOMPARE(user.UserId(), 1);
        // The space at the end belongs to the expected text and must not be trimmed.
        QCOMPARE(user.StatusText(), QStringLiteral("Użytkownik: Administrator "));
        QVERIFY(!user.LoggedIn().isValid()); // the value before this login
        QVERIFY(user.Created().isValid());
        QCOMPARE(Settings().GetInt("LastUserId"), 1);
        QVERIFY(Settings().GetDateTime("LastUserLoginDate") >= before);
        QVERIFY(!Value("SELECT loggedin FROM user WHERE user_id = 1").isNull());
        QCOMPARE(user.UserStamp(), QVariant(1));

        for (int perm : {1, 2, 3, 1000, 1004, 1010, 1014})
            QVERIFY2(user.HasPermission(perm), qPrintable(QString::number(perm)));
        // The administrator's role lists its permissions; it does not answer yes to every number.
        QVERIFY(!user.HasPermission(999));

        // A user without roles has no permission.
        AddUser(m_db, 7, "Ewa", true);
        // Logs in over the administrator without a logout. The permissions must be those of the
        // new user, with none left from the previous one.
        user.Login(7);
        QCOMPARE(user.UserName(), QStringLiteral("Ewa Nowak"));
        QVERIFY(!user.HasPermission(1000));

        user.Logout();
        QVERIFY(!user.IsLogged());
        QCOMPARE(user.FirstName(), QStringLiteral("Ewa")); // the fields stay
    }

    // User 5 is the last user in each row. Both conditions must hold for automatic login,
    // permission in the settings and no password; if either fails, the opening logs in user 1.
    // Disabled accounts have their own test below.
    void automaticLogin_data()
    {
        QTest::addColumn<bool>("autoLogin");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("expected");
        QTest::newRow("allowed, no password: user 5") << true << "" << true << 5;
        QTest::newRow("not allowed: user 1") << false << "" << true << 1;
        QTest::newRow("password-protected: user 1") << true << "tajne" << true << 1;
    }

    void automaticLogin()
    {
        QFETCH(bool, autoLogin);
        QFETCH(QString, password);
        QFETCH(bool, enabled);
        QFETCH(int, expected);
        AddUser(m_db, 5, "Jan", enabled);
        if (!password.isEmpty())
            TUser::SetPassword(m_db, 5, password);
        // A fixed old time makes any write to the row visible: a normal login would replace it
        // with the current time.
        Exec("UPDATE user SET loggedin = '2024-03-04 05:06:07' WHERE user_id = 5");
        Settings().SetInt("LastUserId", 5);
        Settings().SetBool("AutoLoginIfNoPass", autoLogin);
        const QDateTime lastLogin = Settings().GetDateTime("LastUserLoginDate");

        TUser user;
        user.SetConnection(m_db, &Settings());
        QVERIFY(user.LoginOnOpen());
        QCOMPARE(user.UserId(), expected);
        if (expected == 5) {
            // Automatic login touches neither the row nor the settings.
            QCOMPARE(user.LoggedIn(), QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7)));
            QCOMPARE(Value("SELECT loggedin FROM user WHERE user_id = 5").toString(),
                     QStringLiteral("2024-03-04 05:06:07"));
            QCOMPARE(Settings().GetInt("LastUserId"), 5);
            QCOMPARE(Settings().GetDateTime("LastUserLoginDate"), lastLogin);
        }
    }

    void disabledUsers()
    {
        AddUser(m_db, 5, "Jan", false);
        Settings().SetInt("LastUserId", 5);
        Settings().SetBool("AutoLoginIfNoPass", true);
        TUser user;
        user.SetConnection(m_db, &Settings());
        try {
            user.AutoLogin();
            QFAIL("a disabled user was logged in");
        } catch (const KvError& e) {
            QCOMPARE(e.message(), QStringLiteral("Nie można się zalogować. Użytkownik 5 jest zablokowany."));
        }
        QVERIFY_THROWS_EXCEPTION(KvError, user.Login(5));

        // User 1 disabled too: nobody, and no error from the opening.
        Exec("UPDATE user SET enabled = 0 WHERE user_id = 1");
        // With automatic login off, the opening turns to user 1, who is now disabled. Login and
        // AutoLogin raise an error for a disabled user, but LoginOnOpen only returns false.
        Settings().SetBool("AutoLoginIfNoPass", false);
        QVERIFY(!user.LoginOnOpen());
        QVERIFY(!user.IsLogged());
    }

    void missingUserAndConnection()
    {
        TUser user;
        user.SetConnection(m_db, &Settings());
        user.Login(1);
        user.Login(404); // no row: the logged-in user stays
        QCOMPARE(user.UserId(), 1);
        TUser none;
        try {
            none.Login(1);
            QFAIL("logged in without a connection");
        } catch (const KvError& e) {
            QCOMPARE(e.message(), QStringLiteral("Brak połączenia z bazą danych."));
        }
        // Login without a connection raises an error, while LoginOnOpen reports the same state by
        // returning false.
        QVERIFY(!none.LoginOnOpen());
    }

    // A protected administrator is asked for the password and never entered without it.
    void passwordOfAdministrator()
    {
        TUser::SetPassword(m_db, 1, "Zażółć-1");
        const QString stored = Value("SELECT pass FROM user WHERE user_id = 1").toString();
        QVERIFY(!stored.contains("Zażółć"));
        QVERIFY(UserPassword::IsHash(stored));
        QVERIFY(stored.size() <= 64);
        QVERIFY(TUser::HasPassword(m_db, 1));

        TUser user;
        user.SetConnection(m_db, &Settings());
        // Without a prompt function the protected account cannot be entered, and the opening
        // returns false instead of raising an error.
        QVERIFY(!user.LoginOnOpen()); // nobody to ask
        QVERIFY_THROWS_EXCEPTION(KvError, user.Login(1));
        // Differs from the password only in the case of its first letter.
        QVERIFY_THROWS_EXCEPTION(KvError, user.Login(1, "zażółć-1"));
        QVERIFY(!user.IsLogged());

        QStringList asked;
        QStringList answers{"wrong", "Zażółć-1"};
        // Records each question with the error shown beside it and hands out the prepared answers
        // in turn. Returning false means that the user gave up.
        const auto prompt = [&](const QString& name, const QString& error, QString& password) {
            asked << name + "|" + error;
            if (answers.isEmpty())
                return false;
            password = answers.takeFirst();
            return true;
        };
        QVERIFY(user.LoginOnOpen(prompt));
        QCOMPARE(user.UserId(), 1);
        // The first question carries no error; the second repeats the name with the reason for
        // refusing "wrong".
        QCOMPARE(asked, (QStringList{"Administrator |", "Administrator |Nieprawidłowe hasło użytkownika."}));

        // Giving up leaves nobody logged in.
        user.Logout();
        answers.clear();
        QVERIFY(!user.LoginOnOpen(prompt));
        // Three wrong answers end the questions.
        answers = QStringList{"a", "b", "c", "Zażółć-1"};
        QVERIFY(!user.LoginOnOpen(prompt));
        // Four answers were ready and three were used, so the correct fourth one was never asked
        // for.
        QCOMPARE(answers.size(), 1);

        // Removing the password opens the account again.
        TUser::SetPassword(m_db, 1, QString());
        // An empty password is stored as NULL and not as the digest of an empty text, so the
        // account counts as having no password.
        QVERIFY(Value("SELECT pass FROM user WHERE user_id = 1").isNull());
        QVERIFY(user.LoginOnOpen());
    }

    // A password typed into the table by hand works once and is then kept as a digest.
    void handTypedPasswordIsReplaced()
    {
        Exec("UPDATE user SET pass = 'start123' WHERE user_id = 1");
        TUser user;
        user.SetConnection(m_db, &Settings());
        // The wrong attempt comes first: it must fail and leave the typed text in place, or the
        // correct login on the next line would not succeed.
        QVERIFY_THROWS_EXCEPTION(KvError, user.Login(1, "start12"));
        user.Login(1, "start123");
        QVERIFY(user.IsLogged());
        const QString stored = Value("SELECT pass FROM user WHERE user_id = 1").toString();
        QVERIFY(UserPassword::IsHash(stored));
        QVERIFY(UserPassword::Verify(stored, "start123"));
        // The second login is checked against the digest that replaced the typed text.
        user.Login(1, "start123");
        QVERIFY(user.IsLogged());
    }

    void passwordDigests()
    {
        const QString a = UserPassword::Hash("sekret");
        const QString b = UserPassword::Hash("sekret");
        QVERIFY(a != b); // salted
        QVERIFY(UserPassword::Verify(a, "sekret"));
        QVERIFY(!UserPassword::Verify(a, "Sekret"));
        QVERIFY(!UserPassword::Verify(a, ""));
        // An empty stored value means no password, so it matches an empty answer and nothing else.
        QVERIFY(UserPassword::Verify("", ""));
        QVERIFY(!UserPassword::Verify("", "x"));
        // A damaged digest is not taken for one (and so never matches its own text as a digest).
        QString broken = a;
        // Two characters fewer are enough for the text to lose the form of a digest.
        broken.chop(2);
        QVERIFY(!UserPassword::IsHash(broken));
        QVERIFY(!UserPassword::Verify(broken, "sekret"));
    }
};

QTEST_GUILESS_MAIN(TstUsers)
#include "tst_users.moc"
