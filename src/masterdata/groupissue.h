#pragma once

#include <functional>

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class TDokLoader;
class TDokStore;

// Issuing a customer-group template: one document per member of the group, each stored by
// TDokStore::AddDok in its own transaction, and a text report of what was stored and what failed.
// Members already stored stay stored when a later one fails.
class TGroupIssue {
public:
    TGroupIssue(QSqlDatabase db, TDokStore& store);

    // The group's name; throws KvError when the group does not exist.
    QString GroupName(int grupId);
    // The question asked before the series is issued.
    static QString Question(const QString& groupName);

    // Asked after a member failed with `error`; false stops the series.
    std::function<bool(const QString& error)> AskContinue;
    // Called after each stored document (printing when the user chose it).
    std::function<void(TDokLoader& loader)> AfterStore;

    // Issues the template held by `loader` for every member of its group. The document ends as
    // the last member's, not a template any more, and not modified.
    void Run(TDokLoader& loader);

    int IssuedCount() const { return m_count; }
    const QStringList& IssuedList() const { return m_issued; }
    const QStringList& ErrorList() const { return m_errors; }
    // The report text (CR LF line ends).
    QString ReportText() const;
    // Writes "GroupReport.txt" into `folder` and returns its path; throws KvError on failure.
    QString WriteReport(const QString& folder) const;

    static QString ReportFileName() { return QStringLiteral("GroupReport.txt"); }

private:
    QSqlDatabase m_db;
    TDokStore& m_store;
    int m_count = 0;
    QStringList m_issued;
    QStringList m_errors;
};
