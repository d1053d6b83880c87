/*
 * Builds and runs a sales document's window: a toolbar, a context menu and a preview of the report
 * drawn from the document. A factory creates the window, lets the loader open the document, then
 * calls loaded() to attach report and callbacks, so nothing may rely on Dok() before that. The
 * first show builds the report; later changes are picked up by a polling timer. Gotowe() issues
 * the document, or a whole series when it is a customer-group template, and may then close the
 * window. Database, settings, tasks and new windows are reached through m_env, many of whose
 * callbacks may be left unset.
 */
#include "app/docwindow/frmdok.h"

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include "app/docwindow/printdialogs.h"
#include "app/widgets/messagedlg.h"
#include "app/widgets/pgpreview.h"
#include "app/widgets/windowcommands.h"
#include "document/dokkorekta.h"
#include "document/dokleaves.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/doktypes.h"
#include "document/kverror.h"
#include "document/modelsettings.h"
#include "document/podmiot.h"
#include "document/settingnames.h"
#include "document/towar.h"
#include "document/variablelist.h"
#include "output/export/fa3writer.h"
#include "ksef/ksefdocument.h"
#include "output/bankform.h"
#include "output/dokform.h"
#include "masterdata/customers.h"
#include "masterdata/customertable.h"
#include "masterdata/groupissue.h"
#include "storage/numbering.h"
#include "storage/settings.h"

namespace {

// Writing a remembered value must not fail an issue that has already been stored.
template <typename F>
void quietly(F&& f)
{
    // Only KvError is swallowed; any other exception still reaches the caller.
    try {
        f();
    } catch (const KvError&) {
    }
}

} // namespace

// Zero means "keep the source's type", and Similar() replaces it with the source's own code. The
// vatPayer flag matters for Faktura, ProForma and Kosztorys alone: Faktura gives FakturaVAT for a
// payer and FakturaNoVat otherwise.
int SimilarTypeFor(SimilarKind kind, bool vatPayer)
{
    switch (kind) {
    case SimilarKind::SameType:
        return 0;
    case SimilarKind::Faktura:
        return DokCode(vatPayer ? DokTyp::FakturaVAT : DokTyp::FakturaNoVat);
    case SimilarKind::FakturaUE:
        return DokCode(DokTyp::FakturaVATUE);
    case SimilarKind::FakturaMarza:
        return DokCode(DokTyp::FakturaMarza);
    case SimilarKind::ProForma:
        return DokCode(vatPayer ? DokTyp::FakturaPF : DokTyp::FakturaPFNoVat);
    case SimilarKind::ProFormaMarza:
        return DokCode(DokTyp::FakturaPFMar);
    case SimilarKind::Wewnetrzna:
        return DokCode(DokTyp::FakturaWewn);
    case SimilarKind::Rachunek:
        return DokCode(DokTyp::Rachunek);
    case SimilarKind::Kosztorys:
        return DokCode(vatPayer ? DokTyp::Kosztorys : DokTyp::KosztorysNoVat);
    case SimilarKind::NotaKsiegowa:
        return DokCode(DokTyp::NotaKsiegowa);
    case SimilarKind::WZ:
        return DokCode(DokTyp::TymWZ);
    }
    // A value outside the enumeration ends here and is treated like SameType.
    return 0;
}

// ---------------------------------------------------------------------------------------------

TfrmDok::TfrmDok(TFrmDokEnv env, QWidget* parent)
    : TFrmDokBase(parent), m_env(std::move(env)), m_loader(std::make_unique<TDokLoader>(m_env.Services)),
      m_report(std::make_unique<TDokReport>())
{
    setObjectName(QStringLiteral("TfrmDok"));
    // Qt deletes the window after an accepted close, so a pointer returned by a Create function
    // must not be kept beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    // The seller of a document not issued yet follows the program settings at every rebuild.
    m_report->RefreshSeller = [this](TDokSprzedazy& d) { FillSellerFromSettings(m_loader->Services(), d); };
    m_report->Report().SetPrinter(m_env.Printer);
    buildUi();
    // Edits do not redraw the preview one by one. The tick looks twice a second whether a redraw
    // is due, so a burst of changes costs one refresh.
    m_refresh = new QTimer(this);
    m_refresh->setInterval(500);
    connect(m_refresh, &QTimer::timeout, this, &TfrmDok::refreshTick);
    m_refresh->start();
    m_searchTimer = new QTimer(this);
    m_searchTimer->setInterval(200);
    // Being single-shot and restarted by searchChanged() at each keystroke, the timer fires once,
    // 200 ms after typing stops.
    m_searchTimer->setSingleShot(true);
    connect(m_searchTimer, &QTimer::timeout, this, [this] { RunSearch(); });
}

TfrmDok::~TfrmDok()
{
    m_refresh->stop();
    // The preview is a child widget and goes before the report it shows.
    m_preview->SetReport(nullptr);
    // Both callbacks capture this window and touch its widgets, so they are detached before the
    // members and the base class are torn down.
    if (TDokSprzedazy* d = m_loader->Dok()) {
        d->OnChange = nullptr;
        d->OnFileNameChange = nullptr;
    }
}

