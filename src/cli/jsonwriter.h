#pragma once

#include <QString>
#include <QStringList>

// A small JSON writer that keeps keys in the order they are written (the order people read
// the output in); values are written as given.
class JsonWriter {
public:
    static QString quote(const QString& text);

    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(const QString& name);
    JsonWriter& string(const QString& value);
    JsonWriter& raw(const QString& value); // numbers, true/false
    JsonWriter& field(const QString& name, const QString& value) { return key(name).string(value); }

    QString text() const { return m_out; }

private:
    void separator();

    QString m_out;
    QList<bool> m_first; // per open container: no element written yet
    bool m_afterKey = false;
};
