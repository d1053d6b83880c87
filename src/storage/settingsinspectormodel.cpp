/*
 * Presents a borrowed settings list as a two-column table and carries edits back into it. List
 * contents are not copied: rowCount() and data() read the list on each call, so a changed row
 * count is bracketed by a model reset, while a changed value is announced through stored(). The
 * edit dialog turns a type into a choice index and back with ChoiceOfType() and TypeOfChoice();
 * the Store methods then do nothing for a row outside the list.
 */
#include "storage/settingsinspectormodel.h"

#include "document/kverror.h"

namespace {

// Order matches TypeCaptions() entry for entry, so choice 3 is stCurrency under the caption
// "Walutowa (currency)". A new type goes into both at the same position, and the 8 in
// TypeOfChoice() and ChoiceOfType() has to grow with it.
const TDataType kChoices[] = {stEmpty, stString, stInteger, stCurrency, stDouble, stDateTime, stBool, stBinary};

KvError storeError(const QString& cause)
{
    return KvError(QStringLiteral("Nie można zapisać zmiennej. Treść błędu: %1").arg(cause));
}

} // namespace

TSettingsInspectorModel::TSettingsInspectorModel(QObject* parent) : QAbstractTableModel(parent) {}

void TSettingsInspectorModel::SetList(TVariableList* list, const QStringList& secretNames)
{
    beginResetModel();
    m_list = list;
    m_secret.clear();
    // Folded to upper case here and again in isSecret(), so a name matches whatever its case.
    for (const QString& n : secretNames)
        m_secret.insert(n.toUpper());
    endResetModel();
}

void TSettingsInspectorModel::Refill()
{
    beginResetModel();
    endResetModel();
}

int TSettingsInspectorModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_list ? 0 : m_list->Count();
}

int TSettingsInspectorModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

// Gives nullptr for a missing list or a row out of range; data() relies on this for an invalid
// index, whose row is -1.
TData* TSettingsInspectorModel::ItemAt(int row) const
{
    return m_list && row >= 0 && row < m_list->Count() ? m_list->Item(row) : nullptr;
}

bool TSettingsInspectorModel::isSecret(const TData& item) const
{
    return m_secret.contains(item.SName().toUpper());
}

QString TSettingsInspectorModel::ValueText(const TData& item)
{
    switch (item.SType()) {
    case stEmpty: return QStringLiteral("<EMPTY>");
    case stBool: return item.GetAsBoolean() ? QStringLiteral("-1") : QStringLiteral("0");
    default: return item.GetAsString();
    }
}

QVariant TSettingsInspectorModel::data(const QModelIndex& index, int role) const
{
    const TData* d = ItemAt(index.row());
    if (!d || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    if (index.column() == 0)
        return d->SName();
    // An empty secret is not masked, so the grid shows that nothing is stored. The mask has a
    // fixed length and covers the tooltip too.
    if (isSecret(*d) && !d->IsEmpty())
        return QStringLiteral("********");
    return ValueText(*d);
}

QVariant TSettingsInspectorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("Nazwa") : QStringLiteral("Wartość");
}

void TSettingsInspectorModel::DeleteItem(int row)
{
    const TData* d = ItemAt(row);
    if (!d)
        return;
    const QString name = d->SName();
    // The reset has to be ended on the failing path too, or attached views would stay in the
    // middle of it.
    beginResetModel();
    try {
        m_list->Delete(name);
    } catch (...) {
        endResetModel();
        throw;
    }
    endResetModel();
}

QString TSettingsInspectorModel::EditCaption(int row) const
{
    const TData* d = ItemAt(row);
    return d ? QStringLiteral("Zmienna: ") + d->SName() : QString();
}

QStringList TSettingsInspectorModel::TypeCaptions()
{
    return {QStringLiteral("Pusta"),
            QStringLiteral("Tekstowa (string)"),
            QStringLiteral("Całkowita (integer)"),
            QStringLiteral("Walutowa (currency)"),
            QStringLiteral("Naturalna (double)"),
            QStringLiteral("Data i czas (datetime)"),
            QStringLiteral("Logiczna (bool)"),
            QStringLiteral("Binarna (binary)")};
}

TDataType TSettingsInspectorModel::TypeOfChoice(int choice)
{
    return choice >= 0 && choice < 8 ? kChoices[choice] : stEmpty;
}

// Falls back to choice 0, stEmpty, for a type missing from the table.
int TSettingsInspectorModel::ChoiceOfType(TDataType type)
{
    for (int i = 0; i < 8; ++i)
        if (kChoices[i] == type)
            return i;
    return 0;
}

void TSettingsInspectorModel::stored(int row)
{
    emit dataChanged(index(row, 0), index(row, 1));
}

void TSettingsInspectorModel::StoreValue(int row, TDataType type, const QString& text)
{
    TData* d = ItemAt(row);
    if (!d || type == stBinary)
        return;
    // Parse into a scratch item first so that a bad text leaves the value untouched.
    TData parsed(d->SName());
    try {
        parsed.SetFromString(type, text);
    } catch (const KvError& e) {
        throw storeError(e.message());
    }
    d->SetData(parsed.SType(), parsed.SData());
    stored(row);
}

void TSettingsInspectorModel::StoreBool(int row, bool value)
{
    if (TData* d = ItemAt(row)) {
        d->SetBoolean(value);
        stored(row);
    }
}

void TSettingsInspectorModel::StoreDateTime(int row, const QDateTime& value)
{
    if (TData* d = ItemAt(row)) {
        if (!value.isValid())
            throw storeError(QStringLiteral("Nieprawidłowa data lub czas."));
        d->SetDateTime(value);
        stored(row);
    }
}
