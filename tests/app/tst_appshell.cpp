/*
 * Tests the shell around the documents: start parameters, the log, help pages, desktop
 * registration, handing a command line to a running instance, and Qt's translated texts. A private
 * home is set up before the application object, and QtTest then runs the slots one after another.
 * The single-instance tests use real sockets and a real second process, and since the listening
 * side lives in the test's own thread, they have to wait with the event loop running. Request
 * frames are also built byte by byte, so that the decoder is checked against the wire format and
 * not just against its own encoder.
 */
#include <atomic>
#include <cstdlib>

#include <QApplication>
#include <QBuffer>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include "app/shell/applog.h"
#include "app/shell/desktopintegration.h"
#include "app/shell/helptopics.h"
#include "app/shell/helpwindow.h"
#include "app/shell/qttranslations.h"
#include "app/shell/shellcommand.h"
#include "app/shell/singleinstance.h"
#include "document/kverror.h"
#include "support/apptestenv.h"

// QtTest runs the private slots in the order declared here. A slot ending in _data is not a test
// of its own: it fills the rows for the test whose name it extends.
class TestAppShell : public QObject {
    Q_OBJECT
private slots:
    void commandParams_data();
    void commandParams();
    void absoluteEntries();
    void logLine();
    void helpTemplate();
    void helpTopics();
    void helpWindow();
    void desktopEntry();
    void desktopInstall();
    void handOverToRunningInstance();
    void staleSocketIsTakenOver();
    void qtDialogsSpeakPolish();
    void hostileRequests_data();
    void hostileRequests();
    void hostileClientIsDropped();
};

void TestAppShell::commandParams_data()
{
    // The kind is stored as int, matching the casts in the rows and in the comparison, so a
    // failure prints plain numbers.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("file");
    using R = TStartRequest;
    QTest::newRow("open with a path holding slashes and dashes")
        << "/Open:/home/jan/moje-faktury/a.kv2" << int(R::Open) << "/home/jan/moje-faktury/a.kv2";
    QTest::newRow("print, any letter case") << "/PRINT:/tmp/x y.kv2" << int(R::Print) << "/tmp/x y.kv2";
    QTest::newRow("dash form") << "-Open:/tmp/a.kv2" << int(R::Open) << "/tmp/a.kv2";
    // The command name has to match as a whole: "/PrintTo:" begins like "/Print:" but must give
    // Other, with the file name still split off.
    QTest::newRow("other shell command ignored") << "/PrintTo:/tmp/a.kv2" << int(R::Other) << "/tmp/a.kv2";
    QTest::newRow("absolute path is a file") << "/tmp/faktura.kv2" << int(R::Open) << "/tmp/faktura.kv2";
    // This has the same outline as "/Open:...", a slash, some text and a colon. The whole entry
    // must come back as the file, so a colon alone is not enough to make an entry a command.
    QTest::newRow("absolute path with a colon is a file") << "/tmp/a:b.kv2" << int(R::Open) << "/tmp/a:b.kv2";
    QTest::newRow("plain name opens") << "faktura.kv2" << int(R::Open) << "faktura.kv2";
    // An entry that yields None must leave the file name empty too.
    QTest::newRow("switch without colon ignored") << "-style" << int(R::None) << "";
    QTest::newRow("empty ignored") << "" << int(R::None) << "";
}

void TestAppShell::commandParams()
{
    QFETCH(QString, entry);
    QFETCH(int, kind);
    QFETCH(QString, file);
    const TStartRequest r = ClassifyEntry(entry);
    QCOMPARE(int(r.kind), kind);
    QCOMPARE(r.FileName, file);
}

void TestAppShell::absoluteEntries()
{
    // Relative names are joined to the folder with any command prefix kept in front, and the
    // result is normalised: "../d.kv2" against /home/jan/docs becomes /home/jan/d.kv2. Absolute
    // paths and bare switches pass through unchanged, and the order is kept.
    const QStringList out =
        AbsoluteEntries({QStringLiteral("a.kv2"), QStringLiteral("/Print:sub/b.kv2"), QStringLiteral("/Open:/abs/c.kv2"),
                         QStringLiteral("-style"), QStringLiteral("../d.kv2")},
                        QStringLiteral("/home/jan/docs"));
    QCOMPARE(out, QStringList({QStringLiteral("/home/jan/docs/a.kv2"), QStringLiteral("/Print:/home/jan/docs/sub/b.kv2"),
                               QStringLiteral("/Open:/abs/c.kv2"), QStringLiteral("-style"),
                               QStringLiteral("/home/jan/d.kv2")}));
}

