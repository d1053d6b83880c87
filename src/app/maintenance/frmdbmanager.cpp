/*
 * Shows the defined connections in a list and runs the commands for the selected one: define,
 * edit, delete, open, back up, restore, copy and settings. The rows carry the definition names,
 * and each command looks its target up by that name, acts through TAnyDacModule and then refreshes
 * the list or the buttons as needed. Much depends on the module's main connection, which uses one
 * definition at a time: UpdateButtons compares it with the selection to decide what is enabled.
 * Copying takes two steps, with CopyContent storing the source name in m_source and PasteContent
 * using it later.
 */
#include "app/maintenance/frmdbmanager.h"

#include <QStyle>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/maintenance/frmconndef.h"
#include "app/widgets/messagedlg.h"
#include "document/kverror.h"
#include "storage/connection.h"
#include "storage/settingsmanager.h"

namespace {

// A definition whose driver is not known has a null Driver() and counts as not SQLite, so it is
// displayed as a server.
bool isSqlite(const TConnDef& def)
{
    return def.Driver() && def.Driver()->baseId == QLatin1String("SQLite");
}

} // namespace

// The buttons have to be created before the first Refill(), because that ends in UpdateButtons(),
// which takes them from m_buttons by name and uses the pointers without a check.
TfrmDbManager::TfrmDbManager(TAnyDacModule& module, TDbSettingsManager& settings, QWidget* parent)
    : QDialog(parent), m_module(module), m_settings(settings)
{
    setObjectName(QStringLiteral("TfrmDbManager"));
    setWindowTitle(QStringLiteral("Menadżer baz danych"));
    auto* layout = new QHBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstConnections"));
    m_list->setSpacing(2);
    m_list->setAlternatingRowColors(true);
    m_list->setMinimumSize(600, 320);
    m_list->setIconSize(QSize(32, 32));
    layout->addWidget(m_list, 1);
    auto* side = new QVBoxLayout;
    layout->addLayout(side);
    // Adds a button to the side column and connects it to a member function; a null slot would
    // leave the button without an action.
    auto add = [&](const QString& name, const QString& caption, void (TfrmDbManager::*slot)()) {
        QPushButton* b = addButton(name, caption);
        if (slot)
            connect(b, &QPushButton::clicked, this, slot);
        side->addWidget(b);
        return b;
    };
    add(QStringLiteral("New"), QStringLiteral("Nowe połączenie..."), &TfrmDbManager::NewConnection);
    add(QStringLiteral("Edit"), QStringLiteral("Edytuj połączenie..."), &TfrmDbManager::EditConnection);
    add(QStringLiteral("Delete"), QStringLiteral("Usuń połączenie"), &TfrmDbManager::DeleteConnection);
    side->addSpacing(8);
    add(QStringLiteral("OpenClose"), QStringLiteral("Otwórz połączenie"), &TfrmDbManager::OpenCloseConnection);
    side->addSpacing(8);
    add(QStringLiteral("Backup"), QStringLiteral("Utwórz kopię zapasową"), &TfrmDbManager::MakeBackup);
    add(QStringLiteral("Restore"), QStringLiteral("Przywróć z kopii zapasowej..."), &TfrmDbManager::RestoreBackup);
    add(QStringLiteral("Copy"), QStringLiteral("Kopiuj zawartość..."), &TfrmDbManager::CopyContent);
    add(QStringLiteral("Paste"), QStringLiteral("Wklej zawartość..."), &TfrmDbManager::PasteContent);
    side->addSpacing(8);
    add(QStringLiteral("Location"), QStringLiteral("Otwórz lokalizację plików..."), &TfrmDbManager::OpenFileLocation);
    add(QStringLiteral("Settings"), QStringLiteral("Ustawienia..."), &TfrmDbManager::DbSettings);
    side->addStretch(1);
    QPushButton* close = addButton(QStringLiteral("Close"), QStringLiteral("Zamknij"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    side->addWidget(close);

    connect(m_list, &QListWidget::currentRowChanged, this, &TfrmDbManager::UpdateButtons);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { EditConnection(); });
    Refill();
    // Starts on the first row and then moves to the definition of the main connection, if there is
    // one. Select() leaves the first row current when that name is not in the list.
    if (m_list->count() > 0) {
        const TDbConnection& main = m_module.MainADConnection();
        m_list->setCurrentRow(0);
        if (main.HasDef())
            Select(main.Def().Name());
    }
    UpdateButtons();
}

// The short name is the key in m_buttons, and with the prefix "btn" also the object name: "New"
// becomes "btnNew". The keys must match the strings used in UpdateButtons.
QPushButton* TfrmDbManager::addButton(const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QStringLiteral("btn") + name);
    // Keeps the Enter key in the list from pressing one of these buttons, which a dialog would
    // otherwise do with its auto-default button.
    b->setAutoDefault(false);
    m_buttons.insert(name, b);
    return b;
}

