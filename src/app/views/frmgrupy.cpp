/*
 * Lists customer groups in one modal window and edits a single group, with its members, in a
 * second one. The list window keeps the loaded groups in memory, with grid row r showing element
 * r, and reloads them after every edit or delete. The group dialog works on its own copy of a
 * record, and the list learns the result through the saved id. A group must have a database key
 * before members can refer to it, so a new one may be inserted while its dialog is still open, and
 * cancelling then deletes it again. Member changes are written at once, not on OK.
 */
#include "app/views/frmgrupy.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/docwindow/dokdialogenv.h"
#include "app/widgets/messagedlg.h"
#include "app/widgets/windowcommands.h"
#include "document/kverror.h"

namespace {
// The caption count fixes the number of columns, and widths are matched to them by position. The
// last column stretches to fill the grid, so its listed width gives way to the space left. Sorting
// stays off, which lets callers treat a row number as an index into their own list.
QTableWidget* table(QWidget* parent, const QString& name, const QStringList& captions, const QList<int>& widths)
{
    auto* t = new QTableWidget(0, int(captions.size()), parent);
    t->setObjectName(name);
    t->setHorizontalHeaderLabels(captions);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setAlternatingRowColors(true);
    t->setWordWrap(false);
    t->verticalHeader()->hide();
    // Row height follows the font: a font 16 pixels high gives rows of 22.
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
    for (int c = 0; c < widths.size(); ++c)
        t->setColumnWidth(c, widths[c]);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}
void setCell(QTableWidget* t, int row, int col, const QString& text)
{
    // The grid takes ownership of the new item and deletes the one it replaces, so refilling a
    // cell needs no cleanup.
    t->setItem(row, col, new QTableWidgetItem(text));
}
QString oneLine(QString s)
{
    // Carriage returns go first, so a Windows line end yields one separator: "A\r\nB" becomes "A,
    // B". An empty line in the text leaves two separators in a row.
    return s.replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QStringLiteral(", "));
}
} // namespace

// --- groups window ---

TfrmGrupy::TfrmGrupy(TKontrahenciEnv env, std::function<bool(int grupId)> newDocument, QWidget* parent)
    : QDialog(parent), m_env(std::move(env)), m_newDocument(std::move(newDocument))
{
    setObjectName(QStringLiteral("frmGrupy"));
    setWindowTitle(QStringLiteral("Grupy kontrahentów"));
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    using C = TGrupyCmd;
    using W = TfrmGrupy;
    // clang-format off
    static constexpr TWindowCmd<C, W> kCommands[] = {
        {C::Edytuj, "actEdytuj", "&Edytuj", CmdKey(Qt::CTRL | Qt::Key_Return), [](W& w) { w.Edit(); }},
        {C::Dodaj, "actDodaj", "&Dodaj", CmdKey(Qt::Key_Insert), [](W& w) { w.Add(); }},
        {C::Usun, "actUsun", "&Usuń", CmdKey(Qt::CTRL | Qt::Key_Delete), [](W& w) { w.Delete(); }},
        {C::Kopiuj, "actKopiuj", "&Kopiuj", CmdKey(Qt::CTRL | Qt::Key_C), [](W& w) {
             // Copies the text of the current cell only, although the grid highlights the whole
             // row.
             if (QTableWidgetItem* i = w.m_grid->currentItem())
                 QApplication::clipboard()->setText(i->text());
         }},
        {C::UtworzDok, "actUtworzDok", "Utwórz dokument...", 0, [](W& w) { w.NewDocument(); }},
        {C::First, "actFirst", "|◀", 0, [](W& w) { w.step(0); }},
        {C::Prior, "actPrior", "◀", 0, [](W& w) { w.step(1); }},
        {C::Next, "actNext", "▶", 0, [](W& w) { w.step(2); }},
        {C::Last, "actLast", "▶|", 0, [](W& w) { w.step(3); }},
        {C::Pomoc, "actPomoc", "Pomoc", CmdKey(Qt::Key_F1), [](W& w) {
             if (w.m_env.Hooks.ShowHelp)
                 w.m_env.Hooks.ShowHelp(QStringLiteral("GrupyKontr"));
         }},
    };
    // clang-format on
    m_commands = std::make_unique<TWindowCommands>(
        this, TWindowCommands::Options{[this](const QString& m) { error(m); }, {}, Qt::WidgetWithChildrenShortcut});
    // The handlers capture nothing and get the window as their argument, which is why one static
    // table can serve every instance. The commands must exist before the toolbar is filled and
    // before Refresh, since both look them up.
    m_commands->Build(kCommands, *this);
    Command(C::UtworzDok)->setToolTip(QStringLiteral("Pozwala wystawić dokument seryjny dla całej grupy"));
    for (C c : {C::Edytuj, C::Dodaj, C::Usun, C::Kopiuj})
        bar->addAction(Command(c));
    bar->addSeparator();
    bar->addAction(Command(C::UtworzDok));
    bar->addSeparator();
    for (C c : {C::First, C::Prior, C::Next, C::Last, C::Pomoc})
        bar->addAction(Command(c));
    m_grid = table(this, QStringLiteral("dbgGrupy"),
                   {QStringLiteral("ID"), QStringLiteral("Nazwa"), QStringLiteral("Data dodania"), QStringLiteral("Uwagi")},
                   {41, 133, 96, 140});
    m_grid->installEventFilter(this);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { Edit(); });
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this] { UpdateCommands(); });
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&Zamknij"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(bar);
    lay->addWidget(m_grid, 1);
    lay->addWidget(buttons);
    resize(560, 420);
    PlaceDialog(this, m_env.Hooks);
    // Comes last because it fills the grid and switches the commands, so both have to be built by
    // now.
    Refresh();
}