void TestAppShell::logLine()
{
    // One-digit month, day, minute and second values show that each field is padded to two digits.
    const QDateTime when(QDate(2024, 5, 3), QTime(14, 7, 9));
    QCOMPARE(TAppLog::FormatLine(when, QStringLiteral("AnyDacModule"), QStringLiteral("ok.")),
             QStringLiteral("2024-05-03 14:07:09: [AnyDacModule]: ok."));

    // With a stream the line also goes there as UTF-16LE with CR LF and no byte-order mark.
    TAppLog log;
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    log.LogInfo(QStringLiteral("Ł"), QStringLiteral("x"), &buf);
    const QByteArray bytes = buf.data();
    QVERIFY(!bytes.startsWith("\xFF\xFE"));
    // An odd byte count would mean a broken code unit, and the division by two below would hide
    // it.
    QCOMPARE(bytes.size() % 2, 0);
    // The bytes are read as native 16-bit units, which equals UTF-16LE on a little-endian host.
    const QString back = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    QCOMPARE(back, log.Lines().last() + QStringLiteral("\r\n"));
    QVERIFY(back.contains(QStringLiteral("[Ł]: x")));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("applog.txt"));
    // An older log is put in place first, so the checks below can tell replacing from appending.
    QFile old(file);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("stary dziennik\r\n");
    old.close();
    log.WriteToFile(file);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY(!text.contains(QStringLiteral("stary")));
    // One line has been logged, so it must be the entire file. Its "Ł" also shows that the file is
    // UTF-8, unlike the UTF-16 stream above.
    QCOMPARE(text, log.Lines().first() + QStringLiteral("\r\n"));
    // The log is the user's alone, even where an older one was readable by others.
    QCOMPARE(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                         QFileDevice::WriteOther),
             QFileDevice::Permissions());
}

void TestAppShell::helpTemplate()
{
    // Each placeholder is replaced at most ten times, and inserted texts are not scanned again.
    const QString tmpl = QStringLiteral("%%title%%").repeated(12) + QStringLiteral("|%%content%%");
    const QString out = THelpTopics::FillTemplate(tmpl, QStringLiteral("T"), QStringLiteral("a %%title%% b"));
    // Of twelve title marks ten are replaced and two remain. The mark inside the content also
    // remains, because it arrived with an inserted text.
    QCOMPARE(out, QStringLiteral("T").repeated(10) + QStringLiteral("%%title%%%%title%%|a %%title%% b"));

    // The built-in page must place the title twice, in the head and as the heading, and must link
    // the style sheet under the name the help window resolves.
    const QString page = THelpTopics::FillTemplate(THelpTopics::PageTemplate(), QStringLiteral("Tytuł"),
                                                   QStringLiteral("<p>treść</p>"));
    QVERIFY(page.contains(QStringLiteral("<title>Tytuł</title>")));
    QVERIFY(page.contains(QStringLiteral("<h1>Tytuł</h1>")));
    QVERIFY(page.contains(QStringLiteral("href=\"default.css\"")));
    QVERIFY(THelpTopics::StyleSheet().contains(QStringLiteral("10pt")));
}

