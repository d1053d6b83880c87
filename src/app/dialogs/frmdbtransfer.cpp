/*
 * Runs the copy of an older dBASE folder into the application's database from a dialog and shows
 * its status, progress and log. Transfer() hands TLegacyImport a set of callbacks that write to
 * the controls; the Cancelled callback also processes waiting events, which keeps the window alive
 * although the copy runs inside the button's click. Stopping goes through one flag, m_terminated,
 * raised by "Anuluj" or an attempt to close and read by that callback. A successful run sets
 * m_done, which locks the dialog against another run, and the log is saved after every run.
 */
#include "app/dialogs/frmdbtransfer.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QToolButton>
#include <QVBoxLayout>

#include "import/legacyimport.h"
#include "storage/pathtool.h"

namespace {

const QString kIdle = QStringLiteral("Aby rozpocząć kliknij [Transferuj].");

} // namespace

TfrmDbTransfer::TfrmDbTransfer(TDbTransferEnv env, QWidget* parent) : QDialog(parent), m_env(std::move(env))
{
    setObjectName(QStringLiteral("TfrmDbTransfer"));
    setWindowTitle(QStringLiteral("Transfer danych"));
    resize(640, 480);

    auto* root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("Ostatnio używany folder bazy danych:"), this));
    auto* pathRow = new QHBoxLayout;
    m_path = new QLineEdit(m_env.Folder, this);
    m_path->setObjectName(QStringLiteral("edPath"));
    m_browse = new QToolButton(this);
    m_browse->setText(QStringLiteral("..."));
    m_browse->setToolTip(QStringLiteral("Wybierz folder bazy danych"));
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(m_browse);
    root->addLayout(pathRow);

    m_status = new QLabel(kIdle, this);
    m_status->setObjectName(QStringLiteral("lbStatus"));
    // Qt would otherwise guess the format and could show a status that looks like markup as rich
    // text.
    m_status->setTextFormat(Qt::PlainText);
    root->addWidget(m_status);
    m_progress = new QProgressBar(this);
    // A range of 0 to 1 at value 0 draws an empty bar, while 0 to 0 would draw Qt's busy
    // indicator.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    root->addWidget(m_progress);

    auto* box = new QGroupBox(QStringLiteral("Rejestr czynności (Po zakończeniu transferu możesz skopiować poniższe informacje)"),
                              this);
    auto* boxLayout = new QVBoxLayout(box);
    m_log = new QPlainTextEdit(box);
    m_log->setObjectName(QStringLiteral("memLog"));
    m_log->setReadOnly(true);
    m_log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    boxLayout->addWidget(m_log);
    root->addWidget(box, 1);

    auto* buttons = new QHBoxLayout;
    m_transfer = new QPushButton(QStringLiteral("Transferuj"), this);
    m_cancel = new QPushButton(QStringLiteral("Anuluj"), this);
    m_copy = new QPushButton(QStringLiteral("Kopiuj"), this);
    m_close = new QPushButton(QStringLiteral("Zamknij"), this);
    m_transfer->setDefault(true);
    buttons->addWidget(m_transfer);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_copy);
    buttons->addWidget(m_close);
    root->addLayout(buttons);

    connect(m_browse, &QToolButton::clicked, this, &TfrmDbTransfer::chooseFolder);
    connect(m_transfer, &QPushButton::clicked, this, [this] { Transfer(); });
    // The click only raises the flag; the running transfer sees it the next time it calls
    // Cancelled.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_terminated = true; });
    connect(m_copy, &QPushButton::clicked, this, &TfrmDbTransfer::copyLog);
    connect(m_close, &QPushButton::clicked, this, &TfrmDbTransfer::reject);

    m_done = m_env.AlreadyTransferred;
    // setRunning(false) enables the start controls, so the lock for a finished transfer has to
    // follow it, here and in Transfer().
    setRunning(false);
    if (m_done) {
        // The folder was transferred in this run of the program: once is enough.
        m_transfer->setEnabled(false);
        m_path->setEnabled(false);
        m_browse->setEnabled(false);
    }
}

QString TfrmDbTransfer::LogText() const
{
    return m_log->toPlainText();
}

QString TfrmDbTransfer::Status() const
{
    return m_status->text();
}

