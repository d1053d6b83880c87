/*
 * Connects one document to the report engine and prints it. The constructor registers the
 * variables and four datasets, whose callbacks move the document's own row cursors, so every
 * printed value comes back through the document for the row it stands on. Building a layout means
 * putting the document's language in force, calling MakeDokReport, switching locales to the
 * currency and letting the engine make the pages. Print and PrintForGroup turn a choice into a
 * list of jobs, and each job passes through PrintReport to WithPrintMode, which changes the shared
 * print mode for its duration and then puts back the mode and the image shown.
 */
#include "output/dokform.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QThread>

#include "document/currencyformat.h"
#include "document/doclabels.h"
#include "document/dokkorekta.h"
#include "document/doksprzedazy.h"
#include "document/doktypes.h"
#include "document/modelsettings.h"
#include "document/notaksiegowa.h"
#include "document/settingnames.h"
#include "document/towar.h"
#include "output/makerep.h"

namespace {

// Registered without a dataset. The report's OnGetValue handler passes such a name on unchanged,
// so it has to be one that the document's GetValue answers.
const char* const kDocVars1[] = {
    "MiejsceWyst", "DataWyst", "DataSprz", "Waluta", "WalutaKurs", "SlowoKurs", "SlowoKursKurs", "Kurs",
    "TabelaWalut", "Tytul", "Numer", "Dotyczy", "DotyczyZDnia", "PrzyczynaKorekty", "NrKSeF", "oryg_kopia", "Podtytul", "SprzedNazwa",
    "SprzedAdres", "SprzedNIP", "NIP_Sp_Label", "NabNazwa", "NabAdres", "NabNIP", "NIP_Nab_Label", "OdbNazwa",
    "OdbAdres", "OdbNIP", "NIP_Odb_Label", "T_Tytul1", "T_Tytul2",
};
// Used twice: "Ilosc" becomes T_Ilosc on dtsTowary and TB_Ilosc on dtsTowaryBylo. A suffix added
// here therefore needs a value under both prefixes.
const char* const kLineSuffixes[] = {
    "Numer", "Symbol", "Nazwa1", "Nazwa2", "WZ", "PKWIU", "JM1", "JM2", "Ilosc", "Rabat", "CenaBrutto",
    "CenaNetto", "CenaBruttoRab", "CenaNettoRab", "WartoscBrutto", "WartoscNetto", "StawkaVAT", "KwotaVAT",
};
const char* const kSummaryVars[] = {
    "S_StawkaVat1", "S_StawkaVat2", "S_ObrotNetto", "S_KwotaVat", "S_ObrotBrutto", "S1_ObrotNetto",
    "S1_KwotaVat", "S1_ObrotBrutto", "S2_ObrotNetto", "S2_KwotaVat", "S2_ObrotBrutto",
};
const char* const kDocVars2[] = {
    "KorRazemStawkaVat1", "KorRazemStawkaVat2", "KorRazemObrotNetto", "KorRazemKwotaVat", "KorRazemObrotBrutto",
    "DoZaplaty", "DoZaplCenyBrutto", "Slownie1", "Slownie2", "Slownie1CenyBrutto", "Slownie2CenyBrutto",
    "FormaPl1", "FormaPl2", "Zaplacono", "TerminPl1", "TerminPl2", "PozDoZapl", "KontoBankowe1",
    "KontoBankowe2", "UwagiSp", "StalaUwaga", "SlowoUwagi", "Uwagi", "NaglUmowy", "TekstUmowy", "NumerZamow",
    "WystLabel", "OdebrLabel", "Wystawil", "Odebral", "Info",
};
// Bound to dtsPozycjeNK, which has rows only when the document is a TDokNotaKsiegowa.
const char* const kNoteVars[] = {"PNK_Tresc", "PNK_Tresc2", "PNK_KwotaObc", "PNK_KwotaUzn"};

// Restores the document's print mode (and the rebuilt image) however printing ends.
struct PrintModeGuard {
    TDokSprzedazy& dok;
    TPrintMode saved;
    // Runs once the old mode is back, so a rebuild done here is laid out for the document's own
    // mode.
    std::function<void()> after;
    // A destructor is noexcept by default, so an exception leaving it would end the program. That
    // is why a failing `after` is swallowed here.
    ~PrintModeGuard()
    {
        dok.PrintMode = saved;
        try {
            after();
        } catch (...) {
            // The printing error is what the user must see; the image is rebuilt on the next change.
        }
    }
};

} // namespace

