#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QSqlDatabase>

#include "document/dokloader.h"

class TMemorySettings;
class TNumbering;
class TVariableList;

// The loader's services backed by the database: database settings (DbMain), the per-user
// settings (RegMain), the numbering schemes and the payment-form translations.
class TDbDokServices : public TDokServices {
public:
    // Any pointer may be null: the catalogue defaults then apply.
    TDbDokServices(const TVariableList* dbMain, const TVariableList* regMain, TNumbering* numbering,
                   QSqlDatabase db = QSqlDatabase());
    ~TDbDokServices() override;

    QString DbString(const QString& name, const QString& fallback) const override;
    bool DbBool(const QString& name, bool fallback) const override;
    int DbInt(const QString& name, int fallback) const override;
    void CopyDocSettings(TVariableList& stngs) const override;
    int LastNumerId() const override;
    bool LastReverseCharge() const override;
    void ProvisionalNumber(TDokument& dok, int numerId, bool mayCreateScheme = true) const override;
    QString TranslatePaymentForm(const QString& form, int jezyk) const override;
    void SetExchangeRate(TDokTowarowy& dok) const override;
    std::optional<TPaymentDefaults> PaymentFormDefaults(const QString& form) const override;
    std::optional<TPaymentDefaults> FirstBankAccount() const override;

    // The exchange-rate service, when the program has one.
    std::function<void(TDokTowarowy&)> ExchangeRate;

    // The numbering schemes the services number with; may be null.
    TNumbering* Numbering() const { return m_numbering; }

private:
    const TVariableList* m_db;
    const TVariableList* m_reg;
    TNumbering* m_numbering;
    QSqlDatabase m_sql;
    // The document settings every new document takes, worked out once and again only when the
    // database settings change (their change count) or a document holds other names.
    mutable std::unique_ptr<TMemorySettings> m_docSettings;
    mutable quint64 m_docSettingsStamp = 0;
};

// The document services of a connection, with numbering schemes of their own that live as long as
// the services: what a window, an export, a report or a command reads and issues documents with.
// `dbMain` and `regMain` are the database's and the user's settings (either may be null).
std::shared_ptr<TDbDokServices> MakeDokServices(const QSqlDatabase& db, const TVariableList* dbMain,
                                                const TVariableList* regMain);
