/*
 * Connects to a MariaDB test server with different TLS modes, accounts and CA files, and checks
 * either the reported cipher or the Polish error text. The certificate directory and the TLS
 * account come from environment variables. One server database is made before the tests and lends
 * its connection definition; the tests change copies of it, so one test's settings do not reach
 * the next. The table-driven test goes through TestConnection alone, while the last test opens the
 * database fully, closes it and then calls the helper that checks whether a database exists.
 */
#include <QtTest>

#include <QSqlQuery>

#include "document/kverror.h"
#include "support/storagetest.h"

// Server connections and TLS, on the private MariaDB of the build. The server's certificate is
// signed by tls/ca.pem; tls/other-ca.pem signed nothing of it. The TLS account refuses clear text.
class TstConnectionServer : public QObject {
    Q_OBJECT

    static QString TlsFile(const char* name)
    {
        // With the variable unset the path becomes "/ca.pem", which the existence check in
        // initTestCase is meant to stop.
        return qEnvironmentVariable("KV_MARIADB_TLS_DIR") + QLatin1Char('/') + QLatin1String(name);
    }

    // The definition is taken by value, so the shared one in m_sdb keeps its account and mode.
    // Without tlsAccount the user and password already in it stay, and an empty ca leaves TLS_CA
    // unset by this function.
    static TConnDef WithTls(TConnDef def, bool tlsAccount, TTlsMode mode, const QString& ca = {})
    {
        if (tlsAccount) {
            def.SetParam("User_Name", qEnvironmentVariable("KV_MARIADB_TLS_USER"));
            def.SetParam("Password", qEnvironmentVariable("KV_MARIADB_TLS_PASSWORD"));
        }
        def.SetTlsMode(mode);
        if (!ca.isEmpty())
            def.SetParam("TLS_CA", ca);
        return def;
    }

    std::unique_ptr<TServerDatabase> m_sdb;

private slots:
    void initTestCase()
    {
        // QVERIFY2 returns from the function on failure, so m_sdb is not created and QtTest runs
        // none of the tests that dereference it.
        QVERIFY2(ServerParams().valid(), "the MariaDB test server is not configured: run through ctest");
        QVERIFY2(QFile::exists(TlsFile("ca.pem")), "the test server made no certificates");
        m_sdb = std::make_unique<TServerDatabase>("tls");
    }
    void cleanupTestCase() { m_sdb.reset(); }

    void tlsModes_data()
    {
        QTest::addColumn<bool>("tlsAccount");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("ca");
        QTest::addColumn<QString>("error"); // empty: connects with TLS unless the mode is Off
        const int off = int(TTlsMode::Off), req = int(TTlsMode::Required), ver = int(TTlsMode::VerifyCA);
        const QString ca = TlsFile("ca.pem"), other = TlsFile("other-ca.pem");
        QTest::newRow("required, TLS-only account") << true << req << QString() << QString();
        QTest::newRow("verified with the server's CA") << true << ver << ca << QString();
        QTest::newRow("verified with an unrelated CA")
            << false << ver << other << "certyfikat serwera nie został potwierdzony przez plik CA " + other;
        // The expected text spells out the account name, so KV_MARIADB_TLS_USER has to be kvtls
        // for this row to pass.
        QTest::newRow("off, TLS-only account refused")
            << true << off << QString() << "odmówił dostępu użytkownikowi \"kvtls\". Sprawdź nazwę użytkownika i "
                                           "hasło. Jeśli konto wymaga połączenia szyfrowanego, włącz szyfrowanie TLS.";
        QTest::newRow("off, ordinary account in clear text") << false << off << QString() << QString();
        // Verification without a CA file must end in an error, not fall back to encryption without
        // verification.
        QTest::newRow("verified, no CA file named")
            << false << ver << QString() << QStringLiteral("Nie wskazano pliku certyfikatu CA");
        QTest::newRow("verified, CA file missing")
            << false << ver << TlsFile("nie-ma.pem") << "Nie można odczytać pliku certyfikatu CA: " + TlsFile("nie-ma.pem");
        // The driver reads its options from one ';'-separated string.
        QTest::newRow("verified, CA path that would add a driver option")
            << false << ver << ca + ";UNIX_SOCKET=/tmp/x" << QStringLiteral("nie może zawierać średnika");
    }

    void tlsModes()
    {
        QFETCH(bool, tlsAccount);
        QFETCH(int, mode);
        QFETCH(QString, ca);
        QFETCH(QString, error);
        TModuleFixture f;
        const TConnDef def = WithTls(m_sdb->Def(), tlsAccount, TTlsMode(mode), ca);
        // One of the two stays empty: a successful test fills cipher, a KvError fills message.
        // Exceptions of other types are not caught and fail the test.
        QString cipher, message;
        try {
            cipher = f.module->TestConnection(def);
        } catch (const KvError& e) {
            message = e.message();
        }
        if (error.isEmpty()) {
            QCOMPARE(message, QString());
            // Comparing two booleans checks both directions: Off must report no cipher, and
            // Required or VerifyCA must report one.
            QCOMPARE(cipher.isEmpty(), TTlsMode(mode) == TTlsMode::Off);
        } else {
            QVERIFY2(message.startsWith("Nie udało się nawiązać połączenia. Spróbuj skorygować ustawienia."),
                     qPrintable(message));
            // The row gives just a fragment, so the rest of the message may vary around it.
            QVERIFY2(message.contains(error), qPrintable(message));
        }
    }

    void openedConnectionIsEncrypted()
    {
        // The whole opening of the program, and the server helpers of the definition dialog.
        TModuleFixture f;
        const TConnDef def = WithTls(m_sdb->Def(), true, TTlsMode::VerifyCA, TlsFile("ca.pem"));
        f.module->OpenDatabase(f.module->MainADConnection(), f.AddDef(def));
        TDbConnection& conn = f.module->MainADConnection();
        QVERIFY(!conn.TlsCipher().isEmpty());
        QSqlQuery q(conn.Db());
        QVERIFY(q.exec("SHOW STATUS LIKE 'Ssl_version'") && q.next());
        // SHOW STATUS returns a name and a value, so column 1 is the protocol version. This is the
        // server's own view of the session, independent of what TlsCipher reports.
        QVERIFY2(q.value(1).toString().startsWith("TLSv1."), qPrintable(q.value(1).toString()));
        QVERIFY(f.log.contains("MainADConnection: connection encrypted with TLS (" + conn.TlsCipher() + ")."));
        // The helper is static and gets the definition, not the open connection, so the TLS
        // settings have to reach the server through def.
        QVERIFY(TAnyDacModule::ServerDatabaseExists(def));
        f.module->CloseDatabase(conn);
        QVERIFY(conn.TlsCipher().isEmpty());

        TConnDef clear = def;
        clear.SetTlsMode(TTlsMode::Off);
        // The account is still the one that requires TLS, so the server refuses it. The refusal
        // must come out as an exception: a plain false would read as "no such database".
        QVERIFY_THROWS_EXCEPTION(KvError, TAnyDacModule::ServerDatabaseExists(clear));
    }
};

QTEST_GUILESS_MAIN(TstConnectionServer)
#include "tst_connection_server.moc"
