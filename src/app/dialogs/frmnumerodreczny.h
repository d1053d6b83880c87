#pragma once

#include <QDialog>
#include <QSqlDatabase>

#include "app/docwindow/dokdialogenv.h"

class QLabel;
class QLineEdit;
class QSpinBox;
class QStackedWidget;
class TDokument;

// "Ustaw odręcznie numer dokumentu": a number typed by hand. A document without counter parts
// takes its whole number as text; otherwise the counter, its width, prefix and suffix are set
// with a live preview. A number that a stored document of the same type already has is refused.
// No numbering scheme is touched.
class TfrmNumerOdreczny : public QDialog {
    Q_OBJECT
public:
    explicit TfrmNumerOdreczny(const QSqlDatabase& db, QWidget* parent = nullptr);

    // Shows the document's number; the document must outlive the showing.
    void Fill(const TDokument& dok);
    // The number as it would be stored.
    QString NumberText() const;
    bool TextMode() const;
    // Writes the accepted number into the document.
    void Store(TDokument& dok) const;
    void accept() override;

    QLineEdit* TextEdit() const { return m_text; }
    QSpinBox* CounterBox() const { return m_counter; }
    QSpinBox* SizeBox() const { return m_size; }
    QLineEdit* PrefixEdit() const { return m_prefix; }
    QLineEdit* SufixEdit() const { return m_sufix; }
    QLabel* Preview() const { return m_preview; }

    TDialogHooks Hooks;

private:
    void refreshPreview();

    QSqlDatabase m_db;
    const TDokument* m_dok = nullptr;
    QStackedWidget* m_modes;
    QLineEdit* m_text;
    QSpinBox* m_counter;
    QSpinBox* m_size;
    QLineEdit* m_prefix;
    QLineEdit* m_sufix;
    QLabel* m_preview;
};
