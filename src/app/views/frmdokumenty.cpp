/*
 * Shows the stored documents in a sortable, filterable table and runs commands on its rows, such
 * as opening, printing, correcting, copying into a new document, exporting and deleting. The
 * constructor creates the model, then the widgets, and then applies the remembered settings, since
 * each step uses the one before. Filter choices end in ApplyFilter, which merges the combo boxes,
 * the search text and the user's rights into one filter for the model and schedules the totals
 * line. Commands take the current or selected rows and reach the rest of the application through
 * callbacks in m_env. Closing goes through done(), which saves the state the next constructor
 * reads.
 */
#include "app/views/frmdokumenty.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/dialogs/frmdentalexport.h"
#include "app/dialogs/frmpayments.h"
#include "app/dialogs/frmxmledit.h"
#include "app/docwindow/dokdialogenv.h"
#include "app/docwindow/printdialogs.h"
#include "app/models/dokumentymodel.h"
#include "app/widgets/gridlayout.h"
#include "app/widgets/messagedlg.h"
#include "app/widgets/windowcommands.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/doktypes.h"
#include "document/kverror.h"
#include "document/settingnames.h"
#include "document/textutils.h"
#include "document/variablelist.h"
#include "ksef/ksefstore.h"
#include "output/dentalexport.h"
#include "output/dokexport.h"
#include "output/dokform.h"
#include "output/export/exporters.h"
#include "storage/connection.h"
#include "storage/storeddocument.h"
#include "masterdata/customers.h"
#include "storage/permissions.h"
#include "storage/settingsmanager.h"

namespace {

// Section under which loadLayout and saveLayout keep the grid's columns. Changing it would orphan
// the layouts users have already saved.
const char* const kGridKey = "Software\\ORVELT\\kalVERO2\\Grids2\\frmDokumentyGrid";
const char* const kTitle = "Tabela dokumentów";
const int kDefaultRowHeight = 31;

// A setting that is missing or empty counts as not set and gives the fallback, so each caller
// decides what an unset option means: vatPayer() falls back to true, the delete lock to false.
bool flag(const TVariableList* list, const QString& name, bool fallback)
{
    if (!list || !list->Exists(name) || list->IsEmpty(name))
        return fallback;
    return list->GetBool(name);
}

QString text(const TVariableList* list, const QString& name)
{
    if (!list || !list->Exists(name) || list->IsEmpty(name))
        return {};
    return list->GetStr(name);
}

// Unlike flag(), it returns nullopt instead of a default, so a caller can tell a stored 0 from no
// value at all.
std::optional<int> number(const TVariableList* list, const QString& name)
{
    if (!list || !list->Exists(name) || list->IsEmpty(name))
        return std::nullopt;
    return list->GetInt(name);
}

// The row's description in the messages of a read: the type, the number and the GUID.
QString describe(const TDokRow& r)
{
    // Starts with a line break because callers append it directly to an error sentence.
    return QStringLiteral("\n") + DokTypName(r.type) + QLatin1Char(' ') + r.numer + QStringLiteral("(GUID:") + r.guid +
           QLatin1Char(')');
}

// The similar-document commands of the table, in menu order.
struct SimilarItem {
    SimilarKind kind;
    const char* caption;
};
// The order here is the order of the submenu. A kind added here gets its action in buildUi without
// further code, but its visibility for VAT payers is decided in UpdateCommands.
const SimilarItem kSimilar[] = {
    {SimilarKind::SameType, "Ten sam typ"},
    {SimilarKind::Faktura, "&Faktura VAT"},
    {SimilarKind::FakturaUE, "Faktura VAT &UE"},
    {SimilarKind::FakturaMarza, "Faktura &marża"},
    {SimilarKind::ProForma, "Faktura &pro forma"},
    {SimilarKind::ProFormaMarza, "Faktura pro &forma - marża"},
    {SimilarKind::Wewnetrzna, "Faktura &wewnętrzna"},
    {SimilarKind::Rachunek, "&Rachunek"},
    {SimilarKind::Kosztorys, "&Kosztorys"},
    {SimilarKind::WZ, "&WZ"},
};

} // namespace