// For SQLite only the file name is shown, as the full path has its own line in ItemLines: position
// 2 with "/data/shop.sqlite" gives "2. shop.sqlite. " followed by the driver's name.
QString TfrmDbManager::ItemTitle(int position, const TConnDef& def)
{
    const QString name = isSqlite(def) ? QFileInfo(def.Database()).fileName() : def.Database();
    return QString::number(position) + QStringLiteral(". ") + name + QStringLiteral(". ") + GetHumanDriverName(def.Driver());
}

// The status line appears only for the definition that the main connection uses, so at most the
// rows with that name have a third line. "Otwarte" is added while that connection is open.
QStringList TfrmDbManager::ItemLines(const TConnDef& def) const
{
    QStringList lines;
    if (isSqlite(def)) {
        lines << QStringLiteral("Typ połączenia") + QStringLiteral(": ") + QStringLiteral("Plik lokalny");
        lines << QStringLiteral("Ścieżka") + QStringLiteral(": ") + QDir::toNativeSeparators(def.Database());
    } else {
        lines << QStringLiteral("Typ połączenia") + QStringLiteral(": ") + QStringLiteral("Serwer");
        lines << QStringLiteral("Serwer") + QStringLiteral(": ") + def.Server() + QStringLiteral(". ") +
                     QStringLiteral("Nazwa bazy") + QStringLiteral(": ") + def.Database();
    }
    TDbConnection& main = m_module.MainADConnection();
    if (main.HasDef() && main.Def().Name() == def.Name()) {
        QString status = QStringLiteral("Status połączenia") + QStringLiteral(": ") + QStringLiteral("Domyślne");
        if (main.Connected())
            status += QStringLiteral(", ") + QStringLiteral("Otwarte");
        lines << status;
    }
    return lines;
}

// Rebuilds all rows, since titles contain positions and the status lines change when a connection
// is opened or closed. The selection is kept by name, not by row, so it survives a shift of the
// rows.
void TfrmDbManager::Refill()
{
    const QString keep = SelectedName();
    m_list->clear();
    const TConnDefs& defs = m_module.ConnDefs();
    for (int i = 0; i < defs.Count(); ++i) {
        const TConnDef& def = defs.At(i);
        auto* item = new QListWidgetItem(ItemTitle(i + 1, def) + QLatin1Char('\n') + ItemLines(def).join(QLatin1Char('\n')),
                                         m_list);
        // The name is kept as item data because the visible text is only a description;
        // SelectedName() and Select() both rely on this role.
        item->setData(Qt::UserRole, def.Name());
        item->setIcon(style()->standardIcon(isSqlite(def) ? QStyle::SP_DriveHDIcon : QStyle::SP_DriveNetIcon));
    }
    if (!keep.isEmpty())
        Select(keep);
    // Reached with no current row when nothing was selected before or the selected definition is
    // gone, for example after a delete.
    if (m_list->currentRow() < 0 && m_list->count() > 0)
        m_list->setCurrentRow(0);
    // Needed even if the same row is current again, because the state of the connection may have
    // changed without a change of row.
    UpdateButtons();
}

// An empty result means that no row is selected; the commands use it as their signal to do
// nothing.
QString TfrmDbManager::SelectedName() const
{
    const QListWidgetItem* item = m_list->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

// A name that is not in the list leaves the selection unchanged.
void TfrmDbManager::Select(const QString& name)
{
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->data(Qt::UserRole).toString() == name)
            m_list->setCurrentRow(i);
}