// A grupId of zero or more opens the template for that customer group; a negative one, such as the
// -1 passed by Korekta(), opens an ordinary document. The unique_ptr destroys the half-built
// window if the loader throws. After release() the window lives until it is closed.
TfrmDok* TfrmDok::CreateNew(const TFrmDokEnv& env, int dokTyp, int grupId)
{
    auto w = std::make_unique<TfrmDok>(env);
    w->m_loader->OpenNew(dokTyp, grupId);
    if (grupId >= 0) {
        TKontrahent& b = w->Dok()->Nabywca();
        b.SetName(QStringLiteral("[Dane nabywcy zostaną pobrane]"));
        b.SetAddress(QStringLiteral("[z ustawień grupy kontrahentów]"));
        // The placeholder texts are not the user's work, so MaybeClose() must not ask about them.
        w->Dok()->SetModified(false);
    }
    w->loaded();
    return w.release();
}

TfrmDok* TfrmDok::CreateSimilar(const TFrmDokEnv& env, const TDokSprzedazy& source, int dokTyp)
{
    auto w = std::make_unique<TfrmDok>(env);
    w->m_loader->OpenSimilarTo(source, dokTyp);
    w->loaded();
    return w.release();
}

TfrmDok* TfrmDok::CreateFromFile(const TFrmDokEnv& env, const QString& fileName)
{
    auto w = std::make_unique<TfrmDok>(env);
    w->m_loader->OpenFromFile(fileName);
    w->loaded();
    return w.release();
}

TfrmDok* TfrmDok::CreateFromStream(const TFrmDokEnv& env, const QByteArray& value)
{
    auto w = std::make_unique<TfrmDok>(env);
    w->m_loader->OpenFromStream(value);
    w->loaded();
    return w.release();
}

TDokSprzedazy* TfrmDok::Dok() const
{
    return m_loader->Dok();
}

// Must run once the loader holds a document: the report and the callbacks are tied to that object.
// The changes CreateNew() makes before this call therefore trigger no callback.
void TfrmDok::loaded()
{
    TDokSprzedazy* dok = m_loader->Dok();
    m_report->SetDok(dok);
    if (dok) {
        dok->OnChange = [this](TDokument&) {
            SetCaption();
            UpdateCommands();
            emit statusChanged();
        };
        // Unlike OnChange, this leaves the commands alone, because no condition in
        // UpdateCommands() depends on the file name.
        dok->OnFileNameChange = [this](TDokument&) {
            SetCaption();
            emit statusChanged();
        };
    }
    SetCaption();
    UpdateCommands();
    // The flag is written by storeMaximized(). When it was never stored, or there is no RegMain,
    // the window keeps its current state.
    if (m_env.RegMain && m_env.RegMain->Exists(QStringLiteral("MaximizeDokForm"))
        && m_env.RegMain->GetBool(QStringLiteral("MaximizeDokForm")))
        setWindowState(windowState() | Qt::WindowMaximized);
}

// ---------------------------------------------------------------------------------------------
// Window

