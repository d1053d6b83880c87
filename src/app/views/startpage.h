#pragma once

#include <functional>

#include <QDate>
#include <QSqlDatabase>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

// The main area while no document window is open: what is left to be paid and overdue, the
// most overdue documents, this month's sales, and the way to the usual first commands.
class TStartPage : public QWidget {
    Q_OBJECT
public:
    explicit TStartPage(QWidget* parent = nullptr);

    // Reads the figures again; a database that cannot be read is said on the page.
    void Refresh(QSqlDatabase db, const QDate& today, bool ownOrdersOnly, bool noOrders, int userId);
    void Clear();

    // Double-click on a document of the list.
    std::function<void(int dokId)> OpenDocument;
    std::function<void()> NewInvoice;
    std::function<void()> ShowDocuments;
    std::function<void()> ShowSettings;
    // Documents waiting for the e-invoice system; nothing is shown without it.
    std::function<int(QSqlDatabase& db)> WaitingForEInvoices;

    QLabel* Unpaid() const { return m_unpaid; }
    QLabel* Overdue() const { return m_overdue; }
    QLabel* Month() const { return m_month; }
    QLabel* Waiting() const { return m_waiting; }
    QTableWidget* OverdueList() const { return m_list; }

private:
    QLabel* m_unpaid;
    QLabel* m_overdue;
    QLabel* m_month;
    QLabel* m_waiting;
    QLabel* m_error;
    QTableWidget* m_list;
};
