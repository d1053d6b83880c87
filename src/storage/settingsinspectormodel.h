#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QSet>
#include <QStringList>

#include "document/variablelist.h"

// The name/value grid of one settings list for the settings inspector (a maintenance window
// with the pages DbMain, RegMain and RegForms). The model reads the list live; Refill() is
// called after the list changed outside the model, and SetList(nullptr) empties the page (the
// database page while no database is open). Values of secret settings are shown masked.
class TSettingsInspectorModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TSettingsInspectorModel(QObject* parent = nullptr);

    void SetList(TVariableList* list, const QStringList& secretNames = {});
    TVariableList* List() const { return m_list; }
    void Refill();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // "<EMPTY>", the text, decimal integer, fixed-point, real number, booleans as -1 or 0,
    // binary as hexadecimal, date-time as text.
    static QString ValueText(const TData& item);
    TData* ItemAt(int row) const;

    // Removes the item from its list and its store, then refills.
    void DeleteItem(int row);

    // The edit dialog: its caption, the type choices in their order and the type of each.
    QString EditCaption(int row) const;
    static QStringList TypeCaptions();
    static TDataType TypeOfChoice(int choice);
    static int ChoiceOfType(TDataType type);
    // Stores the value with the chosen type. A text that does not parse raises "Nie można
    // zapisać zmiennej. Treść błędu: <cause>" and leaves the item unchanged. Binary is shown,
    // never edited: choosing it leaves the value as it is.
    void StoreValue(int row, TDataType type, const QString& text);
    void StoreBool(int row, bool value);
    void StoreDateTime(int row, const QDateTime& value);

private:
    bool isSecret(const TData& item) const;
    void stored(int row);

    TVariableList* m_list = nullptr;
    QSet<QString> m_secret; // upper-cased
};
