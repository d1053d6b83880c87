#pragma once

#include <functional>
#include <memory>

#include <QDialog>
#include <QPointer>

#include "app/docwindow/dokdialogenv.h"
#include "document/money.h"

class QAction;
class TWindowCommands;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class TDokSprzedazy;
class TPozycjaNK;
class TTowar;
class TVariableList;
struct TVatRateRow;

// A VAT rate as the lists show it: "23%", "ZW - zwolniony".
QString RateCaption(const TVatRateRow& row);
// A price as the goods dialogs show it: thousands grouped, two to four decimals.
QString PriceText(Money v);
// A yes/no setting of a list, or `fallback` when the list lacks it or holds it empty.
bool ListBool(const TVariableList* l, const QString& name, bool fallback);
// The GTU choices: "Brak", then "01 - Alkohol" … "13 - Transport".
QStringList GtuCaptions();

// The source price of a line in another currency ("Przelicz cenę z innej waluty").
struct TPrevPrice {
    QString Waluta;
    Money Kurs;
    QString NumerTabeli;
    QDate DataPublikacji;
    Money Cena;
    bool PrintInTowar = false;
};

// "Przelicz cenę z innej waluty": turns a price in another currency into the document's.
class TfrmPrzeliczWalute : public QDialog {
    Q_OBJECT
public:
    TfrmPrzeliczWalute(const TDokDialogEnv& env, QWidget* parent = nullptr);
    // Fills the dialog from a line's source price; `isBrutto` picks the price box.
    void Fill(const QString& dokWaluta, const QDate& dataWyst, const TPrevPrice& prev, bool isBrutto);
    TPrevPrice Result() const;
    bool ResultIsBrutto() const;
    void accept() override;
    void done(int result) override;

    QComboBox* CurrencyBox() const { return m_waluta; }
    QLineEdit* RateEdit() const { return m_kurs; }
    QLineEdit* NetEdit() const { return m_netto; }
    QLineEdit* GrossEdit() const { return m_brutto; }

private:
    void fetch();
    void updateFetch();
    QString currency() const;

    TDokDialogEnv m_env;
    QString m_dokWaluta;
    QComboBox* m_waluta;
    QDateEdit* m_dzien;
    QLineEdit* m_netto;
    QLineEdit* m_brutto;
    QLineEdit* m_kurs;
    QLineEdit* m_tabela;
    QCheckBox* m_print;
    QPushButton* m_pobierz;
    QDate m_tabelaData;
    TCancel m_cancel; // the rate lookup still running
};

// "Dodaj towar" / "Zmień towar": edits one goods line of a document.
class TfrmDokTowar : public QDialog {
    Q_OBJECT
public:
    TfrmDokTowar(const TDokDialogEnv& env, QWidget* parent = nullptr);

    // Fills the dialog with a line (nullptr for a new one) of the document; `before` is the
    // line's state before the correction, shown beside it in a correction.
    void Fill(const TTowar* towar, TDokSprzedazy* dok, const TTowar* before = nullptr);
    // Copies the dialog's values into a line, or appends a new line to the document.
    void Store(TTowar* towar);
    void accept() override;

    QLineEdit* NameEdit() const { return m_nazwa; }
    QLineEdit* SymbolEdit() const { return m_symbol; }
    QComboBox* UnitBox() const { return m_jm; }
    QComboBox* RateBox() const { return m_stawka; }
    QComboBox* GtuBox() const { return m_gtu; }
    QLineEdit* QuantityEdit() const { return m_ilosc; }
    QLineEdit* NetEdit() const { return m_netto; }
    QLineEdit* GrossEdit() const { return m_brutto; }
    QLineEdit* DiscountEdit() const { return m_rabat; }
    QGroupBox* TranslationGroup() const { return m_tlumaczenie; }
    QPushButton* ForeignButton() const { return m_przelicz; }
    TfrmPrzeliczWalute* Calculator() const { return m_calc; }
    QLineEdit* TranslatedNameEdit() const { return m_nazwa2; }
    QLineEdit* TranslatedUnitEdit() const { return m_jm2; }
    QLineEdit* PkwiuEdit() const { return m_pkwiu; }
    QComboBox* SearchBox() const { return m_szukaj; }
    QPushButton* NextButton() const { return m_nastepny; }
    QPushButton* ChoosePriceButton() const { return m_wybierzCene; }
    int TowId() const { return m_towId; }

    // "&Przeglądaj...": the goods table; the chosen item and price fill the dialog.
    void Browse() { browse(); }
    // The quick search now, without waiting for the timer.
    void RunSearch();
    void NextMatch();
    // Fills the dialog from a goods item of the catalogue and one of its price rows.
    void FillFromGoods(int towId, const std::optional<TGoodsPrice>& price, bool fromSearch);

