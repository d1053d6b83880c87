#pragma once

#include <functional>

#include <QDialog>
#include <QSqlDatabase>

#include "warehouse/warehouse.h"

class QLabel;
class QLineEdit;
class QTreeWidget;

// "Przyjęcie towaru": quantities added to the goods records' own stock, without a warehouse
// document.
class TfrmPrzyjTow : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrzyjTow(QSqlDatabase db, QWidget* parent = nullptr);

    // "&Wybierz...": the goods catalogue; the chosen key, -1 when cancelled.
    std::function<int(int currentId)> PickGoods;
    // Message boxes (tests answer them); the default shows them.
    std::function<int(const QString& msg, int type, int buttons)> Ask;

    void SetGoods(int towarId);
    void Dodaj();
    void Usun();
    void Wyczysc();
    bool Gotowe();

    const QList<TReceiptRow>& Rows() const { return m_rows; }
    QLineEdit* QuantityEdit() const { return m_ilosc; }
    QTreeWidget* List() const { return m_list; }

private:
    int ask(const QString& msg, int type, int buttons);
    void refresh();

    QSqlDatabase m_db;
    QList<TReceiptRow> m_rows;
    TReceiptRow m_current;
    QLabel* m_goods;
    QLineEdit* m_ilosc;
    QTreeWidget* m_list;
};
