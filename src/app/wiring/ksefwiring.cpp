/*
 * Sends issued invoices to KSeF, fetches their confirmations (UPO) and opens their page. The menu
 * command, the automatic sending after issue and the resuming after connecting all build a job
 * from the stored settings and pass it to one background thread with its own database connection.
 * Files are prepared on the GUI thread before that, and results come back to it when the thread
 * ends. One process-wide flag lets a single sending job run at a time; fetching a UPO uses a
 * thread of its own outside that flag.
 */
#include "app/wiring/ksefwiring.h"

#include <atomic>
#include <memory>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QSaveFile>
#include <QCoreApplication>
#include <QPointer>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include "app/docwindow/frmdok.h"
#include "app/shell/appcommands.h"
#include "app/shell/frmmain.h"
#include "app/views/startpage.h"
#include "app/widgets/exportchoices.h"
#include "app/widgets/messagedlg.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "document/settingnames.h"
#include "ksef/ksefdocument.h"
#include "ksef/ksefenv.h"
#include "ksef/ksefsender.h"
#include "ksef/ksefstore.h"
#include "output/export/exporters.h"
#include "storage/connection.h"
#include "storage/dbdialect.h"
#include "storage/dokservices.h"
#include "storage/settingsmanager.h"
#include "storage/sqlitecollation.h"
#include "storage/sqlquery.h"
#include "storage/storeddocument.h"

