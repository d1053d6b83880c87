#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QIODevice;

// The application log: lines kept in memory while the program runs, shown in the maintenance
// panel and written whole to "applog.txt" in the per-user data folder when the program closes.
class TAppLog : public QObject {
    Q_OBJECT
public:
    explicit TAppLog(QObject* parent = nullptr);

    // Appends "<date> <time>: [<sender>]: <text>". With a stream, the line and CR LF are written
    // there too, as UTF-16LE without a byte-order mark.
    void LogInfo(const QString& sender, const QString& text, QIODevice* stream = nullptr);
    // Appends a line as it is (shell requests).
    void Append(const QString& line);

    const QStringList& Lines() const { return m_lines; }
    // Replaces the file with the whole log (UTF-8, one line per entry). Throws KvError.
    void WriteToFile(const QString& fileName) const;

    // The line LogInfo would append at `when`.
    static QString FormatLine(const QDateTime& when, const QString& sender, const QString& text);

signals:
    void lineAdded(const QString& line);

private:
    QStringList m_lines;
};