TfrmDokumenty::TfrmDokumenty(TDokumentyEnv env, int kontrId, QWidget* parent)
    : QDialog(parent), m_env(std::move(env)), m_kontrId(kontrId), m_today(QDate::currentDate())
{
    setObjectName(QStringLiteral("frmDokumenty"));
    setWindowTitle(QString::fromUtf8(kTitle));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // Runs before the model is created, so that the first query of the list already finds the
    // indexes.
    EnsureDocumentListIndexes(m_env.Db);
    m_model = new TDokumentyModel(m_env.Db, this);
    connect(m_model, &TDokumentyModel::readFailed, this, [this](const QString& message) {
        // One box for a burst of failed reads while painting.
        if (property("kvReadFailed").toBool())
            return;
        // The flag goes up at once, while the box waits for the next turn of the event loop,
        // because a modal box opened inside a paint would cause further paints. It drops only
        // after the box is closed, so failures raised meanwhile are not shown, and the user sees
        // the message of the first one.
        setProperty("kvReadFailed", true);
        QTimer::singleShot(0, this, [this, message] {
            error(message);
            setProperty("kvReadFailed", false);
        });
    });
    // Without a DokEnv callback the loader is created with null services.
    std::shared_ptr<TDokServices> services = m_env.DokEnv ? m_env.DokEnv().Services : nullptr;
    m_loader = std::make_unique<TDokLoader>(services);
    // Needs m_model, which the grid is attached to here, and creates m_sort, m_searchBar and
    // m_grid, which the lines below use.
    buildUi();

    // Showing: the settings this window keeps, the stored order, the year list and the filter.
    if (TVariableList* db = m_env.DbMain)
        for (const char* name : {"DefaultDokIndex", "DefaultDokID", "DefaultDokGridRowSize", "DokTbrSearchShow"})
            db->AddItemIfDoesntExists(QString::fromUtf8(name));
    m_model->SetTypeColors(flag(m_env.DbMain, QStringLiteral("ItfShowDokTypeColors"), false));
    m_updatingFilter = true;
    // The sort is remembered by its index name, not by its position in the list, so reordering the
    // sort items does not change what a stored setting means.
    const int sortItem = DokSortItemOfIndex(text(m_env.DbMain, QStringLiteral("DefaultDokIndex")));
    m_sort->setCurrentIndex(sortItem);
    m_model->SetSort(DokSortItems().at(sortItem).sort);
    m_updatingFilter = false;
    if (flag(m_env.DbMain, QStringLiteral("DokTbrSearchShow"), false))
        m_searchBar->show();
    // A stored height is held within 14 to 100 pixels: 5 becomes 14 and 250 becomes 100. With no
    // stored value the default of 31 stays.
    int rowHeight = kDefaultRowHeight;
    if (const std::optional<int> stored = number(m_env.DbMain, QStringLiteral("DefaultDokGridRowSize")))
        rowHeight = std::clamp(*stored, 14, 100);
    m_grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    // On the first run with a new database the stored layout is skipped, and the widths and hidden
    // columns set in buildUi remain.
    if (!flag(m_env.DbMain, Stng::NewDbFirstRun, false))
        loadLayout();
    // The arguments are combo box positions. A window opened for one customer starts with filter
    // 6, that customer's documents, and year 0, all years. Otherwise it starts with filter 0,
    // switched off, and year 1, the current year.
    if (m_kontrId > 0)
        ApplyFilter(6, 0);
    else
        ApplyFilter(0, 1);
    // Comes after ApplyFilter, which selects row 0, so the remembered document wins if the filter
    // lets it through. If it is not in the list, MoveTo changes nothing and the first row stays
    // current.
    if (const std::optional<int> id = number(m_env.DbMain, QStringLiteral("DefaultDokID")); id && *id > 0)
        MoveTo(*id);
    if (!m_grid->currentIndex().isValid() && m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
    UpdateCommands();
}

// Defined here, where the included headers make the types held by unique_ptr complete, as their
// deletion requires.
TfrmDokumenty::~TfrmDokumenty() = default;

QAction* TfrmDokumenty::Command(const QString& objectName) const
{
    return m_commands->Find(objectName);
}

QAction* TfrmDokumenty::Command(TDokumentyCmd cmd) const
{
    return (*m_commands)[cmd];
}

// Takes a row number and clamps it, so the navigation commands need no checks of their own. With 5
// rows, "next" from row 4 asks for 5 and stays on 4, and "previous" from row 0 asks for -1 and
// stays on 0. The empty table must be left out first, because the upper bound would be -1, below
// the lower one.
void TfrmDokumenty::moveTo(int row)
{
    const int count = m_model->rowCount();
    if (count == 0)
        return;
    // With no current cell the column is -1, which would give an invalid index, so column 0 is
    // taken instead.
    m_grid->setCurrentIndex(m_model->index(std::clamp(row, 0, count - 1), std::max(0, m_grid->currentIndex().column())));
    m_grid->scrollTo(m_grid->currentIndex());
}

// Creates the commands first, because the toolbar, the context menu and the Delete key reuse the
// same QAction objects. Enabling or hiding an action in UpdateCommands therefore shows up in each
// of those places at once.
void TfrmDokumenty::buildUi()
{
    using C = TDokumentyCmd;
    using W = TfrmDokumenty;
    // clang-format off
    static constexpr TWindowCmd<C, W> kCommands[] = {
        {C::Otworz, "actOtworz", "Otwórz", CmdKey(Qt::CTRL | Qt::Key_O), [](W& w) { w.OpenDocuments(); }},
        {C::Drukuj, "actDrukuj", "Drukuj", CmdKey(Qt::CTRL | Qt::Key_P), [](W& w) { w.PrintDocuments(); }},
        {C::Szczegoly, "actSzczegoly", "Szczegóły", CmdKey(Qt::CTRL | Qt::Key_Return), [](W& w) { w.Details(); }},
        {C::PokazKontrahenta, "actPokazKontrahenta", "Pokaż kontrahenta", CmdKey(Qt::CTRL | Qt::Key_K),
         [](W& w) { w.ShowCustomer(); }},
        {C::Usun, "actUsun", "Usuń", CmdKey(Qt::CTRL | Qt::Key_Delete), [](W& w) { w.DeleteDocument(); }},
        {C::Korekta, "actKorekta", "Korekta", 0, [](W& w) { w.Correction(); }},
        {C::Kopiuj, "actKopiuj", "&Kopiuj", CmdKey(Qt::CTRL | Qt::Key_C), [](W& w) {
             // Copies the displayed text of the current cell, not the whole row.
             const QModelIndex i = w.m_grid->currentIndex();
             if (i.isValid())
                 QApplication::clipboard()->setText(w.m_model->data(i, Qt::DisplayRole).toString());
         }},
        {C::Szukaj, "actSzukaj", "&Szukaj", CmdKey(Qt::CTRL | Qt::Key_F), [](W& w) {
             // isHidden() is asked rather than isVisible(), because it gives the bar's own state
             // even while the dialog itself is not on screen. Toggling the bar does not run the
             // filter; ApplyFilter looks at the bar's state the next time it runs.
             w.m_searchBar->setHidden(!w.m_searchBar->isHidden());
             if (!w.m_searchBar->isHidden()) {
                 w.m_searchLabel->setText(QStringLiteral("Wpisz tekst do wyszukania"));
                 w.m_search->setFocus();
             } else {
                 w.m_grid->setFocus();
             }
         }},
        {C::Kolumny, "actKolumny", "Kolumny", 0, [](W& w) { w.ChooseColumns(); }},
        {C::Pierwszy, "actPierwszy", "Pierwszy", 0, [](W& w) { w.moveTo(0); }},
        {C::Poprzedni, "actPoprzedni", "Poprzedni", 0, [](W& w) { w.moveTo(w.m_grid->currentIndex().row() - 1); }},
        {C::Nastepny, "actNastepny", "Następny", 0, [](W& w) { w.moveTo(w.m_grid->currentIndex().row() + 1); }},
        {C::Ostatni, "actOstatni", "Ostatni", 0, [](W& w) { w.moveTo(w.m_model->rowCount() - 1); }},
        {C::ZapiszDoPliku, "actZapiszDoPliku", "Zapisz do pliku", CmdKey(Qt::CTRL | Qt::Key_S), [](W& w) { w.SaveToFile(); }},
        {C::Wypakuj, "actWypakuj", "Zapisz zawartość pola", CmdKey(Qt::CTRL | Qt::SHIFT | Qt::Key_E),
         [](W& w) { w.ExtractValue(); }},
        {C::EdytujXml, "actEdytujXml", "Edytuj XML", CmdKey(Qt::CTRL | Qt::SHIFT | Qt::Key_O), [](W& w) { w.EditXml(); }},
        {C::EksportKZBV, "actEksportKZBV", "Eksportuj KZBV/VDZI XML", CmdKey(Qt::CTRL | Qt::SHIFT | Qt::Key_X),
         [](W& w) { w.DentalExport(); }},
        {C::WyslijKsef, "actWyslijKsef", "Wyślij do KSeF", 0, [](W& w) { w.SendToKsef(); }},
        {C::PobierzUpo, "actPobierzUpo", "Pobierz UPO", 0, [](W& w) {
             // A document without a positive ID is not passed on, which covers the -1 that
             // CurrentDokId gives for an empty table.
             if (w.m_env.KsefUpo && w.CurrentDokId() > 0)
                 w.m_env.KsefUpo(w.CurrentDokId());
         }},
        {C::PokazWKsef, "actPokazWKsef", "Pokaż w KSeF", 0, [](W& w) {
             if (w.m_env.KsefShow && w.CurrentDokId() > 0)
                 w.m_env.KsefShow(w.CurrentDokId());
         }},
        {C::Pomoc, "actPomoc", "Pomoc", CmdKey(Qt::Key_F1), [](W& w) {
             if (w.m_env.ShowHelp)
                 w.m_env.ShowHelp(QStringLiteral("Dokumenty"));
         }},
        {C::SzukajDalej, "actSzukajDalej", "Szukaj", CmdKey(Qt::Key_F3), [](W& w) { w.ApplySearch(); }},
    };
    // clang-format on
    m_commands = std::make_unique<TWindowCommands>(
        this, TWindowCommands::Options{[this](const QString& m) { error(m); }, [this] { UpdateCommands(); },
                                       Qt::WidgetWithChildrenShortcut});
    // The lookups below depend on this call having created the actions.
    m_commands->Build(kCommands, *this);
    QAction* open = Command(C::Otworz);
    QAction* print = Command(C::Drukuj);
    QAction* details = Command(C::Szczegoly);
    QAction* customer = Command(C::PokazKontrahenta);
    QAction* remove = Command(C::Usun);
    QAction* correction = Command(C::Korekta);
    QAction* copy = Command(C::Kopiuj);
    QAction* search = Command(C::Szukaj);
    QAction* columns = Command(C::Kolumny);
    QAction* first = Command(C::Pierwszy);
    QAction* prev = Command(C::Poprzedni);
    QAction* next = Command(C::Nastepny);
    QAction* last = Command(C::Ostatni);
    QAction* dental = Command(C::EksportKZBV);
    QAction* ksef = Command(C::WyslijKsef);
    // The KSeF commands appear only if the application supplied the callback that carries them
    // out. UpdateCommands later changes their enabled state, not their visibility.
    ksef->setVisible(bool(m_env.SendToKsef));
    QAction* upo = Command(C::PobierzUpo);
    upo->setVisible(bool(m_env.KsefUpo));
    QAction* showKsef = Command(C::PokazWKsef);
    showKsef->setVisible(bool(m_env.KsefShow));
    QAction* help = Command(C::Pomoc);

    m_similar = new QMenu(QStringLiteral("Utwórz podobny"), this);
    m_similar->setObjectName(QStringLiteral("mnuPodobny"));
    for (const SimilarItem& s : kSimilar) {
        // Copied to a local so that the lambda captures the value itself.
        const SimilarKind kind = s.kind;
        QAction* a = m_commands->Add(QStringLiteral("actPodobny%1").arg(int(kind)), QString::fromUtf8(s.caption),
                                     [this, kind] { Similar(kind); });
        // UpdateCommands reads the kind back from here to decide which entries to show and enable.
        a->setData(QVariant::fromValue(kind));
        m_similar->addAction(a);
    }

    m_toolBar = new QToolBar(this);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction* a : {open, remove, help})
        m_toolBar->addAction(a);
    m_toolBar->addSeparator();
    for (QAction* a : {first, prev, next, last})
        m_toolBar->addAction(a);
    m_toolBar->addSeparator();
    for (QAction* a : {customer, details, print, search, columns})
        m_toolBar->addAction(a);
    m_toolBar->addAction(ksef);

    auto* filters = new QToolBar(this);
    // Adds a label, a combo box and a separator to the filter bar and returns the box. The object
    // name is what identifies the box from outside.
    auto combo = [this, filters](const QString& name, const QString& caption) {
        filters->addWidget(new QLabel(caption + QLatin1Char(' '), filters));
        auto* c = new QComboBox(filters);
        c->setObjectName(name);
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        filters->addWidget(c);
        filters->addSeparator();
        return c;
    };
    m_year = combo(QStringLiteral("cbRok"), QStringLiteral("Rok"));
    // Position 0 means all years and position 1 the current year, with older years following down
    // to 2004. ApplyFilter and the constructor rely on these positions: with 2024 as the current
    // year, position 3 is 2022.
    m_year->addItem(QStringLiteral("<Wszystko>"));
    for (int y = m_today.year(); y >= 2004; --y)
        m_year->addItem(QString::number(y));
    m_sort = combo(QStringLiteral("cbSortowanie"), QStringLiteral("Sortowanie"));
    for (const TDokSortItem& s : DokSortItems())
        m_sort->addItem(QString::fromUtf8(s.caption));
    m_filter = combo(QStringLiteral("cbFiltr"), QStringLiteral("Filtr"));
    // The positions are the filter numbers used by ApplyFilter. Entries 7 and 8 are handled there
    // and not by DokTableFilter, so inserting an entry shifts the meaning of the numbers in
    // ApplyFilter, ChooseFilter, ChooseYear and the constructor.
    m_filter->addItems({QStringLiteral("<Wyłączony>"), QStringLiteral("Ostatnie 7 dni"), QStringLiteral("Bieżący miesiąc"),
                        QStringLiteral("Poprzedni miesiąc"), QStringLiteral("Wszystkie niezapł."),
                        QStringLiteral("Niezapł. tego nabywcy"), QStringLiteral("Wszystkie tego nabywcy"),
                        QStringLiteral("Po terminie"), QStringLiteral("Zapłacone")});
    m_type = combo(QStringLiteral("cbTyp"), QStringLiteral("Typ"));
    // Carries -1 as its data, so that the filter can tell "all types" from a real type, whose
    // number is at least 1.
    m_type->addItem(QStringLiteral("<Wszystkie>"), -1);
    // Goes through the type numbers 1 to 299 and keeps the known ones that are not warehouse
    // documents. A type numbered 300 or higher would not be offered until this limit is raised.
    for (int typ = 1; typ < 300; ++typ)
        if (IsDokTypKnown(typ) && !IsDokTyp(typ, DokTyp::Magazynowy))
            m_type->addItem(DokTypName(typ), typ);
    m_ksef = combo(QStringLiteral("cbKsef"), QStringLiteral("KSeF"));
    m_ksef->addItem(QStringLiteral("<Wszystkie>"), -1);
    for (TKsefStan st : {TKsefStan::Unsent, TKsefStan::Pending, TKsefStan::Accepted, TKsefStan::Rejected, TKsefStan::Offline})
        m_ksef->addItem(KsefStanText(st), int(st));
    // The combo boxes are connected through activated, which Qt emits for a choice by the user and
    // not for setCurrentIndex. ApplyFilter and ChooseSort can therefore set the boxes without
    // starting themselves again.
    connect(m_ksef, &QComboBox::activated, this, [this](int) {
        ApplyFilter(m_filter->currentIndex(), m_year->currentIndex());
        m_grid->setFocus();
    });
    connect(m_year, &QComboBox::activated, this, [this](int i) {
        ChooseYear(i);
        m_grid->setFocus();
    });
    connect(m_filter, &QComboBox::activated, this, [this](int i) {
        ChooseFilter(i);
        m_grid->setFocus();
    });
    connect(m_sort, &QComboBox::activated, this, [this](int i) {
        ChooseSort(i);
        m_grid->setFocus();
    });
    connect(m_type, &QComboBox::activated, this, [this](int) {
        ApplyFilter(m_filter->currentIndex(), m_year->currentIndex());
        m_grid->setFocus();
    });

    m_searchBar = new QWidget(this);
    auto* searchLay = new QHBoxLayout(m_searchBar);
    searchLay->setContentsMargins(4, 0, 4, 0);
    m_search = new QLineEdit(m_searchBar);
    m_search->setObjectName(QStringLiteral("edSzukaj"));
    m_search->setClearButtonEnabled(true);
    m_search->setPlaceholderText(QStringLiteral("numer, nabywca, NIP, kwota..."));
    auto* searchButton = new QPushButton(QStringLiteral("Szukaj"), m_searchBar);
    m_searchLabel = new QLabel(QStringLiteral("Wpisz tekst do wyszukania"), m_searchBar);
    searchLay->addWidget(new QLabel(QStringLiteral("Szukaj:"), m_searchBar));
    searchLay->addWidget(m_search, 1);
    searchLay->addWidget(searchButton);
    searchLay->addWidget(m_searchLabel, 1);
    // Hidden until the command, a search or the remembered setting shows it. While hidden, its
    // text takes no part in the filter.
    m_searchBar->hide();
    connect(m_search, &QLineEdit::returnPressed, this, &TfrmDokumenty::ApplySearch);
    connect(searchButton, &QPushButton::clicked, this, &TfrmDokumenty::ApplySearch);

    m_grid = new QTableView(this);
    // Paint events of an item view arrive at its viewport, not at the view, so that is where
    // eventFilter has to listen for the first paint.
    m_grid->viewport()->installEventFilter(this);
    m_grid->setObjectName(QStringLiteral("Grid"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(false);
    // Makes the grid emit customContextMenuRequested, which the connection below turns into the
    // popup.
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionsMovable(true);
    m_grid->horizontalHeader()->setHighlightSections(false);
    const int widths[] = {60, 150, 90, 130, 55, 110, 110, 105, 105, 65, 105, 105, 110, 95, 70, 240, 120, 110, 290, 100, 290};
    // Stops the build when a column is added or removed without its width, since the loop below
    // reads one width for each column.
    static_assert(std::size(widths) == DokColCount, "one width per column");
    for (int c = 0; c < DokColCount; ++c)
        m_grid->setColumnWidth(c, widths[c]);
    // Only the starting state. loadLayout may replace it afterwards, and the user can bring these
    // columns back through the column chooser.
    for (DokCol hidden : {DokCol::Jezyk, DokCol::DataSprz, DokCol::WalutaB, DokCol::DoZaplatyB, DokCol::PozostaloB,
                          DokCol::DataDost, DokCol::KontrId, DokCol::KontrSymbol, DokCol::Guid})
        m_grid->setColumnHidden(int(hidden), true);
    connect(m_grid, &QTableView::doubleClicked, this, [this] { Details(); });
    // Must follow setModel, because setting a model gives the view a new selection model and a
    // connection to the earlier one would no longer fire.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { UpdateCommands(); });
    // The position arrives in viewport coordinates, so the viewport does the mapping; mapping
    // through the grid would shift the menu by the header. m_context is created further down,
    // which is fine because the lambda reads it only when the user asks for the menu.
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_context->popup(m_grid->viewport()->mapToGlobal(at)); });
    auto* enter = new QAction(this);
    enter->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    // Limited to the grid itself, so that Enter pressed in the search box still starts the search
    // instead of opening the details.
    enter->setShortcutContext(Qt::WidgetShortcut);
    connect(enter, &QAction::triggered, this, [this] { Details(); });
    m_grid->addAction(enter);
    auto* del = new QAction(this);
    del->setShortcut(QKeySequence(Qt::Key_Delete));
    del->setShortcutContext(Qt::WidgetShortcut);
    // Plain Delete is kept apart from the command's own Ctrl+Delete, because it must work only
    // while the grid has the focus; in the search box the key has to delete text. It goes through
    // the command, so its enabled state holds here too.
    connect(del, &QAction::triggered, this, [this, remove] {
        if (remove->isEnabled())
            remove->trigger();
    });
    m_grid->addAction(del);

    m_context = new QMenu(this);
    for (QAction* a : {open, print, details, customer, remove})
        m_context->addAction(a);
    m_context->addMenu(m_similar);
    m_context->addAction(correction);
    m_context->addAction(dental);
    m_context->addAction(ksef);
    m_context->addAction(upo);
    m_context->addAction(showKsef);
    m_context->addSeparator();
    m_context->addAction(copy);

    m_footer = new QLabel(this);
    m_footer->setObjectName(QStringLiteral("lbSumy"));
    m_footer->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* close = new QPushButton(QStringLiteral("&Zamknij"), this);
    // A push button in a dialog is auto-default unless told otherwise, and Enter could then close
    // the window.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_footer, 1);
    bottom->addWidget(close);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addWidget(m_toolBar);
    lay->addWidget(filters);
    lay->addWidget(m_searchBar);
    lay->addWidget(m_grid, 1);
    lay->addLayout(bottom);
    resize(1180, 720);
}

