/*
 * Small helpers for document dialogs: they read and mark amount fields, word the message for a bad
 * one, and build the button row and date boxes in one common form.
 */
#include "app/dokdialogenv.h"

#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

// Spaces around the text don't count. For an empty field the result is a default Money and ok
// takes the value of emptyIsZero, so the caller decides whether empty is valid; ok may be null.
Money FieldMoney(const QLineEdit* edit, bool* ok, bool emptyIsZero)
{
    const QString text = edit->text().trimmed();
    if (text.isEmpty()) {
        if (ok)
            *ok = emptyIsZero;
        return {};
    }
    return Money::fromInput(text, ok);
}

void MarkNumberField(QLineEdit* edit)
{
    bool ok = true;
    FieldMoney(edit, &ok);
    // Setting empty texts for a valid amount also removes an earlier mark, so this can be called
    // after each edit.
    edit->setStyleSheet(ok ? QString() : QStringLiteral("QLineEdit { border: 1px solid #c00000; }"));
    edit->setToolTip(ok ? QString()
                        : QStringLiteral("To nie jest liczba. Wpisz kwotę, np. 1 234,56 albo 1234.56."));
}

QString FieldNumberMessage(const QString& caption)
{
    return QStringLiteral("Niepoprawna wartość w polu \"%1\"").arg(caption);
}

// The dialog is the parent and so frees the box.
QDialogButtonBox* OkCancelButtons(QDialog* dialog)
{
    auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    b->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
    b->button(QDialogButtonBox::Ok)->setDefault(true);
    b->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Anuluj"));
    QObject::connect(b, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return b;
}

QDateEdit* DateBox(QWidget* parent, const char* objectName)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(QLatin1String(objectName));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}
