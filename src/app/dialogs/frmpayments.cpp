#include "app/dialogs/frmpayments.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/models/dokumentymodel.h"
#include "app/widgets/messagedlg.h"
#include "document/doktypes.h"
#include "document/kverror.h"

namespace {

// A payment recorded here is mostly one already received: the tick starts set and stays as the
// user left it for the next payment of this program run.
bool g_confirmTicked = true;

QString dateText(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString amountWithCurrency(const std::optional<Money>& m, const QString& currency)
{
    if (!m)
        return QStringLiteral("—");
    return FormatTableAmount(m) + QLatin1Char(' ') + currency;
}

} // namespace

TfrmAddPayment::TfrmAddPayment(const QStringList& currencies, const QStringList& forms, const QString& proposed,
                               QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Dodaj płatność"));
    auto* box = new QGroupBox(QStringLiteral("Dane płatności"), this);
    auto* form = new QFormLayout(box);
    m_amount = new QLineEdit(QStringLiteral("0,00"), box);
    m_amount->setObjectName(QStringLiteral("edKwota"));
    m_amount->setAlignment(Qt::AlignRight);
    m_currency = new QComboBox(box);
    m_currency->addItems(currencies);
    m_date = new QDateEdit(QDate::currentDate(), box);
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_form = new QComboBox(box);
    m_form->setEditable(true);
    m_form->addItems(forms);
    if (const int at = m_form->findText(proposed, Qt::MatchFixedString); at >= 0)
        m_form->setCurrentIndex(at);
    m_comments = new QPlainTextEdit(box);
    m_comments->setFixedHeight(70);
    m_confirmed = new QCheckBox(QStringLiteral("Potwierdzam wykonanie wpłaty"), box);
    m_confirmed->setChecked(g_confirmTicked);
    form->addRow(QStringLiteral("Kwota"), m_amount);
    form->addRow(QStringLiteral("Waluta"), m_currency);
    form->addRow(QStringLiteral("Data"), m_date);
    form->addRow(QStringLiteral("Typ płatności"), m_form);
    form->addRow(QStringLiteral("Uwagi"), m_comments);
    form->addRow(QString(), m_confirmed);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Anuluj"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(box);
    lay->addWidget(buttons);
    m_amount->setFocus();
    m_amount->selectAll();
    resize(380, sizeHint().height());
}

bool TfrmAddPayment::Read(TNewPayment& p, QString& error) const
{
    QString text = m_amount->text().trimmed();
    text.remove(QLatin1Char(' ')).remove(QChar(0x00A0)).replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const Money amount = Money::fromString(text, &ok);
    if (!ok) {
        error = QStringLiteral("Nieprawidłowa kwota: %1").arg(m_amount->text());
        return false;
    }
    p.amount = amount;
    p.currency = m_currency->currentText();
    p.date = m_date->date();
    p.form = m_form->currentText().trimmed();
    p.comments = m_comments->toPlainText();
    p.confirmed = m_confirmed->isChecked();
    return true;
}

void TfrmAddPayment::accept()
{
    TNewPayment p;
    QString error;
    if (!Read(p, error)) {
        bsMessageDlg(error, mtWarning, windowTitle(), mbOK, this);
        m_amount->setFocus();
        return;
    }
    if (p.amount.isZero()) {
        bsMessageDlg(QStringLiteral("Podaj kwotę płatności."), mtWarning, windowTitle(), mbOK, this);
        m_amount->setFocus();
        return;
    }
    g_confirmTicked = m_confirmed->isChecked();
    QDialog::accept();
}

TfrmDokDetails::TfrmDokDetails(TPaymentsEnv env, const TDokRow& row, QWidget* parent)
    : QDialog(parent), m_env(std::move(env)), m_row(row)
{
    setWindowTitle(row.numer.isEmpty() ? QStringLiteral("Dane dokumentu") : row.numer);
    auto label = [this](const QString& name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    auto* content = new QGroupBox(QStringLiteral("Zawartość"), this);
    auto* about = new QGroupBox(QStringLiteral("O dokumencie"), content);
    auto* aboutForm = new QFormLayout(about);
    aboutForm->addRow(QStringLiteral("Typ"), label(QStringLiteral("lbTyp"), DokTypName(row.type)));
    aboutForm->addRow(QStringLiteral("Numer"), label(QStringLiteral("lbNumer"), row.numer));
    aboutForm->addRow(QStringLiteral("ID dok."), label(QStringLiteral("lbId"), QString::number(row.id)));
    aboutForm->addRow(QStringLiteral("Data wystawienia"), label(QStringLiteral("lbDataWyst"), dateText(row.datawyst)));
    aboutForm->addRow(QStringLiteral("Data sprzedaży"), label(QStringLiteral("lbDataSprz"), dateText(row.datasprz)));
    aboutForm->addRow(QStringLiteral("Data dostarcz. dok."), label(QStringLiteral("lbDataDost"), dateText(row.dataDost)));
    aboutForm->addRow(QStringLiteral("Termin płatności"), label(QStringLiteral("lbTermin"), dateText(row.termin)));

    auto* pay = new QGroupBox(QStringLiteral("Płatność"), content);
    auto* payGrid = new QGridLayout(pay);
    m_due = label(QStringLiteral("lbDoZaplaty"), QString());
    m_left = label(QStringLiteral("lbPozostalo"), QString());
    m_dueB = label(QStringLiteral("lbDoZaplatyB"), QString());
    m_leftB = label(QStringLiteral("lbPozostaloB"), QString());
    payGrid->addWidget(new QLabel(QStringLiteral("Do zapłaty"), pay), 0, 0);
    payGrid->addWidget(m_due, 0, 1);
    payGrid->addWidget(m_dueB, 0, 2);
    payGrid->addWidget(new QLabel(QStringLiteral("Pozostało"), pay), 1, 0);
    payGrid->addWidget(m_left, 1, 1);
    payGrid->addWidget(m_leftB, 1, 2);
    payGrid->setColumnStretch(3, 1);

    auto* buyer = new QGroupBox(QStringLiteral("Kontrahent"), content);
    auto* buyerForm = new QFormLayout(buyer);
    buyerForm->addRow(QStringLiteral("ID kontrahenta"),
                      label(QStringLiteral("lbKontrId"), row.kontrId ? QString::number(*row.kontrId) : QString()));
    buyerForm->addRow(QStringLiteral("Nazwa"), label(QStringLiteral("lbKontrNazwa"), row.kontrNazwa));
    buyerForm->addRow(QStringLiteral("NIP"), label(QStringLiteral("lbKontrNip"), row.kontrNip));
    buyerForm->addRow(QStringLiteral("Symbol"), label(QStringLiteral("lbKontrSymbol"), row.kontrSymbol));
    auto* showBuyer = new QPushButton(QStringLiteral("Pokaż kontrahenta"), buyer);
    buyerForm->addRow(QString(), showBuyer);
    connect(showBuyer, &QPushButton::clicked, this, [this] {
        if (m_row.kontrId && *m_row.kontrId > 0 && m_env.ShowCustomer)
            m_env.ShowCustomer(*m_row.kontrId);
        else
            bsMessageDlg(QStringLiteral("Nie znaleziono kontrahenta w bazie."), mtError, windowTitle(), mbOK, this);
    });

    auto* contentLay = new QHBoxLayout(content);
    auto* leftCol = new QVBoxLayout;
    leftCol->addWidget(about);
    auto* rightCol = new QVBoxLayout;
    rightCol->addWidget(pay);
    rightCol->addWidget(buyer);
    contentLay->addLayout(leftCol);
    contentLay->addLayout(rightCol);

    auto* payments = new QGroupBox(QStringLiteral("Płatności"), this);
    auto* paymentsLay = new QVBoxLayout(payments);
    paymentsLay->addWidget(
        new QLabel(QStringLiteral("Suma potwierdzonych płatności powinna zrównać się z kwotą do zapłaty."), payments));
    m_list = new QTableWidget(0, 7, payments);
    m_list->setObjectName(QStringLiteral("gridPayments"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Forma płatności"), QStringLiteral("Dodano"),
                                       QStringLiteral("Kwota"), QStringLiteral("Waluta"), QStringLiteral("Potwierdzono"),
                                       QStringLiteral("Uwagi")});
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setAlternatingRowColors(true);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    paymentsLay->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("&Dodaj płatność..."), payments);
    auto* remove = new QPushButton(QStringLiteral("&Usuń płatność..."), payments);
    auto* confirm = new QPushButton(QStringLiteral("&Potwierdź wpłatę..."), payments);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addWidget(confirm);
    buttons->addStretch(1);
    paymentsLay->addLayout(buttons);
    add->setObjectName(QStringLiteral("btnDodajPlatnosc"));
    if (!TraitsOf(row.type).hasPayments) {
        add->setEnabled(false);
        add->setToolTip(QStringLiteral("Do dokumentu tego typu nie wpisuje się płatności."));
    }
    connect(add, &QPushButton::clicked, this, &TfrmDokDetails::AddPayment);
    connect(remove, &QPushButton::clicked, this, &TfrmDokDetails::RemovePayment);
    connect(confirm, &QPushButton::clicked, this, &TfrmDokDetails::ConfirmPayment);

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(ok);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(content);
    lay->addWidget(payments, 1);
    lay->addLayout(bottom);
    resize(760, 600);
    Reload();
    m_list->setFocus();
}

QString TfrmDokDetails::Label(const QString& name) const
{
    const auto* l = findChild<QLabel*>(name);
    return l ? l->text() : QString();
}

void TfrmDokDetails::Reload()
{
    try {
        m_amounts = LoadDokAmounts(m_env.Db, m_row.id);
        m_payments = LoadPayments(m_env.Db, m_row.id);
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, windowTitle(), mbOK, this);
        return;
    }
    if (m_amounts) {
        m_due->setText(amountWithCurrency(m_amounts->dozaplaty, m_amounts->waluta));
        m_left->setText(amountWithCurrency(m_amounts->pozdozapl, m_amounts->waluta));
        const bool two = !m_amounts->walutaB.isEmpty();
        m_dueB->setText(two ? amountWithCurrency(m_amounts->dozaplatyB, m_amounts->walutaB) : QString());
        m_leftB->setText(two ? amountWithCurrency(m_amounts->pozdozaplB.value_or(Money()), m_amounts->walutaB) : QString());
    }
    const int keep = currentPayment();
    m_list->setRowCount(int(m_payments.size()));
    for (int i = 0; i < m_payments.size(); ++i) {
        const TPayment& p = m_payments.at(i);
        const QStringList cells{QString::number(p.id), p.form, dateText(p.added.date()),
                                FormatTableAmount(p.amount),
                                p.currency, p.IsConfirmed() ? dateText(p.confirmed.date()) : QString(), p.comments};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells.at(c));
            if (c == 0 || c == 3)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_list->setItem(i, c, item);
        }
        if (p.id == keep)
            m_list->selectRow(i);
    }
    if (m_list->currentRow() < 0 && !m_payments.isEmpty())
        m_list->selectRow(0);
    m_list->resizeColumnsToContents();
}