// Derives the whole button state from the selection, the main connection and m_source, so it has
// to run after any of them changes. With nothing selected the lookup is expected to find no
// definition, and the commands that need one are disabled.
void TfrmDbManager::UpdateButtons()
{
    const QString name = SelectedName();
    const TConnDef* def = m_module.ConnDefs().Find(name);
    TDbConnection& main = m_module.MainADConnection();
    const bool isMain = def && main.HasDef() && main.Def().Name() == name;
    const bool open = isMain && main.Connected();
    m_buttons.value(QStringLiteral("Edit"))->setEnabled(def);
    m_buttons.value(QStringLiteral("Delete"))->setEnabled(def);
    m_buttons.value(QStringLiteral("OpenClose"))->setEnabled(def);
    m_buttons.value(QStringLiteral("OpenClose"))->setText(open ? QStringLiteral("Zamknij połączenie")
                                                               : QStringLiteral("Otwórz połączenie"));
    // Backup and copy read from the database and need it open. Restoring needs only that the
    // selected definition is the main one, even if it is closed.
    m_buttons.value(QStringLiteral("Backup"))->setEnabled(open);
    m_buttons.value(QStringLiteral("Copy"))->setEnabled(open);
    m_buttons.value(QStringLiteral("Restore"))->setEnabled(isMain);
    // Pasting needs a marked source that is still defined and is not the target itself. If the
    // marked definition has been deleted in the meantime, the button goes off although m_source
    // still holds its name.
    m_buttons.value(QStringLiteral("Paste"))->setEnabled(def && !m_source.isEmpty() && name != m_source &&
                                                         m_module.ConnDefs().Find(m_source));
    m_buttons.value(QStringLiteral("Location"))->setEnabled(def && isSqlite(*def));
}

void TfrmDbManager::NewConnection()
{
    // Checked before the dialog opens, so the user does not fill in a definition that cannot be
    // added.
    if (m_module.ConnDefs().Count() >= TConnDefs::MaxDefs) {
        bsMessageDlg(QStringLiteral("Obecnie nie ma możliwości tworzenia większej liczby połączeń."), mtInformation,
                     QString(), mbOK, this);
        return;
    }
    TfrmConnDef dlg(m_module, QString(), this);
    if (dlg.exec() == QDialog::Accepted) {
        // The list must be rebuilt first, since Select() can only find the new name among existing
        // rows.
        Refill();
        Select(dlg.StoredName());
    }
}

// Also runs on a double click in the list. The dialog has already stored the changes when it is
// accepted; StoredName() is used for the selection because an edit can give the definition another
// name.
void TfrmDbManager::EditConnection()
{
    const QString name = SelectedName();
    if (name.isEmpty())
        return;
    TfrmConnDef dlg(m_module, name, this);
    if (dlg.exec() == QDialog::Accepted) {
        Refill();
        Select(dlg.StoredName());
    }
}

// Removes the definition only, as the question tells the user. The list is refreshed after a
// failure too, so it shows what is really stored.
void TfrmDbManager::DeleteConnection()
{
    const QString name = SelectedName();
    if (name.isEmpty())
        return;
    if (bsMessageDlg(QStringLiteral("Czy na pewno usunąć to połączenie z bazą danych?\r\nPołączenie: %1\r\nUwaga! Baza "
                                    "danych nie zostanie skasowana.")
                         .arg(name),
                     mtConfirmation, QStringLiteral("Proszę potwierdzić"), mbYesNo, this) != mrYes)
        return;
    try {
        m_module.DeleteConnDef(name);
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, QString(), mbOK, this);
    }
    Refill();
}

