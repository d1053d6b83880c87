/*
 * Answers the document loader's questions from two settings lists, the numbering schemes and the
 * small dictionaries of the database. A setting is looked up first in its list, then, for database
 * settings, in the catalogue, and last comes the caller's fallback. Lookups are forgiving: a
 * missing list, a closed connection or an unreadable value gives a fallback or an empty result.
 * The document settings are merged once and kept in mutable members, so a const call can still
 * change the object.
 */
#include "storage/dokservices.h"

#include <QSqlQuery>

#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "document/lang.h"
#include "document/settingnames.h"
#include "document/variablelist.h"
#include "storage/payments.h"
#include "storage/numbering.h"
#include "storage/settingscatalogue.h"

namespace {

// Null list, unknown name and empty value all come back as null, so callers need one test. The
// result still belongs to the list.
const TData* item(const TVariableList* list, const QString& name)
{
    if (!list)
        return nullptr;
    const TData* d = list->Find(name);
    return d && !d->IsEmpty() ? d : nullptr;
}

// A name the database does not hold takes its catalogue default; a value stored empty does not.
template <typename T>
T fallbackFor(const TVariableList* list, const QString& name, T fallback)
{
    // An item found here is an empty one, since callers come only after item() gave null. A null
    // list goes on to the catalogue, like an unknown name.
    if (list && list->Find(name))
        return fallback;
    const TSettingDef* def = FindSetting(TSettingStore::DbMain, name);
    if (!def || !def->HasDefault || !def->Default.isValid() || !def->Default.canConvert<T>())
        return fallback;
    return def->Default.value<T>();
}

} // namespace

// The lists and the numbering are held as plain pointers and not deleted here, so they must
// outlive this object.
TDbDokServices::TDbDokServices(const TVariableList* dbMain, const TVariableList* regMain, TNumbering* numbering,
                               QSqlDatabase db)
    : m_db(dbMain), m_reg(regMain), m_numbering(numbering), m_sql(std::move(db))
{
}

// Defined here because the header only forward-declares TMemorySettings, and unique_ptr needs the
// complete type to delete it.
TDbDokServices::~TDbDokServices() = default;

std::shared_ptr<TDbDokServices> MakeDokServices(const QSqlDatabase& db, const TVariableList* dbMain,
                                                const TVariableList* regMain)
{
    auto numbering = std::make_shared<TNumbering>(db);
    // The deleter's captured copy keeps the numbering alive: the services are deleted first, and
    // the capture is released only afterwards.
    return std::shared_ptr<TDbDokServices>(new TDbDokServices(dbMain, regMain, numbering.get(), db),
                                           [numbering](TDbDokServices* s) { delete s; });
}

QString TDbDokServices::DbString(const QString& name, const QString& fallback) const
{
    const TData* d = item(m_db, name);
    return d ? d->GetAsString() : fallbackFor(m_db, name, fallback);
}

bool TDbDokServices::DbBool(const QString& name, bool fallback) const
{
    const TData* d = item(m_db, name);
    try {
        // A stored value that fails to convert gives the caller's fallback, not the catalogue
        // default.
        return d ? d->GetAsBoolean() : fallbackFor(m_db, name, fallback);
    } catch (const KvError&) {
        return fallback;
    }
}

int TDbDokServices::DbInt(const QString& name, int fallback) const
{
    const TData* d = item(m_db, name);
    try {
        return d ? d->GetAsInteger() : fallbackFor(m_db, name, fallback);
    } catch (const KvError&) {
        return fallback;
    }
}

void TDbDokServices::CopyDocSettings(TVariableList& stngs) const
{
    const quint64 stamp = m_db ? m_db->ChangeCount() : 0;
    // Values are copied by position below, so the kept set fits only if count, names and order
    // agree. Names A, B kept and B, A asked for means a rebuild.
    bool current = m_docSettings && m_docSettingsStamp == stamp && m_docSettings->Count() == stngs.Count();
    for (int i = 0; current && i < stngs.Count(); ++i)
        current = m_docSettings->Item(i)->SName().compare(stngs.Item(i)->SName(), Qt::CaseInsensitive) == 0;
    if (!current) {
        // The catalogue defaults first, then what the database holds for the same names.
        auto values = std::make_unique<TMemorySettings>();
        for (int i = 0; i < stngs.Count(); ++i)
            values->AddEmptyItem(stngs.Item(i)->SName());
        DefaultDocSettings(*values);
        if (m_db) {
            for (int i = 0; i < values->Count(); ++i) {
                TData* target = values->Item(i);
                // An item stored empty is skipped here, so the catalogue default survives it.
                if (const TData* source = item(m_db, target->SName()))
                    target->Assign(*source);
            }
        }
        // Replaced only once complete: an exception while merging leaves the old set with its old
        // stamp.
        m_docSettings = std::move(values);
        m_docSettingsStamp = stamp;
    }
    // Names neither a default nor the database gives keep the document's value.
    for (int i = 0; i < stngs.Count(); ++i)
        if (const TData* value = m_docSettings->Item(i); !value->IsEmpty())
            stngs.Item(i)->Assign(*value);
}