void TestAppShell::helpTopics()
{
    THelpTopics& topics = THelpTopics::Instance();
    for (const char* key : {"Main", "MenadzerBaz", "Polaczenie", "InspektorUstawien", "PanelSerwisowy", "Dokumenty",
                            "DokForm", "Stawki", "Ustawienia"}) {
        // Has() is checked before Find() is dereferenced; a failed QVERIFY2 leaves the test, so a
        // missing topic is reported by its key and does not crash the run.
        QVERIFY2(topics.Has(QLatin1String(key)), key);
        QVERIFY(!topics.Find(QLatin1String(key))->Title.isEmpty());
        // Topics hold the inner text of a page. A title element here would end up nested inside
        // the page template.
        QVERIFY(!topics.Find(QLatin1String(key))->Html.contains(QStringLiteral("<title>")));
    }
    try {
        // The topic list is one shared instance, so "Main" is already taken when this call is
        // made.
        topics.RegisterTopic(QStringLiteral("Main"), QStringLiteral("x"), QStringLiteral("y"));
        // QFAIL records the failure and returns; it throws nothing, so the handler below cannot
        // swallow it.
        QFAIL("a second registration must fail");
    } catch (const KvError& e) {
        QCOMPARE(e.message(), QStringLiteral("Help topic already exists."));
    }
    QCOMPARE(THelpTopics::TopicOfPage(QStringLiteral("untMain.html")), QStringLiteral("Main"));
    // A folder in front of the page name is ignored, and the topic key need not resemble the page
    // name.
    QCOMPARE(THelpTopics::TopicOfPage(QStringLiteral("help/storage_dok.html")), QStringLiteral("Magazyn"));
}