// The setup runs on the first show only. The window is first centred on its parent, and the stored
// bounds are applied after that so that they can override it. m_shown also tells done() that there
// are real bounds to store.
void TfrmDokumenty::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // With a parent centred at (960, 540) and the starting size of 1180 by 720, whose centre is
    // (589, 359), the window moves to (371, 181).
    if (QWidget* p = parentWidget())
        move(p->geometry().center() - rect().center());
    if (m_env.RestoreBounds)
        m_env.RestoreBounds(this);
    m_grid->setFocus();
}

// Replaces the date used for the periods and for overdue documents, in the window and in the
// model, and then runs the present filter again so that the list matches the new date.
void TfrmDokumenty::SetToday(const QDate& today)
{
    m_today = today;
    m_model->SetToday(today);
    ApplyFilter(m_filter->currentIndex(), m_year->currentIndex());
}

// Returns a pointer to a row of the model, or null when there is no current cell. Callers that
// open dialogs or refresh the list copy the row first, because a reload of the model may leave the
// pointer dangling.
const TDokRow* TfrmDokumenty::CurrentRow() const
{
    const QModelIndex i = m_grid->currentIndex();
    return i.isValid() ? m_model->Row(i.row()) : nullptr;
}

int TfrmDokumenty::CurrentDokId() const
{
    const TDokRow* r = CurrentRow();
    return r ? r->id : -1;
}

