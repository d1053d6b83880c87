#pragma once

#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "document/dokloader.h"

// The document services of one export run: every call goes to the program's services, and the
// dictionary lookups each document read makes for its new-document defaults (the first bank
// account, the payment forms and their translations) are answered once per run from what the
// first call returned, so that reading thousands of documents does not query them again each time.
class TExportDokServices : public TDokServices {
public:
    explicit TExportDokServices(std::shared_ptr<TDokServices> inner) : m_inner(std::move(inner)) {}

    QString DbString(const QString& name, const QString& fallback) const override
    {
        return m_inner->DbString(name, fallback);
    }
    bool DbBool(const QString& name, bool fallback) const override { return m_inner->DbBool(name, fallback); }
    int DbInt(const QString& name, int fallback) const override { return m_inner->DbInt(name, fallback); }
    void CopyDocSettings(TVariableList& stngs) const override { m_inner->CopyDocSettings(stngs); }
    int LastNumerId() const override { return m_inner->LastNumerId(); }
    bool LastReverseCharge() const override { return m_inner->LastReverseCharge(); }
    void ProvisionalNumber(TDokument& dok, int numerId, bool mayCreateScheme = true) const override
    {
        m_inner->ProvisionalNumber(dok, numerId, mayCreateScheme);
    }
    void SetExchangeRate(TDokTowarowy& dok) const override { m_inner->SetExchangeRate(dok); }

    QString TranslatePaymentForm(const QString& form, int jezyk) const override;
    std::optional<TPaymentDefaults> PaymentFormDefaults(const QString& form) const override;
    std::optional<TPaymentDefaults> FirstBankAccount() const override;

private:
    std::shared_ptr<TDokServices> m_inner;
    mutable std::map<std::pair<QString, int>, QString> m_translations;
    mutable std::map<QString, std::optional<TPaymentDefaults>> m_forms;
    mutable std::optional<std::optional<TPaymentDefaults>> m_firstBank;
};