void TestAppShell::helpWindow()
{
    THelpWindow w;
    w.ShowTopic(QStringLiteral("MenadzerBaz"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Pomoc - Menadżer baz danych"));
    QVERIFY(w.Browser()->toPlainText().contains(QStringLiteral("Nowe połączenie...")));
    // The style sheet comes from the program itself; nothing else is loaded.
    QCOMPARE(w.Browser()->loadResource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("default.css"))).toString(),
             THelpTopics::StyleSheet());
    // An invalid QVariant means the browser refused the request, even though the URL names a local
    // file.
    QVERIFY(!w.Browser()->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("file:///etc/passwd"))).isValid());
    w.ShowPage(QStringLiteral("untMain.html"));
    QCOMPARE(w.CurrentTopic(), QStringLiteral("Main"));
    // An unknown topic must not fail: the window falls back to its plain title.
    w.ShowTopic(QStringLiteral("NieMaTakiego"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Pomoc"));
}

void TestAppShell::desktopEntry()
{
    // A path without special characters stays unquoted.
    QCOMPARE(DesktopIntegration::QuoteExecArg(QStringLiteral("/usr/bin/kalvero2")), QStringLiteral("/usr/bin/kalvero2"));
    // Quoted, with the escapes of the entry format doubled inside the file.
    QCOMPARE(DesktopIntegration::QuoteExecArg(QStringLiteral("/opt/kal vero/$x")),
             QStringLiteral("\"/opt/kal vero/\\\\$x\""));
    const QString entry = DesktopIntegration::DesktopEntryText(QStringLiteral("/opt/kal vero/kalvero2"));
    // The main entry takes a list of files through %F. The actions below glue their prefix to the
    // file, so they need the single-file code %f: with several files, just the first would carry
    // the prefix.
    QVERIFY(entry.contains(QStringLiteral("Exec=\"/opt/kal vero/kalvero2\" %F\n")));
    QVERIFY(entry.contains(QStringLiteral("[Desktop Action Open]\nName=Otwórz\nExec=\"/opt/kal vero/kalvero2\" /Open:%f\n")));
    QVERIFY(entry.contains(QStringLiteral("[Desktop Action Print]\nName=Drukuj\nExec=\"/opt/kal vero/kalvero2\" /Print:%f\n")));
    QVERIFY(entry.contains(QStringLiteral("MimeType=application/x-kalvero2-dokument;")));
    const QString mime = DesktopIntegration::MimeTypeXml();
    QVERIFY(mime.contains(QStringLiteral("<glob pattern=\"*.kv2\"/>")));
    QVERIFY(mime.contains(QStringLiteral("<comment>Dokument programu kalVERO 2</comment>")));
}

void TestAppShell::desktopInstall()
{
    QTemporaryDir dir;
    // The result tells whether anything was written, which is what the repeated calls below rely
    // on.
    QVERIFY(DesktopIntegration::Install(dir.path(), QStringLiteral("/usr/bin/kalvero2"), false));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("applications/kalvero2.desktop"))));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("mime/packages/kalvero2-dokument.xml"))));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("icons/hicolor/scalable/apps/kalvero2.svg"))));
    // Nothing changed: nothing is written (and the caches are not refreshed again).
    QVERIFY(!DesktopIntegration::Install(dir.path(), QStringLiteral("/usr/bin/kalvero2"), false));
    // The program moved: the entry follows it.
    QVERIFY(DesktopIntegration::Install(dir.path(), QStringLiteral("/opt/kalvero2"), false));
    // The file is read back because the return value alone does not show that the new path reached
    // the entry.
    QFile f(dir.filePath(QStringLiteral("applications/kalvero2.desktop")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains("Exec=/opt/kalvero2 %F"));

    // Run from a package that brought its own entry: the user gets no copy of it.
    QTemporaryDir prefix;
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
    // The program file itself is not created; the path is enough, since the lookup goes from bin
    // to the share folder beside it.
    const QString exe = prefix.filePath(QStringLiteral("bin/kalvero2"));
    QVERIFY(!DesktopIntegration::InstalledWithPackage(exe));
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("share/applications")));
    QFile packaged(prefix.filePath(QStringLiteral("share/applications/kalvero2.desktop")));
    QVERIFY(packaged.open(QIODevice::WriteOnly));
    // An empty entry file is sufficient: its presence decides, not its content.
    packaged.close();
    QVERIFY(DesktopIntegration::InstalledWithPackage(exe));

    // The package's entry is the one the program writes, naming the program on the PATH.
    QFile source(QStringLiteral(KV_SOURCE_DIR "/data/kalvero2.desktop"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    // The texts must match exactly, so a change to the generated entry also has to be made in
    // data/kalvero2.desktop.
    QCOMPARE(QString::fromUtf8(source.readAll()), DesktopIntegration::DesktopEntryText(QStringLiteral("kalvero2")));
}

void TestAppShell::handOverToRunningInstance()
{
    // A real second start of the program hands its command line to this listening instance and
    // ends at once; relative names arrive resolved against the folder it was started in.
    TSingleInstance first;
    // Listening has to start before the second process does; otherwise that process would find
    // nobody to hand its files to.
    QVERIFY(first.Listen());
    QSignalSpy spy(&first, &TSingleInstance::received);

    QTemporaryDir work;
    QProcess second;
    second.setWorkingDirectory(work.path());
    // The child inherits the redirected home and runtime folders of this test program, so both
    // sides look for the instance in the same place.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the child start without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(env);
    second.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kalvero2"),
                 {QStringLiteral("/Open:faktura 1.kv2"), QStringLiteral("druga.kv2")});
    QVERIFY(second.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 20000);
    // The answer is sent from this event loop, so wait while it runs.
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
    QCOMPARE(second.exitCode(), 0);
    const QStringList args = spy.first().first().toStringList();
    QCOMPARE(args, QStringList({QStringLiteral("/Open:") + QDir(work.path()).filePath(QStringLiteral("faktura 1.kv2")),
                                QDir(work.path()).filePath(QStringLiteral("druga.kv2"))}));

    // A start without parameters only brings the running window forward.
    QProcess third;
    third.setProcessEnvironment(env);
    third.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kalvero2"), {});
    // The spy keeps counting from the first hand-over, so the second request brings it to 2.
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(third.state(), QProcess::NotRunning, 20000);
    QVERIFY(spy.at(1).first().toStringList().isEmpty());
}

void TestAppShell::staleSocketIsTakenOver()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sock"));
    // A plain file stands in for the dead socket: the path exists, but nobody answers on it.
    QFile stale(path);
    QVERIFY(stale.open(QIODevice::WriteOnly)); // what a crashed run leaves behind
    stale.close();
    TSingleInstance instance(path);
    // False means that no running instance took the entries, so this one has to start up and
    // handle them itself.
    QVERIFY(!instance.HandOverOrListen({QStringLiteral("a.kv2")}, 500));
    QVERIFY(instance.IsListening());
}

