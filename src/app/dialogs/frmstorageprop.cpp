/*
 * Shows one warehouse record for creating or editing and saves it when the user confirms.
 * CreateWarehouse and EditWarehouse hand a record to the dialog, run it and turn its result into
 * an id or a bool. The dialog keeps the record in m_w, copies it into the fields, and on OK builds
 * a new one from them; m_w is replaced only after the save has succeeded.
 */
#include "app/dialogs/frmstorageprop.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/docwindow/dokdialogenv.h"
#include "app/widgets/messagedlg.h"
#include "document/kverror.h"

TfrmStorageProp::TfrmStorageProp(QSqlDatabase db, int userId, QWidget* parent)
    : QDialog(parent), m_db(db), m_userId(userId)
{
    setObjectName(QStringLiteral("TfrmStorageProp"));
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_id = new QLabel(this);
    m_added = new QLabel(this);
    m_symbol = new QLineEdit(this);
    m_symbol->setObjectName(QStringLiteral("edtSymbol"));
    m_symbol->setMaxLength(8);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edtNazwa"));
    m_name->setMaxLength(100);
    m_currency = new QLineEdit(this);
    m_currency->setObjectName(QStringLiteral("edtWaluta"));
    m_currency->setMaxLength(3);
    // textEdited comes from typing only, so the setText here does not call the handler again.
    connect(m_currency, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != t.toUpper())
            m_currency->setText(t.toUpper());
    });
    m_description = new QPlainTextEdit(this);
    m_description->setMaximumHeight(70);
    m_address = new QPlainTextEdit(this);
    m_address->setMaximumHeight(70);
    form->addRow(QStringLiteral("ID:"), m_id);
    form->addRow(QStringLiteral("Symbol:"), m_symbol);
    form->addRow(QStringLiteral("Nazwa:"), m_name);
    form->addRow(QStringLiteral("Kod waluty:"), m_currency);
    form->addRow(QStringLiteral("Opis:"), m_description);
    form->addRow(QStringLiteral("Adres:"), m_address);
    form->addRow(QStringLiteral("Dodano:"), m_added);
    lay->addLayout(form);
    lay->addWidget(OkCancelButtons(this));
    resize(420, 360);
}

void TfrmStorageProp::SetWarehouse(const TWarehouse& w)
{
    m_w = w;
    // A negative id marks a new warehouse. The defaults go into the copy m_w, so the fields below
    // have to be filled from m_w and not from w.
    if (w.id < 0) {
        setWindowTitle(QStringLiteral("Dane magazynu"));
        m_w.currency = QStringLiteral("PLN");
        m_w.addedBy = m_userId;
    } else {
        setWindowTitle(QStringLiteral("Dane magazynu ") + w.symbol);
    }
    m_id->setText(m_w.id < 0 ? QStringLiteral("(nowy)") : QString::number(m_w.id));
    m_symbol->setText(m_w.symbol);
    m_name->setText(m_w.name);
    m_currency->setText(m_w.currency);
    m_description->setPlainText(m_w.description);
    m_address->setPlainText(m_w.address);
    m_added->setText((m_w.added.isValid() ? m_w.added.toString(QStringLiteral("yyyy-MM-dd hh:mm")) : QString()) +
                     QStringLiteral("  przez: ") + QString::number(m_w.addedBy));
    m_symbol->setFocus();
}

void TfrmStorageProp::accept()
{
    // Starting from m_w carries over the id and the other values that have no editable field. A
    // refused save then leaves m_w as it was loaded.
    TWarehouse w = m_w;
    w.symbol = m_symbol->text();
    w.name = m_name->text();
    w.currency = m_currency->text();
    w.description = m_description->toPlainText();
    w.address = m_address->toPlainText();
    try {
        SaveWarehouse(m_db, w, m_userId);
    } catch (const KvError& e) {
        if (ShowError)
            ShowError(e.message());
        else
            bsMessageDlg(e.message(), mtError, windowTitle(), mbOK, this);
        return;
    }
    // CreateWarehouse reads the id from m_w through Warehouse(), so the saved record has to be
    // taken over before the dialog closes.
    m_w = w;
    QDialog::accept();
}

int CreateWarehouse(QSqlDatabase db, int userId, QWidget* parent, const std::function<int(QDialog&)>& exec)
{
    TfrmStorageProp d(db, userId, parent);
    d.SetWarehouse(TWarehouse{});
    // `exec` lets the caller run the dialog in its own way; when it is empty the dialog runs
    // modally.
    const int r = exec ? exec(d) : d.exec();
    return r == QDialog::Accepted ? d.Warehouse().id : -1;
}

bool EditWarehouse(QSqlDatabase db, int userId, int storId, QWidget* parent, const std::function<int(QDialog&)>& exec)
{
    const std::optional<TWarehouse> w = LoadWarehouse(db, storId);
    if (!w)
        return false;
    TfrmStorageProp d(db, userId, parent);
    d.SetWarehouse(*w);
    return (exec ? exec(d) : d.exec()) == QDialog::Accepted;
}