void TfrmDok::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolBar = new QToolBar(this);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(m_toolBar);
    m_preview = new TpgPreview(this);
    layout->addWidget(m_preview, 1);
    // The report object already exists here, created in the constructor's initialiser list, though
    // it has no document until loaded().
    m_preview->SetReport(&m_report->Report());
    connect(m_preview, &TpgPreview::pageChanged, this, &TFrmDokBase::statusChanged);

    // clang-format off
    static constexpr TWindowCmd<TDokCmd, TfrmDok> kCommands[] = {
        {TDokCmd::DaneDokumentu, "actDaneDokumentu", "&Dane dokumentu", CmdKey(Qt::CTRL | Qt::Key_D),
         [](TfrmDok& w) { w.runTask(TDokTask::DaneDokumentu); }},
        {TDokCmd::DodajTowar, "actDodajTowar", "D&odaj towar", CmdKey(Qt::Key_Insert),
         [](TfrmDok& w) { w.runTask(TDokTask::DodajTowar); }},
        {TDokCmd::Towary, "actTowary", "&Towary", CmdKey(Qt::CTRL | Qt::Key_T), [](TfrmDok& w) { w.runTask(TDokTask::Towary); }},
        {TDokCmd::Gotowe, "actGotowe", "&Gotowe", CmdKey(Qt::CTRL | Qt::Key_Return), [](TfrmDok& w) { w.Gotowe(); }},
        {TDokCmd::Korekta, "actKorekta", "&Korekta", CmdKey(Qt::CTRL | Qt::Key_K), [](TfrmDok& w) { w.Korekta(); }},
        {TDokCmd::Help, "actHelp", "Pomoc", CmdKey(Qt::Key_F1), [](TfrmDok& w) { w.runTask(TDokTask::Help); }},
        {TDokCmd::ZnajdzNabywce, "actZnajdzNabywce", "Znajdź &nabywcę", 0, [](TfrmDok& w) { w.ShowBuyerSearch(); }},
        {TDokCmd::Nastepny, "actNastepny", "Następny", 0, [](TfrmDok& w) { w.NextBuyer(); }},
        {TDokCmd::BlankietWplaty, "actBlankietWplaty", "&Blankiet wpłaty", CmdKey(Qt::CTRL | Qt::Key_B),
         [](TfrmDok& w) { w.BlankietWplaty(); }},
        {TDokCmd::Wyslij, "actWyslij", "&Wyślij pocztą e-mail", CmdKey(Qt::CTRL | Qt::Key_W),
         [](TfrmDok& w) { w.runTask(TDokTask::Wyslij); }},
        {TDokCmd::UstawieniaDokumentu, "actUstawieniaDokumentu", "&Ustawienia dokumentu", CmdKey(Qt::CTRL | Qt::Key_U),
         [](TfrmDok& w) { w.runTask(TDokTask::UstawieniaDokumentu); }},
    };
    // clang-format on
    m_commands = std::make_unique<TWindowCommands>(
        this, TWindowCommands::Options{[this](const QString& m) { error(m); }, {}, Qt::WidgetWithChildrenShortcut});
    // Command() looks actions up in m_commands, so this has to come before the lookups below. The
    // shortcut context limits the keys to the window holding the focus, so that several open
    // document windows do not compete for the same key.
    m_commands->Build(kCommands, *this);
    QAction* dane = Command(TDokCmd::DaneDokumentu);
    QAction* dodaj = Command(TDokCmd::DodajTowar);
    QAction* towary = Command(TDokCmd::Towary);
    QAction* gotowe = Command(TDokCmd::Gotowe);
    QAction* korekta = Command(TDokCmd::Korekta);
    QAction* help = Command(TDokCmd::Help);
    QAction* find = Command(TDokCmd::ZnajdzNabywce);
    QAction* next = Command(TDokCmd::Nastepny);
    // The command table holds a single key per entry, so this command has 0 there and gets its two
    // shortcuts here.
    next->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_N), QKeySequence(Qt::Key_F3)});

    m_similar = new QMenu(QStringLiteral("Utwórz podobny"), this);
    m_similar->setObjectName(QStringLiteral("mnuPodobny"));
    // Captions in the order of SimilarKind.
    const char* const similar[] = {"Ten sam typ",         "&Faktura",           "Faktura &UE",
                                   "Faktura &marża",      "Faktura &pro forma", "Faktura pro &forma - marża",
                                   "Faktura &wewnętrzna", "&Rachunek",          "&Kosztorys",
                                   "&Nota księgowa",      "&WZ"};
    // The index is cast straight to SimilarKind, so a new enumerator needs its caption at the same
    // position. For example, i = 2 gives "Faktura &UE", FakturaUE and the object name actPodobny2.
    for (int i = 0; i < int(std::size(similar)); ++i) {
        const auto kind = SimilarKind(i);
        QAction* a = m_commands->Add(QStringLiteral("actPodobny%1").arg(i), QString::fromUtf8(similar[i]),
                                     [this, kind] { Similar(kind); });
        // UpdateCommands() reads the kind back from here to decide which entries to show and
        // enable.
        a->setData(QVariant::fromValue(kind));
        m_similar->addAction(a);
    }

    for (QAction* a : {dane, dodaj, towary, gotowe, korekta, help, find})
        m_toolBar->addAction(a);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("edtSzukajNabywcy"));
    m_search->setPlaceholderText(QStringLiteral("Szukaj nabywcy..."));
    m_search->setMaximumWidth(260);
    // The arrow button goes to the next match, the table button picks from the customers table.
    QAction* arrow = m_search->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    arrow->setToolTip(QStringLiteral("Następny"));
    connect(arrow, &QAction::triggered, this, [this] { NextBuyer(); });
    QAction* table = m_search->addAction(style()->standardIcon(QStyle::SP_FileDialogListView), QLineEdit::TrailingPosition);
    table->setToolTip(QStringLiteral("Wybierz z tabeli kontrahentów"));
    connect(table, &QAction::triggered, this, [this] { SelectBuyer(); });
    connect(m_search, &QLineEdit::textChanged, this, &TfrmDok::searchChanged);
    // A widget in a QToolBar is shown and hidden through the action returned by addWidget(), not
    // through the widget itself, hence the stored action. The toolbar also takes ownership of the
    // line edit.
    m_searchBoxAction = m_toolBar->addWidget(m_search);
    m_searchBoxAction->setVisible(false);
    m_toolBar->addAction(next);

    m_context = new QMenu(this);
    for (QAction* a : {dane, dodaj, towary, gotowe, korekta, help, find})
        m_context->addAction(a);
    m_context->addSeparator();
    m_context->addMenu(m_similar);
    m_context->addAction(Command(TDokCmd::BlankietWplaty));
    m_context->addAction(Command(TDokCmd::Wyslij));
    m_context->addAction(Command(TDokCmd::UstawieniaDokumentu));

    connect(m_preview, &TpgPreview::doubleClicked, this, [this] {
        // The setting is an index into cmds: 0 adds goods, 1 opens the goods list, 2 opens the
        // document data. Any other value makes the double click do nothing, which also keeps the
        // array access in range.
        const int mode = m_loader->Services().DbInt(QStringLiteral("ItfDocDblClick"), 0);
        static constexpr TDokCmd cmds[] = {TDokCmd::DodajTowar, TDokCmd::Towary, TDokCmd::DaneDokumentu};
        if (mode >= 0 && mode <= 2)
            if (QAction* a = Command(cmds[mode]); a && a->isEnabled())
                a->trigger();
    });
}

QAction* TfrmDok::Command(const QString& objectName) const
{
    return m_commands->Find(objectName);
}

QAction* TfrmDok::Command(TDokCmd cmd) const
{
    return (*m_commands)[cmd];
}

// The setting falls back to true, so a seller without it is treated as a VAT payer.
bool TfrmDok::vatPayer() const
{
    return m_loader->Services().DbBool(Stng::SprzedVAT, true);
}

