#pragma once

#include <QDialog>
#include <QHash>

class QListWidget;
class QPushButton;
class TAnyDacModule;
class TDbSettingsManager;
class TConnDef;

// "Menadżer baz danych": the user's connection definitions with their state, and the commands
// that define, edit, delete, open and close them.
class TfrmDbManager : public QDialog {
    Q_OBJECT
public:
    TfrmDbManager(TAnyDacModule& module, TDbSettingsManager& settings, QWidget* parent = nullptr);

    // The list item texts: title line, then the description lines.
    static QString ItemTitle(int position, const TConnDef& def);
    QStringList ItemLines(const TConnDef& def) const;

    QListWidget* List() const { return m_list; }
    QPushButton* Button(const QString& name) const { return m_buttons.value(name); }
    void Refill();
    void UpdateButtons();
    QString SelectedName() const;
    void Select(const QString& name);

    // The commands (buttons call them).
    void NewConnection();
    void EditConnection();
    void DeleteConnection();
    void OpenCloseConnection();
    void MakeBackup();
    void RestoreBackup();
    // Marks the open database as the source of a copy.
    void CopyContent();
    // Copies the marked source into the selected definition's database.
    void PasteContent();
    const QString& MarkedSource() const { return m_source; }
    void OpenFileLocation();
    void DbSettings();

private:
    QPushButton* addButton(const QString& name, const QString& caption);

    TAnyDacModule& m_module;
    TDbSettingsManager& m_settings;
    QListWidget* m_list = nullptr;
    QHash<QString, QPushButton*> m_buttons;
    QString m_source; // the definition marked with "Kopiuj zawartość..."
};
