#pragma once

#include <functional>

#include <QDialog>
#include <QSqlDatabase>

#include "output/dokexport.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QSpinBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;

// The document export dialog: file kind, period, currency, buyer country and CSV formatting.
// Created once with the main window, so the choices stay for the next export of the run.
class TfrmExportDokSheet : public QDialog {
public:
    explicit TfrmExportDokSheet(QWidget* parent = nullptr);

    // The export parameters of the current choices; `today` is the day periods are counted from.
    TExportParams Params(const QDate& today) const;
    // The currency list: the codes of the currency dictionary; the chosen text stays.
    void SetCurrencies(const QStringList& codes);
    void LoadCurrencies(QSqlDatabase db);
    QComboBox* Currencies() const { return m_currency; }

    // Runs the dialog in place of exec() (tests drive it here).
    std::function<int(QDialog&)> Exec;

    QListWidget* Kinds() const { return m_kinds; }

    // The JPK_V7 variant the current choices write, as the dialog shows it.
    QLabel* VariantLabel() const { return m_variantLabel; }

private:
    void kindChanged();
    void updateVariant();

    QListWidget* m_kinds;
    QButtonGroup* m_period;
    QComboBox* m_month;
    QComboBox* m_quarter;
    // The year of the chosen month or quarter; its lowest value means the latest such period.
    QSpinBox* m_periodYear;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QCheckBox* m_content;
    QCheckBox* m_unpaid;
    QCheckBox* m_oneCurrency;
    QComboBox* m_currency;
    QCheckBox* m_country;
    QComboBox* m_countryKind;
    QButtonGroup* m_separator;
    QLineEdit* m_otherSeparator;
    QButtonGroup* m_breaks;
    QWidget* m_separatorBox;
    QLabel* m_variantLabel;
};

