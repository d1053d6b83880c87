/*
 * Shows the settings of three lists in tables, one tab per list, and lets the user edit or delete
 * the chosen row. The tab number picks the model, the view and, through listOf, the list, so these
 * must keep one order. Editing opens a dialog that loads the item into the page for its type and
 * writes the result back through the model; once it is accepted, the window saves the list. Refill
 * brings the models up to date when the window is built or shown and, while the refresh button is
 * down, on every timer tick.
 */
#include "app/maintenance/frmsettinspector.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/widgets/messagedlg.h"
#include "document/kverror.h"
#include "document/variablelist.h"
#include "document/xmlvalues.h"
#include "storage/settingscatalogue.h"
#include "storage/settingsinspectormodel.h"
#include "storage/settingsmanager.h"

namespace {
// Indexes into the stacked widget, in the order in which the TfrmSettEdit constructor adds its
// pages. A page inserted there needs its value at the same place here, or typeChanged shows the
// wrong editor.
enum Page { pgEmpty, pgText, pgDate, pgBool, pgBinary };
}

// ---------------------------------------------------------------------------------------------

TfrmSettEdit::TfrmSettEdit(TSettingsInspectorModel& model, int row, QWidget* parent)
    : QDialog(parent), m_model(model), m_row(row)
{
    setObjectName(QStringLiteral("TfrmSettEdit"));
    setWindowTitle(QStringLiteral("Edycja zmiennej"));
    // May be null; the loading below is then skipped and the fields keep their defaults.
    const TData* item = model.ItemAt(row);
    auto* l = new QVBoxLayout(this);
    auto* caption = new QLabel(model.EditCaption(row), this);
    QFont f = caption->font();
    f.setBold(true);
    caption->setFont(f);
    l->addWidget(caption);
    m_type = new QComboBox(this);
    m_type->addItems(TSettingsInspectorModel::TypeCaptions());
    l->addWidget(m_type);

    m_pages = new QStackedWidget(this);
    m_pages->addWidget(new QWidget(m_pages)); // empty
    m_text = new QLineEdit(m_pages);
    m_pages->addWidget(m_text);
    auto* datePage = new QWidget(m_pages);
    auto* df = new QFormLayout(datePage);
    m_date = new QDateEdit(datePage);
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_withTime = new QCheckBox(QStringLiteral("Czas"), datePage);
    m_time = new QTimeEdit(datePage);
    m_time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(m_withTime);
    timeRow->addWidget(m_time, 1);
    // The day count is only another way to enter the date: typing here sets the date and time
    // fields, and TryStore reads those alone.
    m_days = new QLineEdit(datePage);
    m_days->setPlaceholderText(QStringLiteral("liczba dni od 1899-12-30"));
    df->addRow(QStringLiteral("Data"), m_date);
    df->addRow(timeRow);
    df->addRow(QStringLiteral("Dni"), m_days);
    m_pages->addWidget(datePage);
    m_bool = new QCheckBox(QStringLiteral("Prawda"), m_pages);
    m_pages->addWidget(m_bool);
    m_binary = new QPlainTextEdit(m_pages);
    m_binary->setReadOnly(true);
    m_pages->addWidget(m_binary);
    l->addWidget(m_pages);
    connect(m_withTime, &QCheckBox::toggled, m_time, &QWidget::setEnabled);
    // textEdited fires for typing but not for setText, so filling the field below does not send
    // the rounded number back into the date and time.
    connect(m_days, &QLineEdit::textEdited, this, &TfrmSettEdit::daysEdited);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Anuluj"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmSettEdit::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    l->addWidget(buttons);

    if (item) {
        const TDataType type = item->SType();
        m_type->setCurrentIndex(TSettingsInspectorModel::ChoiceOfType(type));
        const QString value = TSettingsInspectorModel::ValueText(*item);
        switch (type) {
        case stBool:
            m_bool->setChecked(item->GetAsBoolean());
            break;
        case stDateTime: {
            const QDateTime dt = item->GetAsQDateTime();
            m_date->setDate(dt.date());
            m_time->setTime(dt.time());
            // Midnight stands for a date without a time: 2024-05-01 00:00 leaves the box clear,
            // 2024-05-01 08:30 ticks it.
            m_withTime->setChecked(dt.time() != QTime(0, 0));
            // Six decimals are fine enough for seconds: 0.000001 day is about 0.09 s, while one
            // second is about 0.0000116 day.
            m_days->setText(QString::number(item->GetAsDateTime(), 'f', 6));
            break;
        }
        case stBinary:
            m_binary->setPlainText(value);
            break;
        case stEmpty:
            break;
        default:
            m_text->setText(value);
        }
        // For the other types the date page starts at today, so switching the type to a date
        // offers a usable value.
        if (type != stDateTime) {
            m_date->setDate(QDate::currentDate());
            m_withTime->setChecked(false);
        }
    }
    // toggled fires only on a change, so a box that stayed clear would leave the time field
    // enabled without this line.
    m_time->setEnabled(m_withTime->isChecked());
    // Connected only after the fields are filled; the direct call then picks the page once, even
    // when the index never changed.
    connect(m_type, &QComboBox::currentIndexChanged, this, &TfrmSettEdit::typeChanged);
    typeChanged();
    resize(420, sizeHint().height());
}

