/*
 * Program settings are turned into layout and model settings, and a document window is printed
 * through its report after the user has chosen what to print. PrintDokWindow() checks the document
 * and the printer, runs the print dialog, keeps the conversion tick box as a setting and only then
 * starts the jobs. Dialogs run through env.Exec when it is set, otherwise modally. AskGroupPrint()
 * only collects the choice for a group and prints nothing.
 */
#include "app/docwindow/dokprint.h"

#include <QApplication>

#include "app/docwindow/frmdok.h"
#include "app/docwindow/printdialogs.h"
#include "app/widgets/messagedlg.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "document/variablelist.h"
#include "output/dokform.h"
#include "storage/settings.h"

TLayoutSettings LayoutSettingsFrom(const TSettings& p, const TVariableList* dbMain)
{
    TLayoutSettings s;
    s.DocTemplate = p.DocTemplate;
    s.PageMargin = TPageMargin{p.PageMargin[0], p.PageMargin[1], p.PageMargin[2], p.PageMargin[3]};
    // A blank font name or a size of 0 or less is not copied, so the defaults of TLayoutSettings
    // stay in force.
    if (!p.FontName.trimmed().isEmpty())
        s.FontName = p.FontName;
    if (p.FontSize > 0)
        s.FontSize = p.FontSize;
    s.FontCharset = p.FontCharset;
    s.BGFileName = p.BGFileName;
    s.LogoFileName = p.LogoFileName;
    s.LogoWidth = p.LogoWidth;
    s.SignFileName = p.SignFileName;
    s.FrameOverLogo = p.FrameOverLogo;
    s.ElementsDist = p.ElementsDist;
    s.PageNumbering = p.PageNumbering;
    s.PageHeaderOnFirst = p.PageHeaderOnFirst;
    s.LinesColor = p.LinesColor;
    s.HdrFillColor = p.HdrFillColor;
    s.HdrTextColor = p.HdrTextColor;
    s.EnvelopePrint = p.EnvelopePrint;
    s.SellerOnRight = p.SellerOnRight;
    s.TranslationLayout = p.TranslationLayout;
    s.RowAlignment = p.RowAlignment;
    s.ZamowDoZaplCenaBrutto = p.ZamowDoZaplCenaBrutto;
    const QString right = QStringLiteral("WyglWystawilZPrawej");
    // dbMain may be null; the default then stays, as it does when the variable does not exist.
    if (dbMain && dbMain->Exists(right)) {
        try {
            s.WyglWystawilZPrawej = dbMain->GetBool(right);
        } catch (const KvError&) {
            // A value that is not a yes/no keeps the default arrangement.
        }
    }
    return s;
}

// Starts from a fresh TModelSettings and PrintDokWindow() installs the result as a whole, so a
// field not copied here goes back to its default at that point.
TModelSettings ModelSettingsFrom(const TSettings& p)
{
    TModelSettings m;
    m.DisableCurrencyConvertOneSheet = p.DisableCurrencyConvertOneSheet;
    m.SellerOnRight = p.SellerOnRight;
    m.SignFileName = p.SignFileName;
    m.ProceduraMarzy = p.ProceduraMarzy;
    return m;
}

namespace {

int run(QDialog& dlg, const TDokPrintEnv& env)
{
    return env.Exec ? env.Exec(dlg) : dlg.exec();
}

} // namespace

