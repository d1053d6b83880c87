/*
 * Lists the backup files of one folder and lets the user delete, export, import or pick one to
 * restore. The folder on disk is the source of truth: Refill rebuilds the list from it, and each
 * row carries its file's full path, which the other methods read back. Restore itself only
 * remembers the chosen path and closes the dialog with Accepted; the database is not touched here.
 * Export and Import copy through CopyPrivately to a free name, then remember the folder used in
 * the database settings.
 */
#include "app/maintenance/frmbackups.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "app/widgets/messagedlg.h"
#include "document/kverror.h"
#include "document/variablelist.h"
#include "storage/dbarchive.h"
#include "storage/pathtool.h"

namespace {

// Names of the settings that hold the last folders used for export and import.
const QString kExportPath = QStringLiteral("DefaultDbExportPath");
const QString kImportPath = QStringLiteral("DefaultDbImportPath");

// Copies through a temporary name, so that a failed copy never leaves a file that looks whole.
bool CopyPrivately(const QString& from, const QString& to)
{
    // QFile::copy refuses to overwrite, so a part file left by an interrupted copy has to go
    // first.
    const QString part = to + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(from, part))
        return false;
    // Access is narrowed before the rename, so the file doesn't appear under its final name with
    // wider rights.
    MakeFilePrivate(part);
    // QFile::rename fails when the target exists, so callers pass a name from NextFreeFileName.
    if (!QFile::rename(part, to)) {
        QFile::remove(part);
        return false;
    }
    return true;
}

} // namespace

// The folder is made absolute and ends with a slash, so Import can append a file name directly.
// The mask picks the one kind of backup that belongs to the driver, and both the list and the
// import use it.
TfrmBackups::TfrmBackups(const QString& driverBaseId, const QString& folder, TVariableList* dbMain, QWidget* parent)
    : QDialog(parent), m_baseId(driverBaseId), m_folder(QDir(folder).absolutePath() + QLatin1Char('/')),
      m_mask(driverBaseId == QLatin1String("SQLite") ? QStringLiteral("*.sqlite") : QStringLiteral("*.zip")),
      m_dbMain(dbMain)
{
    setObjectName(QStringLiteral("TfrmBackups"));
    setWindowTitle(QStringLiteral("Kopie zapasowe"));
    if (m_dbMain) {
        // Creates the settings as empty when they are missing; stored folders are left alone.
        // Without a settings list the dialog works but remembers nothing.
        for (const QString& name : {kExportPath, kImportPath})
            if (!m_dbMain->Exists(name))
                m_dbMain->SetStr(name, QString());
    }
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral("Przywrócenie kopii zapasowej zastępuje całą bazę danych stanem z chwili "
                                           "wykonania kopii. Wszystko, co dodano lub zmieniono od tego czasu, zostanie "
                                           "usunięte."),
                            this);
    note->setObjectName(QStringLiteral("lblNote"));
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* caption = new QLabel(QStringLiteral("Lista kopii zapasowych"), this);
    layout->addWidget(caption);
    auto* row = new QHBoxLayout;
    layout->addLayout(row, 1);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstBackups"));
    m_list->setMinimumSize(560, 260);
    m_list->setAlternatingRowColors(true);
    row->addWidget(m_list, 1);
    auto* side = new QVBoxLayout;
    row->addLayout(side);
    auto add = [&](const QString& name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QStringLiteral("btn") + name);
        // Push buttons in a dialog are auto-default, so Enter could otherwise set one off, Delete
        // included.
        b->setAutoDefault(false);
        side->addWidget(b);
        return b;
    };
    QPushButton* restore = add(QStringLiteral("Restore"), QStringLiteral("Przywróć"));
    QPushButton* del = add(QStringLiteral("Delete"), QStringLiteral("Usuń..."));
    side->addSpacing(8);
    QPushButton* exp = add(QStringLiteral("Export"), QStringLiteral("Eksportuj..."));
    QPushButton* imp = add(QStringLiteral("Import"), QStringLiteral("Importuj..."));
    side->addStretch(1);
    QPushButton* cancel = add(QStringLiteral("Cancel"), QStringLiteral("Anuluj"));
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("lblTotal"));
    layout->addWidget(m_total);

    connect(restore, &QPushButton::clicked, this, &TfrmBackups::Restore);
    connect(del, &QPushButton::clicked, this, &TfrmBackups::Delete);
    // The lambda drops the bool that clicked carries and calls Export without a folder, which
    // leads to the folder dialog.
    connect(exp, &QPushButton::clicked, this, [this] { Export(); });
    connect(imp, &QPushButton::clicked, this, [this] { Import(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &TfrmBackups::Restore);
    // These three act on a row and are usable only while one is current; Import works on an empty
    // list too.
    auto enable = [this, restore, del, exp] {
        const bool any = m_list->currentRow() >= 0;
        restore->setEnabled(any);
        del->setEnabled(any);
        exp->setEnabled(any);
    };
    connect(m_list, &QListWidget::currentRowChanged, this, enable);
    Refill();
    // Called once by hand, since an empty folder leaves the current row at -1 and no change signal
    // would switch the buttons off.
    enable();
}

// Whole units, rounded down: 1535 bytes gives "1 KB", 1048575 gives "1023 KB" and 1048576 gives "1
// MB". MB is the largest unit, so 5 GB reads "5120 MB".
QString TfrmBackups::SizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1024 * 1024)
        return QString::number(bytes / 1024) + QStringLiteral(" KB");
    return QString::number(bytes / (1024 * 1024)) + QStringLiteral(" MB");
}