// The callbacks capture `this` and read m_dok at the moment they are called, so SetDok can change
// the document without wiring them again. Each of them copes with a null document.
TDokReport::TDokReport(TDokSprzedazy* dok) : m_dok(dok)
{
    m_report.RegisterDataset(&m_towary);
    m_report.RegisterDataset(&m_towaryBylo);
    m_report.RegisterDataset(&m_summary);
    m_report.RegisterDataset(&m_pozycje);
    registerVariables();

    // Picks the goods list a dataset walks. The list from before a correction is used only for a
    // correction type whose object really is a TDokKorekta; otherwise both datasets walk the
    // current goods and share their cursor.
    auto lines = [this](bool before) -> TTowary* {
        if (!m_dok)
            return nullptr;
        if (before) {
            if (auto* k = dynamic_cast<TDokKorekta*>(m_dok); k && IsKorektaTyp(m_dok->DokTyp()))
                return &k->TowaryBylo();
        }
        return &m_dok->Towary();
    };
    // `before` is copied into each lambda, because the callbacks run long after this loop and its
    // pair are gone.
    for (auto [ds, before] : {std::pair{&m_towary, false}, std::pair{&m_towaryBylo, true}}) {
        ds->OnFirst = [lines, before = before](TpgDataset*) {
            if (TTowary* t = lines(before))
                t->First();
        };
        ds->OnNext = [lines, before = before](TpgDataset*) {
            if (TTowary* t = lines(before))
                t->Next();
        };
        // No list counts as the end at once, so a report without a document has no goods rows
        // instead of looping.
        ds->OnCheckEOF = [lines, before = before](TpgDataset*, bool& eof) {
            TTowary* t = lines(before);
            eof = !t || t->Eof();
        };
    }
    m_summary.OnFirst = [this](TpgDataset*) {
        if (m_dok)
            m_dok->FirstStawka();
    };
    m_summary.OnNext = [this](TpgDataset*) {
        if (m_dok)
            m_dok->NextStawka();
    };
    m_summary.OnCheckEOF = [this](TpgDataset*, bool& eof) { eof = !m_dok || m_dok->EndOfSummary(); };
    // Gives null for other document types, and the callbacks below then report an empty dataset.
    auto nota = [this]() { return dynamic_cast<TDokNotaKsiegowa*>(m_dok); };
    m_pozycje.OnFirst = [nota](TpgDataset*) {
        if (auto* n = nota())
            n->Pozycje().First();
    };
    m_pozycje.OnNext = [nota](TpgDataset*) {
        if (auto* n = nota())
            n->Pozycje().Next();
    };
    m_pozycje.OnCheckEOF = [nota](TpgDataset*, bool& eof) {
        auto* n = nota();
        eof = !n || n->Pozycje().Eof();
    };
    // One handler serves the four datasets because the field name alone is enough: OnFirst and
    // OnNext have already moved the document to the row that GetValue reads.
    for (TpgDataset* ds : {&m_towary, &m_towaryBylo, &m_summary, &m_pozycje}) {
        ds->OnGetValue = [this](TpgDataset*, const QString& field, QString& value) {
            value = m_dok ? m_dok->GetValue(field) : QString();
        };
    }

    m_report.OnGetValue = [this](const QString& name, QString& value) {
        if (!m_dok) {
            value.clear();
            return;
        }
        const bool note1 = name == QLatin1String(VarVatNote1);
        if (note1 || name == QLatin1String(VarVatNote2)) {
            // The chosen VAT note, or the standard intra-EU note when none was chosen.
            QString text = note1 ? m_dok->VatInfo() : m_dok->VatInfo2();
            // A blank second note falls back to the first one, so the foreign copy does not lose
            // the remark.
            if (!note1 && text.trimmed().isEmpty())
                text = m_dok->VatInfo();
            // The marker replaces the whole text, wherever it stands in it. The first note takes
            // the label from language 0, the second from the document's language.
            if (text.contains(QLatin1String("#old#")))
                text = DokSingleLangTable(note1 ? 0 : m_dok->Jezyk(), QStringLiteral("UwagaVATUE"));
            value = text;
            return;
        }
        value = m_dok->GetValue(name);
    };
    // The suffix goes into a local copy of the title. Report().Title stays as it was, so printing
    // again does not pile up suffixes. Modes other than Original and Copy add nothing.
    m_report.BeforePrint = [this](TpgReport* r) {
        if (!m_dok || !r->Printer())
            return;
        QString title = r->Title;
        if (m_dok->PrintMode == TPrintMode::Original)
            title += QStringLiteral(" oryginał");
        else if (m_dok->PrintMode == TPrintMode::Copy)
            title += QStringLiteral(" kopia");
        r->SetPrinterDocName(title);
    };
    m_report.AfterPrint = [this](TpgReport*) {
        if (m_dok)
            m_dok->SetPrinted(true);
    };
}