// Takes a document ID, unlike moveTo, which takes a row number. Returns false and leaves the
// current row alone when the document is not in the list as filtered now.
bool TfrmDokumenty::MoveTo(int dokId)
{
    const int pos = m_model->PositionOf(dokId);
    if (pos < 0)
        return false;
    m_grid->setCurrentIndex(m_model->index(pos, std::max(0, m_grid->currentIndex().column())));
    m_grid->scrollTo(m_grid->currentIndex(), QAbstractItemView::PositionAtCenter);
    return true;
}

// Both arguments are combo box positions. The method rebuilds the whole filter each time from the
// boxes, the search bar and the user's rights, so callers pass the position they want changed and
// the present one for the other. Afterwards the first row is current; callers that want to stay on
// a document must move back themselves.
void TfrmDokumenty::ApplyFilter(int filter, int year)
{
    // Keeps ChooseFilter and ChooseYear from acting while the boxes are being set below.
    m_updatingFilter = true;
    TDokTableFilterInput in;
    // 7 and 8 (overdue, paid) take the period of "<Wyłączony>" with a payment state.
    in.filter = filter >= 7 ? 0 : filter;
    in.year = year;
    in.today = m_today;
    // Read before SetFilter replaces the list, because the filters for "this customer" mean the
    // customer of the row that is current now. A window opened for one customer uses that customer
    // instead, and -1 stands for none.
    const TDokRow* current = CurrentRow();
    in.customerId = m_kontrId > 0 ? m_kontrId : (current && current->kontrId ? *current->kontrId : -1);
    in.disableFullList = flag(m_env.RegMain, QStringLiteral("DisableFullDokList"), false);
    TDokTableFilterResult r = DokTableFilter(in);
    // Puts back what was taken out above: the payment state, and the position the filter box
    // should show, which would otherwise jump to 0.
    if (filter >= 7) {
        r.filter.state = filter == 7 ? TPayState::Overdue : TPayState::Paid;
        r.filterIndex = filter;
    }
    // Keeps a window opened for one customer on that customer, even under a filter that names no
    // customer itself.
    if (m_kontrId > 0 && !r.filter.customerId)
        r.filter.customerId = m_kontrId;
    const int typ = m_type->currentData().toInt();
    if (typ > 0)
        r.filter.type = typ;
    // Zero counts as a state here, whereas for the type box above only numbers over zero do.
    if (const int ksef = m_ksef->currentData().toInt(); ksef >= 0)
        r.filter.ksefStan = ksef;
    r.filter.text = m_searchBar->isHidden() ? QString() : m_search->text().trimmed();
    if (m_env.UserId > 0) {
        // Orders are listed as far as the user's rights over them reach.
        try {
            const TRights rights = TRights::Load(m_env.Db, m_env.UserId);
            // The wider right is tested first, so a user holding both sees all orders. With
            // neither right no orders are listed.
            r.filter.orders = rights.Has(Perm::BrowseAnyOrder)   ? TDokFilter::Orders::All
                              : rights.Has(Perm::BrowseOwnOrder) ? TDokFilter::Orders::Own
                                                                 : TDokFilter::Orders::None;
            r.filter.ordersOwner = m_env.UserId;
        } catch (const KvError&) {
            // If the rights cannot be read, orders are left out rather than shown without a check;
            // the other documents are still listed.
            r.filter.orders = TDokFilter::Orders::None;
        }
    }
    m_model->SetFilter(r.filter);
    // The position comes from the result, not from the argument, because DokTableFilter may settle
    // on another filter than the one requested.
    m_filter->setCurrentIndex(r.filterIndex);
    m_year->setCurrentIndex(year);
    m_updatingFilter = false;
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
    UpdateCommands();
    // The sums come after the first screen is drawn: a window on screen waits for its grid's
    // first paint, a hidden one (which paints nothing) for the next turn of the event loop.
    if (!m_footerPending) {
        m_footerPending = true;
        m_afterFirstPaint = [this] {
            m_footerPending = false;
            UpdateFooter();
        };
        // If the grid is visible but not yet painted, the work is left to eventFilter. Otherwise
        // it is done here. Both places take the callback with std::exchange, so whichever comes
        // first runs it and the other finds nothing.
        QTimer::singleShot(0, this, [this] {
            if (!m_gridPainted && m_grid->isVisible())
                return;
            if (auto footer = std::exchange(m_afterFirstPaint, nullptr))
                footer();
        });
    }
}