QString TfrmBackups::RowText(const QString& file)
{
    const QFileInfo fi(file);
    return fi.fileName() + QLatin1Char('\t') + SizeText(fi.size()) + QLatin1Char('\t') +
           QLocale().toString(fi.lastModified(), QLocale::ShortFormat);
}

// Rebuilds the list and total from the folder and keeps the selection by position, not by file.
void TfrmBackups::Refill()
{
    const int keep = m_list->currentRow();
    m_list->clear();
    qint64 total = 0;
    const QFileInfoList files = QDir(m_folder).entryInfoList({m_mask}, QDir::Files, QDir::Name);
    for (const QFileInfo& fi : files) {
        auto* item = new QListWidgetItem(RowText(fi.absoluteFilePath()), m_list);
        // The path is kept apart from the visible text, which is meant for reading only.
        item->setData(Qt::UserRole, fi.absoluteFilePath());
        total += fi.size();
    }
    m_total->setText(QStringLiteral("Łączny rozmiar kopii zapasowych: ") + SizeText(total));
    // After the last of five rows is deleted, keep is 4 and four rows remain, so row 3 is
    // selected. With no earlier selection the first row is taken.
    if (m_list->count() > 0)
        m_list->setCurrentRow(keep < 0 ? 0 : qMin(keep, m_list->count() - 1));
}

// Falls back to the path remembered by Restore when no row is current, and is empty when there is
// neither.
QString TfrmBackups::SelectedFile() const
{
    const QListWidgetItem* item = m_list->currentItem();
    return item ? item->data(Qt::UserRole).toString() : (m_chosen.isEmpty() ? QString() : m_chosen);
}

void TfrmBackups::Restore()
{
    const QListWidgetItem* item = m_list->currentItem();
    // The file may have vanished since the list was filled; then nothing is chosen and the dialog
    // stays open.
    if (!item || !QFileInfo::exists(item->data(Qt::UserRole).toString()))
        return;
    m_chosen = item->data(Qt::UserRole).toString();
    accept();
}

void TfrmBackups::Delete()
{
    const QListWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    const QString file = item->data(Qt::UserRole).toString();
    if (bsMessageDlg(QStringLiteral("Czy na pewno usunąć zaznaczoną kopię zapasową?"), mtConfirmation, QString(), mbYesNo,
                     this) != mrYes)
        return;
    // The file's own mode, not the user's access: the owner may delete a write-protected file.
    if (!(QFile::permissions(file) & QFileDevice::WriteOwner)) {
        bsMessageDlg(QStringLiteral("Plik ma ustawiony atrybut \"Tylko do oczytu\". Nie można usunąć tego pliku."),
                     mtWarning, QString(), mbOK, this);
        return;
    }
    // The checksum file goes only after the backup itself is gone, so a backup that could not be
    // removed keeps its checksum.
    if (!QFile::remove(file))
        bsMessageDlg(QStringLiteral("Nie można usunąć pliku %1.").arg(QDir::toNativeSeparators(file)), mtError, QString(),
                     mbOK, this);
    else
        QFile::remove(BackupChecksumFile(file));
    // Runs after a failed removal as well, so the list shows what is really in the folder.
    Refill();
}