int TfrmDokDetails::currentPayment() const
{
    const int row = m_list ? m_list->currentRow() : -1;
    if (row < 0 || row >= m_payments.size())
        return -1;
    return m_payments.at(row).id;
}

void TfrmDokDetails::changed()
{
    Reload();
    if (m_env.AfterChange && !m_env.AfterChange())
        QMetaObject::invokeMethod(this, &QDialog::accept, Qt::QueuedConnection);
}

void TfrmDokDetails::AddPayment()
{
    if (!TraitsOf(m_row.type).hasPayments) {
        bsMessageDlg(QStringLiteral("Do dokumentu typu „%1” nie wpisuje się płatności.").arg(DokTypName(m_row.type)), mtError,
                     windowTitle(), mbOK, this);
        return;
    }
    QStringList currencies;
    const QString waluta = m_amounts ? m_amounts->waluta : m_row.waluta;
    currencies << (waluta.isEmpty() ? QStringLiteral("PLN") : waluta);
    const QString walutaB = m_amounts ? m_amounts->walutaB : m_row.walutaB;
    if (walutaB.size() == 3 && !currencies.contains(walutaB))
        currencies << walutaB;
    QStringList forms;
    try {
        forms = PaymentFormTexts(m_env.Db);
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, windowTitle(), mbOK, this);
        return;
    }
    // The document's own form: the one its rows were recorded with when it was issued.
    QString proposed;
    for (const TPayment& p : m_payments)
        if (!p.form.trimmed().isEmpty()) {
            proposed = p.form.trimmed();
            break;
        }
    TfrmAddPayment dlg(currencies, forms, proposed, this);
    const int result = m_env.ExecAdd ? m_env.ExecAdd(dlg) : dlg.exec();
    if (result != QDialog::Accepted)
        return;
    TNewPayment p;
    QString error;
    if (!dlg.Read(p, error)) {
        bsMessageDlg(error, mtError, windowTitle(), mbOK, this);
        return;
    }
    p.dokId = m_row.id;
    try {
        if (m_amounts)
            CheckNewPayment(*m_amounts, p.amount, p.currency, true);
        ::AddPayment(m_env.Db, p, m_env.UserId, m_env.AutoAddOther);
    } catch (const KvError& e) {
        bsMessageDlg(QStringLiteral("Nie udało się dodać płatności.\r\n") + e.message(), mtError, windowTitle(), mbOK, this);
        Reload();
        return;
    }
    changed();
}