namespace {
// Gives the four bytes of a number, highest first: 6 becomes 00 00 00 06. The rows below build
// counts, lengths and the magic with it.
QByteArray Be32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

// Has to open each payload that is to be accepted, ahead of the entry count.
const QByteArray kMagic = Be32(0x4B563249);
} // namespace

// The largest single malloc request while watched: a decoder must not ask for room that a count in
// its input merely claims. Qt's list reader shrugs off a failed reservation, and where the system
// overcommits the reservation succeeds unseen, so only the request itself shows the fault.
// Sanitizer builds keep their own allocator.
#if !defined(__SANITIZE_ADDRESS__)
#define KV_WATCH_MALLOC 1
namespace {
// Atomic because other threads may allocate while the watch is on. Relaxed order is enough, as no
// other data depends on these two values.
std::atomic<bool> g_watchMalloc{false};
std::atomic<size_t> g_largestMalloc{0};
} // namespace
extern "C" void* __libc_malloc(size_t size);
// Defined in the executable, this takes the place of the C library's malloc for the whole process.
// It forwards to the library's inner entry point, since calling malloc here would recurse without
// end, and for the same reason the body must not allocate.
extern "C" void* malloc(size_t size) noexcept
{
    if (g_watchMalloc.load(std::memory_order_relaxed) && size > g_largestMalloc.load(std::memory_order_relaxed))
        g_largestMalloc.store(size, std::memory_order_relaxed);
    return __libc_malloc(size);
}
#endif

void TestAppShell::hostileRequests_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("args");
    // One entry on the wire: its length in bytes, then UTF-16 units with the high byte first, so
    // "abc" takes 6 bytes. The explicit size is needed because the literal contains zero bytes.
    const QByteArray abc = Be32(6) + QByteArray("\0a\0b\0c", 6);
    QTest::newRow("valid: two entries, Polish letters")
        << TSingleInstance::Encode({QStringLiteral("/Open:/tmp/zażółć.kv2"), QString()}) << true
        << QStringList{QStringLiteral("/Open:/tmp/zażółć.kv2"), QString()};
    QTest::newRow("valid: no entries") << kMagic + Be32(0) << true << QStringList();
    // Built without Encode(), so a matching mistake in both encoder and decoder would still show
    // up.
    QTest::newRow("valid: hand-made frame") << kMagic + Be32(1) + abc << true << QStringList{QStringLiteral("abc")};
    // "ense" read as an entry count is 1.7 billion.
    QTest::newRow("text instead of a request") << QByteArray("nonsense") << false << QStringList();
    QTest::newRow("empty") << QByteArray() << false << QStringList();
    QTest::newRow("magic cut short") << kMagic.left(3) << false << QStringList();
    QTest::newRow("wrong magic, valid rest") << Be32(0x4B563248) + Be32(1) + abc << false << QStringList();
    // Claims 2147483647 entries with no bytes behind the count; the memory check matters most for
    // rows like this.
    QTest::newRow("count without entries") << kMagic + Be32(0x7fffffff) << false << QStringList();
    QTest::newRow("count above the entries sent") << kMagic + Be32(2) + abc << false << QStringList();
    // The claimed length is even, so it has to be rejected for exceeding the two bytes present and
    // not for being odd.
    QTest::newRow("entry length beyond the data") << kMagic + Be32(1) + Be32(0x7ffffffe) + "ab" << false
                                                  << QStringList();
    // Three bytes are really there, but they cannot form whole UTF-16 units.
    QTest::newRow("entry length odd") << kMagic + Be32(1) + Be32(3) + "abc" << false << QStringList();
    QTest::newRow("bytes after the list") << kMagic + Be32(1) + abc + "x" << false << QStringList();
}

void TestAppShell::hostileRequests()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, accepted);
    QFETCH(QStringList, args);
    // Starts as the opposite of the expected result, so the test fails if Decode() leaves the flag
    // untouched.
    bool ok = !accepted;
#ifdef KV_WATCH_MALLOC
    // The watch covers the Decode() call alone; allocations by QtTest or by the row data must not
    // count.
    g_largestMalloc = 0;
    g_watchMalloc = true;
#endif
    const QStringList decoded = TSingleInstance::Decode(bytes, &ok);
