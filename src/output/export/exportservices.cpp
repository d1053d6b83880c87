#include "output/export/exportservices.h"

#include "document/doksprzedazy.h"

QString TExportDokServices::TranslatePaymentForm(const QString& form, int jezyk) const
{
    const auto key = std::make_pair(form, jezyk);
    auto it = m_translations.find(key);
    if (it == m_translations.end())
        it = m_translations.emplace(key, m_inner->TranslatePaymentForm(form, jezyk)).first;
    return it->second;
}

std::optional<TDokServices::TPaymentDefaults> TExportDokServices::PaymentFormDefaults(const QString& form) const
{
    auto it = m_forms.find(form);
    if (it == m_forms.end())
        it = m_forms.emplace(form, m_inner->PaymentFormDefaults(form)).first;
    return it->second;
}

std::optional<TDokServices::TPaymentDefaults> TExportDokServices::FirstBankAccount() const
{
    if (!m_firstBank)
        m_firstBank = m_inner->FirstBankAccount();
    return *m_firstBank;
}