// Derives every command's state afresh from the document, m_env, the settings and the search
// matches. It holds no state of its own, so it can be called at any time, also without a document;
// call it after changing any of these inputs.
void TfrmDok::UpdateCommands()
{
    TDokSprzedazy* d = Dok();
    const int typ = d ? d->DokTyp() : 0;
    const bool issued = d && d->Wystawiony();
    // Without RunTask no task can run. With RunTask but no HasTask, each task counts as available.
    auto hasTask = [this](TDokTask task) { return m_env.RunTask && (!m_env.HasTask || m_env.HasTask(task)); };
    Command(TDokCmd::DaneDokumentu)->setEnabled(d && hasTask(TDokTask::DaneDokumentu));
    Command(TDokCmd::DodajTowar)->setEnabled(d && hasTask(TDokTask::DodajTowar));
    Command(TDokCmd::Towary)->setEnabled(d && hasTask(TDokTask::Towary));
    Command(TDokCmd::Wyslij)->setEnabled(d && hasTask(TDokTask::Wyslij));
    Command(TDokCmd::UstawieniaDokumentu)->setEnabled(d && hasTask(TDokTask::UstawieniaDokumentu));
    Command(TDokCmd::Help)->setEnabled(hasTask(TDokTask::Help));
    Command(TDokCmd::Gotowe)->setEnabled(d != nullptr && m_env.Db.isValid());
    // Without a document typ is 0, but issued is then false, so the traits are not consulted here.
    Command(TDokCmd::Korekta)->setEnabled(issued && TraitsOf(typ).correctable);
    Command(TDokCmd::BlankietWplaty)->setEnabled(d != nullptr);
    Command(TDokCmd::Nastepny)->setEnabled(!m_matches.isEmpty());

    const bool vat = vatPayer();
    const bool notKorekta = d && !IsKorektaTyp(typ);
    // "Same type" is offered only when the type fits the seller's present status: a type reserved
    // for VAT payers needs a payer, another type needs a non-payer. A document made before the
    // status changed may thus lose this entry.
    const bool sameTypeList = TraitsOf(typ).vatPayerOnly;
    for (QAction* a : m_similar->actions()) {
        const auto kind = a->data().value<SimilarKind>();
        const bool vatOnly = kind == SimilarKind::FakturaUE || kind == SimilarKind::FakturaMarza ||
                             kind == SimilarKind::ProForma || kind == SimilarKind::ProFormaMarza ||
                             kind == SimilarKind::Wewnetrzna;
        // A VAT payer sees every kind but Rachunek; a non-payer sees Rachunek but none of the five
        // kinds in vatOnly.
        a->setVisible(vat ? kind != SimilarKind::Rachunek : !vatOnly);
        if (kind == SimilarKind::SameType)
            a->setEnabled(notKorekta && (vat ? sameTypeList : !sameTypeList));
        else
            a->setEnabled(notKorekta);
    }
}

void TfrmDok::runTask(TDokTask task)
{
    if (m_env.RunTask)
        m_env.RunTask(this, task);
}

// An issued document gets a title that starts with its number; otherwise the window title serves.
QString TfrmDok::ReportTitle() const
{
    TDokSprzedazy* d = Dok();
    if (d && d->Wystawiony())
        return DokCaptionNumFirst(*d);
    return windowTitle();
}

void TfrmDok::SetCaption()
{
    TDokSprzedazy* d = Dok();
    if (!d)
        return;
    QString caption = DokCaption(*d);
    if (d->GrupID() >= 0)
        caption += QStringLiteral(" - wzorzec dla grupy kontrahentów ") + QString::number(d->GrupID());
    setWindowTitle(caption);
    // Has to follow setWindowTitle(), because for a document not yet issued ReportTitle() returns
    // the window title.
    m_report->Report().Title = ReportTitle();
}

// The report is built at the first show, not on creation, so the creator can still fill the
// document beforehand, as openSimilar() does with the rates. Later shows pass straight through.
void TfrmDok::showEvent(QShowEvent* event)
{
    TFrmDokBase::showEvent(event);
    if (m_shown)
        return;
    // Set before the rebuild, so that a further show event, for instance while the error box is
    // open, does not start a second one.
    m_shown = true;
    try {
        ReMakeReport();
    } catch (const KvError& e) {
        error(e.message());
    }
    // Building the report is not an edit. This also clears the mark of changes made before the
    // first show, so closing an untouched window asks nothing.
    if (Dok())
        Dok()->SetModified(false);
    emit statusChanged();
}

// The caller must have checked that there is a document. The marks are emptied first, so a
// document that fails a condition below is printed without any left from an earlier build.
void TfrmDok::applyKsefMarks()
{
    TDokSprzedazy* d = Dok();
    d->KsefMarks = {};
    if (!m_env.Db.isValid() || !m_env.Services || !d->Wystawiony())
        return;
    if (!TFa3Writer::IsKsefType(d->DokTyp()) && !TFa3Writer::IsOnDemandType(d->DokTyp()))
        return;
    QString warning;
    try {
        warning = ApplyKsefMarks(m_env.Db, *m_env.Services, *d);
    } catch (const KvError& e) {
        warning = e.message();
    }
    // This runs at every full rebuild, so a warning with unchanged text is not shown again.
    if (!warning.isEmpty() && warning != m_ksefWarning)
        warn(warning);
    // An empty result is stored as well: if the warning disappears and later returns, it is shown
    // once more.
    m_ksefWarning = warning;
}

// Unlike the window's commands, this reports problems by throwing KvError, so the caller has to
// show them. The checks run from document to type, issued state and database, and the first to
// fail gives the message.
QByteArray TfrmDok::MakeKsefInvoice(bool offline)
{
    TDokSprzedazy* d = Dok();
    if (!d)
        throw KvError(QStringLiteral("Brak dokumentu."));
    const QString refusal = TFa3Writer::RefusalMessage(d->DokTyp());
    if (!refusal.isEmpty())
        throw KvError(refusal);
    if (!d->Wystawiony())
        throw KvError(QStringLiteral("E-fakturę można utworzyć dopiero po wystawieniu dokumentu (przycisk \"Gotowe\")."));
    if (!m_env.Db.isValid() || !m_env.Services)
        throw KvError(QStringLiteral("E-faktura wymaga otwartej bazy danych."));
    const QByteArray fa3 = Fa3ForSending(m_env.Db, *m_env.Services, *d, offline ? TKsefStan::Offline : TKsefStan::Unsent);
    // The rebuild runs applyKsefMarks() again, so the preview takes up the marks as they stand
    // after the call above.
    ReMakeReport();
    return fa3;
}

