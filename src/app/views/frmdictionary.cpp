/*
 * Shows one small dictionary table in a modal window with a grid, lets the user add, edit, delete
 * or pick rows, and keeps window bounds and column layout between runs. The dictionary's
 * description supplies columns and permissions, and one column index serves the description, the
 * grid and a row's values alike. Reload copies the database rows into m_rows and the grid, so a
 * grid row number is also an index into m_rows. Changes go to the database first and come back
 * through Reload, after which updateActions sets which actions are enabled. RunDictionaryWindow
 * wraps the modal run with restoring and saving.
 */
#include "app/views/frmdictionary.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/widgets/messagedlg.h"
#include "document/kverror.h"
#include "document/money.h"
#include "document/textutils.h"
#include "storage/regsettings.h"
#include "storage/settingsmanager.h"
#include "storage/sqlquery.h"

namespace {

// Gives a value the form the user reads. Only two VAT columns need converting; the rest use the
// variant's own text. runEditor calls it too, so the rate field opens with the same comma notation
// as the grid.
QString cellText(TDictKind kind, const TDictColumn& c, const QVariant& v)
{
    if (kind == TDictKind::Vat && c.name == QLatin1String("stawka"))
        return Money::fromReal(static_cast<long double>(v.toDouble())).toString(4, QLatin1Char(','));
    if (kind == TDictKind::Vat && c.name == QLatin1String("enabled"))
        return SqlBool(v) ? QStringLiteral("Tak") : QStringLiteral("Nie");
    return v.toString();
}

} // namespace