namespace {

// Only one sending job at a time: the second waits for the user to try again.
std::atomic<bool> g_running{false};
// When set, receives the invoice link in place of the desktop's browser.
std::function<void(const QUrl&)> g_openUrl;
// When set, may change the client options after they are read from the settings and before they
// are checked.
std::function<void(TKsefOptions&)> g_adjust;

// One sending job, copied into the worker thread. `Ids` is used when `Resume` is false; a resumed
// job lets the sender find its documents itself.
struct TJobSetup {
    TKsefSender::Options Options;
    QList<int> Ids;
    bool Resume = false;
};

// The client's settings from the open database; empty message when usable.
QString ClientOptions(TfrmMain* m, TKsefOptions& o)
{
    // Fills `o` even when it returns a message, so the caller must test the result before using
    // the options.
    TVariableList* db = m->DbMain();
    const TKsefEnv env = KsefEnvFromSetting(RememberedInt(db, Stng::KsefSrodowisko, 2));
    o.Base = QUrl(KsefApiBase(env));
    QString nip = RememberedStr(db, Stng::KsefNip).trimmed();
    // The seller's number stands in only when no separate KSeF context number is set.
    if (nip.isEmpty())
        nip = RememberedStr(db, Stng::SprzedNIP);
    // Keeps digits only, so "123-456-78-90" becomes "1234567890" and passes the length test below.
    // Only the length is tested there, not the check digit.
    nip.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    o.ContextNip = nip;
    o.Token = RememberedStr(db, Stng::KsefToken).trimmed();
    // The file name carries the environment, so keys cached for one are not read for another.
    o.CertCacheFile = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                      QStringLiteral("/kalvero2/ksef-keys-%1.json").arg(KsefEnvName(env));
    // Runs before the checks, so a hook can also supply the token or the number they require.
    if (g_adjust)
        g_adjust(o);
    if (o.Token.isEmpty())
        return QStringLiteral("Nie ustawiono tokena KSeF. Wpisz go w ustawieniach programu, na stronie \"KSeF\".");
    if (nip.size() != 10)
        return QStringLiteral("Nie ustawiono NIP-u kontekstu KSeF (ani NIP-u sprzedawcy) w ustawieniach programu.");
    return {};
}

// The files of the documents as they will be sent, made here where the document services live.
// Returns the ids that can be sent; the others' reasons go to `problems`.
QList<int> PrepareFiles(TfrmMain* m, const QList<int>& ids, QStringList& problems)
{
    QSqlDatabase db = m->Db().MainADConnection().Db();
    auto services = MakeDokServices(db, m->DbMain(), &m->SettingsManager().RegMain());
    QList<int> ready;
    for (int id : ids) {
        // An error drops just this document and keeps its message. With ids 4, 5 and 6, where 5
        // fails, the result is 4 and 6 with one problem.
        try {
            Fa3ForSendingStored(db, services, id);
            ready << id;
        } catch (const KvError& e) {
            problems << e.message();
        }
    }
    return ready;
}

// Builds the closing message and sets `trouble` when at least one document was not accepted,
// either refused during preparation or by the sender.
QString Summary(const std::vector<TKsefSendResult>& results, const QStringList& problems, bool& trouble)
{
    int accepted = 0;
    QStringList lines = problems;
    for (const TKsefSendResult& r : results) {
        if (r.Ok()) {
            ++accepted;
            continue;
        }
        // The sender's own error text is preferred; without one the document's state is described.
        lines << QStringLiteral("Dokument %1: %2").arg(r.DokId).arg(r.Error.isEmpty() ? KsefStanText(r.Stan) : r.Error);
    }
    trouble = !lines.isEmpty();
    // Documents dropped during preparation count in the total: three results, two of them
    // accepted, plus one problem give "2 z 4".
    QString text = QStringLiteral("Przyjęte przez KSeF: %1 z %2.").arg(accepted).arg(results.size() + size_t(problems.size()));
    if (!lines.isEmpty())
        text += QStringLiteral("\r\n\r\n") + lines.join(QStringLiteral("\r\n"));
    return text;
}

// Runs the sender in a thread with its own connection to the same database.
void StartJob(TfrmMain* m, TJobSetup setup, const QStringList& problems, bool quiet)
{
    // Testing and setting the flag is one atomic step. It is cleared in the `finished` handler
    // below, so every path after this point has to start the thread.
    if (g_running.exchange(true)) {
        if (!quiet)
            bsMessageDlg(QStringLiteral("Trwa już wysyłanie do KSeF. Poczekaj, aż się zakończy."), mtInformation, QString(), mbOK, m);
        return;
    }
    // Shared by the dialog, the worker and the quit handler, each of which may outlive the others.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    setup.Options.Client.Cancelled = [cancel] { return cancel->load(); };

    // Stays null for a quiet job. A QPointer is used because the dialog deletes itself on closing,
    // possibly before the job ends.
    QPointer<QProgressDialog> progress;
    if (!quiet) {
        progress = new QProgressDialog(QStringLiteral("Łączenie z KSeF..."), QStringLiteral("Anuluj"), 0,
                                       int(setup.Ids.size()), m);
        progress->setObjectName(QStringLiteral("dlgKsefProgress"));
        progress->setWindowTitle(QStringLiteral("Wysyłanie do KSeF"));
        progress->setWindowModality(Qt::NonModal); // the windows stay usable
        progress->setMinimumDuration(0);
        // Without this and the next line the dialog would hide or reset itself at the last
        // document, before the sender has returned.
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        progress->setAttribute(Qt::WA_DeleteOnClose);
        // Cancelling only raises the flag that the client reads through `Cancelled`; the thread
        // goes on until the sender returns.
        QObject::connect(progress, &QProgressDialog::canceled, progress, [cancel, progress] {
            cancel->store(true);
            progress->setLabelText(QStringLiteral("Przerywanie..."));
        });
        progress->show();
    }
    // Called from the worker thread, where widgets must not be touched, so the update is queued to
    // the dialog's own thread.
    setup.Options.Progress = [progress](int done, int total, const QString& what) {
        if (!progress)
            return;
        QMetaObject::invokeMethod(progress, [progress, done, total, what] {
            // Tested again because the dialog may be gone by the time the queued call runs.
            if (!progress)
                return;
            progress->setMaximum(total);
            progress->setValue(done);
            if (!what.isEmpty())
                progress->setLabelText(what + QStringLiteral("..."));
        }, Qt::QueuedConnection);
    };

    // Only the name goes to the worker: a QSqlDatabase may be used just in the thread that created
    // it, and cloning by name respects that.
    const QString mainName = m->Db().MainADConnection().Db().connectionName();
    // A fresh UUID keeps the name from clashing with another registered connection.
    const QString connName = QStringLiteral("ksef-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Written by the worker and read only after `finished`, so neither of these two needs a lock.
    auto results = std::make_shared<std::vector<TKsefSendResult>>();
    auto failure = std::make_shared<QString>();
    QThread* thread = QThread::create([mainName, connName, setup, results, failure] {
        {
            // A connection of the thread's own to the same database.
            QSqlDatabase db = QSqlDatabase::cloneDatabase(mainName, connName);
            // An exception must not leave the thread function, so a KvError is turned into text
            // for the GUI thread.
            try {
                if (!db.open())
                    throw KvError(QStringLiteral("Nie można połączyć się z bazą danych do wysyłki KSeF."), db.lastError().text());
                // SQLite keeps collations per connection, so the clone does not inherit the one
                // registered on the main connection.
                if (TDbDialect(db).IsSqlite())
                    RegisterNoCaseCollation(db);
                TKsefSender sender(db, setup.Options);
                *results = setup.Resume ? sender.Resume() : sender.Send(setup.Ids);
            } catch (const KvError& e) {
                *failure = e.message();
            }
            db.close();
        }
        // Comes after the inner block because Qt wants every copy of the connection destroyed
        // before its name is removed.
        QSqlDatabase::removeDatabase(connName);
    });
    // On quitting, the job is asked to stop and given up to 20 seconds to finish. The thread is
    // the context object, so the connection disappears with it.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, thread, [cancel, thread] {
        cancel->store(true);
        thread->wait(20000);
    });
    // With the main window as context this runs on the GUI thread, where message boxes and menus
    // may be used.
    QObject::connect(thread, &QThread::finished, m, [m, thread, progress, results, failure, problems, quiet] {
        thread->deleteLater();
        // Cleared before the message box, so a new job can start while the box is still open.
        g_running = false;
        if (progress)
            progress->close();
        bool trouble = false;
        // A failure of the whole job replaces the summary, because the results are then incomplete
        // or absent.
        const QString text = failure->isEmpty() ? Summary(*results, problems, trouble) : *failure;
        trouble = trouble || !failure->isEmpty();
        m->UpdateMenus();
        // A quiet job speaks up only when something went wrong.
        if (!quiet || trouble)
            bsMessageDlg(text, trouble ? mtWarning : mtInformation, QStringLiteral("KSeF"), mbOK, m);
    });
    thread->start();
}

