/*
 * Lists and changes user accounts, roles and the permissions granted to roles. Changes that could
 * take away the last account able to manage users run in a transaction: the rows are written
 * first, then checkAdministrable counts what is left, and Commit follows only if it does not
 * throw. Role and permission sets are replaced whole, not compared with the old ones. Input checks
 * come before the transaction opens.
 */
#include "storage/useradmin.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariant>

#include "document/kverror.h"
#include "storage/dbtransaction.h"
#include "storage/sqlquery.h"
#include "storage/users.h"

namespace {

// Blank text is stored as NULL, so an empty e-mail or phone has one form in the table. The null
// variant still carries the string type for the driver.
QVariant textOrNull(const QString& s)
{
    const QString t = s.trimmed();
    return t.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(t);
}

} // namespace

QString TUserAccount::DisplayName() const
{
    // Trimming removes the joining space when either name is empty: "Jan" with no last name gives
    // "Jan".
    return (firstName + QLatin1Char(' ') + lastName).trimmed();
}

QString TUserAdmin::NoAdministratorMessage()
{
    return QStringLiteral("Co najmniej jeden aktywny użytkownik musi mieć uprawnienie \"Zarządzanie "
                          "użytkownikami\". Zmiana nie została zapisana.");
}

QString TUserAdmin::SelfBlockMessage()
{
    return QStringLiteral("Nie można zablokować konta, na którym jesteś zalogowany.");
}

// Reads all role links first and groups them by user, so the account list needs two queries
// however many users there are.
QList<TUserAccount> TUserAdmin::Users()
{
    // The inner block ends the first query before the second one starts.
    QHash<int, QList<int>> roles;
    {
        QSqlQuery q = ExecBound(m_db, QStringLiteral("SELECT `user_id`, `role_id` FROM `user_role` ORDER BY `role_id`"));
        while (q.next())
            roles[q.value(0).toInt()].append(q.value(1).toInt());
    }
    QList<TUserAccount> out;
    QSqlQuery q = ExecBound(m_db, QStringLiteral("SELECT `user_id`, `firstname`, `lastname`, `emailbox`, `phone`, "
                                                 "`enabled`, `pass`, `loggedin` FROM `user` ORDER BY `user_id`"));
    while (q.next()) {
        TUserAccount a;
        a.id = q.value(0).toInt();
        a.firstName = q.value(1).toString();
        a.lastName = q.value(2).toString();
        a.email = q.value(3).toString();
        a.phone = q.value(4).toString();
        a.enabled = SqlBool(q.value(5));
        // Only the fact that a password exists leaves this method; the stored value is not copied
        // into the account.
        a.hasPassword = !q.value(6).toString().isEmpty();
        a.loggedIn = SqlDateTime(q.value(7));
        // A user without role links gets an empty list, as value() returns a default for a missing
        // key.
        a.roles = roles.value(a.id);
        out.append(a);
    }
    return out;
}

QList<TRoleRow> TUserAdmin::Roles()
{
    // Grouped in advance as in Users(); a role with no grants appears with an empty permission
    // list.
    QHash<int, QList<int>> perms;
    {
        QSqlQuery q = ExecBound(m_db, QStringLiteral("SELECT `role_id`, `perm_id` FROM `role_permission` ORDER BY `perm_id`"));
        while (q.next())
            perms[q.value(0).toInt()].append(q.value(1).toInt());
    }
    QList<TRoleRow> out;
    QSqlQuery q = ExecBound(m_db, QStringLiteral("SELECT `role_id`, `name`, `description` FROM `role` ORDER BY `role_id`"));
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), perms.value(q.value(0).toInt())});
    return out;
}

QList<TPermissionRow> TUserAdmin::Permissions()
{
    QList<TPermissionRow> out;
    QSqlQuery q = ExecBound(m_db, QStringLiteral("SELECT `perm_id`, `title`, `description` FROM `permission` ORDER BY `perm_id`"));
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
    return out;
}

// Lengths are measured after trimming, the form in which the names are stored. The first name is
// required, while the last name, e-mail and phone may be empty.
void TUserAdmin::checkAccount(const TUserAccount& a) const
{
    if (a.firstName.trimmed().isEmpty())
        throw KvError(QStringLiteral("Podaj imię użytkownika."));
    if (a.firstName.trimmed().size() > MaxNameLength || a.lastName.trimmed().size() > MaxNameLength)
        throw KvError(QStringLiteral("Imię i nazwisko użytkownika mogą mieć najwyżej %1 znaków.").arg(MaxNameLength));
    if (a.email.trimmed().size() > MaxEmailLength)
        throw KvError(QStringLiteral("Adres e-mail może mieć najwyżej %1 znaków.").arg(MaxEmailLength));
    if (a.phone.trimmed().size() > MaxPhoneLength)
        throw KvError(QStringLiteral("Numer telefonu może mieć najwyżej %1 znaków.").arg(MaxPhoneLength));
}

