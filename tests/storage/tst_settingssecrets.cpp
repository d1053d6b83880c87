/*
 * Checks a secret store that keeps its key and its sealed values in two separate files. Each test
 * fills the store through one object, then opens the same pair of paths with another, so what is
 * checked has passed through the disk. In between, the tests read, edit or delete the files
 * directly. All tests share the two paths, so both files are deleted before each test.
 */
#include <sys/stat.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "document/kverror.h"
#include "storage/settingssecrets.h"

namespace {
int mode(const QString& path)
{
    // Zero-initialised so that a failed stat gives mode 0, which does not match the expected 0600.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    // The mask drops the file type bits: 0100600 for a regular file becomes 0600.
    return st.st_mode & 0777;
}
} // namespace

class TestSettingsSecrets : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString key() const { return m_dir.filePath(QStringLiteral("conf/user.key")); }
    QString data() const { return m_dir.filePath(QStringLiteral("data/secrets.dat")); }

private slots:
    void init()
    {
        QFile::remove(key());
        QFile::remove(data());
    }

    void roundTripPrivateAndSealed()
    {
        {
            TSecretStore s(key(), data());
            QVERIFY(!s.Contains(QStringLiteral("smtp")));
            QCOMPARE(s.Get(QStringLiteral("smtp")), QString());
            s.Set(QStringLiteral("smtp"), QStringLiteral("Tajne hasło ąę"));
            s.Set(QStringLiteral("other"), QStringLiteral("x"));
        }
        QCOMPARE(mode(key()), 0600);
        QCOMPARE(mode(data()), 0600);
        QFile f(data());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray raw = f.readAll();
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
        // Puts the sealed value of a under the id b. The value itself is intact, so only a seal
        // bound to its id can refuse it, while a must still open.
        entries.insert(QStringLiteral("b"), entries.value(QStringLiteral("a")));
        root.insert(QStringLiteral("entries"), entries);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(root).toJson());
        f.close();
        TSecretStore s(key(), data());
        QCOMPARE(s.Get(QStringLiteral("a")), QStringLiteral("alfa"));
        QVERIFY_THROWS_EXCEPTION(KvError, s.Get(QStringLiteral("b")));

        // The data file stays in place without its key. Reading must then raise an error, not
        // return an empty string as it does for an unknown id.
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
        // The file mode was widened to 0644 after the first store closed. Using the store again
        // has to bring it back to 0600 and still read the old value.
        TSecretStore s(key(), data());
        QCOMPARE(s.Get(QStringLiteral("a")), QStringLiteral("alfa"));
        QCOMPARE(mode(key()), 0600);
    }
};

QTEST_GUILESS_MAIN(TestSettingsSecrets)
#include "tst_settingssecrets.moc"
