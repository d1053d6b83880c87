#pragma once

#include <functional>

#include <QSqlDatabase>

#include "document/dokloader.h"

class TNumbering;
class TVariableList;

// The loader's services backed by the database: database settings (DbMain), the per-user
// settings (RegMain), the numbering schemes and the payment-form translations.
class TDbDokServices : public TDokServices {
public:
    // Any pointer may be null: the catalogue defaults then apply.
    TDbDokServices(const TVariableList* dbMain, const TVariableList* regMain, TNumbering* numbering,
                   QSqlDatabase db = QSqlDatabase());

    QString DbString(const QString& name, const QString& fallback) const override;
    bool DbBool(const QString& name, bool fallback) const override;
    int DbInt(const QString& name, int fallback) const override;
    void CopyDocSettings(TVariableList& stngs) const override;
    int LastNumerId() const override;
    bool LastReverseCharge() const override;
    void ProvisionalNumber(TDokument& dok, int numerId, bool mayCreateScheme = true) const override;
    QString TranslatePaymentForm(const QString& form, int jezyk) const override;
    void SetExchangeRate(TDokTowarowy& dok) const override;

    // The exchange-rate service, when the program has one.
    std::function<void(TDokTowarowy&)> ExchangeRate;

private:
    const TVariableList* m_db;
    const TVariableList* m_reg;
    TNumbering* m_numbering;
    QSqlDatabase m_sql;
};