TfrmGrupy::~TfrmGrupy() = default;

QAction* TfrmGrupy::Command(const QString& objectName) const
{
    return m_commands->Find(objectName);
}

QAction* TfrmGrupy::Command(TGrupyCmd cmd) const
{
    return (*m_commands)[cmd];
}

// First, previous, next or last row (0..3).
void TfrmGrupy::step(int kind)
{
    // Moves are clamped to the grid: with 5 rows and row 4 current, "next" takes min(5, 4) and
    // stays on row 4. With no current row the start counts as row 0. An empty grid is left alone.
    const int rows = m_grid->rowCount();
    if (rows == 0)
        return;
    const int cur = std::max(m_grid->currentRow(), 0);
    m_grid->selectRow(kind == 0 ? 0 : kind == 1 ? std::max(cur - 1, 0) : kind == 2 ? std::min(cur + 1, rows - 1) : rows - 1);
}

// Gives -1 when no row is current or the row lies outside the loaded list. Relies on grid rows and
// m_groups being in the same order.
int TfrmGrupy::CurrentId() const
{
    const int row = m_grid->currentRow();
    return row >= 0 && row < m_groups.size() ? m_groups[row].id : -1;
}

// Reloads the list and selects the given group; a negative id means the one current now. That id
// has to be read before the list is replaced, because afterwards the row may belong to another
// group.
void TfrmGrupy::Refresh(int grupaId)
{
    if (grupaId < 0)
        grupaId = CurrentId();
    try {
        m_groups = ListGroups(m_env.Db);
    } catch (const KvError& e) {
        // A failed read empties the window, so the commands can't act on rows from an earlier
        // load.
        m_groups.clear();
        error(e.message());
    }
    m_grid->setRowCount(int(m_groups.size()));
    // The first row is the fallback when the wanted group is no longer listed, as after a delete;
    // -1 marks an empty list with nothing to select.
    int current = m_groups.isEmpty() ? -1 : 0;
    for (int r = 0; r < m_groups.size(); ++r) {
        const TGroupRecord& g = m_groups[r];
        setCell(m_grid, r, 0, QString::number(g.id));
        setCell(m_grid, r, 1, g.nazwa);
        setCell(m_grid, r, 2, g.data.toString(QStringLiteral("yyyy-MM-dd")));
        setCell(m_grid, r, 3, oneLine(g.uwagi));
        if (g.id == grupaId)
            current = r;
    }
    if (current >= 0)
        m_grid->selectRow(current);
    // Called directly because selecting a row that was already current emits no change signal, and
    // an empty list selects nothing.
    UpdateCommands();
}

