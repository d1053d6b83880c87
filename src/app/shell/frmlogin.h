#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

// "Logowanie": the password of a protected account, asked for when a database opens. A
// repeated question shows why the previous answer was refused.
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    TfrmLogin(const QString& userName, const QString& error, QWidget* parent = nullptr);

    QString Password() const;
    QLineEdit* PasswordEdit() const { return m_password; }

    // Asks; false when the user gave up.
    static bool Ask(QWidget* parent, const QString& userName, const QString& error, QString& password);

private:
    QLineEdit* m_password = nullptr;
};