// True means that all jobs ran without a KvError. A missing document, a refused question, no
// printer, a cancelled dialog and a failed job all give false.
bool PrintDokWindow(TfrmDok& window, const TDokPrintEnv& env)
{
    TDokSprzedazy* d = window.Dok();
    if (!d)
        return false;
    QWidget* parent = env.Parent ? env.Parent : &window;
    // The question is reached only when Wystawiony() is false; any answer but yes ends the
    // printing.
    if (!d->Wystawiony()
        && bsMessageDlgShowAgain(NotIssuedPrintQuestion(), mtConfirmation, mrYes,
                                 QStringLiteral("ANSWER_DokPrintNotMadeOut"), QStringLiteral("DLG_SA_DokPrintNotMadeOut"),
                                 mbYesNo, env.DbMain, parent)
               != mrYes)
        return false;

    TDokReport& report = window.Report();
    // Checked before the dialog opens, so the user does not fill in choices that cannot be
    // printed.
    if (!report.Report().PrinterInstalled()) {
        bsMessageDlg(QStringLiteral("Nie wybrano drukarki. Zainstaluj drukarkę w systemie i wybierz ją w oknie "
                                    "\"Ustawienia drukarki\"."),
                     mtError, QString(), mbOK, parent);
        return false;
    }
    TfrmPrintDok::TOptions o;
    o.OrigCopy = d->ShowOrigCopy();
    // A report that counts 0 pages is still offered as 1.
    o.PagesCount = std::max(1, report.PagesCount());
    o.ConversionPossible = report.ConversionPossible();
    // The program settings come first; without them the model settings in force supply the
    // starting state.
    o.WithoutConversion = env.Program ? env.Program->DisableCurrencyConvertOneSheet
                                      : ModelSettings().DisableCurrencyConvertOneSheet;
    o.PrinterSetup = env.PrinterSetup;
    o.PrinterSetupEnabled = env.PrinterSetupEnabled;
    o.Printer = env.Printer;
    o.PrinterChanged = env.PrinterChanged;
    o.Exec = env.Exec;
    TfrmPrintDok dlg(o, parent);
    if (run(dlg, env) != QDialog::Accepted)
        return false;

    // The tick box is a program setting: the next print starts with it, and an original printed
    // alone leaves out the PLN amounts while it is set.
    if (o.ConversionPossible) {
        // Done after OK and before the first job, so the choice is kept even when printing fails
        // later. When no conversion is possible the stored setting is left alone.
        if (env.Program) {
            env.Program->DisableCurrencyConvertOneSheet = dlg.WithoutConversion();
            try {
                env.Program->Save();
            } catch (const KvError&) {
                // Kept for this session; the settings are written again at the end.
            }
            SetModelSettings(ModelSettingsFrom(*env.Program));
        } else {
            // Changes one field in a copy of the current settings, so the others keep their
            // values.
            TModelSettings m = ModelSettings();
            m.DisableCurrencyConvertOneSheet = dlg.WithoutConversion();
            SetModelSettings(m);
        }
    }

    // Each job lays the document out for its print mode and shows it again afterwards.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // For Copies one Print() call gets the number of copies; for other choices the whole job
        // is repeated. Three sets mean three calls, while Copies means one call whatever Sets()
        // holds.
        const int sets = dlg.Choice() == TPrintChoice::Copies ? 1 : dlg.Sets();
        for (int i = 0; i < sets; ++i)
            report.Print(dlg.Choice(), dlg.Pages(), dlg.Copies(), o.ConversionPossible && dlg.WithoutConversion());
    } catch (const KvError& e) {
        // The wait cursor goes before the message appears, so it does not cover the error box.
        // Each path out of the printing needs one restore for the one override above. Sets
        // finished before the error stay printed.
        QApplication::restoreOverrideCursor();
        bsMessageDlg(e.message(), mtError, QString(), mbOK, parent);
        return false;
    }
    QApplication::restoreOverrideCursor();
    // Sent only after every job has succeeded, so listeners hear nothing of a cancelled or failed
    // print.
    emit window.statusChanged();
    return true;
}

bool AskGroupPrint(TGroupPrintChoice& choice, const TDokPrintEnv& env)
{
    TfrmGroupPrint dlg(env.PrinterSetup, env.PrinterSetupEnabled, env.Parent);
    if (run(dlg, env) != QDialog::Accepted)
        return false;
    // choice is written only after OK; on cancel the caller's value stays as it was.
    choice = dlg.Choice();
    return true;
}