// Offline invoices whose sending deadline is today, tomorrow or past; `earliest` the first one.
QList<int> OfflineDeadlineNear(QSqlDatabase db, QDate& earliest)
{
    // Uses the issue date of each offline document; rows that are missing or have no valid date
    // are passed over.
    QList<int> near;
    TKsefStore store(db);
    for (int id : store.DocumentsIn({TKsefStan::Offline})) {
        QSqlQuery q = ExecBound(db, QStringLiteral("SELECT `datawyst` FROM `dokument` WHERE `dok_id` = :p1"), {id});
        if (!q.next())
            continue;
        const QDate issued = SqlDateTime(q.value(0)).date();
        if (!issued.isValid())
            continue;
        const QDate deadline = KsefOfflineDeadline(issued);
        // The difference is negative once the deadline has passed. For a deadline on 12 March, 11
        // March gives 1 and is included, 10 March gives 2 and is not, and 15 March gives -3 and is
        // included.
        if (QDate::currentDate().daysTo(deadline) <= 1) {
            near << id;
            if (!earliest.isValid() || deadline < earliest)
                earliest = deadline;
        }
    }
    return near;
}

} // namespace

// Checks the settings before asking the question, so the user does not confirm a sending that
// cannot start. `quiet` skips the question, the progress window and the message about success, but
// missing settings are still reported.
void SendToKsef(TfrmMain& main, const QList<int>& ids, bool quiet)
{
    TfrmMain* m = &main;
    if (!m->Connected() || ids.isEmpty())
        return;
    TJobSetup setup;
    const QString missing = ClientOptions(m, setup.Options.Client);
    if (!missing.isEmpty()) {
        bsMessageDlg(missing, mtWarning, QStringLiteral("KSeF"), mbOK, m);
        return;
    }
    if (!quiet) {
        const QString question = ids.size() == 1 ? QStringLiteral("Czy wysłać dokument do KSeF?")
                                                 : QStringLiteral("Czy wysłać do KSeF wybrane dokumenty (%1)?").arg(ids.size());
        // The user can have this question remembered; the answer is kept in the database settings
        // under these names.
        if (bsMessageDlgShowAgain(question, mtConfirmation, mrYes, QStringLiteral("ANSWER_KsefSend"),
                                  QStringLiteral("DLG_SA_KsefSend"), mbYesNo, m->DbMain(), m)
            != mrYes)
            return;
    }
    QStringList problems;
    // Documents that fail here do not hold back the rest; their reasons travel with the job and
    // appear in its summary. Only when none is left is the message shown at once.
    setup.Ids = PrepareFiles(m, ids, problems);
    if (setup.Ids.isEmpty()) {
        bsMessageDlg(problems.join(QStringLiteral("\r\n")), mtWarning, QStringLiteral("KSeF"), mbOK, m);
        return;
    }
    StartJob(m, setup, problems, quiet);
}

