#pragma once

#include <functional>

#include <QFile>
#include <QString>

class QIODevice;

// The output of an export written a line at a time, each ending in CR LF; children of the root
// start at the left margin and each level below adds two spaces.
class TExportOut {
public:
    explicit TExportOut(QIODevice& dev) : m_dev(dev) {}
    void raw(const QString& text);
    void bytes(const QByteArray& data);
    void line(const QString& text);
    void blank() { raw(QStringLiteral("\r\n")); }
    void open(const QString& name, const QString& attrs = QString());
    void close(const QString& name);
    // An element with its text escaped.
    void el(const QString& name, const QString& value);
    // Every field written is also logged with its value (the JPK writers).
    void setFieldLog(std::function<void(const QString&)> log) { m_fieldLog = std::move(log); }
    void setDepth(int d) { m_depth = d; }
    bool failed() const { return m_failed; }

private:
    QIODevice& m_dev;
    int m_depth = 0;
    bool m_failed = false;
    std::function<void(const QString&)> m_fieldLog;
};

// The export log: each step with the time and the sender, written as it happens, and echoed to
// the caller.
class TExportLog {
public:
    TExportLog(const QString& path, const std::function<void(const QString&)>& echo);
    void operator()(const QString& text);

private:
    QFile m_file;
    std::function<void(const QString&)> m_echo;
    qint64 m_second = -1;
    QString m_prefix;
};