void TfrmGrupy::UpdateCommands()
{
    const bool any = !m_groups.isEmpty();
    for (TGrupyCmd c : {TGrupyCmd::Edytuj, TGrupyCmd::Usun, TGrupyCmd::UtworzDok})
        Command(c)->setEnabled(any);
    // Narrows the state set by the loop: a document also needs the callback that creates it, which
    // the owner may leave unset.
    Command(TGrupyCmd::UtworzDok)->setEnabled(any && bool(m_newDocument));
}

bool TfrmGrupy::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Takes plain Enter before the dialog can pass it to its default button, which would close
        // the window. Ctrl+Enter is let through for the edit command's own shortcut.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
            Edit();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmGrupy::error(const QString& message)
{
    bsMessageDlg(message, mtError, windowTitle(), mbOK, this);
}

bool TfrmGrupy::ask(const QString& question)
{
    return bsMessageDlg(question, mtConfirmation, windowTitle(), mbYesNo, this) == mrYes;
}

void TfrmGrupy::runProp(const TGroupRecord& group)
{
    TfrmGrupaProp dlg(m_env, group, this);
    // The hook, when set, replaces the modal loop and must return a dialog result code, since the
    // next line compares it with Accepted.
    const int result = m_env.Exec ? m_env.Exec(dlg) : dlg.exec();
    // After OK the saved group is selected, including a new one whose id was assigned while
    // saving. After a cancel, -1 keeps the selection where it was.
    Refresh(result == QDialog::Accepted ? dlg.Group().id : -1);
}

void TfrmGrupy::Edit()
{
    const int row = m_grid->currentRow();
    if (row >= 0 && row < m_groups.size())
        runProp(m_groups[row]);
}

void TfrmGrupy::Add()
{
    // The id keeps its default, and the dialog takes a negative id to mean a group not yet stored.
    // The placeholder name is preselected there, so typing replaces it.
    TGroupRecord g;
    g.nazwa = QStringLiteral("<Bez nazwy>");
    g.data = QDate::currentDate();
    runProp(g);
}

void TfrmGrupy::Delete()
{
    const int id = CurrentId();
    if (id < 0 || !ask(QStringLiteral("Czy usunąć wybraną grupę kontrahentów? Kontrahenci nie zostaną usunięci.")))
        return;
    try {
        DeleteGroup(m_env.Db, id);
    } catch (const KvError& e) {
        error(e.message());
    }
    // Runs after a failure too: the group is then still found and stays selected, while after a
    // successful delete the selection falls back to the first row.
    Refresh();
}

void TfrmGrupy::NewDocument()
{
    const int id = CurrentId();
    if (id < 0 || !m_newDocument)
        return;
    // The window closes only when the callback reports success; otherwise the user stays on the
    // same group.
    if (m_newDocument(id))
        accept();
}

void TfrmGrupy::done(int result)
{
    // Accepting and rejecting both end in done, so the bounds are stored here once, while the
    // window has not yet been hidden.
    if (m_env.Hooks.StoreBounds)
        m_env.Hooks.StoreBounds(this);
    QDialog::done(result);
}

// --- group dialog ---