// Keeps the controls in two opposite sets: while a transfer runs "Anuluj" is enabled and the path,
// start and close controls are not, and the other way round when it ends.
void TfrmDbTransfer::setRunning(bool running)
{
    m_running = running;
    m_transfer->setEnabled(!running);
    m_path->setEnabled(!running);
    m_browse->setEnabled(!running);
    m_cancel->setEnabled(running);
    m_close->setEnabled(!running);
}

void TfrmDbTransfer::addLog(const QString& caption, const QString& text)
{
    QString t = text;
    // Puts a message with Windows line breaks on one log line behind its time stamp.
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    m_log->appendPlainText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) +
                           QStringLiteral(": ") + caption + QStringLiteral(": ") + t);
}

void TfrmDbTransfer::chooseFolder()
{
    const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Wybierz folder bazy danych"), m_path->text());
    if (!dir.isEmpty())
        m_path->setText(QDir::toNativeSeparators(dir));
}

void TfrmDbTransfer::copyLog()
{
    m_log->selectAll();
    QApplication::clipboard()->setText(m_log->toPlainText());
}

bool TfrmDbTransfer::Transfer()
{
    // Events are processed while a transfer runs, so a second call can arrive in the middle of the
    // first; it is turned away here.
    if (m_running || m_done)
        return false;
    // A flag left from a cancelled run would stop the new one at its first check.
    m_terminated = false;
    m_log->clear();
    setRunning(true);
    m_progress->setRange(0, 1);
    m_progress->setValue(0);

    TLegacyImportEvents ev;
    ev.Status = [this](const QString& s) { m_status->setText(s); };
    ev.Progress = [this](int position, int maximum) {
        // A maximum of 0 becomes 1 to avoid the busy indicator. QProgressBar ignores a value
        // outside its range, so position 5 of 3 is shown as 3.
        m_progress->setRange(0, qMax(1, maximum));
        m_progress->setValue(qMin(position, qMax(1, maximum)));
    };
    ev.Log = [this](const QString& caption, const QString& text) { addLog(caption, text); };
    ev.Cancelled = [this] {
        if (OnRow)
            OnRow();
        // The window keeps painting and "Anuluj" keeps working while the rows are copied.
        QCoreApplication::processEvents();
        return m_terminated;
    };
    TLegacyImport transfer(m_env.Db, m_env.Services, ev, m_env.UserId);
    const TLegacyImportResult r = transfer.Run(m_path->text().trimmed());
    setRunning(false);
    if (r.Ok) {
        m_done = true;
        m_transfer->setEnabled(false);
        m_path->setEnabled(false);
        m_browse->setEnabled(false);
        if (m_env.Transferred)
            m_env.Transferred();
    }
    // Done for failed and cancelled runs too, whose log tells how far they came.
    saveLog();
    return r.Ok;
}

void TfrmDbTransfer::saveLog()
{
    // An empty file name turns the saving off.
    if (m_env.LogFile.isEmpty())
        return;
    // QSaveFile replaces the target only in commit(), so a failed write leaves the log of the
    // earlier run in place.
    QSaveFile f(m_env.LogFile);
    if (f.open(QIODevice::WriteOnly)) {
        QString text = m_log->toPlainText();
        // The text box separates lines with a bare line feed; the file gets Windows line ends, the
        // last line included.
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        f.write(text.toUtf8() + "\r\n");
        if (f.commit())
            MakeFilePrivate(m_env.LogFile);
    }
    // One test covers open, write and commit, since QSaveFile keeps the error. The note reaches
    // only the log in the window, as the file is what failed.
    if (f.error() != QFileDevice::NoError)
        addLog(QStringLiteral("Transfer danych"),
               QStringLiteral("Nie można zapisać rejestru w pliku %1: %2").arg(QDir::toNativeSeparators(m_env.LogFile), f.errorString()));
}

void TfrmDbTransfer::closeEvent(QCloseEvent* e)
{
    // While rows are being copied the transfer still uses this object's controls through its
    // callbacks, so the window must not go away under it.
    if (m_running) {
        // Closing asks the transfer to stop; the window closes once it has.
        m_terminated = true;
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

// Esc and "Zamknij" arrive here; during a run they become a request to stop, like the window's
// close button.
void TfrmDbTransfer::reject()
{
    if (m_running) {
        m_terminated = true;
        return;
    }
    QDialog::reject();
}
