/*
 * Checks how secrets are sealed on disk and where the key that opens them is kept: in a private
 * file or in the session keyring. Each test writes through one store, lets it go, and opens
 * another on the same paths, as the next program run would. File modes, raw file contents and the
 * in-memory keyring are inspected in between, so the checks do not rely on the store alone.
 */
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "document/kverror.h"
#include "storage/keyring.h"
#include "storage/settingssecrets.h"

namespace {

// A keyring of the session that the test switches on and off.
class TTestKeyring : public TKeyring {
public:
    bool up = true;
    // The tests hold the keyring by shared pointer, so these items outlive a single store, as a
    // desktop keyring outlives a program run.
    QHash<QString, QByteArray> items;
    bool Available() const override { return up; }
    std::optional<QByteArray> Lookup(const QString& item) const override
    {
        // An empty optional means no such item, which is different from an item holding an empty
        // secret.
        return items.contains(item) ? std::optional<QByteArray>(items.value(item)) : std::nullopt;
    }
    void Store(const QString& item, const QString&, const QByteArray& secret) override { items.insert(item, secret); }
};

// Returns the nine permission bits. If stat fails, the zeroed structure gives 0, so a missing file
// never passes for 0600.
int mode(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}
} // namespace

class TestSettingsSecrets : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Key and data lie in different subfolders, which the store has to create itself; their modes
    // are checked as well.
    QString key() const { return m_dir.filePath(QStringLiteral("conf/user.key")); }
    QString data() const { return m_dir.filePath(QStringLiteral("data/secrets.dat")); }

private slots:
    void init()
    {
        QFile::remove(key());
        QFile::remove(data());
    }

    // Where a keyring runs the key lives there, not beside the secrets: a key file of an earlier
    // run moves in; without the keyring the store says where its key is instead of making a new one.
    void keyInTheKeyring()
    {
        {
            // Without a keyring the key goes to the file, which sets up the earlier run whose key
            // must move.
            TSecretStore s(key(), data());
            s.Set(QStringLiteral("smtp"), QStringLiteral("hasło z pliku"));
        }
        QVERIFY(QFile::exists(key()));
        auto keyring = std::make_shared<TTestKeyring>();
        {
            TSecretStore s(key(), data(), keyring);
            QCOMPARE(s.Get(QStringLiteral("smtp")), QStringLiteral("hasło z pliku"));
            QVERIFY(s.KeyInKeyring());
            s.Set(QStringLiteral("db"), QStringLiteral("drugie"));
        }
        QVERIFY(!QFile::exists(key()));
        // The item is named after the data file, so each data file has its own key; a second data
        // file below brings the count to 2.
        QCOMPARE(keyring->items.keys(), QStringList{data()});
        keyring->up = false;
        {
            TSecretStore s(key(), data(), keyring);
            QString err;
            // Caught by hand because the message matters. If nothing is thrown, err stays empty
            // and the next check fails.
            try {
                s.Get(QStringLiteral("smtp"));
            } catch (const KvError& e) {
                err = e.message();
            }
            QVERIFY2(err.contains(QStringLiteral("pęku kluczy pulpitu")), qPrintable(err));
            QVERIFY(!QFile::exists(key()));
        }
        keyring->up = true;
        TSecretStore s(key(), data(), keyring);
        QCOMPARE(s.Get(QStringLiteral("db")), QStringLiteral("drugie"));
        // A new store with a keyring never writes a key file.
        const QString other = m_dir.filePath(QStringLiteral("data/inne.dat"));
        TSecretStore fresh(key(), other, keyring);
        fresh.Set(QStringLiteral("smtp"), QStringLiteral("x"));
        QVERIFY(!QFile::exists(key()));
        QCOMPARE(keyring->items.size(), 2);
    }

    void roundTripPrivateAndSealed()
    {
        {
            TSecretStore s(key(), data());
            QVERIFY(!s.Contains(QStringLiteral("smtp")));
            // Reading an unknown id gives an empty string and no error.
            QCOMPARE(s.Get(QStringLiteral("smtp")), QString());
            s.Set(QStringLiteral("smtp"), QStringLiteral("Tajne hasło ąę"));
            s.Set(QStringLiteral("other"), QStringLiteral("x"));
        }
        QCOMPARE(mode(key()), 0600);
        QCOMPARE(mode(data()), 0600);
        // The folders they made are the user's alone.
        QCOMPARE(mode(QFileInfo(data()).path()), 0700);
        QCOMPARE(mode(QFileInfo(key()).path()), 0700);
        QFile f(data());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray raw = f.readAll();
        // Tajne is the plain ASCII part of the password, so it would be visible in an unsealed
        // UTF-8 file.
        QVERIFY(!raw.contains("Tajne"));
        TSecretStore s(key(), data());
        QCOMPARE(s.Get(QStringLiteral("smtp")), QStringLiteral("Tajne hasło ąę"));
        s.Set(QStringLiteral("smtp"), QString()); // empty removes
        QVERIFY(!s.Contains(QStringLiteral("smtp")));
        QCOMPARE(s.Get(QStringLiteral("other")), QStringLiteral("x"));
    }

    // A sealed entry cannot be moved to another id, changed, or opened with another key.
    void tamperingIsDetected()
    {
        {
            TSecretStore s(key(), data());
            s.Set(QStringLiteral("a"), QStringLiteral("alfa"));
            s.Set(QStringLiteral("b"), QStringLiteral("beta"));
        }
        QFile f(data());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
        f.close();
        QJsonObject entries = root.value(QStringLiteral("entries")).toObject();
        // Copies the sealed text of a onto b, unchanged. The key still fits, so b can fail only
        // because the seal also covers the id; a must go on opening.
        entries.insert(QStringLiteral("b"), entries.value(QStringLiteral("a")));
        root.insert(QStringLiteral("entries"), entries);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(root).toJson());
        f.close();
        TSecretStore s(key(), data());
        QCOMPARE(s.Get(QStringLiteral("a")), QStringLiteral("alfa"));
        QVERIFY_THROWS_EXCEPTION(KvError, s.Get(QStringLiteral("b")));

        // With the old key gone, the existing entries cannot be opened. The store must raise an
        // error, not return an empty string that looks like a secret never set.
        QFile::remove(key());
        TSecretStore fresh(key(), data());
        QVERIFY_THROWS_EXCEPTION(KvError, fresh.Get(QStringLiteral("a")));
    }

    void looseKeyFileIsNarrowed()
    {
        {
            TSecretStore s(key(), data());
            s.Set(QStringLiteral("a"), QStringLiteral("alfa"));
        }
        ::chmod(QFile::encodeName(key()).constData(), 0644);
        TSecretStore s(key(), data());
        // Reading is enough to bring the mode from 0644 back to 0600; no write is needed.
        QCOMPARE(s.Get(QStringLiteral("a")), QStringLiteral("alfa"));
        QCOMPARE(mode(key()), 0600);
    }
};

QTEST_GUILESS_MAIN(TestSettingsSecrets)
#include "tst_settingssecrets.moc"