TfrmGrupaProp::TfrmGrupaProp(const TKontrahenciEnv& env, TGroupRecord group, QWidget* parent)
    : QDialog(parent), m_env(env), m_group(std::move(group))
{
    setObjectName(QStringLiteral("frmGrupaProp"));
    // A new or unnamed group gets the general caption; longer names are cut to 40 characters.
    setWindowTitle(m_group.id < 0 || m_group.nazwa.isEmpty() ? QStringLiteral("Dane grupy kontrahentów") : m_group.nazwa.left(40));
    m_pages = new QTabWidget(this);
    auto* data = new QWidget(m_pages);
    auto* f = new QFormLayout(data);
    m_id = new QLineEdit(data);
    m_id->setReadOnly(true);
    m_id->setText(m_group.id > 0 ? QString::number(m_group.id) : QString());
    m_nazwa = new QLineEdit(m_group.nazwa, data);
    m_nazwa->setObjectName(QStringLiteral("edNazwa"));
    m_nazwa->setMaxLength(100);
    m_uwagi = new QPlainTextEdit(m_group.uwagi, data);
    m_uwagi->setObjectName(QStringLiteral("edUwagi"));
    m_uwagi->setTabChangesFocus(true);
    m_data = DateBox(data, "dtData");
    m_data->setDate(m_group.data.isValid() ? m_group.data : QDate::currentDate());
    f->addRow(QStringLiteral("ID:"), m_id);
    f->addRow(QStringLiteral("Nazwa"), m_nazwa);
    f->addRow(QStringLiteral("Uwagi"), m_uwagi);
    f->addRow(QStringLiteral("Data utworzenia"), m_data);
    m_pages->addTab(data, QStringLiteral("Dane grupy"));

    auto* membersPage = new QWidget(m_pages);
    auto* ml = new QVBoxLayout(membersPage);
    auto* mb = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Nowy"), membersPage);
    add->setObjectName(QStringLiteral("btnNowy"));
    add->setShortcut(QKeySequence(Qt::Key_Insert));
    // Without this, Enter pressed elsewhere in the dialog could trigger this button instead of OK.
    add->setAutoDefault(false);
    m_remove = new QPushButton(QStringLiteral("Usuń"), membersPage);
    m_remove->setObjectName(QStringLiteral("btnUsun"));
    m_remove->setAutoDefault(false);
    mb->addWidget(add);
    mb->addWidget(m_remove);
    mb->addStretch(1);
    m_members = table(membersPage, QStringLiteral("dbgCzlonkowie"),
                      {QStringLiteral("ID kontr."), QStringLiteral("Symbol"), QStringLiteral("Nazwa"), QStringLiteral("Adres"),
                       QStringLiteral("NIP")},
                      {60, 100, 170, 170, 90});
    ml->addLayout(mb);
    ml->addWidget(m_members, 1);
    m_pages->addTab(membersPage, QStringLiteral("Kontrahenci"));
    connect(add, &QPushButton::clicked, this, qOverload<>(&TfrmGrupaProp::AddMember));
    connect(m_remove, &QPushButton::clicked, this, &TfrmGrupaProp::RemoveMember);
    // If saving fails, the switch back to page 0 emits this signal again, but page 0 matches
    // neither branch, so it ends there. After a successful save the second branch loads the
    // members.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
        // Members refer to the group's key: a new group is written before its members page.
        if (page == 1 && m_group.id < 0 && !post())
            m_pages->setCurrentIndex(0);
        else if (page == 1)
            showMembers();
    });

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("btnOK"));
    buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnAnuluj"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_pages, 1);
    lay->addWidget(buttons);
    resize(620, 420);
    // For a new group this reads nothing from the database; it leaves the list empty and the
    // remove button disabled.
    showMembers();
    m_nazwa->setFocus();
    m_nazwa->selectAll();
}

void TfrmGrupaProp::error(const QString& message)
{
    bsMessageDlg(message, mtError, windowTitle(), mbOK, this);
}

bool TfrmGrupaProp::post()
{
    // Edits go into a copy, and m_group changes only after the save succeeds, so a failed insert
    // still counts as new and can be tried again.
    TGroupRecord g = m_group;
    g.nazwa = m_nazwa->text();
    g.uwagi = m_uwagi->toPlainText();
    g.data = m_data->date();
    // Must be read before SaveGroup, which gives a new record its id.
    const bool inserting = g.id < 0;
    try {
        SaveGroup(m_env.Db, g);
    } catch (const KvError& e) {
        error(e.message());
        return false;
    }
    m_group = g;
    m_id->setText(QString::number(g.id));
    // Stays set through later saves: if opening the members page inserts group 12, OK updates
    // group 12, while cancelling still knows it has to delete it.
    if (inserting)
        m_postedIns = true;
    return true;
}

