#pragma once

#include <functional>
#include <optional>

#include <QDialog>
#include <QSqlDatabase>

#include "app/docwindow/dokdialogenv.h"
#include "masterdata/goods.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TVariableList;

// What the goods windows need from the program around them.
struct TGoodsEnv {
    QSqlDatabase Db;
    TVariableList* DbMain = nullptr; // window state, ItfAllowForeignCurrency, ItfAllowForeignLanguage, DbEnableStorage
    QString IniFile;                 // the per-user registry file (grid layout)
    bool AutoAddOther = false;       // typed units and currencies go into their tables
    TDialogHooks Hooks;              // help and the windows' stored bounds
    // Modal runs of the dialogs (tests answer here); the default is exec().
    std::function<int(QDialog&)> Exec;

    bool Flag(const QString& name, bool fallback) const;
    int RunModal(QDialog& d) const { return Exec ? Exec(d) : d.exec(); }
};

// "Cena towaru": one price row, net and gross following each other.
class TfrmTowCena : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTowCena(const TGoodsEnv& env, QWidget* parent = nullptr);
    // `symbol`: the goods symbol of a stored record (empty for a new one).
    void Fill(const TGoodsPrice& price, const QString& symbol);
    const TGoodsPrice& Price() const { return m_price; }
    void accept() override;

    QLineEdit* NetEdit() const { return m_netto; }
    QLineEdit* GrossEdit() const { return m_brutto; }
    QComboBox* CurrencyBox() const { return m_waluta; }
    QComboBox* RateBox() const { return m_stawka; }
    QLineEdit* RemarkEdit() const { return m_opis; }

private:
    void typed(QLineEdit* sender);
    void rateChanged();

    TGoodsEnv m_env;
    TGoodsPrice m_price;
    QLineEdit* m_cenaSender = nullptr;
    QLineEdit* m_netto;
    QLineEdit* m_brutto;
    QLabel* m_walutaLabel;
    QComboBox* m_waluta;
    QComboBox* m_stawka;
    QLineEdit* m_opis;
};

// "Tłumaczenie nazwy towaru": a goods name in a foreign language.
class TfrmTowNazwa : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTowNazwa(QWidget* parent = nullptr);
    void Fill(const TGoodsName& name, const QString& symbol);
    TGoodsName Name() const;
    void accept() override;

    QComboBox* LanguageBox() const { return m_jezyk; }
    QLineEdit* NameEdit() const { return m_nazwa; }

private:
    QComboBox* m_jezyk;
    QLineEdit* m_nazwa;
};

// The goods dialog: "Dane towaru", "Ceny", "Tłumaczenia", and the modes for choosing and viewing
// prices. Changes are written as they are made; the caller holds them in a transaction.
class TfrmTowProp : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTowProp(const TGoodsEnv& env, QWidget* parent = nullptr);

    // Edits a record (id < 0: a new one); on OK `Goods()` holds what was stored.
    int Edit(const TGoods& goods);
    const TGoods& Goods() const { return m_goods; }

    // Price choice for a document in `dokWaluta` at rate `dokKurs`: OK with the chosen row.
    // Throws KvError when the goods record does not exist.
    int ShowCenaSelect(int towarId, const QString& dokWaluta, Money dokKurs, TGoodsPrice* chosen);
    int ShowCenaView(int towarId);
    // Why a price row cannot be taken into a document; empty when it can.
    static QString PriceRefusal(const TGoodsPrice* row, const QString& dokWaluta, Money dokKurs);

    void accept() override;

    QTabWidget* Pages() const { return m_pages; }
    QLineEdit* NameEdit() const { return m_nazwa; }
    QLineEdit* SymbolEdit() const { return m_symbol; }
    QComboBox* UnitBox() const { return m_jm; }
    QComboBox* GtuBox() const { return m_gtu; }
    QCheckBox* ServiceBox() const { return m_usluga; }
    QLineEdit* QuantityEdit() const { return m_ilosc; }
    QLineEdit* LimitEdit() const { return m_limit; }
    QTableWidget* PriceGrid() const { return m_ceny; }
    QTableWidget* NameGrid() const { return m_nazwy; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }
    TfrmTowCena* PriceDialog() const { return m_cenaDlg; }
    TfrmTowNazwa* NameDialog() const { return m_nazwaDlg; }

    void AddPrice();
    void EditPrice();
    void DeletePrice();
    void AddName();
    void EditName();
    void DeleteName();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool leavePage(int from);
    bool storeRecord();
    void readRecord();
    void fillPrices();
    void fillNames();
    void enabling();
    void restoreMode();
    // The price page alone for a stored goods record; throws KvError when it does not exist.
    void pricesOnly(int towarId);
    QString title() const;

    TGoodsEnv m_env;
    TGoods m_goods;
    QList<TGoodsPrice> m_priceRows;
    QList<TGoodsName> m_nameRows;
    bool m_selectCena = false;
    bool m_showCena = false;
    QString m_dokWaluta;
    Money m_dokKurs;
    int m_page = 0;

    QTabWidget* m_pages;
    QWidget* m_pageDane;
    QWidget* m_pageCeny;
    QWidget* m_pageNazwy;
    QLabel* m_idLabel;
    QLineEdit* m_symbol;
    QLineEdit* m_nazwa;
    QComboBox* m_jm;
    QLineEdit* m_pkwiu;
    QComboBox* m_gtu;
    QCheckBox* m_usluga;
    QLineEdit* m_ilosc;
    QLineEdit* m_limit;
    QDateEdit* m_data;
    QTableWidget* m_ceny;
    QTableWidget* m_nazwy;
    QLabel* m_selectInfo;
    QList<QPushButton*> m_priceButtons;
    QList<QPushButton*> m_nameButtons;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    TfrmTowCena* m_cenaDlg;
    TfrmTowNazwa* m_nazwaDlg;
};