// The preview is detached before the bands go, so it is no longer attached to a report that is
// being taken apart.
TDokReport::~TDokReport()
{
    m_report.SetPreview(nullptr);
    m_report.Bands.Clear();
}

void TDokReport::registerVariables()
{
    // With a dataset the name serves as the field as well: T_Ilosc is added with dtsTowary and
    // T_Ilosc, while Tytul is added with two empty strings.
    auto add = [this](const QString& name, const QString& ds = QString()) {
        m_report.Variables.Add(name, ds, ds.isEmpty() ? QString() : name);
    };
    for (const char* n : kDocVars1)
        add(QLatin1String(n));
    for (const char* s : kLineSuffixes)
        add(QStringLiteral("T_") + QLatin1String(s), QStringLiteral("dtsTowary"));
    add(QStringLiteral("TB_Tytul1"));
    add(QStringLiteral("TB_Tytul2"));
    for (const char* s : kLineSuffixes)
        add(QStringLiteral("TB_") + QLatin1String(s), QStringLiteral("dtsTowaryBylo"));
    for (const char* n : kSummaryVars)
        add(QLatin1String(n), QStringLiteral("dtsSummary"));
    for (const char* n : kDocVars2)
        add(QLatin1String(n));
    for (const char* n : kNoteVars)
        add(QLatin1String(n), QStringLiteral("dtsPozycjeNK"));
    add(QLatin1String(VarVatNote1));
    add(QLatin1String(VarVatNote2));
}

QString TDokReport::JobTitle() const
{
    if (!m_dok)
        return {};
    if (m_dok->Wystawiony())
        return m_dok->Numer() + QStringLiteral(" - ") + DokTypTitle(m_dok->DokTyp());
    return DokCaption(*m_dok);
}

bool TDokReport::ConversionPossible() const
{
    return m_dok && m_dok->Waluta() != QLatin1String("PLN") && m_dok->Kurs() > Money() &&
           m_dok->StngBool(Stng::DokCurrEnableConvert);
}

// Callers must have checked m_dok. The locale guard is taken before ChangeLocales and lives until
// the return, so the currency's formats cover the layout made by ShowReport.
void TDokReport::buildAndShow()
{
    // Another window may have put its own language in force.
    m_dok->ChangeJezykTemp(-1);
    MakeDokReport(m_report, *m_dok, Settings, m_dok->OdCenBrutto());
    m_report.Title = JobTitle();
    TLocaleGuard guard;
    ChangeLocales(m_dok->Waluta());
    m_report.ShowReport(1);
}

