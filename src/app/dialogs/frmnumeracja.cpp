/*
 * Lets the user manage document numbering schemes: a grid lists them, and a second dialog edits
 * one at a time. In the edit dialog every field change goes straight into a TNumerEditor, which
 * holds the working row and supplies the preview, so the widgets are only a view of it. OK hands
 * that row to the shared TNumbering; the list window then reloads its grid and selects the stored
 * scheme. The list window's buttons and double-clicks run through one wrapper that turns a KvError
 * into a message box.
 */
#include "app/dialogs/frmnumeracja.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/widgets/messagedlg.h"
#include "document/kverror.h"

namespace {

// An unset value becomes an empty field, while a stored 0 stays visible as "0", so the two remain
// distinguishable on the advanced page.
QString optionalText(const std::optional<int>& v)
{
    return v ? QString::number(*v) : QString();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Edit dialog

TfrmNumerEdit::TfrmNumerEdit(TNumbering& numbering, const TNumerRow& row, bool isNew, QWidget* parent,
                             const QDate& today)
    : QDialog(parent), m_numbering(numbering), m_editor(row, isNew, today)
{
    setObjectName(QStringLiteral("TfrmNumerEdit"));
    setWindowTitle(m_editor.Caption());
    // The fields are filled from the editor's row rather than from the `row` argument, so the
    // dialog starts from the state the editor will later change and store.
    const TNumerRow& r = m_editor.Row();

    m_pages = new QTabWidget(this);

    // --- Ustawienia ---
    auto* basic = new QWidget(m_pages);
    auto* form = new QFormLayout;
    m_symbol = new QLineEdit(r.symbol, basic);
    m_symbol->setObjectName(QStringLiteral("edSymbol"));
    m_opis = new QLineEdit(r.opis, basic);
    m_opis->setObjectName(QStringLiteral("edOpis"));
    m_prefix = new QLineEdit(r.prefix, basic);
    m_prefix->setObjectName(QStringLiteral("edPrefix"));
    m_counter = new QSpinBox(basic);
    m_counter->setObjectName(QStringLiteral("edNumer"));
    m_counter->setRange(TNumerEditor::MinCounter, TNumerEditor::MaxCounter);
    // All starting values are set before the change signals are connected further down. If
    // valueChanged were already connected, filling this box could call SetCounter, which moves the
    // period of the last document although the user has changed nothing.
    m_counter->setValue(std::clamp(r.numer, TNumerEditor::MinCounter, TNumerEditor::MaxCounter));
    m_size = new QSpinBox(basic);
    m_size->setObjectName(QStringLiteral("edSize"));
    m_size->setRange(TNumerEditor::MinSize, TNumerEditor::MaxSize);
    m_size->setValue(std::clamp(r.size, TNumerEditor::MinSize, TNumerEditor::MaxSize));
    m_sufix = new QLineEdit(r.sufix, basic);
    m_sufix->setObjectName(QStringLiteral("edSufix"));
    form->addRow(QStringLiteral("Symbol:"), m_symbol);
    form->addRow(QStringLiteral("Opis:"), m_opis);
    form->addRow(QStringLiteral("Przedrostek:"), m_prefix);
    form->addRow(QStringLiteral("Numer bieżący:"), m_counter);
    form->addRow(QStringLiteral("Pole numeru:"), m_size);
    form->addRow(QStringLiteral("Przyrostek:"), m_sufix);

    auto* reset = new QGroupBox(QStringLiteral("Kasuj numerację na początku..."), basic);
    auto* resetLayout = new QHBoxLayout(reset);
    m_resetMonth = new QCheckBox(QStringLiteral("miesiąca"), reset);
    m_resetMonth->setObjectName(QStringLiteral("cbResetMonth"));
    m_resetMonth->setChecked(r.reset_month);
    m_resetYear = new QCheckBox(QStringLiteral("roku"), reset);
    m_resetYear->setObjectName(QStringLiteral("cbResetYear"));
    m_resetYear->setChecked(r.reset_year);
    resetLayout->addWidget(m_resetMonth);
    resetLayout->addWidget(m_resetYear);
    resetLayout->addStretch(1);

    auto* help = new QLabel(TNumerEditor::PlaceholderHelp(), basic);
    help->setObjectName(QStringLiteral("lbHelp"));
    help->setWordWrap(true);
    help->setTextFormat(Qt::PlainText);

    auto* previewRow = new QHBoxLayout;
    auto* previewCaption = new QLabel(QStringLiteral("Kolejny numer:"), basic);
    m_preview = new QLabel(basic);
    m_preview->setObjectName(QStringLiteral("lbKolejnyNumer"));
    // The prefix and suffix are free text. As plain text a prefix such as "<b>" is shown
    // literally; with automatic format detection the label could take it for markup and hide it.
    m_preview->setTextFormat(Qt::PlainText);
    m_preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = m_preview->font();
    bold.setBold(true);
    m_preview->setFont(bold);
    previewRow->addWidget(previewCaption);
    previewRow->addWidget(m_preview, 1);

    auto* basicLayout = new QVBoxLayout(basic);
    basicLayout->addLayout(form);
    basicLayout->addWidget(reset);
    basicLayout->addWidget(help);
    basicLayout->addLayout(previewRow);
    basicLayout->addStretch(1);
    m_pages->addTab(basic, QStringLiteral("Ustawienia"));

    // --- Zaawansowane ---
    auto* adv = new QWidget(m_pages);
    auto* note = new QLabel(TNumerEditor::AdvancedNote(), adv);
    note->setWordWrap(true);
    auto* period = new QGroupBox(QStringLiteral("Miesiąc i rok wystawienia ostatniego dokumentu"), adv);
    auto* periodLayout = new QFormLayout(period);
    m_lastMonth = new QLineEdit(period);
    m_lastMonth->setObjectName(QStringLiteral("edLastMonth"));
    // QLineEdit does not take ownership of a validator, so the edit is passed as its parent to
    // have it deleted along. The range stops input such as "13", but an empty field or a lone "-"
    // is still possible while typing, and textEdited passes those texts on to the editor as well.
    m_lastMonth->setValidator(new QIntValidator(-1, 12, m_lastMonth));
    m_lastYear = new QLineEdit(period);
    m_lastYear->setObjectName(QStringLiteral("edLastYear"));
    m_lastYear->setValidator(new QIntValidator(-1, 9999, m_lastYear));
    // Short numbers: short boxes.
    const int narrow = m_lastYear->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 16;
    m_lastMonth->setMaximumWidth(narrow);
    m_lastYear->setMaximumWidth(narrow);
    periodLayout->addRow(QStringLiteral("Miesiąc:"), m_lastMonth);
    periodLayout->addRow(QStringLiteral("Rok:"), m_lastYear);
    auto* prevForm = new QFormLayout;
    m_lastMonthNum = new QLineEdit(adv);
    m_lastMonthNum->setObjectName(QStringLiteral("edLastMonthNum"));
    m_lastMonthNum->setValidator(new QIntValidator(0, TNumerEditor::MaxCounter, m_lastMonthNum));
    m_lastMonthNum->setMaximumWidth(narrow + 40);
    prevForm->addRow(QStringLiteral("Numer z poprzedniego miesiąca:"), m_lastMonthNum);
    auto* advLayout = new QVBoxLayout(adv);
    advLayout->addWidget(note);
    advLayout->addWidget(period);
    advLayout->addLayout(prevForm);
    advLayout->addStretch(1);
    m_pages->addTab(adv, QStringLiteral("Zaawansowane"));
    // This needs all three advanced fields to exist, so it comes after the page is built.
    showAdvanced();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Anuluj"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmNumerEdit::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmNumerEdit::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(buttons);

    // Every edit updates the preview at once.
    connect(m_symbol, &QLineEdit::textChanged, this, [this](const QString& v) { m_editor.SetSymbol(v); });
    // Like the symbol above, the description is passed to the editor without redrawing the
    // preview; the handlers from the prefix onwards do both.
    connect(m_opis, &QLineEdit::textChanged, this, [this](const QString& v) { m_editor.SetOpis(v); });
    connect(m_prefix, &QLineEdit::textChanged, this, [this](const QString& v) {
        m_editor.SetPrefix(v);
        refreshPreview();
    });
    connect(m_sufix, &QLineEdit::textChanged, this, [this](const QString& v) {
        m_editor.SetSufix(v);
        refreshPreview();
    });
    connect(m_size, &QSpinBox::valueChanged, this, [this](int v) {
        m_editor.SetSize(v);
        refreshPreview();
    });
    // A changed counter applies from the current month: the advanced page shows the moved period.
    connect(m_counter, &QSpinBox::valueChanged, this, [this](int v) {
        // The order matters: SetCounter changes the row first, then showAdvanced copies the period
        // from that row into the fields, and the preview is drawn last from the finished state.
        m_editor.SetCounter(v);
        showAdvanced();
        refreshPreview();
    });
    connect(m_resetMonth, &QCheckBox::toggled, this, [this](bool v) {
        m_editor.SetResetMonth(v);
        refreshPreview();
    });
    connect(m_resetYear, &QCheckBox::toggled, this, [this](bool v) {
        m_editor.SetResetYear(v);
        refreshPreview();
    });
    // textEdited fires for typing but not for setText. With textChanged, showAdvanced filling
    // these three fields would send their texts back into the editor as if the user had entered
    // them, one field at a time.
    connect(m_lastMonth, &QLineEdit::textEdited, this, [this](const QString& v) {
        m_editor.SetLastMonthText(v);
        refreshPreview();
    });
    connect(m_lastYear, &QLineEdit::textEdited, this, [this](const QString& v) {
        m_editor.SetLastYearText(v);
        refreshPreview();
    });
    connect(m_lastMonthNum, &QLineEdit::textEdited, this, [this](const QString& v) {
        m_editor.SetLastMonthNumText(v);
        refreshPreview();
    });
    // No handler has run yet, so the first preview has to be requested here; otherwise the label
    // would stay blank until the first edit.
    refreshPreview();
    // Only the width has a minimum: a size hint of 380 by 420 becomes 440 by 420, and the height
    // always follows the hint.
    resize(sizeHint().expandedTo(QSize(440, 0)));
}

// Copies the period and the previous month's number from the editor's row into the advanced
// fields. It overwrites what they show, so call it only after the editor has taken the latest
// input.
void TfrmNumerEdit::showAdvanced()
{
    const TNumerRow& r = m_editor.Row();
    m_lastMonth->setText(optionalText(r.last_month));
    m_lastYear->setText(optionalText(r.last_year));
    m_lastMonthNum->setText(optionalText(r.last_month_num));
}

void TfrmNumerEdit::refreshPreview()
{
    m_preview->setText(m_editor.Preview());
}

// Stores through the editor before closing. On a KvError the early return skips QDialog::accept,
// so the dialog stays open with the entries intact and the user can correct them or cancel.
void TfrmNumerEdit::accept()
{
    try {
        m_editor.Accept(m_numbering);
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, QString(), mbOK, this);
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------
// Schemes window

TfrmNumeracja::TfrmNumeracja(const QSqlDatabase& db, QWidget* parent)
    : QDialog(parent), m_numbering(std::make_unique<TNumbering>(db))
{
    setObjectName(QStringLiteral("TfrmNumeracja"));
    setWindowTitle(TNumberingList::Caption());
    // The list is built on *m_numbering, so that object must be created first. Members are
    // destroyed in reverse order of declaration, which makes m_list go before the numbering it was
    // given.
    m_list = std::make_unique<TNumberingList>(*m_numbering);

    m_grid = new QTableWidget(0, 4, this);
    m_grid->setObjectName(QStringLiteral("grdNumer"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Numer"), QStringLiteral("Symbol"),
                                       QStringLiteral("Następny nowy dokument")});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // In-place editing is off, so a double-click opens the edit dialog instead of a cell editor,
    // and the grid changes only through Reload.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_grid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_grid->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] { guarded([this] { Edit(); }); });
    connect(m_grid, &QTableWidget::itemSelectionChanged, this, [this] { updateButtons(); });

    m_add = new QPushButton(QStringLiteral("&Dodaj"), this);
    m_add->setObjectName(QStringLiteral("btnAdd"));
    m_edit = new QPushButton(QStringLiteral("&Edytuj"), this);
    m_edit->setObjectName(QStringLiteral("btnEdit"));
    m_delete = new QPushButton(QStringLiteral("&Usuń"), this);
    m_delete->setObjectName(QStringLiteral("btnDelete"));
    auto* help = new QPushButton(QStringLiteral("&Pomoc"), this);
    auto* close = new QPushButton(QStringLiteral("&Zamknij"), this);
    connect(m_add, &QPushButton::clicked, this, [this] { guarded([this] { Add(); }); });
    connect(m_edit, &QPushButton::clicked, this, [this] { guarded([this] { Edit(); }); });
    connect(m_delete, &QPushButton::clicked, this, [this] { guarded([this] { Delete(); }); });
    // ShowHelp is installed from outside and may be empty; calling an empty std::function would
    // throw, so the button then does nothing.
    connect(help, &QPushButton::clicked, this, [this] {
        if (ShowHelp)
            ShowHelp(TNumberingList::HelpPage());
    });
    // Add, edit and delete each take effect at once, so closing has nothing left to confirm or
    // undo and simply accepts.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* side = new QVBoxLayout;
    side->addWidget(m_add);
    side->addWidget(m_edit);
    side->addWidget(m_delete);
    side->addStretch(1);
    side->addWidget(help);
    side->addWidget(close);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(side);
    resize(720, 380);

    // This must come last: Reload ends in updateButtons, which uses m_edit and m_delete, and its
    // selection changes reach the same method through the signal connected above.
    Reload();
}

// Deleting the unique_ptr members requires TNumbering and TNumberingList to be complete types at
// this point.
TfrmNumeracja::~TfrmNumeracja() = default;

// Takes the id from the item data in column 0, not from the displayed text. The check for a
// missing item matters during Reload, where new rows exist before their items do and a selection
// signal can lead here.
int TfrmNumeracja::CurrentNumId() const
{
    const int row = m_grid->currentRow();
    if (row < 0 || !m_grid->item(row, 0))
        return -1;
    return m_grid->item(row, 0)->data(Qt::UserRole).toInt();
}

// An id that is not in the grid leaves the selection as it was. Column 0 is read without a null
// check, so every row must already be filled, which is why Reload calls this after its loop.
void TfrmNumeracja::SelectNumId(int numId)
{
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        if (m_grid->item(r, 0)->data(Qt::UserRole).toInt() == numId) {
            m_grid->selectRow(r);
            // CurrentNumId looks at the current cell, not at the selection, so both are moved to
            // the same row.
            m_grid->setCurrentCell(r, 0);
            return;
        }
    }
}

void TfrmNumeracja::Reload()
{
    // The id has to be read before the rows are cleared, because it comes from the grid itself.
    const int keep = CurrentNumId();
    const QList<TNumberingListRow> rows = m_list->Rows();
    // Dropping to zero rows first removes the old items and the current cell. Without it the old
    // current row could survive and point at a different scheme after the refill.
    m_grid->setRowCount(0);
    m_grid->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const TNumberingListRow& r = rows[i];
        auto* id = new QTableWidgetItem(QString::number(r.row.num_id));
        id->setData(Qt::UserRole, r.row.num_id);
        id->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* numer = new QTableWidgetItem(QString::number(r.row.numer));
        numer->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grid->setItem(i, 0, id);
        m_grid->setItem(i, 1, numer);
        m_grid->setItem(i, 2, new QTableWidgetItem(r.row.symbol));
        m_grid->setItem(i, 3, new QTableWidgetItem(r.C_przyklad));
    }
    if (keep >= 0)
        SelectNumId(keep);
    // This is reached on the first load or when the kept scheme has gone. After scheme 7 is
    // deleted, keep is 7, SelectNumId finds no match, and the first row becomes current; an empty
    // table stays without a current row.
    if (CurrentNumId() < 0 && m_grid->rowCount() > 0) {
        m_grid->selectRow(0);
        m_grid->setCurrentCell(0, 0);
    }
    // An explicit call is needed because an empty table may give no selection signal, and the
    // buttons must still be set.
    updateButtons();
}

// Both buttons need permission from the list and a current scheme, so an empty grid disables them.
void TfrmNumeracja::updateButtons()
{
    m_edit->setEnabled(m_list->CanEdit() && CurrentNumId() >= 0);
    m_delete->setEnabled(m_list->CanDelete() && CurrentNumId() >= 0);
}

bool TfrmNumeracja::runEditor(const TNumerRow& row, bool isNew)
{
    TfrmNumerEdit dlg(*m_numbering, row, isNew, this);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // The id is read from the editor's row after the dialog has stored it, not from the `row`
    // argument. Reload alone would keep the previously current scheme, so the stored one is
    // selected explicitly afterwards.
    const int id = dlg.Editor().Row().num_id;
    Reload();
    SelectNumId(id);
    return true;
}

void TfrmNumeracja::Add()
{
    runEditor(TNumberingList::NewRow(), true);
}

void TfrmNumeracja::Edit()
{
    // Without a matching scheme the pointer is null and the edit ends quietly.
    const TNumerRow* found = m_numbering->Find(CurrentNumId());
    if (!found)
        return;
    const TNumerRow row = *found; // the list is read again after the edit
    runEditor(row, false);
}

// Only KvError is caught, so actions passed here have to report their failures as that type. Add,
// Edit and Delete do not catch it themselves; code calling them directly must handle it.
void TfrmNumeracja::guarded(const std::function<void()>& action)
{
    // Nothing may throw across the event loop: a database failure is shown here.
    try {
        action();
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, QString(), mbOK, this);
    }
}

void TfrmNumeracja::Delete()
{
    const int id = CurrentNumId();
    if (id < 0)
        return;
    if (bsMessageDlg(TNumberingList::DeleteQuestion(), mtConfirmation, QString(), mbYesNo, this) != mrYes)
        return;
    // If this throws, Reload is skipped and the grid keeps its rows while guarded shows the
    // message.
    m_list->Delete(id);
    Reload();
}
