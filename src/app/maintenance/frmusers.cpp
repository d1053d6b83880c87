/*
 * Manages user accounts, their roles and the permissions of the roles in a window with two tabs,
 * helped by one dialog for account data and one for a new password. Reload fetches users and roles
 * through m_admin into m_users and m_roles and fills the tables from them. An action checks the
 * user's right, asks through a dialog where it needs input, writes through m_admin and calls
 * Reload, so the display follows what was stored. The buttons run their actions inside guarded,
 * which turns a KvError into a message.
 */
#include "app/maintenance/frmusers.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/widgets/messagedlg.h"
#include "document/kverror.h"

namespace {

// The signals are connected to QDialog::accept and reject, which are virtual, so OK runs the
// checks in the accept overrides of the dialogs below. The dialog owns the returned box.
QDialogButtonBox* okCancel(QDialog* dlg)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Anuluj"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    return buttons;
}

// Masks the typed text. The object name lets the field be found from outside by findChild.
QLineEdit* passwordEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setEchoMode(QLineEdit::Password);
    return e;
}

// One wording for both dialogs that ask for a password twice.
QString mismatchMessage()
{
    return QStringLiteral("Podane hasła nie są zgodne.");
}

} // namespace

// ---------------------------------------------------------------------------------------------

TfrmUserEdit::TfrmUserEdit(const TUserAccount& account, const QList<TRoleRow>& roles, bool isNew, QWidget* parent)
    : QDialog(parent), m_account(account), m_isNew(isNew)
{
    setObjectName(QStringLiteral("TfrmUserEdit"));
    setWindowTitle(isNew ? QStringLiteral("Nowy użytkownik")
                         : QStringLiteral("Użytkownik: ") + account.DisplayName());
    auto* form = new QFormLayout;
    m_first = new QLineEdit(account.firstName, this);
    m_first->setObjectName(QStringLiteral("edFirstName"));
    // The length limits come from TUserAdmin, so the fields accept no more than the class that
    // stores them allows for.
    m_first->setMaxLength(TUserAdmin::MaxNameLength);
    m_last = new QLineEdit(account.lastName, this);
    m_last->setObjectName(QStringLiteral("edLastName"));
    m_last->setMaxLength(TUserAdmin::MaxNameLength);
    m_email = new QLineEdit(account.email, this);
    m_email->setObjectName(QStringLiteral("edEmail"));
    m_email->setMaxLength(TUserAdmin::MaxEmailLength);
    m_phone = new QLineEdit(account.phone, this);
    m_phone->setObjectName(QStringLiteral("edPhone"));
    m_phone->setMaxLength(TUserAdmin::MaxPhoneLength);
    form->addRow(QStringLiteral("Imię:"), m_first);
    form->addRow(QStringLiteral("Nazwisko:"), m_last);
    form->addRow(QStringLiteral("E-mail:"), m_email);
    form->addRow(QStringLiteral("Telefon:"), m_phone);
    // Only a new account gets password fields here; an existing one changes its password through
    // TfrmUserPassword. Password() and accept() therefore test m_pass for null before using it.
    if (isNew) {
        m_pass = passwordEdit(this, "edPassword");
        m_pass2 = passwordEdit(this, "edPassword2");
        form->addRow(QStringLiteral("Hasło:"), m_pass);
        form->addRow(QStringLiteral("Powtórz hasło:"), m_pass2);
    }
    m_roles = new QListWidget(this);
    m_roles->setObjectName(QStringLiteral("lstRoles"));
    for (const TRoleRow& r : roles) {
        auto* item = new QListWidgetItem(r.name, m_roles);
        // The role id travels with the item, and Account() reads it back from there, so the order
        // and the captions of the list do not matter.
        item->setData(Qt::UserRole, r.id);
        // Without ItemIsSelectable a row can be ticked but not highlighted, so the check marks are
        // the only choice on view.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(account.roles.contains(r.id) ? Qt::Checked : Qt::Unchecked);
        item->setToolTip(r.description);
    }
    m_roles->setMaximumHeight(110);
    form->addRow(QStringLiteral("Role:"), m_roles);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    if (isNew) {
        auto* note = new QLabel(QStringLiteral("Bez hasła użytkownik może być logowany automatycznie."), this);
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    layout->addWidget(okCancel(this));
    // At least 380 pixels wide; the height is what the layout asks for.
    resize(sizeHint().expandedTo(QSize(380, 0)));
}

// Starts from the account the dialog was opened with, so values without a field here, such as the
// id, reach UpdateUser unchanged. The texts are trimmed and the role list is rebuilt from the
// check marks.
TUserAccount TfrmUserEdit::Account() const
{
    TUserAccount a = m_account;
    a.firstName = m_first->text().trimmed();
    a.lastName = m_last->text().trimmed();
    a.email = m_email->text().trimmed();
    a.phone = m_phone->text().trimmed();
    a.roles.clear();
    for (int i = 0; i < m_roles->count(); ++i)
        if (m_roles->item(i)->checkState() == Qt::Checked)
            a.roles.append(m_roles->item(i)->data(Qt::UserRole).toInt());
    return a;
}

// Empty when editing an existing account, which has no password fields in this dialog. The text is
// not trimmed, as spaces can belong to a password.
QString TfrmUserEdit::Password() const
{
    return m_pass ? m_pass->text() : QString();
}

// Only the first name is required, and one made of spaces counts as empty. Two empty password
// fields match, so an account without a password is accepted, as the note in the dialog says. On a
// refusal the dialog stays open with the focus on the field to correct.
void TfrmUserEdit::accept()
{
    if (m_first->text().trimmed().isEmpty()) {
        bsMessageDlg(QStringLiteral("Podaj imię użytkownika."), mtWarning, QString(), mbOK, this);
        m_first->setFocus();
        return;
    }
    if (m_pass && m_pass->text() != m_pass2->text()) {
        bsMessageDlg(mismatchMessage(), mtWarning, QString(), mbOK, this);
        m_pass->setFocus();
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------

TfrmUserPassword::TfrmUserPassword(const QString& userName, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmUserPassword"));
    setWindowTitle(QStringLiteral("Hasło użytkownika"));
    auto* info = new QLabel(QStringLiteral("Nowe hasło użytkownika %1. Puste pola usuwają hasło.").arg(userName), this);
    info->setWordWrap(true);
    // The user name is part of this text; as plain text, a name with angle brackets is shown
    // literally and not read as markup.
    info->setTextFormat(Qt::PlainText);
    m_pass = passwordEdit(this, "edPassword");
    m_pass2 = passwordEdit(this, "edPassword2");
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Nowe hasło:"), m_pass);
    form->addRow(QStringLiteral("Powtórz hasło:"), m_pass2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addLayout(form);
    layout->addWidget(okCancel(this));
    resize(sizeHint().expandedTo(QSize(360, 0)));
}

QString TfrmUserPassword::Password() const
{
    return m_pass->text();
}

// Two empty fields are equal and pass, which is how the dialog asks for the password to be
// removed.
void TfrmUserPassword::accept()
{
    if (m_pass->text() != m_pass2->text()) {
        bsMessageDlg(mismatchMessage(), mtWarning, QString(), mbOK, this);
        m_pass->setFocus();
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------

TfrmUsers::TfrmUsers(const QSqlDatabase& db, const Rights& rights, QWidget* parent)
    : QDialog(parent), m_admin(db), m_rights(rights)
{
    setObjectName(QStringLiteral("TfrmUsers"));
    setWindowTitle(QStringLiteral("Użytkownicy"));
    auto* pages = new QTabWidget(this);

    // --- accounts ---
    auto* usersPage = new QWidget(pages);
    m_grid = new QTableWidget(0, 7, usersPage);
    m_grid->setObjectName(QStringLiteral("grdUsers"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Nr"), QStringLiteral("Imię"), QStringLiteral("Nazwisko"),
                                       QStringLiteral("Stan"), QStringLiteral("Hasło"),
                                       QStringLiteral("Ostatnie logowanie"), QStringLiteral("Role")});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // The buttons depend on the selected account, so each change of selection sets them again.
    connect(m_grid, &QTableWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    // A double click does not go through the disabled state of the edit button, so the right is
    // checked here too.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] {
        if (m_rights.ManageUsers)
            guarded([this] { Edit(); });
    });
    m_add = new QPushButton(QStringLiteral("&Dodaj..."), usersPage);
    m_add->setObjectName(QStringLiteral("btnAdd"));
    m_edit = new QPushButton(QStringLiteral("&Edytuj..."), usersPage);
    m_edit->setObjectName(QStringLiteral("btnEdit"));
    m_enable = new QPushButton(QStringLiteral("&Zablokuj"), usersPage);
    m_enable->setObjectName(QStringLiteral("btnEnable"));
    m_password = new QPushButton(QStringLiteral("&Hasło..."), usersPage);
    m_password->setObjectName(QStringLiteral("btnPassword"));
    connect(m_add, &QPushButton::clicked, this, [this] { guarded([this] { Add(); }); });
    connect(m_edit, &QPushButton::clicked, this, [this] { guarded([this] { Edit(); }); });
    connect(m_enable, &QPushButton::clicked, this, [this] { guarded([this] { ToggleEnabled(); }); });
    connect(m_password, &QPushButton::clicked, this, [this] { guarded([this] { ChangePassword(); }); });
    auto* userButtons = new QVBoxLayout;
    for (QPushButton* b : {m_add, m_edit, m_enable, m_password})
        userButtons->addWidget(b);
    userButtons->addStretch(1);
    auto* usersLayout = new QHBoxLayout(usersPage);
    usersLayout->addWidget(m_grid, 1);
    usersLayout->addLayout(userButtons);
    pages->addTab(usersPage, QStringLiteral("Użytkownicy"));

    // --- roles ---
    auto* rolesPage = new QWidget(pages);
    m_roleList = new QListWidget(rolesPage);
    m_roleList->setObjectName(QStringLiteral("lstRoles"));
    m_permList = new QListWidget(rolesPage);
    m_permList->setObjectName(QStringLiteral("lstPermissions"));
    m_addRole = new QPushButton(QStringLiteral("Dodaj &rolę..."), rolesPage);
    m_addRole->setObjectName(QStringLiteral("btnAddRole"));
    m_savePerms = new QPushButton(QStringLiteral("&Zapisz uprawnienia"), rolesPage);
    m_savePerms->setObjectName(QStringLiteral("btnSavePermissions"));
    // The permission list shows one role at a time and follows the current row of the role list.
    connect(m_roleList, &QListWidget::currentRowChanged, this, [this] { showRolePermissions(); });
    connect(m_addRole, &QPushButton::clicked, this, [this] { guarded([this] { AddRole(); }); });
    connect(m_savePerms, &QPushButton::clicked, this, [this] { guarded([this] { SavePermissions(); }); });
    auto* roleBox = new QGroupBox(QStringLiteral("Role"), rolesPage);
    auto* roleLayout = new QVBoxLayout(roleBox);
    roleLayout->addWidget(m_roleList, 1);
    roleLayout->addWidget(m_addRole);
    auto* permBox = new QGroupBox(QStringLiteral("Uprawnienia roli"), rolesPage);
    auto* permLayout = new QVBoxLayout(permBox);
    permLayout->addWidget(m_permList, 1);
    permLayout->addWidget(m_savePerms, 0, Qt::AlignRight);
    auto* rolesLayout = new QHBoxLayout(rolesPage);
    rolesLayout->addWidget(roleBox, 1);
    rolesLayout->addWidget(permBox, 2);
    pages->addTab(rolesPage, QStringLiteral("Role i uprawnienia"));

    auto* close = new QPushButton(QStringLiteral("Zamknij"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages, 1);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(820, 420);

    // The permissions are loaded once and stay for the life of the window; Reload changes only
    // their check marks. They must be in the list before the first Reload, which ticks them for
    // the current role.
    for (const TPermissionRow& p : m_admin.Permissions()) {
        auto* item = new QListWidgetItem(p.title, m_permList);
        item->setData(Qt::UserRole, p.id);
        item->setToolTip(p.description);
        // Without the right the marks are still shown but cannot be changed by a click.
        item->setFlags(m_rights.ManagePermissions ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemIsEnabled);
        item->setCheckState(Qt::Unchecked);
    }
    m_addRole->setEnabled(m_rights.ManagePermissions);
    m_savePerms->setEnabled(m_rights.ManagePermissions);
    Reload();
}

void TfrmUsers::guarded(const std::function<void()>& action)
{
    // Nothing may throw across the event loop; a refused change is shown and the lists re-read.
    try {
        action();
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, QString(), mbOK, this);
        // A second KvError while re-reading is dropped: the user has already seen the first
        // message, and the exception must not leave the slot.
        try {
            Reload();
        } catch (const KvError&) {
        }
    }
}

// Re-reads users and roles and rebuilds both lists while trying to keep the selection. Unsaved
// permission marks are lost, because the stored ones are shown again. It also replaces m_users, so
// a pointer from current() must not be used after this call.
void TfrmUsers::Reload()
{
    // Must be read before the rows are removed, as the id is kept in the grid's items.
    const int keep = CurrentUserRowId();
    m_users = m_admin.Users();
    m_roles = m_admin.Roles();
    QHash<int, QString> roleNames;
    for (const TRoleRow& r : m_roles)
        roleNames.insert(r.id, r.name);

    // Going through zero rows drops the old items and the current cell, so the selection below
    // starts from nothing.
    m_grid->setRowCount(0);
    m_grid->setRowCount(static_cast<int>(m_users.size()));
    for (int i = 0; i < m_users.size(); ++i) {
        const TUserAccount& u = m_users[i];
        QStringList roles;
        // A role id without a known name is shown as its number, for example 7 as "7".
        for (int r : u.roles)
            roles << roleNames.value(r, QString::number(r));
        auto* nr = new QTableWidgetItem(QString::number(u.id));
        nr->setData(Qt::UserRole, u.id);
        nr->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grid->setItem(i, 0, nr);
        m_grid->setItem(i, 1, new QTableWidgetItem(u.firstName));
        m_grid->setItem(i, 2, new QTableWidgetItem(u.lastName));
        m_grid->setItem(i, 3, new QTableWidgetItem(u.enabled ? QStringLiteral("aktywny") : QStringLiteral("zablokowany")));
        m_grid->setItem(i, 4, new QTableWidgetItem(u.hasPassword ? QStringLiteral("ustawione") : QStringLiteral("brak")));
        m_grid->setItem(i, 5, new QTableWidgetItem(u.loggedIn.isValid()
                                                       ? u.loggedIn.toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                                       : QString()));
        m_grid->setItem(i, 6, new QTableWidgetItem(roles.join(QStringLiteral(", "))));
    }
    // Prefers the account selected before, then the one of the logged-in user. If that id is not
    // in the list either, the first row is taken, so a filled grid has a current account.
    SelectUser(keep >= 0 ? keep : m_rights.CurrentUserId);
    if (CurrentUserRowId() < 0 && m_grid->rowCount() > 0)
        m_grid->setCurrentCell(0, 0);

    // The role selection is kept by row number, not by id: row 2 stays row 2 while the list has at
    // least three roles, otherwise row 0 is chosen.
    const int role = m_roleList->currentRow();
    m_roleList->clear();
    for (const TRoleRow& r : m_roles) {
        auto* item = new QListWidgetItem(r.name, m_roleList);
        item->setData(Qt::UserRole, r.id);
        item->setToolTip(r.description);
    }
    if (m_roleList->count() > 0)
        m_roleList->setCurrentRow(role >= 0 && role < m_roleList->count() ? role : 0);
    // Called directly as well as through the signal, so the marks and buttons are right even when
    // there are no roles or accounts to select.
    showRolePermissions();
    updateButtons();
}

// Returns the account's id, not a row number, or -1 without a current row. The test for a missing
// item matters during Reload, when rows exist before their cells are filled.
int TfrmUsers::CurrentUserRowId() const
{
    const int row = m_grid->currentRow();
    if (row < 0 || !m_grid->item(row, 0))
        return -1;
    return m_grid->item(row, 0)->data(Qt::UserRole).toInt();
}

// Leaves the selection alone when the id is not in the grid; Reload relies on this and then checks
// for a current row itself.
void TfrmUsers::SelectUser(int userId)
{
    for (int r = 0; r < m_grid->rowCount(); ++r)
        if (m_grid->item(r, 0)->data(Qt::UserRole).toInt() == userId) {
            m_grid->setCurrentCell(r, 0);
            m_grid->selectRow(r);
            return;
        }
}

// Looks the account up by id, so it does not depend on the row order of the grid. The pointer
// leads into m_users and is valid only until the next Reload; null means no account is selected.
const TUserAccount* TfrmUsers::current() const
{
    const int id = CurrentUserRowId();
    for (const TUserAccount& u : m_users)
        if (u.id == id)
            return &u;
    return nullptr;
}

void TfrmUsers::updateButtons()
{
    const TUserAccount* u = current();
    m_add->setEnabled(m_rights.ManageUsers);
    m_edit->setEnabled(m_rights.ManageUsers && u);
    m_password->setEnabled(m_rights.ManageUsers && u);
    // The button does the opposite of the account's state, as ToggleEnabled does, so its caption
    // changes with the selection.
    m_enable->setText(u && !u->enabled ? QStringLiteral("&Odblokuj") : QStringLiteral("&Zablokuj"));
    // An account never blocks itself.
    m_enable->setEnabled(m_rights.ManageUsers && u && (!u->enabled || u->id != m_rights.CurrentUserId));
}

// Row n of the role list is m_roles[n], as Reload fills the one from the other. Without a valid
// row all marks are cleared.
void TfrmUsers::showRolePermissions()
{
    const int row = m_roleList->currentRow();
    const QList<int> perms = row >= 0 && row < m_roles.size() ? m_roles[row].permissions : QList<int>();
    for (int i = 0; i < m_permList->count(); ++i) {
        QListWidgetItem* item = m_permList->item(i);
        item->setCheckState(perms.contains(item->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
    }
}

void TfrmUsers::Add()
{
    if (!m_rights.ManageUsers)
        return;
    TUserAccount blank;
    TfrmUserEdit dlg(blank, m_roles, true, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The new account is selected by the returned id after Reload, which by itself would go back
    // to the account selected before.
    const int id = m_admin.AddUser(dlg.Account(), dlg.Password());
    Reload();
    SelectUser(id);
}

// The dialog gets the account and returns a changed one; the password is left out, as this mode
// has no fields for it.
void TfrmUsers::Edit()
{
    const TUserAccount* u = current();
    if (!m_rights.ManageUsers || !u)
        return;
    TfrmUserEdit dlg(*u, m_roles, false, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    m_admin.UpdateUser(dlg.Account());
    Reload();
}

void TfrmUsers::ToggleEnabled()
{
    const TUserAccount* u = current();
    if (!m_rights.ManageUsers || !u)
        return;
    // The current user's id goes along, so that TUserAdmin knows who makes the change. u is read
    // for this call before Reload replaces the list it points into.
    m_admin.SetEnabled(u->id, !u->enabled, m_rights.CurrentUserId);
    Reload();
}

void TfrmUsers::ChangePassword()
{
    const TUserAccount* u = current();
    if (!m_rights.ManageUsers || !u)
        return;
    TfrmUserPassword dlg(u->DisplayName(), this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // An empty text is passed on like any other; for the user it means removing the password.
    m_admin.SetPassword(u->id, dlg.Password());
    Reload();
}

void TfrmUsers::AddRole()
{
    if (!m_rights.ManagePermissions)
        return;
    bool ok = false;
    const QString name = QInputDialog::getText(this, QStringLiteral("Nowa rola"), QStringLiteral("Nazwa roli:"),
                                               QLineEdit::Normal, QString(), &ok);
    // Cancelling and a name of nothing but spaces both end without a change.
    if (!ok || name.trimmed().isEmpty())
        return;
    const int id = m_admin.AddRole(name, QString());
    Reload();
    // Reload keeps the old row number, which need not be the new role's, so the role is looked up
    // by id. Selecting it also shows its permissions, ready for ticking.
    for (int i = 0; i < m_roleList->count(); ++i)
        if (m_roleList->item(i)->data(Qt::UserRole).toInt() == id)
            m_roleList->setCurrentRow(i);
}

// Passes the complete set of ticked permissions for the role, not the difference, so an unticked
// one is simply absent. The row check protects the access to m_roles when no role is selected.
void TfrmUsers::SavePermissions()
{
    const int row = m_roleList->currentRow();
    if (!m_rights.ManagePermissions || row < 0 || row >= m_roles.size())
        return;
    QList<int> perms;
    for (int i = 0; i < m_permList->count(); ++i)
        if (m_permList->item(i)->checkState() == Qt::Checked)
            perms.append(m_permList->item(i)->data(Qt::UserRole).toInt());
    m_admin.SetRolePermissions(m_roles[row].id, perms);
    Reload();
}