void TDokReport::ReMakeReport()
{
    if (!m_dok)
        return;
    // Done before the build so that the layout already reads the refreshed seller. An issued
    // document keeps the seller it was issued with.
    if (!m_dok->Wystawiony() && RefreshSeller)
        RefreshSeller(*m_dok);
    // Takes the sheet size from the printer, in whole millimetres rounded down: 2550 pixels at 300
    // dpi are 215.9 mm and are stored as 215. Without a printer, or with a zero size, the earlier
    // Width and Height stay.
    if (m_report.PrinterInstalled()) {
        const int dpi = m_report.PrinterResolution();
        const QRect full = m_report.Printer()->pageLayout().fullRectPixels(dpi);
        if (dpi > 0 && full.width() > 0 && full.height() > 0) {
            m_report.Width = int(full.width() * 25.4 / dpi);
            m_report.Height = int(full.height() * 25.4 / dpi);
        }
    }
    buildAndShow();
}

// MakeDokReport and JobTitle are not called again, so the bands and the title stay those of the
// last build.
void TDokReport::RefreshReport()
{
    if (!m_dok)
        return;
    m_dok->ChangeJezykTemp(-1);
    TLocaleGuard guard;
    ChangeLocales(m_dok->Waluta());
    m_report.ShowReport(1);
}

void TDokReport::PrintOnCanvas(QPainter* canvas, int page, int dpi)
{
    if (!m_dok)
        return;
    m_dok->ChangeJezykTemp(-1);
    TLocaleGuard guard;
    ChangeLocales(m_dok->Waluta());
    m_report.PrintOnCanvas(canvas, page, dpi);
}

// Sets neither language nor locales, unlike PrintOnCanvas. It relies on WithPrintMode holding them
// while `work` runs.
void TDokReport::PrintPreparedPage(QPainter* canvas, int page, int dpi)
{
    if (m_dok)
        m_report.PrintOnCanvas(canvas, page, dpi);
}