// Only the visible page changes, so text typed for one type is still there after switching away
// and back.
void TfrmSettEdit::typeChanged()
{
    switch (TSettingsInspectorModel::TypeOfChoice(m_type->currentIndex())) {
    case stEmpty:
        m_pages->setCurrentIndex(pgEmpty);
        break;
    case stDateTime:
        m_pages->setCurrentIndex(pgDate);
        break;
    case stBool:
        m_pages->setCurrentIndex(pgBool);
        break;
    case stBinary:
        m_pages->setCurrentIndex(pgBinary);
        break;
    default:
        m_pages->setCurrentIndex(pgText);
    }
}

// Reads the day count by the default locale first and in the C format second. With a Polish
// default locale 1,5 passes the first and 1.5 the second, and both give 1899-12-31 12:00. Empty or
// half-typed text leaves the date and time as they were.
void TfrmSettEdit::daysEdited(const QString& text)
{
    bool ok = false;
    const double days = QLocale().toDouble(text, &ok);
    const double d = ok ? days : text.toDouble(&ok);
    if (!ok)
        return;
    // A throwaway item does the conversion, so a day count means the same here as in a stored
    // item.
    TData probe(QStringLiteral("x"));
    probe.SetDateTime(d);
    const QDateTime dt = probe.GetAsQDateTime();
    if (!dt.isValid())
        return;
    m_date->setDate(dt.date());
    m_time->setTime(dt.time());
    m_withTime->setChecked(dt.time() != QTime(0, 0));
}

// Goes by the type chosen in the box, not the one the item had, so storing can change the type as
// well. A KvError from the model ends here as a message.
bool TfrmSettEdit::TryStore()
{
    const TDataType type = TSettingsInspectorModel::TypeOfChoice(m_type->currentIndex());
    try {
        switch (type) {
        case stBinary:
            break; // shown, never edited
        case stBool:
            m_model.StoreBool(m_row, m_bool->isChecked());
            break;
        case stDateTime:
            // Mirrors the loading: without "Czas" the time is stored as midnight, which shows as a
            // clear box next time.
            m_model.StoreDateTime(m_row, QDateTime(m_date->date(), m_withTime->isChecked() ? m_time->time() : QTime(0, 0)));
            break;
        default:
            m_model.StoreValue(m_row, type, type == stEmpty ? QString() : m_text->text());
        }
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, QString(), mbOK, this);
        return false;
    }
    return true;
}

// The dialog ends as Accepted only after TryStore succeeded, and EditSelected saves the list on
// that result.
void TfrmSettEdit::accept()
{
    if (TryStore())
        QDialog::accept();
}

// ---------------------------------------------------------------------------------------------

