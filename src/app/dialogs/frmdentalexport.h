#pragma once

#include <functional>
#include <optional>

#include <QDialog>

#include "output/dentalexport.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// "Eksportowanie KZBV/VDZI XML": the values of one document's dental-laboratory file. It keeps
// its fields between documents; the command resets folder, region and NEM fields at its start.
class TfrmDentalExport : public QDialog {
    Q_OBJECT
public:
    // The result of "Pomiń": this document is skipped, the next one follows.
    static constexpr int Skipped = 2;

    explicit TfrmDentalExport(QWidget* parent = nullptr);

    // The folder (desktop + "Eksport dokumentów"), the first region and both NEM fields "0".
    void Reset(const QString& desktop);
    // The proposals for a document.
    void Fill(const TDentalDefaults& proposed);

    TDentalParams Params() const;
    QString Folder() const;
    QString FileName() const;
    // The rate every line gets, when "Wymuś zmianę stawki VAT w dokumencie na" is checked.
    std::optional<Money> ForcedRate() const;

    QLineEdit* Field(const char* objectName) const;
    QComboBox* Regions() const { return m_region; }
    QComboBox* Rates() const { return m_rate; }
    QCheckBox* ForceRate() const { return m_force; }

    // The folder chooser: the chosen folder, empty when cancelled. Unset, the platform's
    // dialog asks; tests answer here.
    std::function<QString(const QString& current)> ChooseFolder;

    void accept() override;

private:
    QLineEdit* m_path;
    QLineEdit* m_fileName;
    QLineEdit* m_laborId;
    QComboBox* m_region;
    QLineEdit* m_nemPrice;
    QLineEdit* m_nemValue;
    QLineEdit* m_order;
    QCheckBox* m_force;
    QComboBox* m_rate;
};
