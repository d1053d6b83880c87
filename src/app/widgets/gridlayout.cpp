/*
 * Turns the column order, widths and visibility of a table into one string and back. Saving walks
 * the columns from left to right, so a column's position is not written but follows from its place
 * in the string. Loading replays the items in that order and finds the columns by name, not by
 * index.
 */
#include "app/widgets/gridlayout.h"

#include <QHeaderView>
#include <QStringList>
#include <QTableView>

#include "document/kverror.h"
#include "storage/regsettings.h"

void LoadGridColumns(QTableView* grid, const QString& iniFile, const QString& key, int count,
                     const std::function<QString(int column)>& name)
{
    if (iniFile.isEmpty())
        return;
    try {
        TRegistry reg(iniFile);
        if (!reg.KeyExists(key))
            return;
        reg.OpenKey(key);
        if (!reg.ValueExists(QStringLiteral("Columns")))
            return;
        QHeaderView* h = grid->horizontalHeader();
        int visual = 0;
        for (const QString& item : reg.ReadString(QStringLiteral("Columns")).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList parts = item.split(QLatin1Char(':'));
            // Exactly three parts are accepted, so a stored name must contain neither ":" nor ";".
            if (parts.size() != 3)
                continue;
            int logical = -1;
            for (int c = 0; c < count; ++c)
                if (name(c) == parts.at(0))
                    logical = c;
            // An unknown name uses up no position; the next item takes it.
            if (logical < 0)
                continue;
            // With columns A, B, C and the items C, A, the header becomes C, A, B: unnamed columns
            // are pushed behind the named ones.
            h->moveSection(h->visualIndex(logical), visual++);
            const int width = parts.at(1).toInt();
            // Text that is not a number converts to 0 and so also keeps the present width.
            if (width >= 20 && width <= 2000)
                h->resizeSection(logical, width);
            h->setSectionHidden(logical, parts.at(2) != QLatin1String("1"));
        }
    } catch (const KvError&) {
        // A damaged layout leaves the default one.
    }
}

void SaveGridColumns(const QTableView* grid, const QString& iniFile, const QString& key, int count,
                     const std::function<QString(int column)>& name)
{
    if (iniFile.isEmpty())
        return;
    QStringList items;
    const QHeaderView* h = grid->horizontalHeader();
    for (int v = 0; v < count; ++v) {
        const int logical = h->logicalIndex(v);
        items << QStringLiteral("%1:%2:%3")
                     .arg(name(logical))
                     .arg(h->isSectionHidden(logical) ? grid->columnWidth(logical) : h->sectionSize(logical))
                     .arg(h->isSectionHidden(logical) ? 0 : 1);
    }
    try {
        TRegistry reg(iniFile);
        reg.OpenKey(key);
        reg.WriteString(QStringLiteral("Columns"), items.join(QLatin1Char(';')));
        reg.Flush();
    } catch (const KvError&) {
        // The layout is a convenience; the window closes anyway.
    }
}