// Starts a quiet job for the document just issued, if the setting asks for it. Unlike `SendToKsef`
// it puts no question, since the setting already stands for consent.
void SendAfterIssue(TfrmMain& main, TfrmDok& window)
{
    TDokSprzedazy* d = window.Dok();
    if (!d || !d->Wystawiony() || !RememberedBool(main.DbMain(), QStringLiteral("KsefSendAfterIssue")))
        return;
    // An empty refusal means the e-invoice exporter accepts this document; with a refusal the
    // function leaves silently, as nothing has gone wrong.
    if (!MakeExporterAs<TDocumentExporter>(QStringLiteral("fa3"))->Refusal(*d).isEmpty())
        return; // a kind that does not go to KSeF
    TJobSetup setup;
    const QString missing = ClientOptions(&main, setup.Options.Client);
    if (!missing.isEmpty()) {
        bsMessageDlg(missing, mtWarning, QStringLiteral("KSeF"), mbOK, &main);
        return;
    }
    QStringList problems;
    setup.Ids = PrepareFiles(&main, {d->ID()}, problems);
    if (setup.Ids.isEmpty()) {
        bsMessageDlg(problems.join(QStringLiteral("\r\n")), mtWarning, QStringLiteral("KSeF"), mbOK, &main);
        return;
    }
    // Issued while the service is down: the invoice is offline and goes later.
    setup.Options.OfflineWhenUnavailable = true;
    StartJob(&main, setup, problems, true);
}

// Takes up documents left pending or offline by an earlier run. It warns first about offline
// invoices whose deadline is near, then starts a quiet job.
void ResumeKsef(TfrmMain& main)
{
    if (!main.Connected())
        return;
    QSqlDatabase db = main.Db().MainADConnection().Db();
    try {
        TKsefStore store(db);
        // With nothing waiting it ends here, before the client settings are read or a thread is
        // started.
        if (store.DocumentsIn({TKsefStan::Pending, TKsefStan::Offline}).isEmpty())
            return;
        QDate earliest;
        const QList<int> near = OfflineDeadlineNear(db, earliest);
        if (!near.isEmpty())
            bsMessageDlg(QStringLiteral("Faktury wystawione w trybie offline (%1) trzeba przesłać do KSeF najpóźniej %2. "
                                        "Program spróbuje je wysłać teraz; jeśli KSeF nadal jest niedostępny, wyślij je "
                                        "poleceniem \"Wyślij do KSeF\", gdy zacznie odpowiadać.")
                             .arg(near.size())
                             .arg(earliest.toString(QStringLiteral("dd.MM.yyyy"))),
                         mtWarning, QStringLiteral("KSeF"), mbOK, &main);
    } catch (const KvError&) {
        return; // a database without the table yet
    }
    TJobSetup setup;
    // Missing settings are passed over in silence, because the user did not ask for this sending.
    if (!ClientOptions(&main, setup.Options.Client).isEmpty())
        return;
    setup.Resume = true;
    StartJob(&main, setup, {}, true);
}