// Uses the Documents folder when there is no settings list or no folder has been stored.
QString TfrmBackups::startFolder() const
{
    const QString stored = m_dbMain && m_dbMain->Exists(kExportPath) ? m_dbMain->GetStr(kExportPath) : QString();
    return stored.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : stored;
}

// A failed save is ignored: the copy is already done by then, and only the remembered folder is
// lost for later runs.
void TfrmBackups::storeFolder(const QString& name, const QString& folder)
{
    if (!m_dbMain)
        return;
    m_dbMain->SetStr(name, folder);
    try {
        m_dbMain->Save();
    } catch (const KvError&) {
    }
}

// Copies the selected backup to a folder, asking for one when the argument is empty. Returns the
// path of the copy, or an empty text when nothing is selected, the user cancels or the copy fails.
QString TfrmBackups::Export(const QString& folderArg)
{
    const QString file = SelectedFile();
    if (file.isEmpty())
        return {};
    QString folder = folderArg;
    if (folder.isEmpty()) {
        QFileDialog dlg(this, QStringLiteral("Wybierz folder"), startFolder());
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly);
        dlg.setLabelText(QFileDialog::Accept, QStringLiteral("Wybierz"));
        dlg.setLabelText(QFileDialog::Reject, QStringLiteral("Anuluj"));
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return {};
        folder = dlg.selectedFiles().first();
    }
    // An existing file in the folder is not overwritten; the copy gets another name, and the
    // message shows the one used.
    const QString target = NextFreeFileName(QDir(folder).filePath(QFileInfo(file).fileName()));
    if (!CopyPrivately(file, target)) {
        bsMessageDlg(QStringLiteral("Nie można skopiować pliku do folderu %1.").arg(QDir::toNativeSeparators(folder)),
                     mtError, QString(), mbOK, this);
        return {};
    }
    storeFolder(kExportPath, QDir(folder).absolutePath());
    bsMessageDlg(QStringLiteral("Kopia bazy danych została wyeksportowana do: \r\n") + QDir::toNativeSeparators(target),
                 mtInformation, QString(), mbOK, this);
    return target;
}

// Brings a file into the backup folder, asking for it when the argument is empty. Returns the new
// path, or an empty text on cancel or failure.
QString TfrmBackups::Import(const QString& fileArg)
{
    QString file = fileArg;
    if (file.isEmpty()) {
        QFileDialog dlg(this, QStringLiteral("Wybierz plik"), startFolder(),
                        QStringLiteral("Kopie zapasowe (%1)").arg(m_mask));
        dlg.setFileMode(QFileDialog::ExistingFile);
        dlg.setLabelText(QFileDialog::Accept, QStringLiteral("Importuj"));
        dlg.setLabelText(QFileDialog::Reject, QStringLiteral("Anuluj"));
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return {};
        file = dlg.selectedFiles().first();
    }
    // The folder may not exist before the first backup, and the copy needs it.
    if (!MakePrivateFolder(m_folder)) {
        bsMessageDlg(QStringLiteral("Nie można utworzyć folderu %1.").arg(QDir::toNativeSeparators(m_folder)), mtError,
                     QString(), mbOK, this);
        return {};
    }
    // A copy keeps the backup's own kind of name, so the list (which shows only that kind) finds it.
    QString name = QFileInfo(file).fileName();
    // The mask without its star is the extension: with "*.sqlite", a file "firma.db" becomes
    // "firma.db.sqlite".
    if (!QDir::match(m_mask, name))
        name += m_mask.mid(1);
    const QString target = NextFreeFileName(m_folder + name);
    if (!CopyPrivately(file, target)) {
        bsMessageDlg(QStringLiteral("Nie można skopiować pliku %1.").arg(QDir::toNativeSeparators(file)), mtError,
                     QString(), mbOK, this);
        return {};
    }
    storeFolder(kImportPath, QFileInfo(file).absolutePath());
    Refill();
    // Refill keeps the old row position, so the imported file is looked up by its path and made
    // current.
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->data(Qt::UserRole).toString() == target)
            m_list->setCurrentRow(i);
    bsMessageDlg(QStringLiteral("Kopia bazy danych została zaimportowana do: \r\n") + QDir::toNativeSeparators(target),
                 mtInformation, QString(), mbOK, this);
    return target;
}