void TfrmDbManager::OpenCloseConnection()
{
    const QString name = SelectedName();
    if (name.isEmpty())
        return;
    TDbConnection& main = m_module.MainADConnection();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // Closes only when the selected definition is the one open now. In any other case,
        // including when another definition is open, the main connection is opened with the
        // selected one.
        if (main.HasDef() && main.Def().Name() == name && main.Connected())
            m_module.CloseDatabase(main);
        else
            m_module.OpenDatabase(main, name);
        QApplication::restoreOverrideCursor();
    } catch (const KvError& e) {
        // The wait cursor is taken off before the message box appears, and on both paths, because
        // each setOverrideCursor call needs its own restore.
        QApplication::restoreOverrideCursor();
        bsMessageDlg(e.message(), mtError, QString(), mbOK, this);
    }
    Refill();
}

// Reports the outcome by the returned file name: an empty one means failure, with the reason
// collected either from the console hook or from a KvError.
void TfrmDbManager::MakeBackup()
{
    TDbConnection& main = m_module.MainADConnection();
    if (!main.Connected())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString file;
    QString error;
    // A SQLite failure is only logged by the module: its line is the error text shown here.
    auto previous = m_module.FOnConsolePut;
    m_module.FOnConsolePut = [&error, previous](const QString& text, TConsoleKind kind) {
        // The prefix is 20 characters long, so mid(20) leaves just the reason: "MakeBackup:
        // Failed: disk full" gives "disk full".
        if (kind == ckError && text.startsWith(QLatin1String("MakeBackup: Failed: ")))
            error = text.mid(20);
        // The earlier handler still receives each line, so the console shows the same output as
        // without this hook.
        if (previous)
            previous(text, kind);
    };
    try {
        file = m_module.MakeBackup(main);
        if (TVariableList* list = m_settings.DbMainIfOpen())
            list->Save();
    } catch (const KvError& e) {
        error = e.message();
    }
    // Must happen before this method returns: the temporary hook refers to the local variable
    // error, which is gone afterwards.
    m_module.FOnConsolePut = previous;
    QApplication::restoreOverrideCursor();
    if (file.isEmpty())
        bsMessageDlg(QStringLiteral("Utworzenie kopii zapasowej nie powiodło się. Treść błędu:\r\n") + error, mtError,
                     QString(), mbOK, this);
    else
        bsMessageDlg(QStringLiteral("Utworzono kopię zapasową bazy danych. Szczegóły kopii zapasowej: \r\n") +
                         QDir::toNativeSeparators(file),
                     mtInformation, QString(), mbOK, this);
}

// The module restores into the main connection, so the command runs only when the selected row is
// that one. An empty file name leaves without a message, while failures arrive as KvError.
void TfrmDbManager::RestoreBackup()
{
    TDbConnection& main = m_module.MainADConnection();
    if (!main.HasDef() || main.Def().Name() != SelectedName())
        return;
    try {
        const QString file = m_module.BackupRestore();
        if (!file.isEmpty())
            bsMessageDlg(QStringLiteral("Przywrócono stan bazy danych z kopii zapasowej. Szczegóły kopii zapasowej: "
                                        "\r\n") +
                             QDir::toNativeSeparators(file),
                         mtInformation, QString(), mbOK, this);
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, QString(), mbOK, this);
    }
    Refill();
}

// Copies no data; it only remembers the source name for PasteContent. The source must be the open
// main connection, and the final UpdateButtons() lets the paste button react to the new mark.
void TfrmDbManager::CopyContent()
{
    TDbConnection& main = m_module.MainADConnection();
    const QString name = SelectedName();
    if (!main.Connected() || main.Def().Name() != name)
        return;
    m_source = name;
    bsMessageDlg(QStringLiteral("Oznaczono bazę: \"%1\" do replikacji.\r\nProces powielania zawartości bazy zostanie "
                                "wykonany po wskazaniu bazy docelowej.\r\n\r\nZaznacz kliknięciem właściwe połączenie "
                                "z bazą docelową i wybierz \"Wklej zawartość\" z menu \"Więcej czynności\".")
                     .arg(name),
                 mtInformation, QString(), mbOK, this);
    UpdateButtons();
}

