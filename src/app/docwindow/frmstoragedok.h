#pragma once

#include <functional>
#include <memory>

#include <QDialog>
#include <QSqlDatabase>

#include "app/docwindow/dokdialogenv.h"
#include "document/money.h"
#include "warehouse/dokmagazynowy.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;

// What the warehouse document window needs from the program around it.
struct TStorDokEnv {
    QSqlDatabase Db;
    TVariableList* DbMain = nullptr; // DefaultStoreID, SprzedWystawil
    int UserId = 1;
    TDialogHooks Hooks;
    // The customers table for choosing: the chosen key, -1 when cancelled.
    std::function<int(int currentId)> SelectCustomer;
    std::function<bool(int customerId, TKontrahent& party)> LoadCustomer;
    std::function<TCancel(const QString& waluta, const QDate& day, TRateDone done)> FetchRate;
    // "Katalog..." (receipts) and "Magazyn..." (issues): the chosen goods key, -1 when cancelled.
    std::function<int(int currentTowId)> PickCatalog;
    std::function<int(int currentTowId)> PickStore;
    // After a successful store: the printout in the preview.
    std::function<void(TDokMagazynowy&)> ShowPrintout;
};

// "Dokument magazynowy": a new warehouse document of one kind, its lines entered in a panel,
// stored by "&Gotowe" in one transaction with its lots.
class TfrmStorageDok : public QDialog {
    Q_OBJECT
public:
    TfrmStorageDok(const TStorDokEnv& env, int kind, QWidget* parent = nullptr);
    ~TfrmStorageDok() override;

    // Opening (Clear, warehouse, number, lists); for an opening balance the offer to load the
    // goods table. Throws KvError when the lists cannot be read.
    void Open();

    TDokMagazynowy& Dok() { return m_dok; }
    int MagDokTyp() const { return m_kind; }
    Money Cena() const { return m_cena; }
    bool IsBrutto() const { return m_isBrutto; }

    // Commands, public for the tests.
    void ChooseStore(int index);
    void FillPanelFromGoods(int towId, bool withPrice);
    bool SavePanel();
    void EditLine(int row);
    void DeleteLine(int row, bool ask = true);
    void MoveLine(int row, int delta);
    void PickCustomer();
    void NewCustomer();
    // "&Gotowe": true when stored (the window then closes with OK).
    bool Gotowe();
    void FetchRate();
    // Message boxes go through here (tests answer them); the default shows them.
    std::function<int(const QString& msg, int type, int buttons)> Ask;

    QComboBox* StoreBox() const { return m_store; }
    QPushButton* DoneButton() const { return m_done; }
    QTabWidget* Pages() const { return m_pages; }
    QListWidget* LineList() const { return m_list; }
    QLineEdit* QuantityEdit() const { return m_ilosc; }
    QLineEdit* NetEdit() const { return m_netto; }
    QLineEdit* GrossEdit() const { return m_brutto; }
    QComboBox* RateBox() const { return m_stawka; }
    QLineEdit* SearchEdit() const { return m_szukaj; }
    QLabel* NumberLabel() const { return m_numer; }
    // The title and caption of a line in the list.
    QString LineTitle(int row) const;
    QString LineCaption(int row) const;

    // "&Anuluj": a changed document is closed only when the user confirms.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void buildUi();
    void showDok();
    void refreshList(int current = -1);
    void clearPanel();
    void fillPrice(int towId);
    void netEdited();
    void grossEdited();
    void rateChanged();
    Money rate() const;
    void search();
    void searchNext();
    void showParty();
    int ask(const QString& msg, int type, int buttons);

    TStorDokEnv m_env;
    TDokMagazynowy m_dok;
    int m_kind;
    Money m_cena;
    bool m_isBrutto = false;
    int m_editRow = -1; // the line in the panel, -1 for a new line
    int m_panelTowId = -1;
    bool m_opening = false;
    QList<int> m_matches;
    int m_matchIndex = 0;
    TCancel m_rateRequest;

    QComboBox* m_store;
    QComboBox* m_waluta;
    QLineEdit* m_kurs;
    QLabel* m_tabela;
    QPushButton* m_pobierzKurs;
    QLabel* m_numer;
    QDateEdit* m_dataWyst;
    QDateEdit* m_dataCzyn;
    QLineEdit* m_wystawil;
    QLineEdit* m_dokPotw;
    QPlainTextEdit* m_uwagi;
    QTabWidget* m_pages;
    QWidget* m_partyPage;
    QLabel* m_partyId;
    QLineEdit* m_partyName;
    QLineEdit* m_partyAddress;
    QLineEdit* m_partyNip;
    QComboBox* m_partyCountry;
    QLineEdit* m_szukaj;
    QTimer* m_searchTimer;
    QPushButton* m_browse;
    QLabel* m_towInfo;
    QLineEdit* m_ilosc;
    QComboBox* m_stawka;
    QLineEdit* m_netto;
    QLineEdit* m_brutto;
    QLineEdit* m_place;
    QLineEdit* m_package;
    QLineEdit* m_serial;
    QCheckBox* m_hasProd;
    QDateEdit* m_prodDate;
    QCheckBox* m_hasTerm;
    QDateEdit* m_termDate;
    QListWidget* m_list;
    QPushButton* m_done;
    QString m_towSymbol, m_towNazwa, m_towJm;
};

// Fills a warehouse box with every warehouse ("[key] name", the key attached) and selects the
// item of `storeId`, else the first; returns the selected key (0 for an empty box).
int PrepareStorageCombo(QComboBox* box, QSqlDatabase& db, int storeId);