// The full rebuild: the layout settings and the KSeF marks are fetched first because the report is
// built after them. RefreshReport() skips both, so a change in either needs this method. A KvError
// passes to the caller.
void TfrmDok::ReMakeReport()
{
    if (!Dok())
        return;
    if (m_env.FillLayoutSettings)
        m_env.FillLayoutSettings(m_report->Settings);
    applyKsefMarks();
    m_report->ReMakeReport();
    Dok()->NeedRefresh(); // the rebuild shows every change so far
    m_preview->RedrawAll();
    // Raises the page to 1 when the preview had none yet.
    m_preview->SetPage(qMax(1, m_preview->Page()));
    emit statusChanged();
}

void TfrmDok::RefreshReport()
{
    if (!Dok())
        return;
    m_report->RefreshReport();
    m_preview->RedrawAll();
    // The document may have become shorter. On page 4 of a report that now has 2 pages this gives
    // page 2; with no pages at all the inner qMax keeps the upper bound at 1.
    m_preview->SetPage(qBound(1, m_preview->Page(), qMax(1, m_report->PagesCount())));
}

void TfrmDok::refreshTick()
{
    TDokSprzedazy* d = Dok();
    // NeedRefresh() stays last in the test: ReMakeReport() calls it purely to use up the pending
    // change, so it must not be asked when no refresh would follow.
    if (!d || !m_shown || !d->NeedRefresh())
        return;
    try {
        RefreshReport();
    } catch (const KvError& e) {
        // The error box runs its own event loop, in which the tick would fire again and pile up
        // further boxes; the timer therefore rests until the box is closed.
        m_refresh->stop();
        error(e.message());
        m_refresh->start();
    }
}

void TfrmDok::PrevPage()
{
    m_preview->Prev();
}

void TfrmDok::NextPage()
{
    m_preview->Next();
}

int TfrmDok::PagesCount() const
{
    return m_report->PagesCount();
}

int TfrmDok::PageNumber() const
{
    return m_preview->Page();
}

void TfrmDok::PrintReport(const QString& pages, int copies)
{
    if (!Dok())
        return;
    m_report->PrintReport(pages, copies, Dok()->PrintMode);
    emit statusChanged();
}

void TfrmDok::PrintOnCanvas(QPainter* canvas, int page, int dpi)
{
    m_report->PrintOnCanvas(canvas, page, dpi);
}

void TfrmDok::SaveToFile(const QString& fileName)
{
    m_loader->SaveToFile(fileName, true);
    SetCaption();
    emit statusChanged();
}

// Returns true when the window may close. An issued document is not asked about, even when it is
// marked as modified.
bool TfrmDok::MaybeClose()
{
    TDokSprzedazy* d = Dok();
    if (!d || !d->Modified() || d->Wystawiony())
        return true;
    return bsMessageDlg(QStringLiteral("W dokumencie %1 zostały wykonane zmiany.\r\nCzy na pewno chcesz zamknąć dokument?")
                            .arg(windowTitle()),
                        mtConfirmation, windowTitle(), mbYesNo, this)
           == mrYes;
}

void TfrmDok::storeMaximized()
{
    // Inside a parent such as an MDI sub-window it is the parent that gets maximised, so its state
    // is the one to keep.
    QWidget* frame = parentWidget() ? parentWidget() : this;
    if (m_env.RegMain)
        quietly([&] { m_env.RegMain->SetBool(QStringLiteral("MaximizeDokForm"), frame->isMaximized()); });
}

void TfrmDok::closeEvent(QCloseEvent* event)
{
    // The order matters: m_closing, set after issuing, and CloseConfirmed() both let the window go
    // before MaybeClose() can open its question.
    if (!m_closing && !CloseConfirmed() && !MaybeClose()) {
        event->ignore();
        return;
    }
    storeMaximized();
    event->accept();
}

void TfrmDok::changeEvent(QEvent* event)
{
    // Storing on deactivation as well lets the next document window opened from elsewhere start
    // with the current state, without waiting for this one to close.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        storeMaximized();
    TFrmDokBase::changeEvent(event);
}

void TfrmDok::contextMenuEvent(QContextMenuEvent* event)
{
    // The commands also depend on settings and m_env, whose changes raise no callback in this
    // window, so the state is refreshed just before the menu appears.
    UpdateCommands();
    m_context->popup(event->globalPos());
}

// ---------------------------------------------------------------------------------------------
// Messages

bool TfrmDok::ask(const QString& question)
{
    return bsMessageDlg(question, mtConfirmation, windowTitle(), mbYesNo, this) == mrYes;
}

void TfrmDok::warn(const QString& message)
{
    bsMessageDlg(message, mtWarning, windowTitle(), mbOK, this);
}

void TfrmDok::error(const QString& message)
{
    bsMessageDlg(message, mtError, windowTitle(), mbOK, this);
}

// ---------------------------------------------------------------------------------------------
// Issuing

