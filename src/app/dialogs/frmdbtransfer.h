#pragma once

#include <functional>
#include <memory>

#include <QDialog>
#include <QSqlDatabase>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class TDokServices;

// What the transfer dialog works with.
struct TDbTransferEnv {
    QSqlDatabase Db;                        // the application connection
    std::shared_ptr<TDokServices> Services; // the document loader's defaults
    int UserId = 0;
    QString Folder;                         // the path box's first value
    QString LogFile;                        // where the whole log is saved after each run
    // After a successful transfer (the per-user time stamp of the transfer).
    std::function<void()> Transferred;
    // A transfer succeeded earlier in this run of the program: the dialog offers no other.
    bool AlreadyTransferred = false;
};

// "Transfer danych": copies the previous generation's dBASE folder into the new database, with
// its log, progress, "Anuluj" while it runs, "Kopiuj" for the log and "Zamknij".
class TfrmDbTransfer : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDbTransfer(TDbTransferEnv env, QWidget* parent = nullptr);

    // Runs the transfer of the folder in the path box; true when it was stored.
    bool Transfer();
    bool Running() const { return m_running; }
    QString LogText() const;
    QString Status() const;
    QLineEdit* PathBox() const { return m_path; }
    QPushButton* TransferButton() const { return m_transfer; }
    QPushButton* CancelButton() const { return m_cancel; }
    // Called before every row while a transfer runs (tests press "Anuluj" or take pictures here).
    std::function<void()> OnRow;

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void addLog(const QString& caption, const QString& text);
    void chooseFolder();
    void copyLog();
    void setRunning(bool running);
    void saveLog();

    TDbTransferEnv m_env;
    QLineEdit* m_path = nullptr;
    QToolButton* m_browse = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QPlainTextEdit* m_log = nullptr;
    QPushButton* m_transfer = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_close = nullptr;
    bool m_running = false;
    bool m_terminated = false;
    bool m_done = false;
};
