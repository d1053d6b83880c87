/*
 * Writes the text of an export to a device and keeps its log. Lines and elements all go through
 * raw(), which encodes them as UTF-8; a short write there or in bytes() sets a failure flag that
 * stays set, so a caller can test failed() once, after the last write.
 */
#include "output/export/exportout.h"

#include <QDateTime>

#include "output/dokexport.h"

void TExportOut::raw(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    if (m_dev.write(bytes) != bytes.size())
        m_failed = true;
}

void TExportOut::bytes(const QByteArray& data)
{
    if (m_dev.write(data) != data.size())
        m_failed = true;
}

void TExportOut::line(const QString& text)
{
    // At depth 2 the text gets four spaces; close() lowers the depth before it writes, so both
    // tags of a pair line up.
    raw(QString(m_depth * 2, QLatin1Char(' ')) + text + QStringLiteral("\r\n"));
}

void TExportOut::open(const QString& name, const QString& attrs)
{
    line(QLatin1Char('<') + name + attrs + QLatin1Char('>'));
    ++m_depth;
}

void TExportOut::close(const QString& name)
{
    --m_depth;
    line(QStringLiteral("</") + name + QLatin1Char('>'));
}

void TExportOut::el(const QString& name, const QString& value)
{
    line(QLatin1Char('<') + name + QLatin1Char('>') + ExportText::XmlText(value) + QStringLiteral("</") + name
         + QLatin1Char('>'));
    // The log gets the unescaped value and the name without its prefix; for a name with no colon
    // indexOf() gives -1, and mid(0) keeps it whole.
    if (m_fieldLog)
        m_fieldLog(QStringLiteral("......................... Pole: ") + name.mid(name.indexOf(QLatin1Char(':')) + 1)
                   + QStringLiteral(": ") + value);
}

TExportLog::TExportLog(const QString& path, const std::function<void(const QString&)>& echo) : m_file(path), m_echo(echo)
{
    QFile::remove(path);
    m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

void TExportLog::operator()(const QString& text)
{
    // A JPK log holds a line per field: the time is formatted once a second.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (now != m_second) {
        m_second = now;
        m_prefix = QDateTime::fromSecsSinceEpoch(now).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                   + QStringLiteral(": [Eksport dokumentów]: ");
    }
    const QString l = m_prefix + text;
    if (m_file.isOpen())
        m_file.write((l + QStringLiteral("\r\n")).toUtf8());
    if (m_echo)
        m_echo(text);
}