// Saves the UPO to a file, fetching it first when the database does not hold it. The fetch ends by
// storing the UPO and calling this function again, which then finds it and goes on to the file
// name.
void SaveKsefUpo(TfrmMain& main, int dokId)
{
    TfrmMain* m = &main;
    if (!m->Connected())
        return;
    QSqlDatabase db = m->Db().MainADConnection().Db();
    std::optional<TKsefRow> row;
    try {
        row = TKsefStore(db).Load(dokId);
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, QStringLiteral("KSeF"), mbOK, m);
        return;
    }
    // A document with no KSeF row is treated like one that is not accepted yet.
    if (!row || row->Stan != TKsefStan::Accepted) {
        bsMessageDlg(QStringLiteral("Faktura nie została przyjęta przez KSeF, nie ma jeszcze UPO."), mtInformation,
                     QStringLiteral("KSeF"), mbOK, m);
        return;
    }
    if (row->Upo.isEmpty()) {
        // Accepted while the UPO could not be fetched: fetched now in the background.
        TKsefOptions o;
        const QString missing = ClientOptions(m, o);
        if (!missing.isEmpty()) {
            bsMessageDlg(missing, mtWarning, QStringLiteral("KSeF"), mbOK, m);
            return;
        }
        auto upo = std::make_shared<QByteArray>();
        auto failure = std::make_shared<QString>();
        // A copy for the worker, since `row` belongs to this call and is gone before the thread
        // ends.
        const TKsefRow r = *row;
        // The worker only talks to the service and needs no database connection. Without an
        // invoice reference the UPO is asked for by the KSeF number.
        QThread* thread = QThread::create([o, r, upo, failure] {
            try {
                TKsefClient client(o);
                *upo = r.InvoiceRef.isEmpty() ? client.InvoiceUpoByNumber(r.SessionRef, r.NrKsef)
                                              : client.InvoiceUpo(r.SessionRef, r.InvoiceRef);
            } catch (const KvError& e) {
                *failure = e.message();
            }
        });
        QObject::connect(thread, &QThread::finished, m, [m, thread, upo, failure, dokId] {
            thread->deleteLater();
            // An empty answer counts as a failure. This also ends the cycle, because calling again
            // with nothing stored would start another fetch.
            if (!failure->isEmpty() || upo->isEmpty()) {
                bsMessageDlg(failure->isEmpty() ? QStringLiteral("KSeF nie podał UPO.") : *failure, mtWarning,
                             QStringLiteral("KSeF"), mbOK, m);
                return;
            }
            try {
                TKsefStore(m->Db().MainADConnection().Db()).SetUpo(dokId, *upo);
            } catch (const KvError& e) {
                bsMessageDlg(e.message(), mtError, QStringLiteral("KSeF"), mbOK, m);
                return;
            }
            // The row is read again from the database, now with the UPO in it.
            SaveKsefUpo(*m, dokId);
        });
        thread->start();
        return;
    }
    const QString proposed = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                 .filePath(QStringLiteral("UPO_%1.xml").arg(row->NrKsef));
    const QString path = m->SaveFileName ? m->SaveFileName(proposed)
                                         : QFileDialog::getSaveFileName(m, QStringLiteral("Zapisz UPO"), proposed,
                                                                        QStringLiteral("Pliki XML (*.xml)"));
    if (path.isEmpty())
        return;
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces the target only in `commit`, so a failed
    // or short write leaves an existing file as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(row->Upo) != row->Upo.size() || !f.commit())
        bsMessageDlg(QStringLiteral("Nie można zapisać pliku %1.").arg(QuoteForMessage(path)), mtError, QStringLiteral("KSeF"),
                     mbOK, m);
}

void SetKsefOpenUrlHook(std::function<void(const QUrl&)> hook)
{
    g_openUrl = std::move(hook);
}

void SetKsefOptionsHook(std::function<void(TKsefOptions&)> hook)
{
    g_adjust = std::move(hook);
}