// Fills the selected definition's database from the marked one, after a warning that the target's
// contents will be erased. The button state already excludes an equal or missing source, but the
// conditions are tested again as the method can be called without the button.
void TfrmDbManager::PasteContent()
{
    const QString target = SelectedName();
    if (m_source.isEmpty() || target.isEmpty() || target == m_source)
        return;
    if (bsMessageDlg(QStringLiteral("Za chwilę nastąpi replikacja zawartości bazy danych.\r\n\r\nBaza źródlowa to: "
                                    "\"%1\".\r\nBaza docelowa to: \"%2\".\r\n\r\nCzy na pewno chcesz wykonać "
                                    "proces powielenia zawartości bazy?\r\n\r\nUwaga! Jeżeli baza docelowa zawiera "
                                    "jakieś informacje to zostaną one wymazane.")
                         .arg(m_source, target),
                     mtConfirmation, QString(), mbYesNo, this) != mrYes)
        return;
    // The source is the open main connection; the definition marked may have been opened since.
    TDbConnection& main = m_module.MainADConnection();
    // ReplicateDb() is given only the target, so the main connection has to use the marked
    // definition; otherwise the data would come from a different database than the question named.
    if (!main.HasDef() || main.Def().Name() != m_source) {
        bsMessageDlg(QStringLiteral("Nie otwarto połączenia źródłowego. Otwórz najpierw połączenie które będzie użyte "
                                    "jako źródłowe."),
                     mtError, QString(), mbOK, this);
        return;
    }
    try {
        m_module.ReplicateDb(target);
        bsMessageDlg(QStringLiteral("Replikacja bazy danych zakończona powodzeniem."), mtInformation, QString(), mbOK,
                     this);
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, QString(), mbOK, this);
    }
    Refill();
}

// Closes the database first if it is the open one, and then shows its folder in the system's file
// manager. It stays closed afterwards, and Refill() updates the status line and buttons.
void TfrmDbManager::OpenFileLocation()
{
    const QString name = SelectedName();
    const TConnDef* def = m_module.ConnDefs().Find(name);
    if (!def || !isSqlite(*def))
        return;
    // Worked out before the connection is closed, so the definition pointer is not needed after
    // that call.
    const QString folder = QFileInfo(def->Database()).absolutePath();
    TDbConnection& main = m_module.MainADConnection();
    if (main.HasDef() && main.Def().Name() == name && main.Connected())
        m_module.CloseDatabase(main);
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    Refill();
}

// Edits three settings of the main registry list. They are read when the dialog is built and
// written back only after OK, so Cancel leaves them unchanged.
void TfrmDbManager::DbSettings()
{
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("TfrmDbSettings"));
    dlg.setWindowTitle(QStringLiteral("Ustawienia bazy danych"));
    auto* l = new QVBoxLayout(&dlg);
    TVariableList& reg = m_settings.RegMain();
    auto check = [&](const QString& caption, const QString& setting) {
        auto* c = new QCheckBox(caption, &dlg);
        c->setObjectName(setting);
        // A setting that is missing or empty shows as unchecked; GetBool() is reached only when
        // there is a value to read.
        c->setChecked(reg.Exists(setting) && !reg.IsEmpty(setting) && reg.GetBool(setting));
        l->addWidget(c);
        return c;
    };
    QCheckBox* autoCreate = check(QStringLiteral("Automatycznie utwórz nową bazę danych"), QStringLiteral("DbAutoCreate"));
    QCheckBox* notify = check(QStringLiteral("Powiadom o utracie dostępu do bazy danych"),
                              QStringLiteral("DbNotifyLostConnection"));
    QCheckBox* sequential = check(QStringLiteral("Sekwencyjne ładowanie danych (usprawnia pracę sieciowej bazy danych)"),
                                  QStringLiteral("DbSequentialReading"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Anuluj"));
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    l->addWidget(buttons);
    if (dlg.exec() != QDialog::Accepted)
        return;
    reg.SetBool(QStringLiteral("DbAutoCreate"), autoCreate->isChecked());
    reg.SetBool(QStringLiteral("DbNotifyLostConnection"), notify->isChecked());
    reg.SetBool(QStringLiteral("DbSequentialReading"), sequential->isChecked());
    try {
        // The values are already changed in memory at this point, and a failure to save them is
        // shown to the user.
        m_settings.RegMain().Save();
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, QString(), mbOK, this);
    }
}
