/*
 * Reads which rights a user's roles grant and throws KvError when a needed one is missing.
 * TRights::Load takes a snapshot from the database, and Require and MayRow then answer from it
 * through Has. The free functions load a new snapshot whenever they need one, so there a changed
 * role counts from the next call on.
 */
#include "storage/permissions.h"

#include <QSqlQuery>
#include <QVariant>

#include "document/doktypes.h"
#include "document/kverror.h"
#include "storage/sqlquery.h"

TRights TRights::Load(QSqlDatabase& db, int userId)
{
    QSet<int> perms;
    if (userId > 0) {
        QSqlQuery q = ExecBound(db,
                                QStringLiteral("SELECT DISTINCT rp.`perm_id` FROM `user_role` ur JOIN `role_permission` rp "
                                               "ON rp.`role_id` = ur.`role_id` WHERE ur.`user_id` = ?"),
                                {userId}, QStringLiteral("Nie można odczytać uprawnień użytkownika."));
        while (q.next())
            perms.insert(q.value(0).toInt());
    }
    return TRights(userId, std::move(perms));
}

TRights TRights::All(int userId)
{
    TRights r(userId, {});
    r.m_all = true;
    return r;
}

QString TRights::RefusedMessage(const QString& what)
{
    return QStringLiteral("Brak uprawnień: %1.").arg(what);
}

void TRights::Require(int permId, const QString& what) const
{
    if (!Has(permId))
        throw KvError(RefusedMessage(what), QStringLiteral("user %1 lacks permission %2").arg(m_userId).arg(permId));
}

bool TRights::MayRow(int anyPerm, int ownPerm, int ownerId) const
{
    if (Has(anyPerm))
        return true;
    // A row without an owner and a user who is not logged in both carry 0; without the first test
    // the two would match.
    return ownerId > 0 && ownerId == m_userId && Has(ownPerm);
}

void RequirePermission(QSqlDatabase& db, int userId, int permId, const QString& what)
{
    TRights::Load(db, userId).Require(permId, what);
}

void RequireOrderCreate(QSqlDatabase& db, int userId, int dokTyp)
{
    if (IsDokTyp(dokTyp, DokTyp::Zamowienie))
        RequirePermission(db, userId, Perm::CreateOrders, QStringLiteral("tworzenie zamówień"));
}

void RequireOrderAccess(QSqlDatabase& db, int userId, int dokId, bool edit)
{
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT `dok_typ`, `user_id` FROM `dokument` WHERE `dok_id` = ?"), {dokId},
                            QStringLiteral("Nie można odczytać dokumentu."));
    // A missing row passes too, so a normal return does not prove that the document exists.
    if (!q.next() || !IsDokTyp(q.value(0).toInt(), DokTyp::Zamowienie))
        return;
    // A NULL owner becomes 0, nobody, which leaves only the rights over any order to decide.
    const int owner = q.value(1).isNull() ? 0 : q.value(1).toInt();
    const TRights rights = TRights::Load(db, userId);
    const bool ok = edit ? rights.MayRow(Perm::EditAnyOrder, Perm::EditOwnOrder, owner)
                         : rights.MayRow(Perm::BrowseAnyOrder, Perm::BrowseOwnOrder, owner);
    if (!ok)
        throw KvError(TRights::RefusedMessage(edit ? QStringLiteral("edycja zamówienia") : QStringLiteral("przeglądanie zamówienia")),
                      QStringLiteral("user %1, document %2 of %3").arg(userId).arg(dokId).arg(owner));
}