// Rebuilds the member grid from the database. An unsaved group or a failed read shows no rows,
// which also disables removal.
void TfrmGrupaProp::showMembers()
{
    QList<TCustomerRecord> rows;
    if (m_group.id > 0) {
        try {
            rows = GroupMemberRecords(m_env.Db, m_group.id);
        } catch (const KvError& e) {
            error(e.message());
        }
    }
    m_members->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        setCell(m_members, r, 0, QString::number(rows[r].id));
        setCell(m_members, r, 1, rows[r].symbol);
        setCell(m_members, r, 2, oneLine(rows[r].nazwa));
        setCell(m_members, r, 3, oneLine(rows[r].adres));
        setCell(m_members, r, 4, rows[r].nip);
    }
    if (!rows.isEmpty())
        m_members->selectRow(0);
    m_remove->setEnabled(!rows.isEmpty());
}

void TfrmGrupaProp::AddMember()
{
    // The group may still be unsaved here, and a member row needs its key; if the save fails, no
    // customer is asked for.
    if (m_group.id < 0 && !post())
        return;
    const int id = SelectKontrahent(m_env, -1, this);
    if (id > 0)
        AddMember(id);
}

void TfrmGrupaProp::AddMember(int kontrId)
{
    try {
        AddGroupMember(m_env.Db, m_group.id, kontrId);
    } catch (const KvError& e) {
        // A customer already in the group is reported as information, not as an error. The two
        // cases are told apart by message text alone, so the thrown text must equal
        // DuplicateMemberMessage().
        bsMessageDlg(e.message(), e.message() == DuplicateMemberMessage() ? mtInformation : mtError, windowTitle(), mbOK,
                     this);
        return;
    }
    showMembers();
    // Reloading selects the first row, so the added customer is looked up by id and selected
    // afterwards.
    for (int r = 0; r < m_members->rowCount(); ++r)
        if (m_members->item(r, 0)->text().toInt() == kontrId)
            m_members->selectRow(r);
}

void TfrmGrupaProp::RemoveMember()
{
    const int row = m_members->currentRow();
    if (row < 0)
        return;
    if (bsMessageDlg(QStringLiteral("Czy usunąć wybranego kontrahenta z grupy?"), mtConfirmation, windowTitle(), mbYesNo,
                     this) != mrYes)
        return;
    try {
        // No member list is kept in the dialog: the key is read back from the text of column 0,
        // which must therefore go on holding the customer id.
        RemoveGroupMember(m_env.Db, m_group.id, m_members->item(row, 0)->text().toInt());
    } catch (const KvError& e) {
        error(e.message());
    }
    showMembers();
}

void TfrmGrupaProp::accept()
{
    // Always saves, even if the group was already inserted for its members page; a failure keeps
    // the dialog open with the entered values.
    if (!post())
        return;
    m_closing = true;
    QDialog::accept();
}

void TfrmGrupaProp::reject()
{
    // Undoes an insert made by this dialog; a group that existed before is not deleted. The dialog
    // closes even when the delete fails, after showing the message.
    if (m_postedIns) {
        try {
            DeleteGroup(m_env.Db, m_group.id);
        } catch (const KvError& e) {
            error(e.message());
        }
        // The key no longer stands for a group to be used, so the record goes back to the unsaved
        // state.
        m_group.id = -1;
    }
    m_closing = true;
    QDialog::reject();
}

void TfrmGrupaProp::closeEvent(QCloseEvent* event)
{
    // Only "OK" and "Anuluj" close the dialog.
    if (!m_closing)
        event->ignore();
    else
        QDialog::closeEvent(event);
}