// Reads the document back from the database and opens the link made from its stored e-invoice. The
// various failures are thrown as KvError and so share one message box.
void ShowInKsef(TfrmMain& main, int dokId)
{
    TfrmMain* m = &main;
    if (!m->Connected())
        return;
    try {
        QSqlDatabase db = m->Db().MainADConnection().Db();
        auto services = MakeDokServices(db, m->DbMain(), &m->SettingsManager().RegMain());
        QSqlQuery q = ExecBound(db, QStringLiteral("SELECT `guid` FROM `dokument` WHERE `dok_id` = :p1"), {dokId});
        if (!q.next())
            throw KvError(QStringLiteral("W bazie danych nie ma dokumentu o identyfikatorze %1.").arg(dokId));
        const QString guid = q.value(0).toString();
        // Releases the finished query before the document is read over the same connection.
        q.finish();
        auto loader = ReadStoredDocument(db, services, dokId, guid);
        const QString link = StoredInvoiceLink(db, *services, *loader->Dok());
        // An empty link means there is no stored e-invoice to build it from.
        if (link.isEmpty())
            throw KvError(QStringLiteral("Dokument nie ma jeszcze pliku e-faktury: wyślij go do KSeF albo wyeksportuj jako e-fakturę."));
        if (g_openUrl)
            g_openUrl(QUrl(link));
        else
            QDesktopServices::openUrl(QUrl(link));
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtWarning, QStringLiteral("KSeF"), mbOK, m);
    }
}

void InstallKsefCommands(TfrmMain& main)
{
    TfrmMain* m = &main;
    // The start page counts the invoices on their way to the system or issued offline.
    if (TStartPage* start = main.StartPage())
        start->WaitingForEInvoices = [](QSqlDatabase& db) {
            // The count only decorates the start page, so a failed query shows as zero instead of
            // an error.
            try {
                return int(TKsefStore(db).DocumentsIn({TKsefStan::Pending, TKsefStan::Offline}).size());
            } catch (const KvError&) {
                return 0;
            }
        };
    main.SetCommandHandler(Cmd::KsefSend, [m] {
        auto* w = qobject_cast<TfrmDok*>(m->ActiveFrmDok());
        TDokSprzedazy* d = w ? w->Dok() : nullptr;
        if (!d)
            return;
        // Only issued documents may be sent; a draft gets a message telling the user how to issue
        // it.
        if (!d->Wystawiony()) {
            bsMessageDlg(QStringLiteral("Dokument nie jest wystawiony. Wystaw go przyciskiem \"Gotowe\", a potem wyślij do KSeF."),
                         mtWarning, QStringLiteral("KSeF"), mbOK, m);
            return;
        }
        SendToKsef(*m, {d->ID()});
    });
    // Gives the id of the active issued document, or shows a message and returns -1, which the two
    // commands below take as a sign to stop.
    const auto activeId = [m]() -> int {
        auto* w = qobject_cast<TfrmDok*>(m->ActiveFrmDok());
        TDokSprzedazy* d = w ? w->Dok() : nullptr;
        if (d && d->Wystawiony())
            return d->ID();
        bsMessageDlg(QStringLiteral("Dokument nie jest wystawiony."), mtInformation, QStringLiteral("KSeF"), mbOK, m);
        return -1;
    };
    main.SetCommandHandler(Cmd::KsefUpo, [m, activeId] {
        if (const int id = activeId(); id > 0)
            SaveKsefUpo(*m, id);
    });
    main.SetCommandHandler(Cmd::KsefShow, [m, activeId] {
        if (const int id = activeId(); id > 0)
            ShowInKsef(*m, id);
    });
    // Pending and offline documents are taken up again a moment after connecting.
    std::function<void()> previous = main.OpenStaticDatasets;
    // Wraps the handler already in place and calls it first, so what was installed earlier keeps
    // working.
    main.OpenStaticDatasets = [m, previous] {
        if (previous)
            previous();
        // The main window is the timer's context, so the call is dropped if the window goes away
        // first. `ResumeKsef` tests the connection again, as it may have closed during the three
        // seconds.
        QTimer::singleShot(3000, m, [m] { ResumeKsef(*m); });
    };
}
