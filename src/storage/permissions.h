#pragma once

#include <QSet>
#include <QSqlDatabase>
#include <QString>

// The rights of the `permission` table that the program checks.
namespace Perm {
inline constexpr int ManagePermissions = 1;
inline constexpr int BrowseUsers = 2;
inline constexpr int ManageUsers = 3;
inline constexpr int CreateCustomers = 1000;
inline constexpr int BrowseAnyCustomer = 1001;
inline constexpr int EditAnyCustomer = 1002;
inline constexpr int BrowseOwnCustomer = 1003;
inline constexpr int EditOwnCustomer = 1004;
inline constexpr int CreateOrders = 1010;
inline constexpr int BrowseAnyOrder = 1011;
inline constexpr int EditAnyOrder = 1012;
inline constexpr int BrowseOwnOrder = 1013;
inline constexpr int EditOwnOrder = 1014;
} // namespace Perm

// Who works on the data and what the roles of that user allow, read once so that a search per
// key stroke does not ask the database again. A user 0 (nobody logged in) has no rights.
//
// "Own" rows are those the user created (the owner column); a row without an owner follows only
// the rights over any row.
class TRights {
public:
    TRights() = default;
    TRights(int userId, QSet<int> perms) : m_userId(userId), m_perms(std::move(perms)) {}
    // The rights of `userId` from its roles. Throws KvError.
    static TRights Load(QSqlDatabase& db, int userId);
    // Every right (tools and tests that work below the permission layer).
    static TRights All(int userId);

    int UserId() const { return m_userId; }
    bool Has(int permId) const { return m_all || m_perms.contains(permId); }
    // Throws KvError "Brak uprawnień: <what>." when the right is missing.
    void Require(int permId, const QString& what) const;

    // Browse or edit a row owned by `ownerId` (0 or less: nobody), given the rights over any row
    // and over own rows.
    bool MayRow(int anyPerm, int ownPerm, int ownerId) const;
    // Whether only own rows may be browsed (the lists then filter by owner); false when any may.
    bool OwnOnly(int anyPerm, int ownPerm) const { return !Has(anyPerm) && Has(ownPerm); }

    static QString RefusedMessage(const QString& what);

private:
    int m_userId = 0;
    QSet<int> m_perms;
    bool m_all = false;
};

// Throws KvError "Brak uprawnień: <what>." when the user lacks the right. Throws KvError.
void RequirePermission(QSqlDatabase& db, int userId, int permId, const QString& what);

// Orders (documents of the order type): creating needs its right; editing or opening a stored
// order needs the right over any order or over own ones (those the user issued). Other types
// pass. Throws KvError.
void RequireOrderCreate(QSqlDatabase& db, int userId, int dokTyp);
void RequireOrderAccess(QSqlDatabase& db, int userId, int dokId, bool edit);