// Builds the grid, the actions and the buttons from the description. The database and the
// description are held by reference, so both must outlive the window.
TfrmDictionary::TfrmDictionary(QSqlDatabase& db, TDictKind kind, QWidget* parent)
    : QDialog(parent), m_db(db), m_kind(kind), m_desc(DictDesc(kind))
{
    setWindowTitle(m_desc.title);
    resize(760, 460);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(bar);

    m_grid = new QTableWidget(this);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setAlternatingRowColors(true);
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_grid->verticalHeader()->hide();
    // Bank and remark texts may run over several lines, so their rows get room for three and word
    // wrap. With a font height of 16 a tall row is 16 * 3 + 8 = 56 pixels and a normal one 24; the
    // height is fixed, so longer text is not shown in full.
    const bool tall = kind == TDictKind::Bank || kind == TDictKind::Uwaga;
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() * (tall ? 3 : 1) + 8);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->setWordWrap(tall);
    m_grid->setColumnCount(m_desc.columns.size());
    QStringList captions;
    for (const TDictColumn& c : m_desc.columns)
        captions << c.caption;
    m_grid->setHorizontalHeaderLabels(captions);
    // Columns not meant for the grid are hidden, not left out. Leaving them out would shift the
    // later columns and break the shared index between grid, description and row values.
    for (int c = 0; c < m_desc.columns.size(); ++c) {
        m_grid->setColumnHidden(c, !m_desc.columns.at(c).inGrid);
        m_grid->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    }
    m_grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_grid);

    // Each action is added twice: to the dialog, so its shortcut works whichever child has the
    // focus, and to the grid, whose context menu is made of the grid's own actions.
    const auto action = [&](const QString& text, QList<QKeySequence> keys, auto slot) {
        auto* a = new QAction(text, this);
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
        m_grid->addAction(a);
        return a;
    };
    m_choose = action(QStringLiteral("&Wybierz"), {}, [this] { choose(); });
    bar->addAction(m_choose);
    m_edit = action(QStringLiteral("&Edytuj"), {QKeySequence(Qt::CTRL | Qt::Key_Return)}, [this] { EditRow(); });
    m_add = action(QStringLiteral("&Dodaj"), {QKeySequence(Qt::Key_Insert)}, [this] { AddRow(); });
    m_delete = action(QStringLiteral("&Usuń"), {QKeySequence(Qt::CTRL | Qt::Key_Delete), QKeySequence(Qt::Key_Delete)},
                      [this] { DeleteRow(); });
    // Without the right to add and edit, both actions still exist but are invisible, which also
    // silences their shortcuts. They must exist, because updateActions and keyPressEvent use
    // m_edit without a null check.
    if (m_desc.canAddEdit) {
        bar->addAction(m_edit);
        bar->addAction(m_add);
    } else {
        m_edit->setVisible(false);
        m_add->setVisible(false);
    }
    bar->addAction(m_delete);
    QAction* copy = action(QStringLiteral("&Kopiuj"), {QKeySequence::Copy}, [this] {
        if (QTableWidgetItem* it = m_grid->currentItem())
            QApplication::clipboard()->setText(it->text());
    });
    bar->addAction(copy);
    bar->addSeparator();
    // Clamps the target, so stepping past either end stays on the last valid row: with 5 rows,
    // asking for row 5 gives 4 and -1 gives 0. An empty grid is left alone, since the clamp would
    // have no valid range. The slots below copy this lambda because they outlive the constructor.
    const auto move = [this](int row) {
        if (m_grid->rowCount() > 0)
            m_grid->setCurrentCell(qBound(0, row, m_grid->rowCount() - 1), qMax(0, m_grid->currentColumn()));
    };
    bar->addAction(action(QStringLiteral("Pierwszy"), {}, [move] { move(0); }));
    bar->addAction(action(QStringLiteral("Poprzedni"), {}, [this, move] { move(m_grid->currentRow() - 1); }));
    bar->addAction(action(QStringLiteral("Następny"), {}, [this, move] { move(m_grid->currentRow() + 1); }));
    bar->addAction(action(QStringLiteral("Ostatni"), {}, [this, move] { move(m_grid->rowCount() - 1); }));
    bar->addSeparator();
    bar->addAction(action(QStringLiteral("Pomoc"), {QKeySequence(Qt::Key_F1)}, [this] {
        if (ShowHelp)
            ShowHelp(m_desc.helpTopic);
    }));

    // When choosing is offered, a double click picks the row instead of editing it. EditRow still
    // checks whether this particular row may be changed.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] {
        if (m_choosing)
            choose();
        else if (m_desc.canAddEdit)
            EditRow();
    });
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this] { updateActions(); });

    m_chooseInfo = new QLabel(QStringLiteral("Aby wybrać tekst uwagi, zaznacz odpowiednią\n"
                                             "pozycję i kliknij \"Wybierz\" lub naciśnij Enter."),
                              this);
    layout->addWidget(m_chooseInfo);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(QStringLiteral("&Zamknij"), QDialogButtonBox::RejectRole);
    // An auto-default button with the focus would take Enter as a click and close the window.
    // Switched off, Enter is left to keyPressEvent.
    close->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // These two calls come last because they touch the actions and the label created above; Reload
    // ends in updateActions, which needs all three of m_edit, m_delete and m_choose.
    SetChoosing(false);
    Reload();
}

// The names are storage keys for bounds and column layout, so changing one loses what users have
// saved under it. The last kind leaves the switch and shares the final return, which gives every
// path a result.
QString TfrmDictionary::FormName(TDictKind kind)
{
    switch (kind) {
    case TDictKind::Vat: return QStringLiteral("TfrmStawki");
    case TDictKind::Waluta: return QStringLiteral("TfrmWaluty");
    case TDictKind::Jm: return QStringLiteral("TfrmJMiar");
    case TDictKind::FormaPlatn: return QStringLiteral("TfrmFormyPlatn");
    case TDictKind::Bank: return QStringLiteral("TfrmBanki");
    case TDictKind::Uwaga: break;
    }
    return QStringLiteral("TfrmUwagi");
}

