/*
 * Keeps a list of named, typed settings in step with a database table, while names marked as
 * secret are kept in a separate secret store. Load fills the list and then notes in
 * m_unstoredDefaults the names still marked as changed, which are defaults without a usable row.
 * Save writes the changed items in one transaction, but lets a value that another workstation has
 * stored meanwhile win over such a default. SetSecrets has to come before Load, or secret rows are
 * read as ordinary settings.
 */
#include "storage/dbsettings.h"

#include <QRegularExpression>
#include <QVariant>

#include "document/kverror.h"
#include "storage/dbtransaction.h"
#include "storage/settingssecrets.h"
#include "storage/sqlquery.h"

namespace {

const QString kFailure =
    QStringLiteral("TDBSettings: Błąd dostępu do ustawień w bazie danych. Treść błędu:\r\n%1");

} // namespace

// A table name cannot be bound as a parameter and becomes part of the statement text, so it must
// be a plain identifier of 1 to 64 characters: settings_2 passes, 2settings does not.
void TDBSettings::CheckTableName(const QString& tableName)
{
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    if (!ident.match(tableName).hasMatch())
        throw KvError(QStringLiteral("Nieprawidłowa nazwa tabeli ustawień."), tableName);
}

TDBSettings::TDBSettings(const QSqlDatabase& db, const QString& tableName) : m_db(db), m_table(tableName)
{
    // Checked before the quoting below, which adds the backquotes but does not escape any inside
    // the name.
    CheckTableName(tableName);
    m_quotedTable = QLatin1Char('`') + tableName + QLatin1Char('`');
}

TDBSettings::~TDBSettings()
{
    SaveOnDestroy();
}

// Names are kept in upper case so that IsSecret ignores letter case. A null store turns secret
// handling off whatever the names are. The store is held as a plain pointer and must stay alive
// while Load, Save or DeleteStored can run.
void TDBSettings::SetSecrets(TSecretStore* store, const QString& scope, const QStringList& names)
{
    m_secrets = store;
    m_secretScope = scope;
    m_secretNames.clear();
    for (const QString& n : names)
        m_secretNames.insert(n.toUpper());
}

bool TDBSettings::IsSecret(const QString& name) const
{
    return m_secrets && m_secretNames.contains(name.toUpper());
}

QString TDBSettings::SecretScope(const QSqlDatabase& db)
{
    return QStringLiteral("%1|%2|%3|%4").arg(db.driverName(), db.hostName()).arg(db.port()).arg(db.databaseName());
}

// Builds the same id as secretId does for an object whose scope came from SecretScope, for example
// db|QMYSQL|db1|3306|kv|PASSWORD, so a secret can be found without a settings object.
QString TDBSettings::SecretIdFor(const QSqlDatabase& db, const QString& name)
{
    return QStringLiteral("db|") + SecretScope(db) + QLatin1Char('|') + name.toUpper();
}

QString TDBSettings::secretId(const QString& name) const
{
    return QStringLiteral("db|") + m_secretScope + QLatin1Char('|') + name.toUpper();
}

// Load and Save raise m_loading around values they take from storage, so that those are not
// mistaken for assignments made here.
void TDBSettings::ItemChanged(TData* item)
{
    // Once this workstation assigns the value itself, it is no longer just a default.
    if (item && !m_loading)
        m_unstoredDefaults.remove(item->SName().toUpper());
}

QSqlQuery TDBSettings::OpenAll()
{
    return ExecBound(m_db, QStringLiteral("select sett_id, name, type, value from ") + m_quotedTable, {}, kFailure);
}

// Returns 0 when no row has the name; callers treat only keys above 0 as existing rows.
qint64 TDBSettings::FindKey(const QString& name)
{
    QSqlQuery q = ExecBound(m_db, QStringLiteral("select sett_id from ") + m_quotedTable + QStringLiteral(" where name=?"),
                            {name}, kFailure);
    return q.next() ? q.value(0).toLongLong() : 0;
}

void TDBSettings::InsertRow(const TData& item)
{
    ExecBound(m_db, QStringLiteral("insert into ") + m_quotedTable + QStringLiteral(" (name, type, value) values (?, ?, ?)"),
              {item.SName(), static_cast<int>(item.SType()), item.SData()}, kFailure);
}

// The name column is left alone, so a setting keeps the spelling under which it was first
// inserted.
void TDBSettings::UpdateRow(qint64 key, const TData& item)
{
    ExecBound(m_db, QStringLiteral("update ") + m_quotedTable + QStringLiteral(" set type=?, value=? where sett_id=?"),
              {static_cast<int>(item.SType()), item.SData(), key}, kFailure);
}

void TDBSettings::DeleteRow(qint64 key)
{
    ExecBound(m_db, QStringLiteral("delete from ") + m_quotedTable + QStringLiteral(" where sett_id=?"), {key}, kFailure);
}

// Reads the stored value of the row into the item; false when the row is gone.
bool TDBSettings::takeStoredValue(TData* item, qint64 key)
{
    QSqlQuery q = ExecBound(m_db, QStringLiteral("select type, value from ") + m_quotedTable +
                                      QStringLiteral(" where sett_id=?"),
                            {key}, kFailure);
    if (!q.next())
        return false;
    try {
        if (q.value(0).isNull() || q.value(1).isNull())
            item->SetEmpty();
        else
            item->SetFromBytes(static_cast<TDataType>(q.value(0).toInt()), q.value(1).toByteArray());
    } catch (const KvError&) {
        // A value that does not fit its type empties the item, but the row still counts as read
        // and true is returned.
        item->SetEmpty();
    }
    return true;
}