// Call it inside an open transaction: between the DELETE and the last INSERT the user has only
// part of the roles.
void TUserAdmin::writeRoles(int userId, const QList<int>& roles)
{
    ExecBound(m_db, QStringLiteral("DELETE FROM `user_role` WHERE `user_id` = :p1"), {userId});
    QList<int> done;
    for (int r : roles) {
        // Repeated numbers are written once, so {2, 3, 2} inserts rows for 2 and 3.
        if (done.contains(r))
            continue;
        done.append(r);
        ExecBound(m_db, QStringLiteral("INSERT INTO `user_role` (`role_id`, `user_id`) VALUES (:p1, :p2)"), {r, userId});
    }
}

// Must run after the writes and before Commit, on the same connection, so that it counts the state
// the change would leave. IN counts an account once even if several of its roles grant the
// permission.
void TUserAdmin::checkAdministrable()
{
    QSqlQuery q = ExecBound(m_db,
        QStringLiteral("SELECT COUNT(*) FROM `user` WHERE `enabled` <> 0 AND `user_id` IN (SELECT `user_role`.`user_id` "
                       "FROM `user_role` JOIN `role_permission` ON `user_role`.`role_id` = `role_permission`.`role_id` "
                       "WHERE `role_permission`.`perm_id` = :p1)"),
        {Perm::ManageUsers});
    if (!q.next() || q.value(0).toInt() < 1)
        throw KvError(NoAdministratorMessage());
}

// The id and enabled flag in `account` are ignored: the database numbers the row and it starts
// enabled. checkAdministrable is not needed, since adding an account takes the right from nobody.
int TUserAdmin::AddUser(const TUserAccount& account, const QString& password)
{
    checkAccount(account);
    TDbTransaction tr(m_db, true);
    QSqlQuery q = ExecBound(m_db,
        QStringLiteral("INSERT INTO `user` (`lang_id`, `pass`, `emailbox`, `phone`, `firstname`, `lastname`, "
                       "`created`, `enabled`) VALUES (:p1, :p2, :p3, :p4, :p5, :p6, :p7, :p8)"),
        {1, password.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(UserPassword::Hash(password)),
         textOrNull(account.email), textOrNull(account.phone), account.firstName.trimmed(), account.lastName.trimmed(),
         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), 1});
    // The role links need this number, so an insert without a usable id throws before Commit.
    const int id = q.lastInsertId().toInt();
    if (id <= 0)
        throw KvError(QStringLiteral("Nie można dodać użytkownika."), QStringLiteral("no insert id"));
    writeRoles(id, account.roles);
    tr.Commit();
    return id;
}

// Leaves the password and the enabled flag alone; these have methods of their own.
void TUserAdmin::UpdateUser(const TUserAccount& account)
{
    checkAccount(account);
    TDbTransaction tr(m_db, true);
    ExecBound(m_db,
        QStringLiteral("UPDATE `user` SET `firstname` = :p1, `lastname` = :p2, `emailbox` = :p3, `phone` = :p4 "
                       "WHERE `user_id` = :p5"),
        {account.firstName.trimmed(), account.lastName.trimmed(), textOrNull(account.email), textOrNull(account.phone),
         account.id});
    writeRoles(account.id, account.roles);
    // Needed here because the new role set may lack the one that let this account manage users.
    checkAdministrable();
    tr.Commit();
}

void TUserAdmin::SetEnabled(int userId, bool enabled, int currentUserId)
{
    // Refused even when other administrators remain, a case checkAdministrable would let through.
    if (!enabled && userId == currentUserId)
        throw KvError(SelfBlockMessage());
    TDbTransaction tr(m_db, true);
    ExecBound(m_db, QStringLiteral("UPDATE `user` SET `enabled` = :p1 WHERE `user_id` = :p2"), {enabled ? 1 : 0, userId});
    checkAdministrable();
    tr.Commit();
}

void TUserAdmin::SetPassword(int userId, const QString& password)
{
    TUser::SetPassword(m_db, userId, password);
}

// The new role grants nothing until SetRolePermissions is called with the returned number.
int TUserAdmin::AddRole(const QString& name, const QString& description)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        throw KvError(QStringLiteral("Podaj nazwę roli."));
    if (n.size() > MaxRoleNameLength)
        throw KvError(QStringLiteral("Nazwa roli może mieć najwyżej %1 znaków.").arg(MaxRoleNameLength));
    QSqlQuery q = ExecBound(m_db, QStringLiteral("INSERT INTO `role` (`name`, `description`) VALUES (:p1, :p2)"),
                            {n, textOrNull(description)});
    return q.lastInsertId().toInt();
}

void TUserAdmin::SetRolePermissions(int roleId, const QList<int>& permissions)
{
    TDbTransaction tr(m_db, true);
    ExecBound(m_db, QStringLiteral("DELETE FROM `role_permission` WHERE `role_id` = :p1"), {roleId});
    QList<int> done;
    for (int p : permissions) {
        if (done.contains(p))
            continue;
        done.append(p);
        ExecBound(m_db, QStringLiteral("INSERT INTO `role_permission` (`perm_id`, `role_id`) VALUES (:p1, :p2)"),
                  {p, roleId});
    }
    // Checked once the whole set is in place. Right after the DELETE the count could be zero even
    // though the new set grants the permission again.
    checkAdministrable();
    tr.Commit();
}