int TDbDokServices::LastNumerId() const
{
    const TData* d = item(m_reg, Stng::LastNumerId);
    try {
        return d ? d->GetAsInteger() : -1;
    } catch (const KvError&) {
        return -1;
    }
}

bool TDbDokServices::LastReverseCharge() const
{
    const TData* d = item(m_reg, QStringLiteral("ReverseCharge"));
    try {
        return d ? d->GetAsBoolean() : false;
    } catch (const KvError&) {
        return false;
    }
}

void TDbDokServices::ProvisionalNumber(TDokument& dok, int numerId, bool mayCreateScheme) const
{
    // Without connected schemes nothing is called and the document keeps the number it has.
    if (m_numbering && m_numbering->Connected())
        m_numbering->ProvisionalNumber(dok, numerId, QDate(), mayCreateScheme);
}

QString TDbDokServices::TranslatePaymentForm(const QString& form, int jezyk) const
{
    if (jezyk <= 0 || form.trimmed().isEmpty() || !m_sql.isOpen())
        return {};
    QSqlQuery q(m_sql);
    q.prepare(QStringLiteral("SELECT l.`tekst` FROM `formaplatn` f JOIN `formatplatnl` l ON l.`forma_id` = f.`forma_id` "
                             "WHERE UPPER(f.`tekst`) = UPPER(?) AND UPPER(l.`jezyk`) = UPPER(?)"));
    q.addBindValue(form.trimmed());
    q.addBindValue(LangCode(jezyk));
    // A failed query and a missing translation look the same to the caller: an empty string.
    if (q.exec() && q.next())
        return q.value(0).toString();
    return {};
}

std::optional<TDokServices::TPaymentDefaults> TDbDokServices::PaymentFormDefaults(const QString& form) const
{
    if (form.trimmed().isEmpty() || !m_sql.isOpen())
        return std::nullopt;
    // The loaders take a non-const reference, which this const method cannot give from its member;
    // the copy shares the same connection.
    QSqlDatabase db = m_sql;
    try {
        for (const TPaymentForm& f : LoadPaymentForms(db)) {
            if (f.Tekst.trimmed().compare(form.trimmed(), Qt::CaseInsensitive) != 0)
                continue;
            TPaymentDefaults d;
            d.paidInFull = f.ZaplCal;
            d.termDays = f.Termin;
            // A form with term 14 and bank 3 gives termDays 14 and that account's text; if no
            // account has id 3, the bank fields stay unset. If reading the accounts throws, the
            // term is dropped too and nothing is returned.
            if (f.BankId > 0)
                for (const TBankAccount& b : LoadBankAccounts(db))
                    if (b.Id == f.BankId) {
                        d.bankId = b.Id;
                        d.bankText = b.DokText();
                    }
            return d;
        }
    } catch (const KvError&) {
        // A dictionary that cannot be read says nothing; the settings' defaults stay.
    }
    return std::nullopt;
}

std::optional<TDokServices::TPaymentDefaults> TDbDokServices::FirstBankAccount() const
{
    if (!m_sql.isOpen())
        return std::nullopt;
    QSqlDatabase db = m_sql;
    try {
        const QList<TBankAccount> banks = LoadBankAccounts(db);
        if (banks.isEmpty())
            return std::nullopt;
        // Only the bank fields are filled; term and paid-in-full keep their initial values.
        TPaymentDefaults d;
        d.bankId = banks.first().Id;
        d.bankText = banks.first().DokText();
        return d;
    } catch (const KvError&) {
        return std::nullopt;
    }
}

void TDbDokServices::SetExchangeRate(TDokTowarowy& dok) const
{
    // Calling an empty std::function would throw, so without a service the document is left as it
    // is.
    if (ExchangeRate)
        ExchangeRate(dok);
}