bool TfrmDokumenty::eventFilter(QObject* watched, QEvent* event)
{
    // Acts on the first paint only. The totals are posted to the event loop instead of computed
    // here, because this filter runs before the grid handles the paint event and the query would
    // delay the rows. Returning the base result lets the paint go on.
    if (event->type() == QEvent::Paint && watched == m_grid->viewport() && !m_gridPainted) {
        m_gridPainted = true;
        if (auto footer = std::exchange(m_afterFirstPaint, nullptr))
            QTimer::singleShot(0, this, footer);
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmDokumenty::ChooseFilter(int filter)
{
    if (m_updatingFilter)
        return;
    // Choosing a filter may change the year that goes with it. Filters 7 and 8 are unknown to
    // YearAfterFilterChosen's partner logic in this window and keep the year as it is.
    ApplyFilter(filter, filter >= 7 ? m_year->currentIndex() : YearAfterFilterChosen(filter, m_year->currentIndex(), m_today));
}

void TfrmDokumenty::ChooseYear(int year)
{
    if (m_updatingFilter)
        return;
    const int f = m_filter->currentIndex();
    // The mirror of ChooseFilter: a new year may switch the filter to one that fits it, except for
    // 7 and 8, which stay with any year.
    ApplyFilter(f >= 7 ? f : FilterAfterYearChosen(f, year, m_today), year);
}

// Sorting changes row numbers, so the current document is remembered by ID and found again
// afterwards. Only if that fails does the first row become current. A position outside the list is
// ignored.
void TfrmDokumenty::ChooseSort(int item)
{
    if (item < 0 || item >= DokSortItems().size())
        return;
    const int keep = CurrentDokId();
    m_sort->setCurrentIndex(item);
    m_model->SetSort(DokSortItems().at(item).sort);
    if (keep < 0 || !MoveTo(keep))
        if (m_model->rowCount() > 0)
            m_grid->setCurrentIndex(m_model->index(0, 0));
    UpdateCommands();
}

void TfrmDokumenty::ApplySearch()
{
    // Shown before the filter runs, because ApplyFilter ignores the text of a hidden bar. This
    // matters for F3, which can be pressed with the bar closed.
    m_searchBar->show();
    m_searchLabel->setText(QStringLiteral("Rozpoczynam wyszukiwanie..."));
    ApplyFilter(m_filter->currentIndex(), m_year->currentIndex());
    const int n = m_model->rowCount();
    // An empty text lifts the search condition and lists the documents again, so the label returns
    // to its prompt instead of giving a count.
    if (m_search->text().trimmed().isEmpty())
        m_searchLabel->setText(QStringLiteral("Wpisz tekst do wyszukania"));
    else
        m_searchLabel->setText(n == 0 ? QStringLiteral("Nie znaleziono.") : QStringLiteral("Znaleziono: %1").arg(n));
}

// Reloads the list and stays on the same document. If that one is gone, the same row number is
// used, held within the new list: after deleting row 7 of 10, row 7 now holds the next document,
// and after deleting the last row, 9, the cursor goes to 8.
void TfrmDokumenty::Refresh()
{
    const int keep = CurrentDokId();
    const int row = m_grid->currentIndex().row();
    m_model->Refresh();
    if (keep < 0 || !MoveTo(keep)) {
        const int count = m_model->rowCount();
        if (count > 0)
            m_grid->setCurrentIndex(m_model->index(std::clamp(row, 0, count - 1), 0));
    }
    UpdateFooter();
    UpdateCommands();
}

void TfrmDokumenty::UpdateFooter()
{
    TDokTotals t;
    // A failed query puts its message in the footer instead of opening a box, since this also runs
    // on its own after a filter change.
    try {
        t = m_model->Query().Totals();
    } catch (const KvError& e) {
        m_footer->setText(e.message());
        return;
    }
    // Writes one amount per map key with the key after it, in key order, joined by semicolons.
    // Amounts under different keys are not added together. An empty map gives "0,00".
    auto sums = [](const QMap<QString, Money>& m) {
        QStringList parts;
        for (auto it = m.begin(); it != m.end(); ++it)
            parts << FormatTableAmount(it.value()) + QLatin1Char(' ') + it.key();
        return parts.isEmpty() ? QStringLiteral("0,00") : parts.join(QStringLiteral("; "));
    };
    // The two sums go into one arg() call, which fills both places at once, so nothing inside the
    // first text can be taken for a place marker.
    m_footer->setText(QStringLiteral("Dokumentów: %1    Do zapłaty: %2    Pozostało: %3")
                          .arg(m_model->rowCount())
                          .arg(sums(t.dozaplaty), sums(t.pozdozapl)));
}

// A database without the setting is treated as a VAT payer's.
bool TfrmDokumenty::vatPayer() const
{
    return flag(m_env.DbMain, Stng::SprzedVAT, true);
}

// Looks at the current row only, not at the whole selection. Methods that work on several rows
// therefore still check for each one whether its document is open. Has to run whenever the current
// row or the list changes.
void TfrmDokumenty::UpdateCommands()
{
    const TDokRow* r = CurrentRow();
    const bool any = m_model->rowCount() > 0 && r;
    // A document open in a window cannot be opened again, printed or deleted from here, but its
    // details, correction and export stay available.
    const bool isOpen = r && m_env.OpenWindow && m_env.OpenWindow(r->guid);
    Command(TDokumentyCmd::Otworz)->setEnabled(any && !isOpen);
    Command(TDokumentyCmd::Drukuj)->setEnabled(any && !isOpen);
    Command(TDokumentyCmd::Szczegoly)->setEnabled(any);
    Command(TDokumentyCmd::PokazKontrahenta)->setEnabled(any);
    Command(TDokumentyCmd::Usun)->setEnabled(any && !isOpen && !flag(m_env.RegMain, QStringLiteral("DisableDokDelete"), false));
    Command(TDokumentyCmd::Korekta)->setEnabled(any && TraitsOf(r->type).correctable);
    Command(TDokumentyCmd::Kopiuj)->setEnabled(m_grid->currentIndex().isValid());
    Command(TDokumentyCmd::ZapiszDoPliku)->setEnabled(any);
    Command(TDokumentyCmd::Wypakuj)->setEnabled(any);
    Command(TDokumentyCmd::EdytujXml)->setEnabled(any);
    Command(TDokumentyCmd::WyslijKsef)->setEnabled(any && m_env.SendToKsef);
    Command(TDokumentyCmd::PobierzUpo)->setEnabled(any && m_env.KsefUpo);
    Command(TDokumentyCmd::PokazWKsef)->setEnabled(any && m_env.KsefShow);
    const bool dental = flag(m_env.RegMain, QStringLiteral("EnableKZBV_VDZI_XML_Export"), false);
    Command(TDokumentyCmd::EksportKZBV)->setVisible(dental);
    Command(TDokumentyCmd::EksportKZBV)->setEnabled(dental && any);
    const bool vat = vatPayer();
    const int typ = r ? r->type : 0;
    const bool notKorekta = any && !IsKorektaTyp(typ);
    const bool vatOnlyType = TraitsOf(typ).vatPayerOnly;
    for (QAction* a : m_similar->actions()) {
        const auto kind = a->data().value<SimilarKind>();
        const bool vatOnlyKind = kind == SimilarKind::Faktura || kind == SimilarKind::FakturaUE ||
                                 kind == SimilarKind::FakturaMarza || kind == SimilarKind::ProFormaMarza ||
                                 kind == SimilarKind::Wewnetrzna;
        // A VAT payer sees each kind except Rachunek; others see the kinds not listed as VAT-only
        // above.
        a->setVisible(vat ? kind != SimilarKind::Rachunek : !vatOnlyKind);
        if (kind == SimilarKind::SameType)
            a->setEnabled(notKorekta && (vat ? vatOnlyType : !vatOnlyType));
        else
            a->setEnabled(notKorekta);
    }
}

void TfrmDokumenty::error(const QString& message)
{
    bsMessageDlg(message, mtError, windowTitle(), mbOK, this);
}

void TfrmDokumenty::info(const QString& message)
{
    bsMessageDlg(message, mtInformation, windowTitle(), mbOK, this);
}

bool TfrmDokumenty::ask(const QString& question)
{
    return bsMessageDlg(question, mtConfirmation, windowTitle(), mbYesNo, this) == mrYes;
}

// Lets the application run the dialogs in its own way through m_env.Exec. New dialogs should go
// through here and not call exec() directly.
int TfrmDokumenty::run(QDialog& dlg)
{
    return m_env.Exec ? m_env.Exec(dlg) : dlg.exec();
}

// Gives the rows a command works on: the selection, or the current row when nothing is selected.
// The current row can lie outside the selection, for instance after a Ctrl+click that deselects
// it. With rows 2 and 5 selected and row 3 current, the result is 3, 2, 5 if currentFirst is set
// and 2, 5 if not. A current row that is already selected keeps its place.
QList<int> TfrmDokumenty::handledRows(bool currentFirst) const
{
    QList<int> rows;
    const QModelIndexList selected = m_grid->selectionModel()->selectedRows();
    const int current = m_grid->currentIndex().row();
    if (selected.isEmpty()) {
        if (current >= 0)
            rows << current;
        return rows;
    }
    for (const QModelIndex& i : selected)
        rows << i.row();
    if (currentFirst && current >= 0 && !rows.contains(current))
        rows.prepend(current);
    return rows;
}

// Turns an empty stored value into a KvError, so callers never try to build a document from no
// data.
QByteArray TfrmDokumenty::rowValue(const TDokRow& row)
{
    const QByteArray value = LoadDocumentValue(m_env.Db, row.id);
    if (value.isEmpty())
        throw KvError(QStringLiteral("Brak pliku dokumentu w bazie - plik nie jest zapisany. Prawdopodobnie dokument nie "
                                     "został prawidłowo wystawiony."));
    return value;
}

void TfrmDokumenty::OpenDocuments()
{
    if (!m_env.DokEnv || !m_env.AddWindow)
        return;
    QStringList errors;
    int opened = 0;
    for (int rowIndex : handledRows(false)) {
        const TDokRow* p = m_model->Row(rowIndex);
        if (!p)
            continue;
        // Copied because the pointer belongs to the model, and processEvents below may run code
        // that reloads it.
        const TDokRow row = *p;
        // A document that already has a window is brought forward instead of loaded again. It does
        // not count as opened, so if the selection holds nothing else the table stays on screen.
        if (TFrmDokBase* w = m_env.OpenWindow ? m_env.OpenWindow(row.guid) : nullptr) {
            if (m_env.Activate)
                m_env.Activate(w);
            continue;
        }
        try {
            RequireOrderAccess(m_env.Db, m_env.UserId, row.id, false);
            std::unique_ptr<TfrmDok> w;
            // The callback builds the window from the stored bytes and returns the document inside
            // it for OpenStoredDocument to work on. The window belongs to w until AddWindow takes
            // it, so an error on the way destroys it.
            OpenStoredDocument(m_env.Db, row.id, row.guid, [&](const QByteArray& value) -> TDokSprzedazy& {
                try {
                    w.reset(TfrmDok::CreateFromStream(m_env.DokEnv(), value));
                } catch (const KvError& e) {
                    // The user gets the general sentence, and the original message is kept as the
                    // detail.
                    throw KvError(QStringLiteral("Nie można otworzyć dokumentu. Nie udało się otworzyć strumienia danych."),
                                  e.message());
                }
                return *w->Dok();
            });
            m_env.AddWindow(w.release());
            // Lets the new window appear before the next document is loaded.
            QApplication::processEvents();
            ++opened;
        } catch (const KvError& e) {
            errors << QStringLiteral("* Dokument ") + row.numer + QStringLiteral(": ") + e.message();
        }
    }
    if (!errors.isEmpty())
        error(QStringLiteral("Wystąpiły błędy. Niektóre dokumenty nie mogły zostać otwarte: \n\r") + errors.join(QLatin1Char('\n')));
    if (opened > 0) {
        // The errors have been shown by now, so one document opened is enough to close the table,
        // even if others failed. m_opened makes done() report Accepted.
        m_opened = true;
        accept();
    }
}

void TfrmDokumenty::PrintDocuments()
{
    // The choice is made once and used for each row. Cancelling here prints nothing.
    TGroupPrintChoice choice;
    if (m_env.PrintDialog) {
        if (!m_env.PrintDialog(choice))
            return;
    } else {
        TfrmGroupPrint dlg({}, false, this);
        if (run(dlg) != QDialog::Accepted)
            return;
        choice = dlg.Choice();
    }
    QStringList errors;
    for (int rowIndex : handledRows(true)) {
        const TDokRow* p = m_model->Row(rowIndex);
        if (!p)
            continue;
        const TDokRow row = *p;
        try {
            // An open window prints its own document, including changes not yet stored. The cast
            // gives null for no window and for a window of another class, and both cases go on to
            // the stored file.
            if (auto* open = qobject_cast<TfrmDok*>(m_env.OpenWindow ? m_env.OpenWindow(row.guid) : nullptr)) {
                open->Report().PrintForGroup(choice);
                continue;
            }
            const QByteArray value = rowValue(row);
            // This window is never shown; it exists to provide the report and is destroyed at the
            // end of the row's turn.
            std::unique_ptr<TfrmDok> w;
            try {
                w.reset(TfrmDok::CreateFromStream(m_env.DokEnv(), value));
            } catch (const KvError& e) {
                throw KvError(QStringLiteral("Nie można otworzyć dokumentu"), e.message());
            }
            w->SetCaption();
            w->Report().PrintForGroup(choice);
        } catch (const KvError& e) {
            errors << QStringLiteral("* Dokument ") + row.numer + QStringLiteral(": ") + e.message();
        }
    }
    if (!errors.isEmpty())
        error(QStringLiteral("Wystąpiły błędy. Niektóre dokumenty nie mogły zostać wydrukowane: \n\r") +
              errors.join(QLatin1Char('\n')));
}

void TfrmDokumenty::Details()
{
    const TDokRow* r = CurrentRow();
    if (!r)
        return;
    const TDokRow row = *r;
    TPaymentsEnv env;
    env.Db = m_env.Db;
    env.UserId = m_env.UserId;
    env.AutoAddOther = flag(m_env.RegMain, Stng::AutoAddOther, true);
    env.ExecAdd = m_env.ExecAdd;
    env.ShowCustomer = [this](int) { ShowCustomer(); };
    // Called after a change in the details dialog. The return value tells the dialog whether its
    // document is still in the list, since a payment can move it out of the present filter. The ID
    // is captured by value and so does not depend on the row.
    env.AfterChange = [this, id = row.id] {
        m_model->Refresh();
        const bool still = MoveTo(id);
        UpdateFooter();
        return still;
    };
    TfrmDokDetails dlg(env, row, this);
    run(dlg);
    // A refresh from the dialog can leave the table without a current row, so the first one is
    // taken.
    if (CurrentDokId() < 0 && m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
}

void TfrmDokumenty::ShowCustomer()
{
    const TDokRow* r = CurrentRow();
    if (!r)
        return;
    std::optional<TCustomer> c;
    // A row without a customer ID and an ID that is not found both leave c empty and lead to the
    // same message.
    try {
        if (r->kontrId)
            c = LoadCustomer(m_env.Db, *r->kontrId);
    } catch (const KvError& e) {
        error(e.message());
        return;
    }
    if (!c) {
        info(QStringLiteral("Tego nabywcy nie ma w bazie danych"));
        return;
    }
    if (m_env.EditCustomer) {
        m_env.EditCustomer(c->id);
        // Editing may have changed data shown in the list. Without the callback the customer is
        // only displayed and no reload is needed.
        Refresh();
        return;
    }
    info(QStringLiteral("%1\n%2\n%3\nNIP: %4\nID kontrahenta: %5")
             .arg(c->nazwa, c->adres, c->kraj, c->nip)
             .arg(c->id));
}

void TfrmDokumenty::DeleteDocument()
{
    const TDokRow* r = CurrentRow();
    if (!r)
        return;
    // Taken before the question, because the message box runs an event loop in which the list
    // could be reloaded and the pointer lost.
    const int id = r->id;
    if (!ask(QStringLiteral("Czy jesteś pewien że chcesz usunąć wybrany dokument z tabeli dokumentów?")))
        return;
    // The leading :: is needed: inside the class the plain name means this method, which takes no
    // arguments.
    try {
        ::DeleteDocument(m_env.Db, id);
    } catch (const KvError& e) {
        error(e.message());
        return;
    }
    Refresh();
}

// Loads the current document into m_loader and returns a pointer to it. The document stays owned
// by m_loader, so callers must not delete it. Throws KvError for an empty table as well as for a
// failed read, so it has to be called inside a try block.
TDokSprzedazy* TfrmDokumenty::OpenDokToMemory()
{
    const TDokRow* r = CurrentRow();
    if (!r)
        throw KvError(QStringLiteral("Tabela dokumentów jest pusta."));
    const TDokRow row = *r;
    try {
        return &OpenStoredDocument(m_env.Db, row.id, row.guid, [&](const QByteArray& value) -> TDokSprzedazy& {
            m_loader->OpenFromStream(value);
            return *m_loader->Dok();
        });
    } catch (const KvError& e) {
        throw KvError(QStringLiteral("Nie można otworzyć dokumentu. ") + e.message() + describe(row), e.detail());
    }
}

// Works on a temporary window built from the stored document, which is destroyed on return. The
// new document comes back as a window of its own, and the table closes only if one was made.
void TfrmDokumenty::Similar(SimilarKind kind)
{
    if (!m_env.DokEnv)
        return;
    TfrmDok* made = nullptr;
    try {
        TDokSprzedazy* d = OpenDokToMemory();
        // OpenDokToMemory must have run, as the bytes are written from the document it left in
        // m_loader. The ID is then set from that document on the copy.
        std::unique_ptr<TfrmDok> source(TfrmDok::CreateFromStream(m_env.DokEnv(), m_loader->SaveToStream(false)));
        source->Dok()->SetIDHard(d->ID());
        made = source->Similar(kind);
    } catch (const KvError& e) {
        error(e.message());
        return;
    }
    if (made)
        accept();
}

void TfrmDokumenty::Correction()
{
    if (!m_env.DokEnv)
        return;
    TfrmDok* made = nullptr;
    try {
        const TDokRow row = *CurrentRow();
        TDokSprzedazy* d = OpenDokToMemory();
        // Unlike Similar, it builds the source from the bytes as they are stored, not from a copy
        // written again by m_loader.
        std::unique_ptr<TfrmDok> source(TfrmDok::CreateFromStream(m_env.DokEnv(), rowValue(row)));
        source->Dok()->SetIDHard(d->ID());
        made = source->Korekta();
    } catch (const KvError& e) {
        error(e.message());
        return;
    }
    if (made)
        accept();
}

// Returns an empty string when the user cancels. kv2 only selects the file type offered by the
// standard dialog; adding the extension is up to the caller.
QString TfrmDokumenty::askSaveName(const QString& proposed, bool kv2)
{
    if (m_env.SaveFileName)
        return m_env.SaveFileName(proposed);
    return QFileDialog::getSaveFileName(this, QStringLiteral("Zapisz jako"), proposed,
                                        kv2 ? QStringLiteral("Dokumenty programu kalVERO 2 (*.kv2)")
                                            : QStringLiteral("Wszystkie pliki (*)"));
}

void TfrmDokumenty::SaveToFile()
{
    try {
        TDokSprzedazy* d = OpenDokToMemory();
        QString folder = text(m_env.RegMain, QStringLiteral("DefaultDokPath"));
        if (folder.isEmpty())
            folder = QDir::homePath();
        // The type and number are cleaned before being joined to the folder, because a slash in
        // the number would otherwise be read as a subfolder.
        const QString proposed = QDir(folder).filePath(SafeFileName(DokTypName(d->DokTyp()) + QLatin1Char(' ') + d->Numer()) +
                                                       QStringLiteral(".kv2"));
        QString path = askSaveName(proposed, true);
        if (path.isEmpty())
            return;
        // A name typed without an extension gets one: "faktura" becomes "faktura.kv2", while
        // "faktura.xml" is left alone.
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".kv2");
        // Remembered before the file is written, so the folder is proposed next time even if the
        // write fails. ExtractValue shares the same setting.
        if (m_env.RegMain)
            m_env.RegMain->SetStr(QStringLiteral("DefaultDokPath"), QFileInfo(path).absolutePath());
        m_loader->SaveToFile(path, true);
    } catch (const KvError& e) {
        error(e.message());
    }
}

// Writes the stored bytes to a file without reading them as a document, so it also works for one
// that cannot be opened. The proposed name has no extension.
void TfrmDokumenty::ExtractValue()
{
    const TDokRow* r = CurrentRow();
    if (!r)
        return;
    const TDokRow row = *r;
    try {
        const QByteArray value = LoadDocumentValue(m_env.Db, row.id);
        if (value.isEmpty())
            throw KvError(QStringLiteral("Nie można otworzyć dokumentu. Nie można otworzyć strumienia danych."));
        QString folder = text(m_env.RegMain, QStringLiteral("DefaultDokPath"));
        if (folder.isEmpty())
            folder = QDir::homePath();
        const QString proposed = QDir(folder).filePath(SafeFileName(DokTypTitle(row.type) + QLatin1Char(' ') + row.numer));
        const QString path = askSaveName(proposed, false);
        if (path.isEmpty())
            return;
        if (m_env.RegMain)
            m_env.RegMain->SetStr(QStringLiteral("DefaultDokPath"), QFileInfo(path).absolutePath());
        QFile f(path);
        // A short write counts as a failure too, for example when the disk fills up.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(value) != value.size())
            throw KvError(QStringLiteral("Nie można zapisać pliku ") + path, f.errorString());
    } catch (const KvError& e) {
        error(e.message());
    }
}

// Passed to the XML editor as its save function. The error is shown here, and false tells the
// editor that nothing was accepted.
bool TfrmDokumenty::StoreXml(int dokId, const QString& xml)
{
    try {
        StoreDocumentXml(m_env.Db, m_env.DokEnv ? m_env.DokEnv().Services : nullptr, dokId, xml);
    } catch (const KvError& e) {
        error(e.message());
        return false;
    }
    return true;
}

void TfrmDokumenty::EditXml()
{
    const TDokRow* r = CurrentRow();
    if (!r)
        return;
    const TDokRow row = *r;
    QString xml;
    try {
        xml = LoadDocumentXml(m_env.Db, row.id);
    } catch (const KvError& e) {
        error(QStringLiteral("OpenDokXml: Nie można załadować dokumentu. Nie można otworzyć strumienia danych.") +
              describe(row));
        return;
    }
    // The callback captures the ID by value, so the text goes to the document the editor was
    // opened for, whichever row is current by then.
    TfrmXmlEdit dlg(xml, m_env.DataFolder, [this, id = row.id](const QString& text) { return StoreXml(id, text); }, this);
    if (run(dlg) == QDialog::Accepted)
        Refresh();
}

void TfrmDokumenty::SendToKsef()
{
    if (!m_env.SendToKsef)
        return;
    // The IDs are collected first and sent in one call, so the application can treat the selection
    // as one batch.
    QList<int> ids;
    for (int row : handledRows(true))
        if (const TDokRow* r = m_model->Row(row))
            ids << r->id;
    if (!ids.isEmpty())
        m_env.SendToKsef(ids);
}

TfrmDentalExport* TfrmDokumenty::DentalDialog()
{
    // Created on first use and kept for later calls. The window is its parent, so Qt deletes it
    // together with the window.
    if (!m_dental)
        m_dental = new TfrmDentalExport(this);
    return m_dental;
}

void TfrmDokumenty::DentalExport()
{
    // Checks the command's state because the method can also be called directly; the state covers
    // both the setting that turns the export on and the presence of a row.
    if (!Command(TDokumentyCmd::EksportKZBV)->isEnabled())
        return;
    TfrmDentalExport& dlg = *DentalDialog();
    dlg.Reset(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    std::shared_ptr<TDokServices> services = m_env.DokEnv ? m_env.DokEnv().Services : nullptr;
    // The rows are copied in advance, because the dialogs shown in the loop run event loops in
    // which the model may change.
    QList<TDokRow> rows;
    for (int rowIndex : handledRows(true))
        if (const TDokRow* p = m_model->Row(rowIndex))
            rows << *p;
    const std::unique_ptr<TDentalExporter> exporter = MakeExporterAs<TDentalExporter>(QStringLiteral("dental"));
    QStringList errors;
    int written = 0;
    QString folder;
    for (const TDokRow& row : rows) {
        try {
            // An open document window's document is the one exported (and changed by a forced
            // rate); otherwise the stored file is read.
            std::unique_ptr<TDokLoader> loader;
            TDokSprzedazy* d = nullptr;
            if (TFrmDokBase* open = m_env.OpenWindow ? m_env.OpenWindow(row.guid) : nullptr)
                d = open->Dok();
            if (!d) {
                // The document belongs to the loader, which is declared outside this block so that
                // it lives until the export of this row is finished.
                loader = ReadStoredDocument(m_env.Db, services, row.id, row.guid);
                d = loader->Dok();
            }
            dlg.Fill(Dental::Defaults(*d));
            const int answer = run(dlg);
            // Skipping leaves out this document alone and is not reported as an error.
            if (answer == TfrmDentalExport::Skipped)
                continue;
            if (answer != QDialog::Accepted) {
                // "Anuluj" ends the command; the documents before it stay written.
                errors << QStringLiteral("* Dokument ") + row.numer + QStringLiteral(": Procedura przerwana.");
                break;
            }
            if (const std::optional<Money> rate = dlg.ForcedRate())
                Dental::ForceVatRate(*d, *rate);
            // A failed export is handled apart from a failed read: the user decides whether to go
            // on, and the failure is not added to the final list. A failed read is caught further
            // out, listed, and the loop continues.
            try {
                folder = dlg.Folder();
                exporter->SetParams(dlg.Params());
                exporter->Save(*d, folder, dlg.FileName());
                ++written;
            } catch (const KvError& e) {
                if (bsMessageDlg(QStringLiteral("Wystąpił problem przy eksportowaniu dokumentu ") + row.numer +
                                     QStringLiteral(". Treść błędu: ") + e.message() +
                                     QStringLiteral(" Czy mimo to kontynuować z następnym?"),
                                 mtWarning, windowTitle(), mbYesNo, this) != mrYes)
                    break;
            }
        } catch (const KvError& e) {
            errors << QStringLiteral("* Dokument ") + row.numer + QStringLiteral(": ") + e.message();
        }
    }
    // The count is shown only when the error list is empty. With three documents, two written and
    // one skipped, it says 2; if the third is cancelled instead, the error box appears and the
    // count does not.
    if (!errors.isEmpty())
        error(QStringLiteral("Wystąpiły błędy. Niektóre dokumenty nie mogły zostać wyeksportowane: \n\r") +
              errors.join(QLatin1Char('\n')));
    else if (written > 0)
        info(QStringLiteral("Zapisano plików KZBV/VDZI XML: %1.\nFolder: %2").arg(written).arg(QDir::toNativeSeparators(folder)));
}

// Goes through the columns by their place on screen, so the names come back in the order the user
// sees, including moved columns.
QStringList TfrmDokumenty::VisibleColumns() const
{
    QStringList names;
    const QHeaderView* h = m_grid->horizontalHeader();
    for (int v = 0; v < DokColCount; ++v) {
        const int logical = h->logicalIndex(v);
        if (!h->isSectionHidden(logical))
            names << DokColName(DokCol(logical));
    }
    return names;
}

// Uses the names only as a set: their order does not move columns that are already shown. Columns
// newly shown are appended in the order of the DokCol numbers, so 3 and 7 end up as the last two,
// 3 before 7.
void TfrmDokumenty::SetVisibleColumns(const QStringList& names)
{
    QHeaderView* h = m_grid->horizontalHeader();
    for (int c = 0; c < DokColCount; ++c) {
        const bool show = names.contains(DokColName(DokCol(c)));
        if (show && h->isSectionHidden(c)) {
            // A column shown again goes to the end.
            h->moveSection(h->visualIndex(c), DokColCount - 1);
            if (h->sectionSize(c) < 20)
                h->resizeSection(c, 100);
        }
        h->setSectionHidden(c, !show);
    }
}

void TfrmDokumenty::ChooseColumns()
{
    const QStringList visible = VisibleColumns();
    QStringList captions;
    QList<bool> shown;
    for (int c = 0; c < DokColCount; ++c) {
        captions << DokColCaption(DokCol(c));
        shown << visible.contains(DokColName(DokCol(c)));
    }
    const std::optional<QList<bool>> chosen =
        ChooseColumnsDialog(this, captions, shown, [this](QDialog& dlg) { return run(dlg); });
    if (!chosen)
        return;
    // Starts from the visible names and changes only what the user changed. The dialog's answer is
    // indexed by column number, matching the order in which the captions were built.
    QStringList names = visible;
    for (int c = 0; c < chosen->size(); ++c) {
        const QString name = DokColName(DokCol(c));
        if (chosen->at(c)) {
            if (!names.contains(name))
                names << name;
        } else {
            names.removeAll(name);
        }
    }
    SetVisibleColumns(names);
}

void TfrmDokumenty::loadLayout()
{
    // Columns are stored by name, not by number, so a saved layout does not depend on the order of
    // the DokCol values.
    LoadGridColumns(m_grid, m_env.IniFile, QLatin1String(kGridKey), DokColCount, [](int c) { return DokColName(DokCol(c)); });
}

void TfrmDokumenty::saveLayout()
{
    SaveGridColumns(m_grid, m_env.IniFile, QLatin1String(kGridKey), DokColCount, [](int c) { return DokColName(DokCol(c)); });
}

void TfrmDokumenty::saveState()
{
    // Done first because the layout goes to the ini file and does not need the database settings
    // checked below.
    saveLayout();
    TVariableList* db = m_env.DbMain;
    if (!db)
        return;
    db->SetStr(QStringLiteral("DefaultDokIndex"), QLatin1String(DokSortItems().at(m_sort->currentIndex()).indexName));
    // With no current document the earlier stored ID is left as it is. The constructor likewise
    // ignores an ID that is not positive.
    if (m_model->rowCount() > 0 && CurrentDokId() > 0)
        db->SetInt(QStringLiteral("DefaultDokID"), CurrentDokId());
    db->SetInt(QStringLiteral("DefaultDokGridRowSize"), m_grid->verticalHeader()->defaultSectionSize());
    db->SetBool(QStringLiteral("DokTbrSearchShow"), !m_searchBar->isHidden());
    try {
        db->Save();
    } catch (const KvError&) {
        // Remembered state only; a failed save must not keep the window open.
    }
}

// Both accept() and reject() come through here, so the state is saved however the dialog is closed
// by them. It is saved before the base call hides the window.
void TfrmDokumenty::done(int result)
{
    saveState();
    // A window that was never shown has not had its bounds restored, and storing them would
    // overwrite the user's with the starting size.
    if (m_env.StoreBounds && m_shown)
        m_env.StoreBounds(this);
    QDialog::done(m_opened ? QDialog::Accepted : result);
}
