/*
 * Carries a period export from the parameter dialog to the finished CSV or JPK file. The dialog's
 * parameters choose the exporter, the notes shown beforehand and the file extension; JPK kinds
 * also need the seller's town in the settings. The exporter then runs on the calling thread and
 * reports back through callbacks that move the progress window, pass on a cancel and ask about the
 * seller's country. Whether it succeeds or fails, a log file left next to the output is opened at
 * the end.
 */
#include "app/wiring/exportwiring.h"
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QUrl>
#include "app/dialogs/frmexportdoksheet.h"
#include "app/shell/frmmain.h"
#include "app/widgets/messagedlg.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "ksef/ksefjpk.h"
#include "output/export/exporter.h"
#include "output/export/exporters.h"
#include "output/jpkv7forms.h"
#include "storage/connection.h"
#include "storage/dokservices.h"
#include "storage/settingsmanager.h"

void RunDocumentExport(TfrmMain& main, TfrmExportDokSheet& dialog)
{
    QSqlDatabase db = main.Db().MainADConnection().Db();
    try {
        // A failure here is shown but does not stop the export.
        dialog.LoadCurrencies(db);
    } catch (const KvError& e) {
        // The list stays as it was; the code can still be typed.
        bsMessageDlg(e.message(), mtError, QString(), mbOK, &main);
    }
    // `Exec`, when set, stands in for the modal loop and must return the same codes as `exec`.
    if ((dialog.Exec ? dialog.Exec(dialog) : dialog.exec()) != QDialog::Accepted)
        return;
    // The parameters are copied out once; the notes, the file name and the export all work from
    // this copy.
    const TExportParams p = dialog.Params(QDate::currentDate());
    auto services = MakeDokServices(db, main.DbMain(), &main.SettingsManager().RegMain());
    const bool fa = p.FileType == TExportFileType::JpkFa;
    // The notes and the check of the town concern the JPK kinds only; CSV goes straight to the
    // file name. The KSeF paragraph is added just for JPK-VAT from variant 3 up.
    if (p.FileType != TExportFileType::Csv) {
        bsMessageDlg(QStringLiteral("Program kalVERO2 nie jest programem finansowo-księgowym.\n\n")
                         + (fa ? QStringLiteral("Plik JPK-FA obejmuje faktury VAT, faktury UE, faktury marża, faktury "
                                                "wewnętrzne, faktury bez VAT, rachunki i ich korekty w wybranej walucie. "
                                                "Nie są wypełniane zamówienia (Zamowienie) ani faktury zaliczkowe.")
                               : QStringLiteral("Plik JPK-VAT obejmuje paragony, faktury VAT, faktury UE, faktury marża i "
                                                "ich korekty. Zawiera tylko ewidencję sprzedaży: nie są wypełniane "
                                                "deklaracja ani ewidencja zakupów.")
                                     + (JpkV7Variant(p) >= 3
                                            ? QStringLiteral("\n\nW wariancie 3 każdy wiersz sprzedaży ma oznaczenie KSeF: numer "
                                                             "KSeF faktury przyjętej, OFF dla faktury wystawionej offline lub "
                                                             "jeszcze bez numeru, BFK dla faktury wystawionej poza KSeF i DI "
                                                             "dla paragonu.")
                                            : QString())),
                     mtInformation, fa ? QStringLiteral("Uwagi do eksportu pliku JPK-FA") : QStringLiteral("Uwagi do eksportu pliku JPK-VAT"),
                     mbOK, &main);
        // The seller's town is asked for in the settings until it is there; cancelling the
        // settings without it stops the export.
        while (services->DbString(QStringLiteral("SprzedMiejscowosc"), QString()).trimmed().isEmpty()) {
            bsMessageDlg(QStringLiteral("Do wygenerowania pliku JPK niezbędne jest uzupełnienie informacji w Ustawieniach. "
                                        "\r\nWejdź na kartę Sprzedawca i Szczegółowe w oknie Ustawień programu."),
                         mtWarning, QStringLiteral("Uzupełnij ustawienia"), mbOK, &main);
            const bool accepted = main.SettingsDialog(true);
            // The town decides, not the button. Accepting the settings with the town still blank
            // asks again, cancelling with it filled in goes on, and only cancelling with it blank
            // ends the export.
            if (!accepted && services->DbString(QStringLiteral("SprzedMiejscowosc"), QString()).trimmed().isEmpty()) {
                bsMessageDlg(QStringLiteral("Eksportowanie dokumentów przerwane przez użytkownika."), mtInformation, QString(),
                             mbOK, &main);
                return;
            }
        }
    }
    const bool csv = p.FileType == TExportFileType::Csv;
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString proposed = QDir(docs).filePath(ExportFileName(p));
    // The overwrite question of the file dialog is switched off because the name can still change
    // below; it is asked there for the final name.
    QString file = main.SaveFileName ? main.SaveFileName(proposed)
                                     : QFileDialog::getSaveFileName(&main, QStringLiteral("Wybierz plik do którego zapisać dane"),
                                                                    proposed,
                                                                    csv ? QStringLiteral("Arkusz danych CSV (Excel) (*.csv)")
                                                                        : QStringLiteral("Jednolity plik kontrolny (*.xml)"),
                                                                    nullptr, QFileDialog::DontConfirmOverwrite);
    if (file.isEmpty())
        return;
    const QFileInfo fi(file);
    // Whatever follows the last dot is replaced by the extension of the chosen kind. With "csv" as
    // that extension, "raport.2024.txt" becomes "raport.2024.csv".
    file = fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName() + QLatin1Char('.') + ExportFormatOf(p.FileType).extension;
    if (QFileInfo::exists(file)
        && bsMessageDlg(QStringLiteral("Zastąpić istniejący plik: %1 ?").arg(file), mtConfirmation, QStringLiteral("Plik istnieje"),
                        mbYesNo, &main) != mrYes)
        return;

    // The total is not known in advance, so the bar has 20 steps and runs round and round.
    QProgressDialog progress(QStringLiteral("Eksportowanie dokumentów"), QStringLiteral("Anuluj"), 0, 20, &main);
    progress.setWindowTitle(QStringLiteral("Eksportowanie dokumentów"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    TExportUi ui;
    ui.Progress = [&](int written) {
        // The remainder keeps the value in range: 19 documents give 19, 20 give 0 and 45 give 5.
        // The label carries the true count.
        progress.setValue(written % 20);
        progress.setLabelText(QStringLiteral("Eksportowanie dokumentów. Zapisano: %1.").arg(written));
        // The export occupies the GUI thread, so without this call the window would not repaint
        // and a click on "Anuluj" would not be seen.
        QCoreApplication::processEvents();
        // False tells the exporter that the user has cancelled.
        return !progress.wasCanceled();
    };
    ui.AskSellerCountry = [&](const QString& question) {
        const int a = bsMessageDlgBtn(question, mtConfirmation, QStringLiteral("Potwierdź"),
                                      {QStringLiteral("Tak"), QStringLiteral("Tak dla wszystkich")}, &progress);
        // The second button, "Tak dla wszystkich", comes back as mrNo and so means yes to all. Any
        // other result, such as closing the box, counts as No.
        return a == mrYes ? TCountryAnswer::Yes : a == mrNo ? TCountryAnswer::YesToAll : TCountryAnswer::No;
    };
    QString logFile;
    try {
        // The exporter is looked up by the key of the file type, so a new kind needs an entry in
        // the format table and a registered exporter, not a branch here.
        const std::unique_ptr<TPeriodExporter> exporter = MakeExporterAs<TPeriodExporter>(ExportFormatOf(p.FileType).key);
        const TExportResult r = exporter->Run(db, services, p, file, ui, KsefJpkLookup(db));
        logFile = r.LogFile;
        // Closed before the message so that the two windows do not overlap; the error path does
        // the same.
        progress.close();
        bsMessageDlg(QStringLiteral("Dane zostały zapisane w pliku: ") + file, mtInformation, QString(), mbOK, &main);
    } catch (const KvError& e) {
        progress.close();
        // An exception leaves no result to read the log's name from, so it is rebuilt from the
        // output name: "dane.xml" gives "dane_log.txt" in the same folder.
        logFile = fi.absolutePath() + QLatin1Char('/') + QFileInfo(file).completeBaseName() + QStringLiteral("_log.txt");
        bsMessageDlg(e.message(), mtError, QString(), mbOK, &main);
    }
    // An empty or absent log name fails this test, and nothing is opened.
    if (QFileInfo::exists(logFile))
        QDesktopServices::openUrl(QUrl::fromLocalFile(logFile));
}