QImage TDokReport::RenderPage(int page, int dpi)
{
    const QSize size(pgutil::mmToDevice(m_report.Width, dpi), pgutil::mmToDevice(m_report.Height, dpi));
    QImage img(size, QImage::Format_RGB32);
    // Dots per metre, rounded: 96 dpi gives 3779.53 and is stored as 3780.
    const int dpm = int(std::lround(dpi / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    PrintOnCanvas(&p, page, dpi);
    // The painter has to let go of the image before the image is returned.
    p.end();
    return img;
}

void TDokReport::pause(int ms)
{
    if (Pause)
        Pause(ms);
    else
        QThread::msleep(ulong(ms));
}

void TDokReport::WithPrintMode(TPrintMode printMode, const std::function<void()>& work)
{
    if (!m_dok)
        return;
    // The image shown is set aside and put back afterwards rather than built again: the job
    // changes nothing it shows. A report not built yet is built for the document's own mode.
    TpgReport::Layout shown = m_report.TakeLayout();
    // Created before the mode is changed, so it saves the document's own mode. Locals are
    // destroyed in reverse order: the locale guard below ends first, then this restores, and
    // `shown` is still alive for it.
    PrintModeGuard restore{*m_dok, m_dok->PrintMode, [this, &shown] {
                               if (shown.Pages.empty())
                                   buildAndShow();
                               else
                                   m_report.RestoreLayout(std::move(shown));
                           }};
    m_dok->PrintMode = printMode;
    m_dok->ChangeJezykTemp(-1);
    MakeDokReport(m_report, *m_dok, Settings, m_dok->OdCenBrutto());
    m_report.Title = JobTitle();
    TLocaleGuard guard;
    ChangeLocales(m_dok->Waluta());
    // The engine draws only a report that has pages; rebuilding the bands dropped them.
    m_report.PrepareReport();
    work();
}

void TDokReport::PrintReport(const QString& pages, int copies, TPrintMode printMode)
{
    WithPrintMode(printMode, [&] { m_report.PrintReport(pages, copies); });
}

// The marked choices ignore `copies`. Unmarked printing makes at least one copy, so 0 counts as 1.
// With 3 copies and the first without conversion, the result is one Export job and, 500 ms later,
// an Unmarked job of 2; with 1 copy the Export job stands alone.
std::vector<TPrintJob> PrintJobs(TPrintChoice choice, int copies, bool firstWithoutConversion, bool conversionPossible)
{
    switch (choice) {
    case TPrintChoice::OriginalAndCopy:
        return {{TPrintMode::Original, 1, 0}, {TPrintMode::Copy, 1, 500}};
    case TPrintChoice::OriginalOnly:
        return {{TPrintMode::Original, 1, 0}};
    case TPrintChoice::CopyOnly:
        return {{TPrintMode::Copy, 1, 0}};
    case TPrintChoice::SelfCopy:
        return {{TPrintMode::OriginalAndCopy, 1, 0}};
    case TPrintChoice::Copies:
        break;
    }
    const int n = std::max(1, copies);
    if (!firstWithoutConversion || !conversionPossible)
        return {{TPrintMode::Unmarked, n, 0}};
    std::vector<TPrintJob> jobs{{TPrintMode::Export, 1, 0}};
    if (n > 1)
        jobs.push_back({TPrintMode::Unmarked, n - 1, 500});
    return jobs;
}

// SelfCopy wins over Original when both are set. A copy that is the first job has no wait before
// it, and no choice at all gives an empty list.
std::vector<TPrintJob> GroupPrintJobs(const TGroupPrintChoice& choice)
{
    std::vector<TPrintJob> jobs;
    if (choice.SelfCopy)
        jobs.push_back({TPrintMode::OriginalAndCopy, 1, 0});
    else if (choice.Original)
        jobs.push_back({TPrintMode::Original, 1, 0});
    if (choice.Copies)
        jobs.push_back({TPrintMode::Copy, 1, jobs.empty() ? 0 : 50});
    return jobs;
}

QString InitialPageList(int pagesCount)
{
    return pagesCount <= 1 ? QStringLiteral("1") : QStringLiteral("1-%1").arg(pagesCount);
}

QString NotIssuedPrintQuestion()
{
    return QStringLiteral("Dokument nie jest wystawiony. Czy na pewno chcesz drukować?\r\n\r\n"
                          "Uwaga! Dokument zostanie wystawiony po kliknięciu na przycisk \"Gotowe\" "
                          "widoczny nad obrazem dokumentu.");
}

void TDokReport::Print(TPrintChoice choice, const QString& pages, int copies, bool firstWithoutConversion)
{
    if (!m_dok)
        return;
    // The original printed alone leaves out PLN amounts when the tick box asks for it.
    const TModelSettings saved = ModelSettings();
    // The model settings are shared by the program, so they are put back by a destructor, which
    // also runs when a job throws.
    struct Restore {
        TModelSettings s;
        ~Restore() { SetModelSettings(s); }
    } restore{saved};
    // Unmarked copies leave the setting alone, since PrintJobs gives their first sheet a job in
    // Export mode instead.
    if (choice != TPrintChoice::Copies) {
        TModelSettings ms = saved;
        ms.DisableCurrencyConvertOneSheet = firstWithoutConversion;
        SetModelSettings(ms);
    }
    // The list is worked out once before the first job. An exception from a job ends the loop, and
    // the jobs after it are not printed.
    for (const TPrintJob& job : PrintJobs(choice, copies, firstWithoutConversion, ConversionPossible())) {
        if (job.PauseBefore > 0)
            pause(job.PauseBefore);
        PrintReport(pages, job.Copies, job.Mode);
    }
}

// Passes an empty page list, which stands for the whole document, and leaves the model settings
// untouched.
void TDokReport::PrintForGroup(const TGroupPrintChoice& choice)
{
    if (!m_dok)
        return;
    for (const TPrintJob& job : GroupPrintJobs(choice)) {
        if (job.PauseBefore > 0)
            pause(job.PauseBefore);
        PrintReport(QString(), job.Copies, job.Mode);
    }
}