void TfrmDok::remember(const TDokStore::TRemembered& r)
{
    // New margin invoices start from the procedure of the last one (the program setting).
    if (r.ProceduraMarzy >= 0) {
        // A negative value means there is no margin procedure to remember. The value is set in
        // memory before Save(), so the running program uses it even if saving fails with a
        // KvError.
        if (m_env.Program) {
            m_env.Program->ProceduraMarzy = r.ProceduraMarzy;
            quietly([&] { m_env.Program->Save(); });
        }
        // The document model reads its own copy of the settings, so that copy is changed too;
        // reading it whole first preserves the other fields.
        TModelSettings ms = ModelSettings();
        ms.ProceduraMarzy = r.ProceduraMarzy;
        SetModelSettings(ms);
    }
    // The place of issue, the issuer, the reverse charge and the numbering scheme are kept by
    // the issuing itself (TDokStore::WriteRemembered), as for the command-line tool.
}

// Issues the document and reports how it ended. KvErrors from the issue are shown here and become
// Refused, so callers need only look at the result.
TIssueResult TfrmDok::Gotowe()
{
    TDokSprzedazy* d = Dok();
    if (!d)
        return TIssueResult::Refused;
    TNumbering numbering(m_env.Db);
    TDokStore store(m_env.Db, numbering, m_loader->Services(), m_env.UserId, m_env.Options);
    store.SetRememberIn(m_env.DbMain, m_env.RegMain);
    store.OnRemember = [this](const TDokStore::TRemembered& r) { remember(r); };

    // A group template takes its own path and returns from here: the Issued and AfterIssue
    // callbacks below are not called for it.
    if (d->GrupID() >= 0) {
        try {
            return groupIssue(store) ? TIssueResult::Issued : TIssueResult::Cancelled;
        } catch (const KvError& e) {
            error(e.message());
            return TIssueResult::Refused;
        }
    }

    TIssueUi ui{[this](const QString& m) { warn(m); }, [this](const QString& q) { return ask(q); }};
    TIssueResult result = TIssueResult::Refused;
    try {
        result = store.Issue(*m_loader, ui);
    } catch (const KvError& e) {
        error(e.message());
        // The display is refreshed after a failure too, whatever state the attempt left the
        // document in.
        SetCaption();
        UpdateCommands();
        emit statusChanged();
        return TIssueResult::Refused;
    }
    if (result != TIssueResult::Issued && result != TIssueResult::Updated)
        return result;
    // Only a reissued document can have an older e-invoice to bring up to date. Problems here are
    // shown as warnings and leave the result alone, since the document is already stored.
    if (result == TIssueResult::Updated && m_env.Db.isValid() && m_env.Services) {
        // The e-invoice kept for sending follows the stored document.
        try {
            if (const QString w = RefreshKeptFa3(m_env.Db, *m_env.Services, *Dok()); !w.isEmpty())
                warn(w);
        } catch (const KvError& e) {
            warn(e.message());
        }
    }
    SetCaption();
    UpdateCommands();
    emit statusChanged();
    // Issued is told about first issues only, while the follow-up step below also runs after an
    // update.
    if (m_env.Issued && result == TIssueResult::Issued)
        m_env.Issued(this);
    if (m_env.AfterIssue)
        m_env.AfterIssue(this);
    else
        defaultAfterIssue();
    // An updated document closes its window regardless of the setting; a newly issued one does so
    // only when ItfAutoCloseMadeDok is on.
    const bool close = result == TIssueResult::Updated
                       || m_loader->Services().DbBool(QStringLiteral("ItfAutoCloseMadeDok"), false);
    if (close) {
        // Must be set before close(), so that closeEvent() asks nothing. In an MDI area the
        // sub-window is closed, because closing just the inner widget would leave its frame to
        // deal with.
        m_closing = true;
        QWidget* frame = qobject_cast<QWidget*>(parent());
        if (frame && frame->inherits("QMdiSubWindow"))
            frame->close();
        else
            this->close();
    }
    return result;
}

bool TfrmDok::groupIssue(TDokStore& store)
{
    // Issues one document per customer of the group from the template in this window. Returns
    // false only when the first question is declined; a KvError goes up to Gotowe(), which shows
    // it.
    TDokSprzedazy& d = *Dok();
    TGroupIssue group(m_env.Db, store);
    const QString name = group.GroupName(d.GrupID());
    if (!ask(TGroupIssue::Question(name)))
        return false;
    bool print = false;
    TGroupPrintChoice choice;
    // Answering no here, or cancelling the print dialog, drops only the printing; the documents
    // are still issued.
    if (ask(QStringLiteral("Czy wykonać natychmiast wydruk wystawionych dokumentów?"))) {
        if (m_env.GroupPrintDialog) {
            print = m_env.GroupPrintDialog(choice);
        } else {
            TfrmGroupPrint dlg({}, false, this);
            print = dlg.exec() == QDialog::Accepted;
            choice = dlg.Choice();
        }
    }
    // The settings of the template are remembered as for any issue.
    TDokStore::TRemembered r;
    r.MiejsceWyst = d.MiejsceWyst();
    r.Wystawil = d.Wystawil();
    r.HasReverseCharge = TraitsOf(d.DokTyp()).reverseChargeAllowed;
    r.ReverseCharge = d.ReverseCharge();
    // Only a margin invoice carries this value; for other types the field keeps its default.
    if (const auto* mz = dynamic_cast<const TDokFakturaMarza*>(&d))
        r.ProceduraMarzy = mz->ProceduraMarzy();
    store.WriteRemembered(r);
    remember(r);

    group.AskContinue = [this](const QString& err) {
        return bsMessageDlg(QStringLiteral("Wystąpił błąd o treści: ") + err + QStringLiteral("\r\r")
                                + QStringLiteral("Czy kontynuować wystawianie kolejnych pozycji?"),
                            mtError, windowTitle(), mbYesNo, this)
               == mrYes;
    };
    // A printing error is shown and kept from group.Run(), which then sees the hook return
    // normally. The choice is captured by value, so each print uses the same answers.
    if (print)
        group.AfterStore = [this, choice](TDokLoader&) {
            try {
                m_report->PrintForGroup(choice);
            } catch (const KvError& e) {
                error(e.message());
            }
        };
    // If this throws, the steps below are skipped: no numbering scheme is remembered, no report is
    // written and the window stays open.
    group.Run(*m_loader);
    // The series' numbering scheme is remembered with the template's values.
    r.LastNumerId = Dok()->NumerId;
    store.WriteRemembered(r);
    QString folder = m_env.DataFolder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    QDir().mkpath(folder);
    m_groupReport = group.WriteReport(folder);
    if (m_env.OpenExternal)
        m_env.OpenExternal(m_groupReport);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_groupReport));
    m_closing = true;
    QWidget* frame = qobject_cast<QWidget*>(parent());
    if (frame && frame->inherits("QMdiSubWindow"))
        frame->close();
    else
        close();
    return true;
}

