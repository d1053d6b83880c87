#include "app/dialogs/frmreport.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/widgets/messagedlg.h"
#include "app/widgets/pgpreview.h"
#include "app/widgets/windowcommands.h"
#include "document/kverror.h"
#include "output/salesreport.h"

// ---------------------------------------------------------------------------------------------

TfrmReportPrint::TfrmReportPrint(int pageCount, std::function<void()> printerSetup, bool printerSetupEnabled,
                                 QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmReportPrint"));
    setWindowTitle(QStringLiteral("Drukuj raport"));
    auto* root = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Numery stron"), this);
    auto* gl = new QVBoxLayout(group);
    m_select = new QCheckBox(QStringLiteral("Wybierz numery stron"), group);
    m_select->setObjectName(QStringLiteral("cbWybierzStrony"));
    m_pages =
        new QLineEdit(pageCount <= 1 ? QStringLiteral("1") : QStringLiteral("1-%1").arg(pageCount), group);
    m_pages->setObjectName(QStringLiteral("edStrony"));
    m_pages->setEnabled(false);
    connect(m_select, &QCheckBox::toggled, m_pages, &QWidget::setEnabled);
    gl->addWidget(m_select);
    gl->addWidget(m_pages);
    root->addWidget(group);
    auto* buttons = new QDialogButtonBox(this);
    auto* print = buttons->addButton(QStringLiteral("Drukuj raport"), QDialogButtonBox::AcceptRole);
    print->setObjectName(QStringLiteral("btDrukuj"));
    print->setDefault(true);
    buttons->addButton(QStringLiteral("&Anuluj wydruk"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btAnuluj"));
    auto* setup = buttons->addButton(QStringLiteral("&Ustawienia drukarki..."), QDialogButtonBox::ActionRole);
    setup->setObjectName(QStringLiteral("btUstawienia"));
    setup->setEnabled(printerSetupEnabled && printerSetup);
    connect(setup, &QPushButton::clicked, this, [printerSetup] {
        if (printerSetup)
            printerSetup();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);
}

QString TfrmReportPrint::Pages() const
{
    return m_select->isChecked() ? m_pages->text().trimmed() : QString();
}

// ---------------------------------------------------------------------------------------------

TfrmReport::TfrmReport(TSalesReport& report, TEnv env, QWidget* parent)
    : QDialog(parent), m_report(report), m_env(std::move(env))
{
    setObjectName(QStringLiteral("frmReport"));
    setWindowTitle(report.Report().Title);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbrReport"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    root->addWidget(bar);
    m_preview = new TpgPreview(this);
    m_preview->setObjectName(QStringLiteral("pgPreview"));
    root->addWidget(m_preview, 1);

    using C = TReportCmd;
    using W = TfrmReport;
    // clang-format off
    static constexpr TWindowCmd<C, W> kCommands[] = {
        {C::Drukuj, "actDrukuj", "&Drukuj...", CmdKey(Qt::CTRL | Qt::Key_P), [](W& w) { w.Print(); }},
        {C::Pdf, "actPdf", "Eksport do &PDF...", 0, [](W& w) { w.ExportPdf(); }},
        {C::Szerokosc, "actSzerokosc", "Szerokość strony", 0, [](W& w) { w.m_preview->PageWidthMode(); }},
        {C::Jedna, "actJedna", "Jedna strona", 0, [](W& w) { w.m_preview->OnePageMode(); }},
        {C::Dwie, "actDwie", "Dwie strony", 0, [](W& w) { w.m_preview->TwoPagesMode(); }},
        {C::Zoom50, "actZoom50", "50%", 0, [](W& w) { w.m_preview->SetScale(0.5); }},
        {C::Zoom75, "actZoom75", "75%", 0, [](W& w) { w.m_preview->SetScale(0.75); }},
        {C::Zoom100, "actZoom100", "100%", 0, [](W& w) { w.m_preview->SetScale(1.0); }},
        {C::Zoom150, "actZoom150", "150%", 0, [](W& w) { w.m_preview->SetScale(1.5); }},
        {C::Zoom200, "actZoom200", "200%", 0, [](W& w) { w.m_preview->SetScale(2.0); }},
        {C::Poprzednia, "actPoprzednia", "Poprzednia strona", CmdKey(Qt::Key_PageUp), [](W& w) { w.m_preview->Prev(); }},
        {C::Nastepna, "actNastepna", "Następna strona", CmdKey(Qt::Key_PageDown), [](W& w) { w.m_preview->Next(); }},
        {C::Pomoc, "actPomoc", "Pomoc", CmdKey(Qt::Key_F1), [](W& w) {
             if (w.m_env.ShowHelp)
                 w.m_env.ShowHelp(QStringLiteral("untReport.html"));
         }},
        {C::Zamknij, "actZamknij", "Zamknij", 0, [](W& w) { w.reject(); }},
    };
    // clang-format on
    m_commands = std::make_unique<TWindowCommands>(
        this, TWindowCommands::Options{[this](const QString& m) { bsMessageDlg(m, mtError, windowTitle(), mbOK, this); },
                                       [this] { UpdateCommands(); }});
    m_commands->Build(kCommands, *this);
    for (C c : {C::Szerokosc, C::Jedna, C::Dwie})
        Command(c)->setCheckable(true);
    auto put = [&](std::initializer_list<C> cmds) {
        for (C c : cmds)
            bar->addAction(Command(c));
    };
    put({C::Drukuj, C::Pdf});
    bar->addSeparator();
    put({C::Szerokosc, C::Jedna, C::Dwie, C::Zoom50, C::Zoom75, C::Zoom100, C::Zoom150, C::Zoom200});
    bar->addSeparator();
    put({C::Poprzednia});
    m_page = new QSpinBox(this);
    m_page->setObjectName(QStringLiteral("edStrona"));
    m_page->setMinimum(1);
    bar->addWidget(m_page);
    connect(m_page, &QSpinBox::valueChanged, this, [this](int p) {
        if (p != m_preview->Page())
            m_preview->SetPage(p);
        UpdateCommands();
    });
    put({C::Nastepna});
    bar->addSeparator();
    put({C::Pomoc, C::Zamknij});
    connect(m_preview, &TpgPreview::pageChanged, this, [this] { UpdateCommands(); });
    connect(m_preview, &TpgPreview::scaleChanged, this, [this] { UpdateCommands(); });

    // A quarter of the screen from the left, 30 pixels from the top, half the screen wide and
    // the screen's height less 60 high.
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1280, 900);
    setGeometry(screen.left() + screen.width() / 4, screen.top() + 30, screen.width() / 2,
                screen.height() - 60);

    m_preview->SetReport(&m_report.Report());
    m_preview->PageWidthMode();
    m_preview->SetPage(1);
    UpdateCommands();
}

TfrmReport::~TfrmReport()
{
    m_preview->SetReport(nullptr);
}

QAction* TfrmReport::Command(const QString& objectName) const
{
    return m_commands->Find(objectName);
}

QAction* TfrmReport::Command(TReportCmd cmd) const
{
    return (*m_commands)[cmd];
}

void TfrmReport::UpdateCommands()
{
    const int page = m_preview->Page();
    const int pages = m_preview->AllPages();
    const TpgScaleMode mode = m_preview->Mode();
    Command(TReportCmd::Poprzednia)->setEnabled(page > 1);
    Command(TReportCmd::Nastepna)->setEnabled(page < pages);
    Command(TReportCmd::Drukuj)->setEnabled(m_env.PrinterInstalled && pages > 0);
    Command(TReportCmd::Pdf)->setEnabled(pages > 0);
    Command(TReportCmd::Szerokosc)->setChecked(mode == mdPageWidth);
    Command(TReportCmd::Jedna)->setChecked(mode == mdOnePage);
    Command(TReportCmd::Dwie)->setChecked(mode == mdTwoPages);
    Command(TReportCmd::Dwie)->setEnabled(pages > 1);
    m_page->blockSignals(true);
    m_page->setMaximum(std::max(1, pages));
    m_page->setValue(std::max(1, page));
    m_page->blockSignals(false);
}

void TfrmReport::Print()
{
    TfrmReportPrint dlg(m_report.PagesCount(), m_env.PrinterSetup, m_env.PrinterInstalled, this);
    if ((m_env.Exec ? m_env.Exec(dlg) : dlg.exec()) != QDialog::Accepted)
        return;
    try {
        m_report.Print(dlg.Pages(), 1);
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, windowTitle(), mbOK, this);
    }
}

void TfrmReport::ExportPdf()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString proposed = QDir(docs).filePath(QStringLiteral("Zestawienie_sprzedaży.pdf"));
    QString file = m_env.SaveFileName
                       ? m_env.SaveFileName(proposed)
                       : QFileDialog::getSaveFileName(this, QStringLiteral("Zapisz raport jako PDF"),
                                                      proposed, QStringLiteral("Dokument PDF (*.pdf)"));
    if (file.isEmpty())
        return;
    if (!file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        file += QStringLiteral(".pdf");
    try {
        m_report.WritePdf(file);
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, windowTitle(), mbOK, this);
        return;
    }
    bsMessageDlg(QStringLiteral("Raport został zapisany w pliku: ") + file, mtInformation, windowTitle(),
                 mbOK, this);
}
