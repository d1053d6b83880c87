#pragma once

#include <exception>

#include <QByteArray>
#include <QString>

// The one exception type of the program. `message` is the Polish text a user reads;
// `detail` carries technical context for the log and is never shown in a message box.
class KvError : public std::exception {
public:
    explicit KvError(QString message, QString detail = {})
        : m_message(std::move(message)), m_detail(std::move(detail)), m_what(m_message.toUtf8())
    {
    }

    const QString& message() const noexcept { return m_message; }
    const QString& detail() const noexcept { return m_detail; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QString m_detail;
    QByteArray m_what;
};

// Outside text quoted in a message: only its start, so that a file cannot fill a message box.
inline QString QuoteForMessage(const QString& text)
{
    constexpr int kShown = 30;
    const QString t = text.trimmed();
    return QLatin1Char('"') + (t.size() > kShown ? t.left(kShown) + QStringLiteral("…") : t) +
           QLatin1Char('"');
}