TfrmSettInspector::TfrmSettInspector(TDbSettingsManager& settings, QWidget* parent)
    : QWidget(parent, Qt::Window), m_settings(settings)
{
    setObjectName(QStringLiteral("TfrmSettInspector"));
    setWindowTitle(QStringLiteral("Settings Inspector"));
    auto* l = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    // Same order as the cases of listOf; a swapped name would label the wrong list.
    const QStringList names = {QStringLiteral("DbMain"), QStringLiteral("RegMain"), QStringLiteral("RegForms")};
    for (int i = 0; i < 3; ++i) {
        m_models[i] = new TSettingsInspectorModel(this);
        m_views[i] = new QTableView(m_tabs);
        m_views[i]->setObjectName(QStringLiteral("grd") + names.at(i));
        m_views[i]->setModel(m_models[i]);
        m_views[i]->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_views[i]->setSelectionMode(QAbstractItemView::SingleSelection);
        m_views[i]->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_views[i]->setAlternatingRowColors(true);
        m_views[i]->verticalHeader()->hide();
        m_views[i]->verticalHeader()->setDefaultSectionSize(m_views[i]->fontMetrics().height() + 6);
        m_views[i]->horizontalHeader()->setStretchLastSection(true);
        m_views[i]->setColumnWidth(0, 260);
        connect(m_views[i], &QTableView::doubleClicked, this, [this] { EditSelected(); });
        m_tabs->addTab(m_views[i], names.at(i));
    }
    l->addWidget(m_tabs, 1);
    auto* buttons = new QHBoxLayout;
    auto* edit = new QPushButton(QStringLiteral("Edytuj"), this);
    edit->setObjectName(QStringLiteral("btnEdit"));
    connect(edit, &QPushButton::clicked, this, &TfrmSettInspector::EditSelected);
    auto* del = new QPushButton(QStringLiteral("Usuń"), this);
    del->setObjectName(QStringLiteral("btnDelete"));
    connect(del, &QPushButton::clicked, this, &TfrmSettInspector::DeleteSelected);
    m_refresh = new QToolButton(this);
    m_refresh->setObjectName(QStringLiteral("btnRefresh"));
    m_refresh->setText(QStringLiteral("Odświeżanie"));
    m_refresh->setCheckable(true);
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &TfrmSettInspector::Refill);
    // Pressing the button refills at once instead of waiting a second for the first tick;
    // releasing it stops the timer.
    connect(m_refresh, &QToolButton::toggled, this, [this](bool on) {
        if (on) {
            Refill();
            m_timer->start();
        } else {
            m_timer->stop();
        }
    });
    buttons->addWidget(edit);
    buttons->addWidget(del);
    buttons->addStretch(1);
    buttons->addWidget(m_refresh);
    auto* close = new QPushButton(QStringLiteral("Zamknij"), this);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(close);
    l->addLayout(buttons);
    resize(640, 520);
    Refill();
}

// Asks the manager anew on every call, so a database list that came or went is noticed. A number
// outside 0 to 2 gives null.
TVariableList* TfrmSettInspector::listOf(int page) const
{
    switch (page) {
    case 0:
        return m_settings.DbMainIfOpen();
    case 1:
        return &m_settings.RegMain();
    case 2:
        return &m_settings.RegForms();
    }
    return nullptr;
}

// A list pointer that differs from the model's means the list was replaced, so the model gets the
// new one together with the secret names; otherwise the model only re-reads the list it has.
void TfrmSettInspector::Refill()
{
    const QStringList secrets = SecretSettingNames();
    for (int i = 0; i < 3; ++i) {
        TVariableList* list = listOf(i);
        if (m_models[i]->List() != list)
            m_models[i]->SetList(list, secrets);
        else
            m_models[i]->Refill();
    }
}

void TfrmSettInspector::showEvent(QShowEvent* event)
{
    Refill();
    QWidget::showEvent(event);
}

// The row in the tab at the front, or -1 when nothing is current there.
int TfrmSettInspector::currentRow() const
{
    const QModelIndex i = m_views[m_tabs->currentIndex()]->currentIndex();
    return i.isValid() ? i.row() : -1;
}

// Does nothing when the page has no list at the moment. A failed save is reported, but the edit is
// not undone here.
void TfrmSettInspector::saveList(int page)
{
    if (TVariableList* list = listOf(page)) {
        try {
            list->Save();
        } catch (const KvError& e) {
            bsMessageDlg(e.message(), mtError, QString(), mbOK, this);
        }
    }
}

// The page is taken before the dialog opens, so the list saved afterwards is the one that was
// edited. Without a current row or an item behind it nothing happens.
void TfrmSettInspector::EditSelected()
{
    const int page = m_tabs->currentIndex();
    const int row = currentRow();
    if (row < 0 || !m_models[page]->ItemAt(row))
        return;
    TfrmSettEdit dlg(*m_models[page], row, this);
    if (dlg.exec() == QDialog::Accepted)
        saveList(page);
}

void TfrmSettInspector::DeleteSelected()
{
    const int page = m_tabs->currentIndex();
    const int row = currentRow();
    if (row < 0 || !m_models[page]->ItemAt(row))
        return;
    // Runs as a button's slot, so a KvError must be caught here and not reach the event loop.
    try {
        m_models[page]->DeleteItem(row);
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, QString(), mbOK, this);
    }
}
