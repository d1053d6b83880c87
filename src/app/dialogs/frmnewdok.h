#pragma once

#include <functional>

#include <QDialog>
#include <QList>

#include "app/docwindow/dokdialogenv.h"
#include "document/doktypes.h"
#include "document/settingnames.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class TSettings;
class TVariableList;

// "Nowy dokument": the type, currency, language and tax options of the next new document. What
// it confirms becomes the database defaults every later new document starts from.
class TfrmNewDok : public QDialog {
    Q_OBJECT
public:
    TfrmNewDok(TVariableList* dbMain, TSettings* program, QWidget* parent = nullptr);

    // Kept between showings: the type of the last OK, and the group whose template is started
    // (-1 for an ordinary document).
    int SelectedDokTyp = DokCode(DokTyp::FakturaVAT);
    int GrupID = -1;
    // F1 and the help button.
    TDialogHooks Hooks;
    // The currency dictionary's list ("EUR (Euro)"); without it the currencies of a new database.
    std::function<QStringList()> CurrencyList;
    // A currency confirmed with OK, offered to the currency dictionary.
    std::function<void(const QString& code)> CurrencyConfirmed;

    // Fills the dialog from the settings, as every showing does.
    void Prepare();
    // Prepares and shows the dialog modally; true on OK.
    bool Execute();

    // The type the list selection stands for, mapped for a seller who is not a VAT payer.
    int DialogTyp();
    // Selects the entry of a type (VAT-payer codes); an unknown type leaves the selection.
    void SelectTyp(int typ);
    // The currency code typed or chosen; "PLN" for a text shorter than three characters.
    QString Currency() const;
    // 0 Polish, 2i alone, 2i-1 with the Polish translation.
    int LanguageCode() const;
    void ShowLanguageCode(int code);

    QListWidget* TypeList() const { return m_types; }
    QComboBox* CurrencyBox() const { return m_currency; }
    QComboBox* LanguageBox() const { return m_language; }
    QCheckBox* PairBox() const { return m_pair; }
    QCheckBox* GrossBox() const { return m_gross; }
    QCheckBox* TaxSumBox() const { return m_taxSum; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void typeSelected();
    bool dbBool(const QString& name, bool fallback) const;
    bool vatPayer() const { return dbBool(Stng::SprzedVAT, true); }

    TVariableList* m_db;
    TSettings* m_program;
    QListWidget* m_types;
    QComboBox* m_currency;
    QComboBox* m_language;
    QLabel* m_languageLabel;
    QCheckBox* m_pair;
    QCheckBox* m_gross;
    QCheckBox* m_taxSum;
};

// The type the quick new command creates: the stored NewDokTyp as it stands, else `selected`.
int QuickNewDokTyp(const TVariableList* dbMain, int selected);