void TfrmDok::defaultAfterIssue()
{
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("dlgDokumentWystawiony"));
    dlg.setWindowTitle(windowTitle());
    auto* lay = new QVBoxLayout(&dlg);
    auto* head = new QLabel(QStringLiteral("<b>Dokument wystawiony</b>"), &dlg);
    lay->addWidget(head);
    lay->addWidget(new QLabel(QStringLiteral("Dokument został wystawiony i zapisany do tabeli dokumentów."), &dlg));
    lay->addWidget(new QLabel(QStringLiteral("Jakie zadanie wykonać na tym dokumencie?"), &dlg));
    auto* hint = new QLabel(QStringLiteral("Kliknij aby wykonać zadanie. Możesz to zrobić wiele razy. "), &dlg);
    hint->setEnabled(false);
    lay->addWidget(hint);
    struct Task {
        const char* caption;
        TDokTask task;
        QList<QKeySequence> keys;
    };
    // The first key of each entry is printed on its button, as in "Drukuj (F1)"; further keys work
    // but are not displayed.
    const Task tasks[] = {{"Drukuj", TDokTask::Drukuj, {QKeySequence(Qt::Key_F1), QKeySequence(Qt::CTRL | Qt::Key_P)}},
                          {"Wyślij", TDokTask::Wyslij, {QKeySequence(Qt::Key_F2), QKeySequence(Qt::CTRL | Qt::Key_W)}},
                          {"Eksportuj PDF", TDokTask::EksportujPdf, {QKeySequence(Qt::Key_F3)}},
                          {"Eksportuj HTML", TDokTask::EksportujHtml, {QKeySequence(Qt::Key_F4)}}};
    for (const Task& t : tasks) {
        const TDokTask task = t.task;
        auto* b = new QPushButton(QString::fromUtf8(t.caption) + QStringLiteral(" (") + t.keys.first().toString()
                                      + QLatin1Char(')'),
                                  &dlg);
        // Otherwise Enter would press whichever task button has the focus instead of the closing
        // button.
        b->setAutoDefault(false);
        b->setEnabled(m_env.RunTask && (!m_env.HasTask || m_env.HasTask(task)));
        connect(b, &QPushButton::clicked, this, [this, task] { runTask(task); });
        for (const QKeySequence& k : t.keys) {
            // The actions belong to the dialog, so the keys work wherever the focus is. They go
            // through click(), which does nothing on a disabled button.
            auto* a = new QAction(&dlg);
            a->setShortcut(k);
            connect(a, &QAction::triggered, b, &QPushButton::click);
            dlg.addAction(a);
        }
        lay->addWidget(b);
    }
    auto* done = new QPushButton(QStringLiteral("Zakończ obsługę dokumentu"), &dlg);
    done->setDefault(true);
    connect(done, &QPushButton::clicked, &dlg, &QDialog::accept);
    lay->addWidget(done);
    dlg.exec();
}

// ---------------------------------------------------------------------------------------------
// Derived documents

TfrmDok* TfrmDok::Korekta()
{
    TDokSprzedazy* d = Dok();
    if (!d || !d->Wystawiony() || !TraitsOf(d->DokTyp()).correctable)
        return nullptr;
    const int typ = KorektaTypeFor(d->DokTyp());
    if (typ <= 0)
        return nullptr;
    // Stays null if creating the window fails. After a later error, say in Assign(), the message
    // is shown and the window already created is still returned.
    TfrmDok* w = nullptr;
    try {
        w = CreateNew(m_env, typ, -1);
        // The window is handed to the program before it is filled, so the caption and report are
        // brought up to date afterwards.
        if (m_env.AddWindow)
            m_env.AddWindow(w);
        w->Dok()->Assign(d);
        w->SetCaption();
        w->ReMakeReport();
    } catch (const KvError& e) {
        error(QStringLiteral("Wystąpił błąd podczas tworzenia korekty. Treść błędu:\r\n") + e.message());
    }
    return w;
}

