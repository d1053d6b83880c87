#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantList>

#include "dbfwriter.h"

// The layout of a table of the previous generation (base name without ".dbf"), as the program
// of that generation described its sixteen tables.
QList<TDbfColumn> LegacyLayout(const QString& table);

// The rows of a legacy folder, table by table; Write() makes every one of the sixteen tables,
// the empty ones too.
struct TLegacyRows {
    struct Row {
        QVariantList values;
        bool deleted = false;
    };
    QMap<QString, QList<Row>> rows;

    void Add(const QString& table, const QVariantList& values, bool deleted = false)
    {
        rows[table].append(Row{values, deleted});
    }
    void Write(const QString& folder) const;
};