// Walks the header by visual position and writes the logical column's name, so the order of the
// items is the order on screen. Columns a and b, 80 and 120 wide with b shown first, give
// "b:120;a:80".
QString TfrmDictionary::ColumnLayout() const
{
    QStringList items;
    const QHeaderView* h = m_grid->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!h->isSectionHidden(logical))
            items << m_desc.columns.at(logical).name + QLatin1Char(':') + QString::number(h->sectionSize(logical));
    }
    return items.join(QLatin1Char(';'));
}

// Applies a string made by ColumnLayout. Each usable item takes the next visual place, so
// "b:120;a:80" puts b at 0 and a at 1; a skipped item uses up no place, and shown columns that are
// not named end up behind the named ones.
void TfrmDictionary::RestoreColumnLayout(const QString& layout)
{
    QHeaderView* h = m_grid->horizontalHeader();
    int visual = 0;
    for (const QString& item : layout.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = item.section(QLatin1Char(':'), 0, 0);
        bool ok = false;
        const int width = item.section(QLatin1Char(':'), 1, 1).toInt(&ok);
        int logical = -1;
        for (int c = 0; c < m_desc.columns.size(); ++c)
            if (m_desc.columns.at(c).name == name && m_desc.columns.at(c).inGrid)
                logical = c;
        // Columns no longer shown, or widths that make no sense, are passed over.
        if (logical < 0 || !ok || width < 8 || width > 2000)
            continue;
        // A section sized to its contents would not keep a given width, so the mode has to change
        // before the resize.
        h->setSectionResizeMode(logical, QHeaderView::Interactive);
        h->resizeSection(logical, width);
        h->moveSection(h->visualIndex(logical), visual++);
    }
}

// The value filters what Reload fetches and is also handed to SaveDictRow when a row is stored.
void TfrmDictionary::SetTyp(int typ)
{
    m_typ = typ;
    Reload();
}

// Choosing works only for remarks; for any other kind the request is ignored. choose relies on
// this, as it reads fixed value positions.
void TfrmDictionary::SetChoosing(bool offered)
{
    m_choosing = offered && m_kind == TDictKind::Uwaga;
    m_choose->setVisible(m_choosing);
    m_chooseInfo->setVisible(m_choosing);
}

