#pragma once

#include <QDialog>

#include "app/docwindow/dokdialogenv.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class TDokSprzedazy;
class TVariableList;

// "Ustawienia dokumentu": the document's own print settings, its intra-EU rate options and its
// seller data. OK writes them into the document.
class TfrmDokUstawienia : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDokUstawienia(TVariableList* dbMain, QWidget* parent = nullptr);

    // Fills the dialog from a document; nothing is shown without one.
    void Fill(TDokSprzedazy* dok);
    // Centred over the main window in its stored bounds; the bounds are stored again on closing.
    bool Execute(TDokSprzedazy* dok);
    // Help and the stored bounds.
    TDialogHooks Hooks;
    void Save();
    void accept() override;

    QListWidget* CurrencyList() const { return m_waluty; }
    QListWidget* OtherList() const { return m_inne; }
    QComboBox* EuRateBox() const { return m_euStawka; }
    QCheckBox* UserEuRate() const { return m_pozwol; }
    QLineEdit* SellerNip() const { return m_nip; }
    QLineEdit* SellerName() const { return m_nazwa; }
    QComboBox* SellerCountry() const { return m_kraj; }

    // The settings behind the items of both lists, in order.
    static const QStringList& CurrencySettings();
    static const QStringList& OtherSettings();

private:
    TVariableList* m_db;
    TDokSprzedazy* m_dok = nullptr;
    QTabWidget* m_pages;
    QListWidget* m_waluty;
    QListWidget* m_inne;
    QComboBox* m_euStawka;
    QCheckBox* m_pozwol;
    QLineEdit* m_nip;
    QComboBox* m_kraj;
    QLineEdit* m_nazwa;
    QPlainTextEdit* m_adres;
    QPlainTextEdit* m_info;
};
