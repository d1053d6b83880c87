#pragma once

#include <QDialog>

#include "storage/conndef.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QSpinBox;
class TAnyDacModule;

// "Połączenie z bazą danych": defines a new connection or edits one. OK tries the connection
// first (creating a missing SQLite file or server database when the user agrees) and keeps the
// dialog open when it fails; then the definition is stored in the definitions file.
class TfrmConnDef : public QDialog {
    Q_OBJECT
public:
    // `editName` empty: a new definition.
    TfrmConnDef(TAnyDacModule& module, const QString& editName, QWidget* parent = nullptr);

    // Selects a kind by its index in the kind list (-1 none); new definitions get its defaults.
    void SetKind(int index);
    int Kind() const;
    QComboBox* KindBox() const { return m_kind; }
    QLineEdit* FileEdit() const { return m_file; }
    QLineEdit* DatabaseEdit() const { return m_database; }
    QComboBox* ServerBox() const { return m_server; }
    QSpinBox* PortBox() const { return m_port; }
    QLineEdit* UserEdit() const { return m_user; }
    QLineEdit* PasswordEdit() const { return m_password; }
    QLabel* MariaDbLink() const { return m_mariaLink; }
    // Encryption: "Wyłączone", "Wymagane", "Wymagane, z weryfikacją certyfikatu serwera", each
    // carrying its TTlsMode; the CA file row shows with the last one only.
    QComboBox* TlsBox() const { return m_tls; }
    QLineEdit* CAFileEdit() const { return m_caFile; }

    // The definition the fields describe (without its final name).
    TConnDef FieldsDef() const;
    // The OK button's work: test, store; false (with the message shown) keeps the dialog open.
    bool TryAccept();
    // The name the definition was stored under.
    const QString& StoredName() const { return m_storedName; }

    void accept() override;

private:
    void kindChanged();
    void browse();
    void browseCA();
    void tlsChanged();
    void showServerInstallHelp();
    void testConnection(const TConnDef& def);

    TAnyDacModule& m_module;
    QString m_editName;
    QString m_storedName;
    TConnDef m_original;
    QFormLayout* m_form = nullptr;
    QComboBox* m_kind = nullptr;
    QWidget* m_fileRow = nullptr;
    QLineEdit* m_file = nullptr;
    QLineEdit* m_database = nullptr;
    QComboBox* m_server = nullptr;
    QSpinBox* m_port = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_mariaLink = nullptr;
    QComboBox* m_tls = nullptr;
    QWidget* m_caRow = nullptr;
    QLineEdit* m_caFile = nullptr;
    int m_lastKind = -1;
};