void TDBSettings::Load()
{
    if (!m_db.isValid() || !m_db.isOpen())
        throw KvError(QStringLiteral("TDBSettings.Load: Brak połączenia z bazą danych."));
    m_loading = true;
    // Rows to delete are only collected during the reading and removed later, so the table is not
    // changed under the open query.
    QList<qint64> secretRows;
    try {
        QSqlQuery q = OpenAll();
        while (q.next()) {
            const QString name = q.value(1).toString();
            // A row without a name cannot be addressed: skip it.
            if (name.isEmpty())
                continue;
            TData* d = nullptr;
            try {
                d = AddItemIfDoesntExists(name);
            } catch (const KvError&) {
                continue; // a list that takes only its own names
            }
            if (IsSecret(name)) {
                // A password stored in the clear by an older version: move it to this user's
                // secret store unless the user already has one there, then drop the row.
                const QString clear = [&] {
                    TData t(name);
                    try {
                        if (!q.value(2).isNull() && !q.value(3).isNull())
                            t.SetFromBytes(static_cast<TDataType>(q.value(2).toInt()), q.value(3).toByteArray());
                    } catch (const KvError&) {
                    }
                    // A row that is unreadable or not a string gives an empty text: nothing goes
                    // to the secret store, but the row is still listed for deletion.
                    return t.SType() == stString ? t.GetAsString() : QString();
                }();
                try {
                    if (!clear.isEmpty() && !m_secrets->Contains(secretId(name)))
                        m_secrets->Set(secretId(name), clear);
                    // Reached only if the store did not throw, so a row is not deleted before its
                    // password has been put away.
                    secretRows << q.value(0).toLongLong();
                } catch (const KvError& e) {
                    // Keep the row until the secret store works again.
                    qWarning("Secret store not writable: %s", qPrintable(e.detail()));
                }
                continue;
            }
            const QVariant type = q.value(2);
            const QVariant value = q.value(3);
            try {
                const int t = type.toInt();
                // The number is checked against the known range before the cast, since the table
                // may hold a type this program does not have.
                if (type.isNull() || value.isNull() || t < stEmpty || t > stDateTime)
                    d->SetEmpty();
                else
                    d->SetFromBytes(static_cast<TDataType>(t), value.toByteArray());
            } catch (const KvError&) {
                d->SetEmpty(); // wrong size for the type
            }
            // The item now matches its row. Clearing the mark leaves only names without a usable
            // row as changed, which the last loop of Load relies on.
            d->SetChanged(false);
        }
    } catch (...) {
        m_loading = false;
        throw;
    }
    m_loading = false;

    if (m_secrets) {
        // Goes through the list and not the rows, so secrets that have no row in the table are
        // fetched as well.
        for (int i = 0; i < Count(); ++i) {
            TData* d = Item(i);
            if (!IsSecret(d->SName()))
                continue;
            try {
                const QString v = m_secrets->Get(secretId(d->SName()));
                m_loading = true;
                d->SetString(v);
                m_loading = false;
                d->SetChanged(false);
            } catch (const KvError& e) {
                m_loading = false;
                qWarning("Secret store not readable: %s", qPrintable(e.detail()));
            }
        }
        if (!secretRows.isEmpty()) {
            TDbTransaction tr(m_db);
            for (qint64 key : secretRows)
                DeleteRow(key);
            tr.Commit();
        }
    }

    m_unstoredDefaults.clear();
    for (int i = 0; i < Count(); ++i)
        if (Item(i)->SChanged() && !IsSecret(Item(i)->SName()))
            m_unstoredDefaults.insert(Item(i)->SName().toUpper());
}

void TDBSettings::Save()
{
    if (!NeedSave())
        return;
    // Items are collected here and unmarked only after the commit, so a rolled-back save leaves
    // them marked for the next one.
    QList<TData*> written;
    try {
        TDbTransaction tr(m_db);
        for (int i = 0; i < Count(); ++i) {
            TData* d = Item(i);
            if (!d->SChanged())
                continue;
            if (IsSecret(d->SName())) {
                // The secret store is outside the transaction: a secret set here stays set after a
                // roll-back, and the next save simply sets it again.
                m_secrets->Set(secretId(d->SName()), d->GetAsString());
                written << d;
                continue;
            }
            const QString upper = d->SName().toUpper();
            // Looked up at each save instead of being remembered from Load, because other
            // workstations may add or delete rows in between.
            const qint64 key = FindKey(d->SName());
            if (key > 0 && m_unstoredDefaults.contains(upper)) {
                // Another workstation stored this name after we loaded: its value rules.
                m_loading = true;
                const bool taken = takeStoredValue(d, key);
                m_loading = false;
                if (taken) {
                    written << d;
                    continue;
                }
            }
            if (key > 0)
                UpdateRow(key, *d);
            else
                InsertRow(*d);
            written << d;
        }
        tr.Commit();
    } catch (...) {
        m_loading = false;
        FList.FChanged = true; // nothing was stored: the next save tries again
        throw;
    }
    for (TData* d : written) {
        d->SetChanged(false);
        m_unstoredDefaults.remove(d->SName().toUpper());
    }
}

// Removes the stored value only; the item in the list keeps its own. A secret goes from the secret
// store and needs no open database.
void TDBSettings::DeleteStored(const QString& name)
{
    if (IsSecret(name)) {
        m_secrets->Remove(secretId(name));
        return;
    }
    // Without a connection the call returns quietly, unlike Load, which throws.
    if (!m_db.isValid() || !m_db.isOpen())
        return;
    TDbTransaction tr(m_db);
    const qint64 key = FindKey(name);
    if (key > 0)
        DeleteRow(key);
    tr.Commit();
}
