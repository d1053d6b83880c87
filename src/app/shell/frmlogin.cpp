/*
 * Builds a modal password prompt and wraps it in one static call. Ask runs the dialog on the stack
 * and copies the typed text to the caller's string on acceptance, while the constructor wires the
 * two buttons to QDialog's accept and reject, which decide that result. No password is checked
 * here: the text goes back as typed, and the caller asks again with an error text if it wants
 * another try.
 */
#include "app/shell/frmlogin.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmLogin::TfrmLogin(const QString& userName, const QString& error, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmLogin"));
    setWindowTitle(QStringLiteral("Logowanie"));
    auto* intro = new QLabel(QStringLiteral("Konto jest chronione hasłem. Podaj hasło, aby rozpocząć pracę."), this);
    intro->setWordWrap(true);
    auto* name = new QLabel(userName.trimmed(), this);
    name->setObjectName(QStringLiteral("lbUser"));
    // Plain text stops QLabel from guessing at markup, so a user name such as "<b>x</b>" shows
    // literally.
    name->setTextFormat(Qt::PlainText);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("edPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Użytkownik:"), name);
    form->addRow(QStringLiteral("Hasło:"), m_password);
    auto* err = new QLabel(error, this);
    err->setObjectName(QStringLiteral("lbError"));
    err->setTextFormat(Qt::PlainText);
    err->setStyleSheet(QStringLiteral("color: #b00000;"));
    // Hidden when empty, so a first question leaves no gap above the buttons.
    err->setVisible(!error.isEmpty());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Zaloguj"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Anuluj"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(err);
    layout->addWidget(buttons);
    setMinimumWidth(380);
    m_password->setFocus();
}

QString TfrmLogin::Password() const
{
    return m_password->text();
}

bool TfrmLogin::Ask(QWidget* parent, const QString& userName, const QString& error, QString& password)
{
    TfrmLogin dlg(userName, error, parent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // On cancel the caller's string stays untouched, so the return value must be tested first.
    password = dlg.Password();
    return true;
}
