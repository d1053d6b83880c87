/*
 * Takes the document of the active window out of the program: as a PDF or HTML file, as an e-mail,
 * or as a KSeF e-invoice. File export and mail share activeDokWindow(), which asks before going on
 * with a document not issued yet, while the e-invoice refuses such a document outright. Each path
 * asks its questions first and makes its output last, so a cancel ends it early. Settings are read
 * through the main window at the time of the command, and InstallDokExports ties the paths to the
 * menu commands.
 */
#include "app/wiring/dokexport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QSaveFile>
#include <QProgressDialog>
#include <QUrl>

#include "app/dialogs/frmexportdok.h"
#include "app/dialogs/frmsendmail.h"
#include "app/docwindow/dokprint.h"
#include "app/docwindow/frmdok.h"
#include "app/shell/frmmain.h"
#include "app/widgets/exportchoices.h"
#include "app/widgets/messagedlg.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "document/podmiot.h"
#include "document/settingnames.h"
#include "document/textutils.h"
#include "document/variablelist.h"
#include "output/export/exporters.h"
#include "output/dokform.h"
#include "output/dokhtml.h"
#include "output/dokmail.h"
#include "output/exportdok.h"
#include "output/pdfexport.h"
#include "storage/connection.h"
#include "masterdata/customers.h"
#include "storage/pathtool.h"
#include "storage/settings.h"

