#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;
class TVariableList;

// "Kopie zapasowe": the backups in a folder ("*.sqlite" copies of a SQLite database, "*.zip"
// dumps of a server one) with their sizes and total, and the commands that restore, delete,
// export and import them. Accepted with the file chosen for restoring.
class TfrmBackups : public QDialog {
    Q_OBJECT
public:
    // `driverBaseId` "SQLite" or "MySQL"; `dbMain` the database settings (the export and import
    // folders), may be null.
    TfrmBackups(const QString& driverBaseId, const QString& folder, TVariableList* dbMain, QWidget* parent = nullptr);

    // "512 B", "3 KB", "12 MB".
    static QString SizeText(qint64 bytes);
    // The row of a file: name, tab, size, tab, modification date and time.
    static QString RowText(const QString& file);

    QListWidget* List() const { return m_list; }
    QLabel* TotalLabel() const { return m_total; }
    QString SelectedFile() const;
    const QString& Folder() const { return m_folder; }
    const QString& Mask() const { return m_mask; }

    void Refill();
    void Restore();
    void Delete();
    // With an empty `folder` (or file) the user is asked; returns the new file, or empty.
    QString Export(const QString& folder = {});
    QString Import(const QString& file = {});

private:
    QString startFolder() const;
    void storeFolder(const QString& name, const QString& folder);

    QString m_baseId;
    QString m_folder;
    QString m_mask;
    TVariableList* m_dbMain;
    QListWidget* m_list = nullptr;
    QLabel* m_total = nullptr;
    QString m_chosen;
};