void TfrmDokDetails::ConfirmPayment()
{
    const int id = currentPayment();
    if (id < 0) {
        bsMessageDlg(QStringLiteral("Brak płatności."), mtInformation, windowTitle(), mbOK, this);
        return;
    }
    if (m_payments.at(m_list->currentRow()).IsConfirmed()) {
        bsMessageDlg(QStringLiteral("Płatność już potwierdzona."), mtInformation, windowTitle(), mbOK, this);
        return;
    }
    if (bsMessageDlg(QStringLiteral("Czy potwierdzasz że należność została uregulowana w podanej wysokości?"),
                     mtConfirmation, windowTitle(), mbYesNo, this) != mrYes)
        return;
    try {
        ::ConfirmPayment(m_env.Db, id, m_env.UserId, QDate::currentDate());
    } catch (const KvError& e) {
        bsMessageDlg(QStringLiteral("Nie udało się potwierdzić płatności.\r\n") + e.message(), mtError, windowTitle(), mbOK,
                     this);
        Reload();
        return;
    }
    changed();
}

void TfrmDokDetails::RemovePayment()
{
    const int id = currentPayment();
    if (id < 0) {
        bsMessageDlg(QStringLiteral("Brak płatności."), mtInformation, windowTitle(), mbOK, this);
        return;
    }
    if (bsMessageDlg(QStringLiteral("Czy na pewno chcesz usunąć wybraną płatność?"), mtConfirmation, windowTitle(), mbYesNo,
                     this) != mrYes)
        return;
    try {
        ::DeletePayment(m_env.Db, id);
    } catch (const KvError& e) {
        bsMessageDlg(QStringLiteral("Nie udało się usunąć płatności.\r\n") + e.message(), mtError, windowTitle(), mbOK, this);
        Reload();
        return;
    }
    changed();
}