namespace {

// The active document window, after the question for a document not issued yet (remembered
// under `name`); nullptr when there is none or the user does not go on.
TfrmDok* activeDokWindow(TfrmMain* m, const QString& verb, const QString& name)
{
    // The cast gives null both when no window is active and when the active one is of another
    // kind; a window without a document ends the same way.
    auto* w = qobject_cast<TfrmDok*>(m->ActiveFrmDok());
    TDokSprzedazy* d = w ? w->Dok() : nullptr;
    if (!d)
        return nullptr;
    const QString question = QStringLiteral("Dokument nie jest wystawiony. Czy na pewno chcesz %1?\r\n\r\n"
                                            "Uwaga! Dokument zostanie wystawiony po kliknięciu na przycisk \"Gotowe\" "
                                            "widoczny nad obrazem dokumentu.")
                                 .arg(verb);
    // The name forms two settings keys, so export and mail remember their answers apart:
    // "DokMailNotMadeOut" gives "ANSWER_DokMailNotMadeOut" and "DLG_SA_DokMailNotMadeOut". An
    // issued document skips the question.
    if (!d->Wystawiony()
        && bsMessageDlgShowAgain(question, mtConfirmation, mrYes, QStringLiteral("ANSWER_") + name, QStringLiteral("DLG_SA_") + name,
                                 mbYesNo, m->DbMain(), m)
               != mrYes)
        return nullptr;
    return w;
}

void exportDok(TfrmMain* m, const QString& fileType)
{
    TfrmDok* w = activeDokWindow(m, QStringLiteral("eksportować"), QStringLiteral("DokExportNotMadeOut"));
    if (!w)
        return;
    TDokSprzedazy* d = w->Dok();
    TfrmExportDok dlg(fileType, *d, m->DbMain(), TPathTool::Instance().DocumentsPath, m);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The choice goes into the program settings and from there into the model settings before the
    // output is made. When either condition fails, the stored setting keeps its value.
    if (d->ShowOrigCopy() && ExportConversionPossible(*d)) {
        m->ProgramSettings().DisableCurrencyConvertOneSheet = dlg.NoConversion();
        SetModelSettings(ModelSettingsFrom(m->ProgramSettings()));
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor puts the cursor back on every way out: the early return for HTML, the normal
    // end and an exception.
    struct Cursor {
        ~Cursor() { QApplication::restoreOverrideCursor(); }
    } cursor;
    if (fileType == QLatin1String("HTML")) {
        SaveHtmlFile(dlg.FilePath(), MakeDokHtml(*d, dlg.PrintMode(), w->Report().Settings), false);
        return;
    }
    TPdfExportOptions o;
    o.Text = dlg.PdfText();
    o.TempFolder = TPathTool::Instance().TempPath;
    o.Author = RememberedStr(m->DbMain(), Stng::SprzedWystawil);
    MakePdfFile(w->Report(), dlg.FilePath(), dlg.PrintMode(), o);
}

// The sender and the server from the mail settings; the password comes from the secret store
// behind the database settings.
TDokMailEnv mailEnv(TfrmMain* m, const QString& dataFolder)
{
    TVariableList* db = m->DbMain();
    TDokMailEnv env;
    env.From = {RememberedStr(db, QStringLiteral("MailFromAddr")).trimmed(), RememberedStr(db, QStringLiteral("MailFromName")).trimmed()};
    env.Smtp.Host = RememberedStr(db, QStringLiteral("MailSMTPHost")).trimmed();
    // The port already in env goes in as the fallback value, so it has to be read before it is
    // overwritten.
    env.Smtp.Port = RememberedInt(db, QStringLiteral("MailSMTPPort"), env.Smtp.Port);
    env.Smtp.ImplicitTls = RememberedBool(db, QStringLiteral("MailSMTPUseTLS"));
    env.Smtp.User = RememberedStr(db, QStringLiteral("MailSMTPUser")).trimmed();
    env.Smtp.Password = RememberedStr(db, QStringLiteral("MailSMTPPass")).trimmed();
    env.DataFolder = dataFolder;
    env.TempFolder = TPathTool::Instance().TempPath;
    env.Author = RememberedStr(db, Stng::SprzedWystawil);
    return env;
}

// Offers to keep the typed address in the customer record: to store it where the record has
// none, to replace a different one.
void rememberCustomerEmail(TfrmMain* m, int kontrId, const QString& address)
{
    // With a negative id or no connection there is no customer record to write to.
    if (kontrId < 0 || !m->Connected())
        return;
    QSqlDatabase db = m->Db().MainADConnection().Db();
    const std::optional<QString> stored = CustomerEmail(db, kontrId);
    // Nothing is asked when the lookup gives no value or the stored address already matches. The
    // comparison is case-sensitive, so a change of letter case alone counts as a different
    // address.
    if (!stored || stored->trimmed() == address)
        return;
    const bool none = stored->trimmed().isEmpty();
    const QString question =
        none ? QStringLiteral("Czy zapamiętać wpisany adres e-mail odbiorcy w danych kontrahenta?")
             : QStringLiteral("Czy zaktualizować adres e-mail w danych kontrahenta? Poprzedni adres to: ") + stored->trimmed();
    // Separate keys keep a remembered answer about storing a first address from deciding about
    // replacing an existing one.
    const QString name = none ? QStringLiteral("SaveKontrEmail") : QStringLiteral("ReplaceKontrEmail");
    if (bsMessageDlgShowAgain(question, mtConfirmation, mrYes, QStringLiteral("ANSWER_") + name, QStringLiteral("DLG_SA_") + name,
                              mbYesNo, m->DbMain(), m)
        == mrYes)
        SetCustomerEmail(db, kontrId, address);
}

void mailDok(TfrmMain* m)
{
    TfrmDok* w = activeDokWindow(m, QStringLiteral("wysłać go pocztą e-mail"), QStringLiteral("DokMailNotMadeOut"));
    if (!w)
        return;
    TDokSprzedazy* d = w->Dok();

    const int kontrId = d->Nabywca().ID;
    TMailAddress to{d->Nabywca().Email().trimmed(), NormalizeSpaces(d->Nabywca().Name())};
    if (kontrId >= 0 && m->Connected()) {
        QSqlDatabase db = m->Db().MainADConnection().Db();
        // A non-empty address in the customer record wins over the one in the document; otherwise
        // the document's address stays.
        if (const std::optional<QString> e = CustomerEmail(db, kontrId); e && !e->trimmed().isEmpty())
            to.Address = e->trimmed();
    }
    const TDokMailEnv env = mailEnv(m, m->Env().LocalAppData);
    TfrmSendMail dlg(*d, to, m->DbMain(), m);
    // The preview works with env as it was when the dialog opened, while the sending further down
    // reads the mail settings again.
    dlg.Preview = [w, env](const TDokMailOptions& o) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct Cursor {
            ~Cursor() { QApplication::restoreOverrideCursor(); }
        } cursor;
        // Previews of one kind share one fixed path, and an empty TempFolder falls back to the
        // system's temporary folder.
        const QString path = QDir(env.TempFolder.isEmpty() ? QDir::tempPath() : env.TempFolder)
                                 .filePath(o.Html ? QStringLiteral("temp.html") : QStringLiteral("temp.pdf"));
        if (o.Html) {
            SaveHtmlFile(path, MakeDokHtml(*w->Dok(), o.PrintMode, w->Report().Settings), true);
        } else {
            TPdfExportOptions po;
            po.Text = o.PdfText;
            po.Author = env.Author;
            po.TempFolder = env.TempFolder;
            MakePdfFile(w->Report(), path, o.PrintMode, po);
        }
        // openUrl does not wait for the viewer to finish, so the file has to stay on disk after
        // this returns.
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    if (m->HasHandler(Cmd::Settings))
        dlg.OpenSettings = [m] { m->Action(Cmd::Settings)->trigger(); };
    dlg.EnableButtons();
    if (dlg.exec() != QDialog::Accepted)
        return;
    const TDokMailOptions o = dlg.Options();
    if (d->ShowOrigCopy() && ExportConversionPossible(*d)) {
        m->ProgramSettings().DisableCurrencyConvertOneSheet = dlg.NoConversion();
        SetModelSettings(ModelSettingsFrom(m->ProgramSettings()));
    }
    // This comes before the sending, so whether the address is kept does not depend on the message
    // getting through.
    rememberCustomerEmail(m, kontrId, o.To.Address);

    // Settings may have changed while the dialog was open.
    const TDokMailEnv now = mailEnv(m, m->Env().LocalAppData);
    // The empty label leaves out the cancel button, and a minimum duration of 0 shows the window
    // without the usual delay. Events are processed by hand so that it is painted while
    // SendDokMail keeps this function busy.
    QProgressDialog progress(QStringLiteral("Trwa wysyłanie"), QString(), 0, 100, m);
    progress.setWindowTitle(QStringLiteral("Trwa wysyłanie wiadomości"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setValue(0);
    QApplication::processEvents();
    SendDokMail(
        w->Report(), o, now,
        [&progress](const QString& status) {
            progress.setLabelText(status);
            QApplication::processEvents();
        },
        [&progress](qint64 sent, qint64 total) {
            // Until a total is known the range stays 0 to 100. Then it becomes the total itself,
            // so 500 sent of 2000 gives a maximum of 2000 and a value of 500. The dialog counts in
            // int, hence the cap on the maximum.
            if (total > 0) {
                progress.setMaximum(int(std::min<qint64>(total, INT_MAX)));
                progress.setValue(int(std::min(sent, total)));
            }
        });
    // Reached only when SendDokMail returns without throwing, so the message below is not shown
    // after an exception.
    progress.close();
    bsMessageDlg(QStringLiteral("Dokument został wysłany."), mtInformation, QString(), mbOK, m);
}

// The structured e-invoice of the active issued document, saved where the user chooses; the
// file is also kept with the document for sending and its QR code appears on the printout.
void exportKsef(TfrmMain* m, bool offline)
{
    auto* w = qobject_cast<TfrmDok*>(m->ActiveFrmDok());
    TDokSprzedazy* d = w ? w->Dok() : nullptr;
    if (!d)
        return;
    const std::unique_ptr<TFa3Exporter> exporter = MakeExporterAs<TFa3Exporter>(QStringLiteral("fa3"));
    // The exporter's refusal and the check for an issued document come before any question or file
    // dialog. Both leave as a KvError carrying the text for the user.
    const QString refusal = exporter->Refusal(*d);
    if (!refusal.isEmpty())
        throw KvError(refusal);
    if (!d->Wystawiony())
        throw KvError(QStringLiteral("E-fakturę można utworzyć dopiero po wystawieniu dokumentu (przycisk \"Gotowe\")."));
    // A document number may hold characters a file name cannot, such as a slash, so the name goes
    // through SafeFileName before the extension is added.
    const QString proposed = QDir(TPathTool::Instance().DocumentsPath)
                                 .filePath(SafeFileName(QStringLiteral("e-faktura %1").arg(d->Numer())) + QStringLiteral(".xml"));
    if (offline && bsMessageDlg(QStringLiteral("Faktura zostanie oznaczona jako wystawiona w trybie offline: jej plik "
                                               "nie zmieni się już i musi zostać wysłany do KSeF w terminie. "
                                               "Czy kontynuować?"),
                                mtConfirmation, QString(), mbYesNo, m) != mrYes)
        return;
    const QString path = QFileDialog::getSaveFileName(m, QStringLiteral("Zapisz e-fakturę KSeF (FA(3))"), proposed,
                                                      QStringLiteral("Pliki XML (*.xml)"));
    // Declining the offline question or choosing no file ends the command before MakeKsefInvoice
    // runs, so a cancelled command does not mark the document.
    if (path.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QByteArray fa3;
    // The cursor is restored by hand on both paths, because the message box further down should
    // not appear under a wait cursor. The exception goes on unchanged.
    try {
        fa3 = w->MakeKsefInvoice(offline);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and commit() moves it into place, so a failed or short
    // write leaves an earlier file at this path as it was. MakeKsefInvoice has already run by
    // then; only the copy at the chosen path is missing.
    if (!f.open(QIODevice::WriteOnly) || f.write(fa3) != fa3.size() || !f.commit())
        throw KvError(QStringLiteral("Nie można zapisać pliku %1.").arg(QDir::toNativeSeparators(path)));
    // This is only a warning: the invoice has been made and saved, and an online one skips the
    // check.
    if (offline && RememberedStr(m->DbMain(), Stng::KsefOfflineCertFile).trimmed().isEmpty())
        bsMessageDlg(QStringLiteral("W ustawieniach (strona KSeF) nie wskazano certyfikatu KSeF typu Offline: na wydruku "
                                    "nie będzie kodu QR „CERTYFIKAT”."),
                     mtWarning, QString(), mbOK, m);
}

} // namespace

void InstallDokExports(TfrmMain& main)
{
    TfrmMain* m = &main;
    main.SetCommandHandler(Cmd::ExportKsef, [m] { exportKsef(m, false); });
    main.SetCommandHandler(Cmd::ExportKsefOffline, [m] { exportKsef(m, true); });
    // exportDok compares this text with "HTML" and treats any other value as PDF.
    main.SetCommandHandler(Cmd::ExportPdf, [m] { exportDok(m, QStringLiteral("PDF")); });
    main.SetCommandHandler(Cmd::ExportHtml, [m] { exportDok(m, QStringLiteral("HTML")); });
    main.SetCommandHandler(Cmd::Mail, [m] { mailDok(m); });
}
