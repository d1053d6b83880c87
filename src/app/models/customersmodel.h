#pragma once

#include <QAbstractTableModel>
#include <QHash>

#include "masterdata/customertable.h"

// The customers table's columns in the window's order.
enum class KontrCol { Id, Symbol, Nazwa, Adres, Nip, Data, Osoba, Telefon, Fax, Email, Konto, Www, Rabat, Termin, Uwagi, Count };

// The customers grid over TCustomerQuery: rows are read a page at a time as the view asks for
// them, so a large table opens as fast as a small one.
class TCustomersModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TCustomersModel(QSqlDatabase db, TRights rights, QObject* parent = nullptr);

    // The caption of the web-address column (a program setting).
    void SetWwwCaption(const QString& caption) { m_wwwCaption = caption; }
    static QString ColumnName(int column);
    static int DefaultWidth(int column);

    // Throws KvError (refused or unreadable); the model is then empty.
    void SetSort(TCustomerSort sort);
    void SetText(const QString& text);
    void Refresh();
    TCustomerSort Sort() const { return m_query.Sort(); }

    const TCustomerRecord* Record(int row) const;
    int RowOf(int kontrId);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    static constexpr int kPage = 100;
    void reload();

    mutable TCustomerQuery m_query;
    int m_count = 0;
    mutable QHash<int, QList<TCustomerRecord>> m_pages;
    QString m_wwwCaption = QStringLiteral("Strona WWW");
};
