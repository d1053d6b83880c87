#pragma once

#include <memory>

#include <QDialog>

#include "storage/useradmin.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

// "Użytkownik": the data and roles of one account; a new account also gets its password.
class TfrmUserEdit : public QDialog {
    Q_OBJECT
public:
    TfrmUserEdit(const TUserAccount& account, const QList<TRoleRow>& roles, bool isNew, QWidget* parent = nullptr);

    TUserAccount Account() const;
    QString Password() const;
    void accept() override;

private:
    TUserAccount m_account;
    bool m_isNew;
    QLineEdit* m_first = nullptr;
    QLineEdit* m_last = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_phone = nullptr;
    QListWidget* m_roles = nullptr;
    QLineEdit* m_pass = nullptr;
    QLineEdit* m_pass2 = nullptr;
};

// "Hasło użytkownika": a new password typed twice; both fields empty remove the password.
class TfrmUserPassword : public QDialog {
    Q_OBJECT
public:
    TfrmUserPassword(const QString& userName, QWidget* parent = nullptr);
    QString Password() const;
    void accept() override;

private:
    QLineEdit* m_pass = nullptr;
    QLineEdit* m_pass2 = nullptr;
};

// "Użytkownicy": the accounts of the open database (add, edit, block and unblock, set or clear
// the password) and, for those allowed to grant rights, the roles and their permissions.
// Accounts change only for a user who may manage users; the others only look.
class TfrmUsers : public QDialog {
    Q_OBJECT
public:
    struct Rights {
        int CurrentUserId = 0;
        bool ManageUsers = false;       // add, edit, block, passwords
        bool ManagePermissions = false; // roles and their permissions
    };

    TfrmUsers(const QSqlDatabase& db, const Rights& rights, QWidget* parent = nullptr);

    QTableWidget* Grid() const { return m_grid; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* EditButton() const { return m_edit; }
    QPushButton* EnableButton() const { return m_enable; }
    QPushButton* PasswordButton() const { return m_password; }
    QListWidget* RoleList() const { return m_roleList; }
    QListWidget* PermissionList() const { return m_permList; }
    QPushButton* SavePermissionsButton() const { return m_savePerms; }

    int CurrentUserRowId() const;
    void SelectUser(int userId);
    void Reload();

    void Add();
    void Edit();
    void ToggleEnabled();
    void ChangePassword();
    void AddRole();
    void SavePermissions();

private:
    const TUserAccount* current() const;
    void updateButtons();
    void showRolePermissions();
    void guarded(const std::function<void()>& action);

    TUserAdmin m_admin;
    Rights m_rights;
    QList<TUserAccount> m_users;
    QList<TRoleRow> m_roles;
    QTableWidget* m_grid = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_enable = nullptr;
    QPushButton* m_password = nullptr;
    QListWidget* m_roleList = nullptr;
    QListWidget* m_permList = nullptr;
    QPushButton* m_addRole = nullptr;
    QPushButton* m_savePerms = nullptr;
};