#ifdef KV_WATCH_MALLOC
    g_watchMalloc = false;
    // The limit grows with the input and leaves a fixed allowance: 8 bytes of "nonsense" permit 64
    // * 8 + 4096 = 4608 bytes, and an empty request permits 4096.
    QVERIFY2(g_largestMalloc <= size_t(64 * bytes.size() + 4096),
             qPrintable(QStringLiteral("asked for %1 bytes").arg(g_largestMalloc.load())));
#endif
    QCOMPARE(ok, accepted);
    // For a rejected request the expected list is empty, so entries read before the error must not
    // be returned.
    QCOMPARE(decoded, args);
}

void TestAppShell::hostileClientIsDropped()
{
    // A frame announcing more than a request may hold, and a frame whose first bytes are not our
    // magic, end the connection without an answer and without reaching the program.
    QTemporaryDir dir;
    TSingleInstance instance(dir.filePath(QStringLiteral("sock")));
    QVERIFY(instance.Listen());
    QSignalSpy spy(&instance, &TSingleInstance::received);
    // The first frame announces 4294967280 bytes and sends 4. The second announces 1000 and sends
    // 8 with a wrong start, so it must be refused without waiting for the rest.
    for (const QByteArray& frame : {Be32(0xfffffff0) + kMagic, Be32(1000) + QByteArray("nonsense")}) {
        QLocalSocket socket;
        socket.connectToServer(instance.ServerPath());
        QVERIFY(socket.waitForConnected(2000));
        socket.write(frame);
        QVERIFY(socket.waitForBytesWritten(2000));
        // The waiting macro runs the event loop, which the server in this same thread needs to
        // read the frame and close the connection.
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, 5000);
        QVERIFY(socket.readAll().isEmpty());
    }
    QCOMPARE(spy.count(), 0);
    // A proper request is still served afterwards (sent by hand: this thread runs the server).
    QLocalSocket socket;
    socket.connectToServer(instance.ServerPath());
    QVERIFY(socket.waitForConnected(2000));
    const QByteArray payload = TSingleInstance::Encode({QStringLiteral("a.kv2")});
    // The length in front counts the payload only, not its own four bytes.
    socket.write(Be32(quint32(payload.size())) + payload);
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toStringList(), QStringList{QStringLiteral("a.kv2")});
    // The answer may come together with the closing of the connection, so either event ends the
    // wait; data already received can still be read afterwards.
    QTRY_VERIFY(socket.bytesAvailable() > 0 || socket.state() == QLocalSocket::UnconnectedState);
    // The single character "1" is the complete answer to an accepted request.
    QCOMPARE(socket.readAll(), QByteArray("1"));
}

// Qt's own texts (standard buttons, file dialogs) come in Polish once the translations are in.
void TestAppShell::qtDialogsSpeakPolish()
{
    // Loading comes before the widgets are created, because they pick up their texts on
    // construction.
    QVERIFY2(LoadQtTranslations(*QCoreApplication::instance()), "qt6-translations-l10n is not installed");
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No);
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Anuluj"));
    // The ampersand marks the keyboard shortcut and is not part of the word being checked.
    QCOMPARE(box.button(QDialogButtonBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Tak"));
    QCOMPARE(box.button(QDialogButtonBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Nie"));
    // Qt's own file dialog (the one used where the desktop offers none).
    QFileDialog dialog;
    // Without this option a native dialog might be used, and the label looked up below would not
    // be available.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The label is found by the object name Qt gives it internally, so the null check catches a Qt
    // that names it differently.
    auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    QVERIFY(lookIn);
    QCOMPARE(lookIn->text(), QStringLiteral("Szukaj w:"));
}

int main(int argc, char* argv[])
{
    // Must precede the application object, which reads the environment as it starts. Being
    // declared first, it is also destroyed last, so the folder outlasts the application.
    TAppTestHome home;
    QApplication app(argc, argv);
    TestAppShell t;
    // The result is the number of failed tests, so the process exits with 0 when all of them pass.
    return QTest::qExec(&t, argc, argv);
}

#include "tst_appshell.moc"
