/*
 * Formats log entries, keeps them in memory, announces each by signal and, on request, writes the
 * whole list to a file.
 */
#include "app/shell/applog.h"

#include <QDateTime>
#include <QFile>
#include <QIODevice>
#include <QSaveFile>

#include "document/kverror.h"

TAppLog::TAppLog(QObject* parent) : QObject(parent) {}

QString TAppLog::FormatLine(const QDateTime& when, const QString& sender, const QString& text)
{
    return when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral(": [") + sender +
           QStringLiteral("]: ") + text;
}

void TAppLog::LogInfo(const QString& sender, const QString& text, QIODevice* stream)
{
    const QString line = FormatLine(QDateTime::currentDateTime(), sender, text);
    Append(line);
    if (stream) {
        const QString withEnd = line + QStringLiteral("\r\n");
        QByteArray bytes;
        bytes.reserve(withEnd.size() * 2);
        // Low byte first: U+017C becomes 7C 01. Characters outside the basic plane pass as their
        // two surrogates.
        for (QChar c : withEnd) {
            const char16_t u = c.unicode();
            bytes.append(static_cast<char>(u & 0xFF));
            bytes.append(static_cast<char>(u >> 8));
        }
        stream->write(bytes);
    }
}

void TAppLog::Append(const QString& line)
{
    m_lines.append(line);
    // Emitted after the append, so a slot that reads Lines() already finds the new line there.
    emit lineAdded(line);
}

void TAppLog::WriteToFile(const QString& fileName) const
{
    // QSaveFile writes to a temporary file and replaces the old log only in commit, so a failure
    // leaves the old one intact.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw KvError(QStringLiteral("Nie można zapisać pliku %1.").arg(fileName), f.errorString());
    // The log names customers, documents and database files: the user's alone.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (const QString& l : m_lines)
        f.write((l + QStringLiteral("\r\n")).toUtf8());
    // Write errors are remembered until here, which is why the loop does not check them.
    if (!f.commit())
        throw KvError(QStringLiteral("Nie można zapisać pliku %1.").arg(fileName), f.errorString());
    QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