void TfrmDictionary::Reload()
{
    // The current row is read before the grid changes, and m_rows is replaced before setRowCount,
    // because a change of the current cell runs updateActions, which looks into m_rows.
    const int current = m_grid->currentRow();
    m_rows = LoadDictRows(m_db, m_kind, m_typ);
    m_grid->setRowCount(static_cast<int>(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r)
        for (int c = 0; c < m_desc.columns.size(); ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(cellText(m_kind, m_desc.columns.at(c), m_rows.at(r).values.value(c))));
    // Keeps the selection near where it was. After the last of 4 rows is deleted, current is 3 and
    // the clamp gives 2; on the first load current is -1 and row 0 is taken.
    if (!m_rows.isEmpty())
        m_grid->setCurrentCell(qBound(0, current, m_grid->rowCount() - 1), 0);
    // Needed even when the current cell did not move: the row's content may have changed, or the
    // grid may now be empty.
    updateActions();
}

// Besides greying out the buttons, this sets the state that EditRow, DeleteRow and keyPressEvent
// check as their permission. With no valid row, all three actions are disabled.
void TfrmDictionary::updateActions()
{
    const int row = m_grid->currentRow();
    const bool has = row >= 0 && row < m_rows.size();
    const bool changeable = has && DictRowChangeable(m_kind, m_rows.at(row));
    m_edit->setEnabled(changeable && m_desc.canAddEdit);
    m_delete->setEnabled(changeable);
    m_choose->setEnabled(has);
}

// Values 1 and 2 are taken as symbol and text, so this depends on the column order of the remarks
// description. Both are stored before accept, ready for the caller once exec returns.
void TfrmDictionary::choose()
{
    const int row = m_grid->currentRow();
    if (!m_choosing || row < 0 || row >= m_rows.size())
        return;
    m_chosenSymbol = m_rows.at(row).values.value(1).toString();
    m_chosenText = m_rows.at(row).values.value(2).toString();
    accept();
}

// Plain Enter is consumed even when there is nothing to do, so it never reaches QDialog's handling
// of default buttons. Enter with Ctrl is not caught here, being the shortcut of the edit action.
void TfrmDictionary::keyPressEvent(QKeyEvent* e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        if (m_choosing)
            choose();
        else if (m_edit->isEnabled())
            EditRow();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TfrmDictionary::AddRow()
{
    return m_desc.canAddEdit && runEditor(true);
}

bool TfrmDictionary::EditRow()
{
    return m_edit->isEnabled() && runEditor(false);
}

// Passing false for ask skips only the question; a row that may not be changed is still refused.
// The reload follows a failed delete too, so the grid shows what the database really holds.
void TfrmDictionary::DeleteRow(bool ask)
{
    const int row = m_grid->currentRow();
    if (!m_delete->isEnabled() || row < 0 || row >= m_rows.size())
        return;
    if (ask && bsMessageDlg(m_desc.deleteQuestion, mtConfirmation, m_desc.title, mbYesNo, this) != mrYes)
        return;
    try {
        DeleteDictRow(m_db, m_kind, m_rows.at(row).key);
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, m_desc.title, mbOK, this);
    }
    Reload();
}

// Builds an editor form from the description, lets SaveDictRow store the result and selects the
// stored row. When adding, key stays a null variant; when editing, it is the current row's key.
// Returns false on cancel or when there is no row to edit.
bool TfrmDictionary::runEditor(bool adding)
{
    const int row = m_grid->currentRow();
    QVariantList values;
    QVariant key;
    // One empty value per column comes first, so that the defaults below can be set by index.
    // Those indexes follow the column order of each description and must change along with it.
    if (adding) {
        for (int i = 0; i < m_desc.columns.size(); ++i)
            values << QVariant();
        if (m_kind == TDictKind::Vat)
            values[1] = true;
        if (m_kind == TDictKind::Bank)
            values[0] = QStringLiteral("Nowe konto");
        if (m_kind == TDictKind::Waluta) {
            // A new currency starts with the user's regional currency format.
            const TCurrencyFormat f = SystemCurrencyFormat();
            values[3] = f.Format;
            values[4] = f.NegFormat;
            values[5] = QString(f.ThousandSep);
            values[6] = QString(f.DecimalSep);
        }
    } else {
        if (row < 0 || row >= m_rows.size())
            return false;
        key = m_rows.at(row).key;
        values = m_rows.at(row).values;
        if (m_kind == TDictKind::Vat)
            values[0] = cellText(m_kind, m_desc.columns.at(0), values.at(0));
    }

    QDialog dlg(this);
    QString title;
    switch (m_kind) {
    case TDictKind::Vat:
        title = adding ? QStringLiteral("Dodaj nową stawkę VAT") : QStringLiteral("Edycja stawki VAT");
        break;
    case TDictKind::Waluta:
        title = adding || values.value(0).toString().isEmpty() ? QStringLiteral("Dane waluty") : values.value(0).toString();
        break;
    case TDictKind::Bank:
        title = adding || values.value(0).toString().isEmpty() ? QStringLiteral("Konto bankowe")
                                                               : QStringLiteral("Konto bankowe ") + values.value(0).toString();
        break;
    default:
        title = QStringLiteral("Tekst uwagi");
    }
    dlg.setWindowTitle(title);
    auto* form = new QFormLayout;
    // Holds one reader per column, in column order, so that the list collected on OK lines up with
    // the description.
    QList<std::function<QVariant()>> readers;
    static const QMap<QString, QString> labels = {
        {QStringLiteral("vat.stawka"), QStringLiteral("Wartość (np. 0,22)")},
        {QStringLiteral("vat.skrot"), QStringLiteral("Skrótowy opis stawki (np. 22%)")},
        {QStringLiteral("vat.opis"), QStringLiteral("Pełny opis stawki")},
        {QStringLiteral("waluta.oznaczenie"), QStringLiteral("Trzyliterowe oznaczenie (kod ISO)")},
        {QStringLiteral("waluta.symbol"), QStringLiteral("Symbol waluty (przy kwotach)")},
        {QStringLiteral("waluta.format"), QStringLiteral("Format liczb dodatnich")},
        {QStringLiteral("waluta.negformat"), QStringLiteral("Format liczb ujemnych")},
        {QStringLiteral("waluta.thousandsep"), QStringLiteral("Separator grupowania")},
        {QStringLiteral("uwaga.tekst"), QStringLiteral("Treść uwag")},
    };
    QWidget* focus = nullptr;
    QComboBox* posBox = nullptr;
    QComboBox* negBox = nullptr;
    QLineEdit* symbolEdit = nullptr;
    QLineEdit* decimalEdit = nullptr;
    for (int i = 0; i < m_desc.columns.size(); ++i) {
        const TDictColumn& c = m_desc.columns.at(i);
        const QString label = labels.value(m_desc.table + QLatin1Char('.') + c.name, c.caption);
        // A key the database assigns gets no field, but an empty reader still holds its place;
        // without it, every later value would move one column to the left.
        if (m_desc.autoKey && c.name == m_desc.keyColumn) {
            readers << [] { return QVariant(); };
            continue;
        }
        if (m_kind == TDictKind::Vat && c.name == QLatin1String("enabled")) {
            auto* box = new QCheckBox(QStringLiteral("Aktywna"), &dlg);
            box->setChecked(SqlBool(values.value(i)));
            form->addRow(QString(), box);
            readers << [box] { return QVariant(box->isChecked()); };
        } else if (m_kind == TDictKind::Waluta && (c.name == QLatin1String("format") || c.name == QLatin1String("negformat"))) {
            // The box stays empty here, as its choices depend on the symbol and separator fields,
            // which may not exist yet. The stored code waits in a property until rebuild fills the
            // list; the code is simply the position in it.
            auto* box = new QComboBox(&dlg);
            box->setObjectName(c.name == QLatin1String("format") ? QStringLiteral("cbxFormat") : QStringLiteral("cbxNegFormat"));
            (c.name == QLatin1String("format") ? posBox : negBox) = box;
            box->setProperty("code", values.value(i).toInt());
            form->addRow(label, box);
            readers << [box] { return QVariant(std::max(0, box->currentIndex())); };
        } else if (m_kind == TDictKind::Uwaga && c.name == QLatin1String("tekst")) {
            auto* edit = new QPlainTextEdit(values.value(i).toString(), &dlg);
            form->addRow(label, edit);
            focus = edit;
            readers << [edit] { return QVariant(edit->toPlainText()); };
        } else {
            auto* edit = new QLineEdit(values.value(i).toString(), &dlg);
            edit->setObjectName(QStringLiteral("edt_") + c.name);
            if (c.maxLength > 0)
                edit->setMaxLength(c.maxLength);
            if (m_kind == TDictKind::Waluta && c.name == QLatin1String("symbol"))
                symbolEdit = edit;
            if (m_kind == TDictKind::Waluta && c.name == QLatin1String("decimalsep"))
                decimalEdit = edit;
            form->addRow(label, edit);
            if (!focus)
                focus = edit;
            readers << [edit] { return QVariant(edit->text()); };
        }
    }
    if (posBox && negBox && symbolEdit && decimalEdit) {
        // The choices show amounts with the symbol and separator as typed so far; the chosen
        // positions stay.
        // Before a symbol is typed, the regional one shows where it goes.
        const QString regional = SystemCurrencyFormat().Symbol;
        // The position is read before clear, which resets it. On the first run the box is empty
        // and the stored code is used instead, clamped to the list: code 9 with 4 choices selects
        // 3.
        const auto rebuild = [posBox, negBox, symbolEdit, decimalEdit, regional] {
            const QString sym = symbolEdit->text().isEmpty() ? regional : DecodeAmpHex(symbolEdit->text());
            const QChar sep = decimalEdit->text().isEmpty() ? QLatin1Char(' ') : decimalEdit->text().at(0);
            for (QComboBox* box : {posBox, negBox}) {
                const int chosen = box->count() > 0 ? box->currentIndex() : box->property("code").toInt();
                box->clear();
                box->addItems(CurrencyPatternChoices(sym, sep, box == negBox));
                box->setCurrentIndex(qBound(0, chosen, box->count() - 1));
            }
        };
        rebuild();
        for (QLineEdit* e : {symbolEdit, decimalEdit})
            connect(e, &QLineEdit::textEdited, &dlg, rebuild);
    }
    auto* layout = new QVBoxLayout(&dlg);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(&dlg);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    QVariant stored;
    // OK does not close the editor by itself; only a successful save calls accept. Capturing by
    // reference works because exec below runs within this same function, while stored and readers
    // are still alive.
    connect(buttons, &QDialogButtonBox::accepted, &dlg, [&] {
        QVariantList edited;
        for (const auto& read : readers)
            edited << read();
        try {
            stored = SaveDictRow(m_db, m_kind, key, edited, m_typ);
            dlg.accept();
        } catch (const KvError& e) {
            // The typed values stay for correcting.
            bsMessageDlg(e.message(), mtError, title, mbOK, &dlg);
        }
    });
    if (focus)
        focus->setFocus();
    if (dlg.exec() != QDialog::Accepted)
        return false;
    Reload();
    // The row is looked up by key, since its position may have changed with the reload. If no row
    // has that key, the selection made by Reload stays.
    for (int r = 0; r < m_rows.size(); ++r)
        if (m_rows.at(r).key == stored)
            m_grid->setCurrentCell(r, 0);
    return true;
}

// The order matters: centring sets the position that LoadFormBounds receives along with the
// current size, and stored bounds, if there are any, then replace it. The dialog remains the
// caller's, so a chosen text can be read from it after the return.
int RunDictionaryWindow(TfrmDictionary& dlg, TSettingsManager& settings, const QString& iniFile, const QString& gridsKey)
{
    const QString name = TfrmDictionary::FormName(dlg.Kind());
    const QString gridKey = gridsKey + QLatin1Char('\\') + name + QStringLiteral("Grid");
    // A parent at left 100 and 1000 wide puts the 760 wide dialog at 100 + 240 / 2 = 220. Without
    // a parent the dialog is not moved here.
    if (QWidget* over = dlg.parentWidget() ? dlg.parentWidget()->window() : nullptr) {
        const QRect p = over->geometry();
        dlg.move(p.left() + (p.width() - dlg.width()) / 2, p.top() + (p.height() - dlg.height()) / 2);
    }
    const QScreen* screen = dlg.screen();
    const QRect desktop = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 900);
    if (const std::optional<QRect> r = settings.LoadFormBounds(name, dlg.geometry(), desktop, false))
        dlg.setGeometry(*r);
    try {
        TRegistry reg(iniFile);
        // When nothing has been stored yet, the key is missing and the columns keep the widths
        // that fit their contents.
        if (reg.KeyExists(gridKey)) {
            reg.OpenKey(gridKey);
            if (reg.ValueExists(QStringLiteral("Columns")))
                dlg.RestoreColumnLayout(reg.ReadString(QStringLiteral("Columns")));
        }
    } catch (const KvError&) {
        // A layout that cannot be read leaves the columns as they come.
    }
    const int result = dlg.exec();
    settings.SaveFormBounds(name, dlg.geometry());
    // Bounds and layout are saved whatever the result, cancel included. The registry file is
    // opened anew instead of being kept open while the dialog runs.
    try {
        TRegistry reg(iniFile);
        reg.OpenKey(gridKey);
        reg.WriteString(QStringLiteral("Columns"), dlg.ColumnLayout());
        reg.Flush();
    } catch (const KvError&) {
        // The layout is a convenience; the window closes anyway.
    }
    return result;
}
