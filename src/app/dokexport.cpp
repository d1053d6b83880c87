/*
 * Exports the document in the active window to PDF or HTML, on commands that InstallDokExports
 * registers with the main window. Both commands run the same steps: find the document, confirm if
 * it is not issued, ask for the file and options, then write.
 */
#include "app/dokexport.h"

#include <QApplication>

#include "app/dokprint.h"
#include "app/frmdok.h"
#include "app/frmexportdok.h"
#include "app/frmmain.h"
#include "app/messagedlg.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "document/variablelist.h"
#include "output/dokform.h"
#include "output/dokhtml.h"
#include "output/exportdok.h"
#include "output/pdfexport.h"
#include "storage/pathtool.h"
#include "storage/settings.h"

namespace {

QString notIssuedQuestion()
{
    return QStringLiteral("Dokument nie jest wystawiony. Czy na pewno chcesz eksportować?\r\n\r\n"
                          "Uwaga! Dokument zostanie wystawiony po kliknięciu na przycisk \"Gotowe\" "
                          "widoczny nad obrazem dokumentu.");
}

// Does nothing when the active window is not a document window or holds no document.
void exportDok(TfrmMain* m, const QString& fileType)
{
    auto* w = qobject_cast<TfrmDok*>(m->ActiveFrmDok());
    TDokSprzedazy* d = w ? w->Dok() : nullptr;
    if (!d)
        return;
    // Only a document not yet issued raises the question, and any answer but yes ends the export.
    if (!d->Wystawiony()
        && bsMessageDlgShowAgain(notIssuedQuestion(), mtConfirmation, mrYes, QStringLiteral("ANSWER_DokExportNotMadeOut"),
                                 QStringLiteral("DLG_SA_DokExportNotMadeOut"), mbYesNo, m->DbMain(), m)
               != mrYes)
        return;
    TfrmExportDok dlg(fileType, *d, m->DbMain(), TPathTool::Instance().DocumentsPath, m);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The choice about currency conversion is stored and passed on to the model settings before
    // any output is made, so that this export already runs with it.
    if (d->ShowOrigCopy() && ExportConversionPossible(*d)) {
        m->ProgramSettings().DisableCurrencyConvertOneSheet = dlg.NoConversion();
        SetModelSettings(ModelSettingsFrom(m->ProgramSettings()));
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on every way out, including the early return for HTML and an exception
    // from the writers.
    struct Cursor {
        ~Cursor() { QApplication::restoreOverrideCursor(); }
    } cursor;
    // Any type other than HTML falls through to the PDF code.
    if (fileType == QLatin1String("HTML")) {
        SaveHtmlFile(dlg.FilePath(), MakeDokHtml(*d, dlg.PrintMode(), w->Report().Settings), false);
        return;
    }
    TPdfExportOptions o;
    o.Text = dlg.PdfText();
    o.TempFolder = TPathTool::Instance().TempPath;
    // Without a settings list or this entry, the author stays at its default.
    if (TVariableList* db = m->DbMain(); db && db->Exists(QStringLiteral("SprzedWystawil")))
        o.Author = db->GetStr(QStringLiteral("SprzedWystawil"));
    MakePdfFile(w->Report(), dlg.FilePath(), dlg.PrintMode(), o);
}

} // namespace

void InstallDokExports(TfrmMain& main)
{
    // The handlers keep this pointer, so they must not be run after the window is gone.
    TfrmMain* m = &main;
    main.SetCommandHandler(Cmd::ExportPdf, [m] { exportDok(m, QStringLiteral("PDF")); });
    main.SetCommandHandler(Cmd::ExportHtml, [m] { exportDok(m, QStringLiteral("HTML")); });
}