// Expects a real type code, not the 0 of SimilarTypeFor(), and a document in this window. Returns
// nullptr after showing the error if the new window cannot be made.
TfrmDok* TfrmDok::openSimilar(int typ, bool euRates)
{
    TfrmDok* w = nullptr;
    try {
        w = CreateSimilar(m_env, *Dok(), typ);
    } catch (const KvError& e) {
        error(e.message());
        return nullptr;
    }
    // Every goods line takes the rate from the new document's own settings. This is part of
    // creating the document, so the modified mark is cleared again.
    if (euRates) {
        TDokSprzedazy& nd = *w->Dok();
        const Money rate = Money::fromReal(nd.Stngs().GetDouble(Stng::DokDefEuStawka));
        for (int i = 0; i < nd.Towary().Count(); ++i)
            nd.Towary().Item(i)->SetStawkaVat(rate);
        nd.SetModified(false);
    }
    if (m_env.AddWindow)
        m_env.AddWindow(w);
    return w;
}

// A correction cannot serve as a source. With SameType the code is 0 and the source's type is
// used; FakturaUE is the one kind that also replaces the VAT rates.
TfrmDok* TfrmDok::Similar(SimilarKind kind)
{
    TDokSprzedazy* d = Dok();
    if (!d || IsKorektaTyp(d->DokTyp()))
        return nullptr;
    const int typ = SimilarTypeFor(kind, vatPayer());
    return openSimilar(typ == 0 ? d->DokTyp() : typ, kind == SimilarKind::FakturaUE);
}

// Returns the path of the written form, or an empty string without a document or after an error
// has been shown.
QString TfrmDok::BlankietWplaty()
{
    if (!Dok())
        return QString();
    try {
        const QString path = WriteBankForm(*Dok(), QStandardPaths::writableLocation(QStandardPaths::TempLocation));
        if (m_env.OpenExternal)
            m_env.OpenExternal(path);
        else
            QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        return path;
    } catch (const KvError& e) {
        error(e.message());
        return QString();
    }
}

// ---------------------------------------------------------------------------------------------
// Buyer search

void TfrmDok::ShowBuyerSearch()
{
    // The action is shared with the context menu, so hiding it removes the command there too; the
    // search box takes its place.
    Command(TDokCmd::ZnajdzNabywce)->setVisible(false);
    m_searchBoxAction->setVisible(true);
    m_search->clear();
    m_search->setFocus();
}

// Setting a different text fires textChanged just as typing does, so the search follows after the
// timer's delay, not within this call.
void TfrmDok::SetSearchText(const QString& text)
{
    m_search->setText(text);
}

void TfrmDok::searchChanged(const QString& text)
{
    m_searchTimer->stop();
    // A search needs at least three characters: "Ko" starts none, "Kow" does. Shortening the text
    // stops the timer but leaves the earlier matches available to NextBuyer().
    if (text.size() > 2) {
        NeedSearch = true;
        m_searchTimer->start();
    }
}

// Returns true only when a buyer was put into the document. NeedSearch makes a repeated call for
// the same text do nothing.
bool TfrmDok::RunSearch()
{
    if (!NeedSearch)
        return false;
    NeedSearch = false;
    m_matches.clear();
    m_matchIndex = -1;
    TRights rights;
    try {
        rights = TRights::Load(m_env.Db, m_env.UserId);
        m_matches = FindCustomerIds(m_env.Db, rights, m_search->text());
    } catch (const KvError& e) {
        error(e.message());
        return false;
    }
    // Must follow the new match list, because it decides whether the "next" command is enabled.
    UpdateCommands();
    if (m_matches.isEmpty())
        return false;
    m_matchIndex = 0;
    // The rights loaded for the search are passed on, which saves TakeBuyer() loading them a
    // second time.
    return takeBuyer(m_matches.first(), rights);
}

void TfrmDok::NextBuyer()
{
    if (m_matches.isEmpty())
        return;
    // Wraps around: with three matches, index 2 leads to 3 % 3 = 0, the first one again.
    m_matchIndex = (m_matchIndex + 1) % m_matches.size();
    TakeBuyer(m_matches[m_matchIndex]);
}

void TfrmDok::SelectBuyer()
{
    if (!m_env.SelectCustomer || !Dok())
        return;
    const int id = m_env.SelectCustomer(Dok()->Nabywca().ID);
    // A negative id means that no customer was chosen.
    if (id < 0)
        return;
    TakeBuyer(id);
    // The hand-picked buyer ends the search, so that "next" does not go on through a list
    // unrelated to it.
    m_matches.clear();
    m_matchIndex = -1;
    UpdateCommands();
}

// Errors are not shown, only turned into false, so a caller that wants the reason must load the
// rights and call takeBuyer() itself.
bool TfrmDok::TakeBuyer(int kontrId)
{
    try {
        return takeBuyer(kontrId, TRights::Load(m_env.Db, m_env.UserId));
    } catch (const KvError&) {
        return false;
    }
}

bool TfrmDok::takeBuyer(int kontrId, const TRights& rights)
{
    TDokSprzedazy* d = Dok();
    if (!d)
        return false;
    // A reference to the document's own buyer: the customer is loaded straight into it, and the
    // changes to b below alter the document.
    TKontrahent& b = d->Nabywca();
    if (!LoadKontrahentParty(m_env.Db, rights, kontrId, b))
        return false;
    // The customer's own term sets the due date (0: none); without one the date stays.
    if (b.Termin == 0)
        d->SetTerminPlatnosci(QDate());
    else if (b.Termin > 0)
        d->SetTerminPlatnosci(d->DataWyst().addDays(b.Termin));
    // A negative term only signalled "no term of its own" to the test above, so the buyer keeps 0.
    // With a term of 14, a document issued on 1 March falls due on 15 March; this line then leaves
    // the 14 as it is.
    b.Termin = std::max(b.Termin, 0);
    d->SetModified(true);
    // Runs last, so the program's task finds the buyer, the due date and the modified mark already
    // in place.
    runTask(TDokTask::OdswiezDane);
    return true;
}