    // Accepted values.
    Money Stawka;
    Money Rabat;
    double Ilosc = 0;
    int Gtu = 0;
    Money Cena;
    bool IsBrutto = false;

private:
    void netTyped();
    void grossTyped();
    void recompute();
    void enabling();
    Money selectedRate() const;
    void fillRates();
    void calculator();
    // "&Przeglądaj...": the warehouse when it is on, else (and with `catalogue`) the goods table.
    void browse(bool catalogue = false);
    void nameTyped();
    // The quantity against a known stock of the goods item; false when the user keeps editing.
    bool stockAccepted(double ilosc);
    void applyPrice(const TGoodsPrice& row);
    void selectRate(Money rate);
    void showPrice();
    void choosePrice();

    TDokDialogEnv m_env;
    TDokSprzedazy* m_dok = nullptr;
    int m_towId = -1;
    int m_storeId = -1;
    TPrevPrice m_prev;
    bool m_writing = false;

    QLineEdit* m_symbol;
    QCheckBox* m_usluga;
    QLineEdit* m_nazwa;
    QLabel* m_wzLabel;
    QLineEdit* m_wz;
    QLineEdit* m_pkwiu;
    QComboBox* m_jm;
    QComboBox* m_stawka;
    QComboBox* m_gtu;
    QLineEdit* m_ilosc;
    QLineEdit* m_netto;
    QLineEdit* m_brutto;
    QLineEdit* m_rabat;
    QPushButton* m_przelicz;
    QPushButton* m_przegladaj;
    QPushButton* m_wybierzCene;
    QComboBox* m_szukaj;
    QPushButton* m_nastepny;
    QTimer* m_searchTimer;
    QList<int> m_matches;
    int m_matchIndex = 0;
    QGroupBox* m_tlumaczenie;
    QLineEdit* m_nazwa2;
    QLineEdit* m_jm2;
    QLabel* m_before;
    TfrmPrzeliczWalute* m_calc;
};

// "Dodaj pozycję" / "Zmień pozycję": one position of an accounting note.
class TfrmPozNK : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPozNK(QWidget* parent = nullptr, const TDialogHooks* hooks = nullptr);
    void Fill(const TPozycjaNK* poz, int jezyk);
    void accept() override;

    QString Tresc() const;
    QString Tresc2() const;
    Money KwotaObc() const;
    Money KwotaUzn() const;

    QLineEdit* TextEdit() const { return m_tresc; }
    QLineEdit* ChargedEdit() const { return m_obc; }
    QLineEdit* CreditedEdit() const { return m_uzn; }

private:
    QLineEdit* m_tresc;
    QLineEdit* m_obc;
    QLineEdit* m_uzn;
    QGroupBox* m_tlumaczenie;
    QLineEdit* m_tresc2;
};


// The lines list's commands; their actions keep the object names of the table.
enum class TDokTowaryCmd { Zmien, Dodaj, Usun, Duplikuj, WGore, WDol, ImportCSV };

// "Towary umieszczone w dokumencie": the lines (or an accounting note's positions) of the active
// document window, with the commands to add, change, delete, duplicate, move and import them.
class TfrmDokTowary : public QDialog {
    Q_OBJECT
public:
    TfrmDokTowary(const TDokDialogEnv& env, QWidget* parent = nullptr);
    ~TfrmDokTowary() override;

    // Shows the lines of a document (nullptr: none); `rebuild` redraws its image after a change.
    void SetDok(TDokSprzedazy* dok, std::function<void()> rebuild);
    void RefreshData(int index);
    int CurrentIndex() const;

    void Zmien();
    void Dodaj();
    void Usun();
    void Duplikuj();
    void Przesun(int delta);
    // Imports lines from a CSV file; an empty name asks for one.
    bool ImportCsv(const QString& fileName = QString());

    QListWidget* List() const { return m_list; }
    QAction* Command(const QString& name) const;
    QAction* Command(TDokTowaryCmd cmd) const;
    TfrmDokTowar* LineDialog() const { return m_line; }
    TfrmPozNK* PositionDialog() const { return m_poz; }
    // The file dialog of the import; tests answer here.
    std::function<QString(const QString& folder)> CsvFileName;

private:
    void updateCommands();
    bool isNota() const;
    int lockedCount() const;
    void changed(int select);
    QString entryText(int i) const;

    TDokDialogEnv m_env;
    TDokSprzedazy* m_dok = nullptr;
    std::function<void()> m_rebuild;
    QListWidget* m_list;
    std::unique_ptr<TWindowCommands> m_commands;
    TfrmDokTowar* m_line;
    TfrmPozNK* m_poz;
};

