#pragma once

#include <QDate>
#include <QDialog>

#include "output/salesregister.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QListWidget;

// "Zestawienie sprzedaży": the choices of the sales register (period, options, kinds and
// languages). Created once and reused, so the choices stay for the next report of the run.
class TfrmRepSprzedaz : public QDialog {
    Q_OBJECT
public:
    enum Period { CurrentMonth, ChosenMonth, CurrentYear, AnyPeriod, FromBeginning };

    explicit TfrmRepSprzedaz(QWidget* parent = nullptr, const QDate& today = QDate::currentDate());

    // The customer the next report is restricted to; -1 for all. Set before showing.
    int KontrahentID = -1;

    // The register's parameters of the current choices, counted from `today`.
    TSalesRegisterParams Params(const QDate& today) const;

    QButtonGroup* PeriodGroup() const { return m_period; }
    QComboBox* Month() const { return m_month; }
    QDateEdit* From() const { return m_from; }
    QDateEdit* To() const { return m_to; }
    QCheckBox* Unpaid() const { return m_unpaid; }
    QCheckBox* BySaleDate() const { return m_bySale; }
    QCheckBox* RateColumn() const { return m_rateColumn; }
    QCheckBox* Country() const { return m_country; }
    QComboBox* CountryKind() const { return m_countryKind; }
    QListWidget* Kinds() const { return m_kinds; }
    QListWidget* Languages() const { return m_languages; }

private:
    void updateEnabling();

    QButtonGroup* m_period;
    QComboBox* m_month;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QCheckBox* m_unpaid;
    QCheckBox* m_bySale;
    QCheckBox* m_rateColumn;
    QCheckBox* m_country;
    QComboBox* m_countryKind;
    QListWidget* m_kinds;
    QListWidget* m_languages;
};
