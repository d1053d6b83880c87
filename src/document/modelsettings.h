#pragma once

#include <QString>

// The few program settings the document model reads while producing named values. The
// program fills them from its settings at start and whenever they change.
struct TModelSettings {
    bool DisableCurrencyConvertOneSheet = false; // no PLN equivalents on an original printed alone
    bool SellerOnRight = false;                  // print the buyer on the left, the seller on the right
    QString SignFileName;                        // signature picture of the issuing person
    int ProceduraMarzy = 0;                      // margin procedure last used, for new margin invoices
};

const TModelSettings& ModelSettings();
void SetModelSettings(const TModelSettings& settings);
