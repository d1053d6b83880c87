#pragma once

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include "storage/permissions.h"

// Maintenance of the database's user accounts, roles and grants, for the users window.
//
// Every change keeps the database administrable: it is refused when afterwards no enabled
// account would hold the right to manage users, and an account never blocks itself. Passwords
// are stored only as digests (UserPassword).


struct TUserAccount {
    int id = 0;
    QString firstName;
    QString lastName;
    QString email;
    QString phone;
    bool enabled = true;
    bool hasPassword = false;
    QDateTime loggedIn;
    QList<int> roles;

    QString DisplayName() const;
};

struct TRoleRow {
    int id = 0;
    QString name;
    QString description;
    QList<int> permissions;
};

struct TPermissionRow {
    int id = 0;
    QString title;
    QString description;
};

class TUserAdmin {
public:
    // The longest names a server database stores.
    static constexpr int MaxNameLength = 30;
    static constexpr int MaxEmailLength = 100;
    static constexpr int MaxPhoneLength = 30;
    static constexpr int MaxRoleNameLength = 80;

    explicit TUserAdmin(const QSqlDatabase& db) : m_db(db) {}

    QList<TUserAccount> Users();
    QList<TRoleRow> Roles();
    QList<TPermissionRow> Permissions();

    // A new enabled account with its roles and, when given, its password; returns its number.
    int AddUser(const TUserAccount& account, const QString& password);
    // Names, e-mail, phone and roles of an existing account.
    void UpdateUser(const TUserAccount& account);
    void SetEnabled(int userId, bool enabled, int currentUserId);
    // An empty password removes it.
    void SetPassword(int userId, const QString& password);

    int AddRole(const QString& name, const QString& description);
    void SetRolePermissions(int roleId, const QList<int>& permissions);

    static QString NoAdministratorMessage();
    static QString SelfBlockMessage();

private:
    void checkAccount(const TUserAccount& account) const;
    void writeRoles(int userId, const QList<int>& roles);
    // Raises NoAdministratorMessage when no enabled account may manage users.
    void checkAdministrable();

    QSqlDatabase m_db;
};
