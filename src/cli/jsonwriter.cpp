/*
 * Builds compact JSON text by chained calls that append to m_out; keys, values and opening
 * brackets first ask separator() whether a comma is due. m_first holds one flag per open
 * container, so begin and end calls have to pair up. A key has to be followed by exactly one
 * value, which may itself be a container.
 */
#include "cli/jsonwriter.h"

QString JsonWriter::quote(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

void JsonWriter::separator()
{
    // A value right after its key takes no comma. Clearing the flag lets the next key get one, as
    // in {"a":"1","b":"2"}.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_first.isEmpty()) {
        if (!m_first.last())
            m_out += QLatin1Char(',');
        m_first.last() = false;
    }
}

JsonWriter& JsonWriter::beginObject()
{
    separator();
    m_out += QLatin1Char('{');
    m_first.append(true);
    return *this;
}

JsonWriter& JsonWriter::endObject()
{
    m_out += QLatin1Char('}');
    m_first.removeLast();
    return *this;
}

JsonWriter& JsonWriter::beginArray()
{
    separator();
    m_out += QLatin1Char('[');
    m_first.append(true);
    return *this;
}

JsonWriter& JsonWriter::endArray()
{
    m_out += QLatin1Char(']');
    m_first.removeLast();
    return *this;
}

JsonWriter& JsonWriter::key(const QString& name)
{
    separator();
    m_out += quote(name) + QLatin1Char(':');
    m_afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::string(const QString& value)
{
    separator();
    m_out += quote(value);
    return *this;
}

JsonWriter& JsonWriter::raw(const QString& value)
{
    separator();
    m_out += value;
    return *this;
}
