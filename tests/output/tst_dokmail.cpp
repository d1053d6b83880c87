/*
 * Tests the mail text made by BuildMailMessage and the whole path of SendDokMail, against an SMTP
 * server run as a separate Python process on this machine. initTestCase makes two certificate
 * sets, a Sink starts the server with one of them, and env() gives the sender settings that accept
 * the first set. After a send the tests read what the server stored in its folder and the copy
 * kept in the sender's data folder. A server has to be listening, with its port known, before
 * SendDokMail is called.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "output/dokform.h"
#include "output/dokmail.h"
#include "output/mailmessage.h"
#include "support/layoutsupport.h"

namespace {

const QString kScripts = QStringLiteral(KV_SOURCE_DIR "/scripts/");

// The SMTP sink of scripts/smtp-test-server.py, stopped with the test.
class Sink {
public:
    // Starts the server and waits for the first line it prints, which is its port. If the process
    // does not start or stays silent for the time allowed, port keeps 0, and the tests check that
    // before they send.
    Sink(const QString& certDir, const QString& folder, const QStringList& flags)
    {
        // The last two fixed arguments are the user and password the server accepts. They have to
        // agree with those in env(), or the sends expected to succeed are refused.
        m_p.start(QStringLiteral("/usr/bin/python3"),
                  QStringList{kScripts + QStringLiteral("smtp-test-server.py"), certDir + QStringLiteral("/server.pem"),
                              certDir + QStringLiteral("/server.key"), folder, QStringLiteral("jan"),
                              QStringLiteral("tajne hasło")} + flags);
        if (m_p.waitForStarted(10000) && m_p.waitForReadyRead(20000))
            port = m_p.readLine().trimmed().toInt();
    }
    ~Sink()
    {
        // Waiting after the kill lets the process end before its QProcess is destroyed. The tests
        // declare the mail folder before the Sink, so the server is gone by the time its folder is
        // deleted.
        m_p.kill();
        m_p.waitForFinished(5000);
    }
    int port = 0;

private:
    QProcess m_p;
};

// True only when the script ran and ended with exit code 0; a script that cannot start or crashes
// gives a negative result and so false.
bool makeCerts(const QString& dir)
{
    return QProcess::execute(QStringLiteral("bash"), {kScripts + QStringLiteral("make-test-certs.sh"), dir}) == 0;
}

// The attachment of a received message as the standard library's e-mail parser reads it.
QByteArray parsedAttachment(const QString& eml, QString* name)
{
    // The script writes the file name to stderr and the decoded bytes to stdout, so the two come
    // back apart without any separator. A message with no attachment ends the script with an
    // error: the bytes are then empty and the name is the error text, so the caller's comparisons
    // fail.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, email, email.policy\n"
                            "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)\n"
                            "a = next(m.iter_attachments())\n"
                            "sys.stderr.write(a.get_filename())\n"
                            "sys.stdout.buffer.write(a.get_payload(decode=True))\n"),
             eml});
    // The output is collected while waiting, so both channels are read only after the script has
    // ended or the wait has run out.
    p.waitForFinished(30000);
    *name = QString::fromUtf8(p.readAllStandardError());
    return p.readAllStandardOutput();
}

} // namespace

class TestDokMail : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        InitLayoutTests();
        QVERIFY(m_dir.isValid());
        // Two unrelated authorities: env() names only the first as the one to believe, and a
        // server started with the second has to be turned down.
        QVERIFY(makeCerts(m_dir.filePath(QStringLiteral("trusted"))));
        QVERIFY(makeCerts(m_dir.filePath(QStringLiteral("other"))));
    }

    void headers_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("plain ASCII stays") << QStringLiteral("Invoice 1") << QByteArray("Subject: Invoice 1\r\n");
        QTest::newRow("Polish letters encoded") << QStringLiteral("Faktura źle")
                                                << QByteArray("Subject: =?UTF-8?B?RmFrdHVyYSDFunNl?=\r\n").replace("FunNl", "FumxlcQ==");
        QTest::newRow("a line break cannot add a header")
            << QStringLiteral("x\r\nBcc: zly@example.com") << QByteArray("Subject: x Bcc: zly@example.com\r\n");
    }
    void headers()
    {
        QFETCH(QString, subject);
        QFETCH(QByteArray, header);
        TMailMessage m;
        // An address is given as the mailbox followed by the display name, which may be empty.
        m.From = {QStringLiteral("a@b.pl"), QString()};
        m.To = {{QStringLiteral("c@d.pl"), QStringLiteral("Zenon \"Z\" Łoś")}};
        m.Subject = subject;
        const QByteArray msg = BuildMailMessage(m);
        // The encoded subject is compared with base64 worked out here from the UTF-8 bytes; the
        // plain ones are compared with the text in the row.
        if (subject.startsWith(QLatin1String("Faktura")))
            QVERIFY(msg.contains("Subject: =?UTF-8?B?" + QStringLiteral("Faktura źle").toUtf8().toBase64() + "?=\r\n"));
        else
            QVERIFY2(msg.contains(header), msg.constData());
        QVERIFY(msg.contains("To: =?UTF-8?B?" + QStringLiteral("Zenon \"Z\" Łoś").toUtf8().toBase64() + "?= <c@d.pl>\r\n"));
        // The line feed in the pattern ties the check to the start of a line. "Bcc:" in the middle
        // of the Subject is harmless text and is expected in one row.
        QVERIFY(!msg.contains("\nBcc:"));
        // Line breaks in a subject or a name are turned into spaces, but in a mailbox they make
        // the whole message fail with KvError.
        m.To = {{QStringLiteral("c@d.pl>\r\nBcc: x@y.pl"), QString()}};
        QVERIFY_THROWS_EXCEPTION(KvError, BuildMailMessage(m));
    }

    // A display name is a quoted string or encoded words whatever it holds, so a name of several
    // lines cannot read as another recipient.
    void displayNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("to");
        QTest::newRow("plain") << QStringLiteral("Jan Kowalski") << QByteArray("To: \"Jan Kowalski\" <a@b.pl>\r\n");
        QTest::newRow("CR LF and a Bcc header")
            << QStringLiteral("Jan\r\nBcc: evil@example.com") << QByteArray("To: \"Jan Bcc: evil@example.com\" <a@b.pl>\r\n");
        QTest::newRow("comma and angle brackets") << QStringLiteral("Kowalski, Jan <x@y.pl>")
                                                  << QByteArray("To: \"Kowalski, Jan <x@y.pl>\" <a@b.pl>\r\n");
        QTest::newRow("quotes and a backslash") << QStringLiteral("A \"B\" \\ C") << QByteArray("To: \"A \\\"B\\\" \\\\ C\" <a@b.pl>\r\n");
        // The line break is replaced before encoding, so the base64 is that of the text with a
        // single space in its place.
        QTest::newRow("Polish letters and a line break")
            << QStringLiteral("Łoś\nBcc: evil@example.com")
            << QByteArray("To: =?UTF-8?B?" + QStringLiteral("Łoś Bcc: evil@example.com").toUtf8().toBase64() + "?= <a@b.pl>\r\n");
    }
    void displayNames()
    {
        QFETCH(QString, name);
        TMailMessage m;
        m.From = {QStringLiteral("c@d.pl"), QString()};
        m.To = {{QStringLiteral("a@b.pl"), name}};
        m.Subject = QStringLiteral("x");
        const QByteArray msg = BuildMailMessage(m);
        // Cuts out the recipient line with its CR LF: if "To: " is at 30 and the next CR LF at 60,
        // the length is 60 + 2 - 30 = 32.
        QTEST(msg.mid(msg.indexOf("To: "), msg.indexOf("\r\n", msg.indexOf("To: ")) + 2 - msg.indexOf("To: ")), "to");
        QVERIFY(!msg.contains("\nBcc:"));
    }

    // The sink receives what was sent; its attachment is the document's PDF, byte for byte;
    // the copy kept as "message.eml" is the message itself.
    void sends_data()
    {
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<bool>("implicitTls");
        QTest::addColumn<bool>("html");
        QTest::newRow("STARTTLS, PDF") << QStringList{} << false << false;
        // The server's flag and the client's implicitTls have to change together, as both ends
        // must agree whether TLS begins with the first byte.
        QTest::newRow("TLS from the start, HTML") << QStringList{QStringLiteral("--implicit")} << true << true;
    }
    void sends()
    {
        QFETCH(QStringList, flags);
        QFETCH(bool, implicitTls);
        QFETCH(bool, html);
        // The server and the sender get a folder each, so the sender's own copy cannot be taken
        // for the message that was delivered.
        QTemporaryDir box, data;
        Sink sink(m_dir.filePath(QStringLiteral("trusted")), box.path(), flags);
        QVERIFY(sink.port > 0);
        auto l = LoadFixture(QStringLiteral("faktura"));
        TDokReport rep(l->Dok());
        rep.ReMakeReport();
        TDokMailOptions o;
        o.To = {QStringLiteral("klient@example.com"), QStringLiteral("Hotel „Pod Gwiazdą”")};
        o.Cc = TMailAddress{QStringLiteral("ksiegowa@example.com"), QString()};
        // Names in brackets are replaced by the document's values, in the subject and in the body
        // alike; the checks on the received message look for the results.
        o.Subject = QStringLiteral("Faktura [Numer]");
        o.Body = QStringLiteral("Do zapłaty: [DoZaplaty]");
        o.Html = html;
        o.PdfText = true;
        // The new variable hides the member function of the same name already in its own
        // initializer, hence the explicit this.
        TDokMailEnv env = this->env(data.path(), sink.port, implicitTls);
        const TDokMail sent = SendDokMail(rep, o, env);

        const QString eml = QDir(box.path()).filePath(QStringLiteral("1.eml"));
        QFile f(eml);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray received = f.readAll();
        QFile copy(QDir(data.path()).filePath(QStringLiteral("message.eml")));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), received);
        QString name;
        const QByteArray attachment = parsedAttachment(eml, &name);
        QCOMPARE(attachment, sent.Attachment.Data);
        QCOMPARE(name, sent.Attachment.FileName);
        QVERIFY(attachment.startsWith(html ? QByteArray("\xEF\xBB\xBF<!DOCTYPE HTML") : QByteArray("%PDF-")));
        QVERIFY(received.contains("Subject: Faktura FV/154/12/2026\r\n"));
        // The body is searched for as raw UTF-8, so this also requires that the text part is sent
        // without base64 or quoted-printable encoding.
        QVERIFY(received.contains(("Do zapłaty: " + l->Dok()->GetValue(QStringLiteral("DoZaplaty"))).toUtf8()));
        QFile envelope(eml + QStringLiteral(".env"));
        QVERIFY(envelope.open(QIODevice::ReadOnly));
        // A Cc header alone delivers nothing; the address also has to be given to the server as a
        // recipient in the SMTP dialogue.
        QVERIFY(envelope.readAll().contains("RCPT TO:<ksiegowa@example.com>"));
    }

    // A refused send says why, with the server's answer where there is one, and delivers
    // nothing.
    void refused_data()
    {
        QTest::addColumn<QString>("certs");
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("said");
        // The last column is a piece of the expected error: a word for failures on the client's
        // side, the server's reply codes for the other two.
        QTest::newRow("certificate of an unknown authority") << "other" << QStringList{} << "tajne hasło" << "certificate";
        QTest::newRow("server without TLS") << "trusted" << QStringList{"--plain"} << "tajne hasło" << "STARTTLS";
        QTest::newRow("wrong password") << "trusted" << QStringList{} << "zle" << "535 5.7.8";
        QTest::newRow("message refused") << "trusted" << QStringList{"--reject-data"} << "tajne hasło" << "554 5.7.1";
    }
    void refused()
    {
        QFETCH(QString, certs);
        QFETCH(QStringList, flags);
        QFETCH(QString, password);
        QFETCH(QString, said);
        QTemporaryDir box, data;
        Sink sink(m_dir.filePath(certs), box.path(), flags);
        QVERIFY(sink.port > 0);
        auto l = LoadFixture(QStringLiteral("faktura"));
        TDokReport rep(l->Dok());
        rep.ReMakeReport();
        TDokMailOptions o;
        o.To = {QStringLiteral("klient@example.com"), QString()};
        o.Subject = QStringLiteral("x");
        o.PdfText = true;
        TDokMailEnv env = this->env(data.path(), sink.port, false);
        env.Smtp.Password = password;
        // QFAIL records a failure and returns; it throws nothing, so the handler below does not
        // swallow it.
        try {
            SendDokMail(rep, o, env);
            QFAIL("sent");
        } catch (const KvError& e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Błąd w czasie wysyłania wiadomości. Treść błędu:\r\n")),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains(said, Qt::CaseInsensitive), qPrintable(e.message()));
            // The error is shown to the user, so the password must not be quoted in it.
            QVERIFY(!e.message().contains(password));
        }
        // The row refused after the data was sent counts too: the server must not have kept that
        // message either.
        QVERIFY(QDir(box.path()).entryList({QStringLiteral("*.eml")}).isEmpty());
    }

private:
    // Settings that succeed with a server started from the "trusted" certificates; a test of a
    // failure changes the one thing it needs. CaFile stays the first authority whichever
    // certificates the server uses.
    TDokMailEnv env(const QString& data, int port, bool implicitTls) const
    {
        TDokMailEnv e;
        e.From = {QStringLiteral("biuro@example.com"), QStringLiteral("Biuro Żółć")};
        e.DataFolder = data;
        e.TempFolder = data;
        e.Smtp.Host = QStringLiteral("127.0.0.1");
        e.Smtp.Port = port;
        e.Smtp.ImplicitTls = implicitTls;
        e.Smtp.User = QStringLiteral("jan");
        e.Smtp.Password = QStringLiteral("tajne hasło");
        e.Smtp.CaFile = QDir(m_dir.filePath(QStringLiteral("trusted"))).filePath(QStringLiteral("ca.pem"));
        return e;
    }

    // Holds the certificates for the whole run, as they are made once and used by all rows.
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestDokMail)
#include "tst_dokmail.moc"
