#include "app/dialogs/frmprzyjtow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/widgets/messagedlg.h"
#include "document/kverror.h"
#include "masterdata/goods.h"

TfrmPrzyjTow::TfrmPrzyjTow(QSqlDatabase db, QWidget* parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("TfrmPrzyjTow"));
    setWindowTitle(QStringLiteral("Przyjęcie towaru"));
    auto* lay = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lvTowary"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Nazwa"), QStringLiteral("Jednostka"), QStringLiteral("Ilość")});
    m_list->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    left->addWidget(m_list, 1);
    auto* listButtons = new QHBoxLayout;
    auto* usun = new QPushButton(QStringLiteral("&Usuń"), this);
    connect(usun, &QPushButton::clicked, this, &TfrmPrzyjTow::Usun);
    auto* wyczysc = new QPushButton(QStringLiteral("&Wyczyść"), this);
    connect(wyczysc, &QPushButton::clicked, this, &TfrmPrzyjTow::Wyczysc);
    listButtons->addWidget(usun);
    listButtons->addWidget(wyczysc);
    listButtons->addStretch(1);
    left->addLayout(listButtons);
    lay->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto* wybierz = new QPushButton(QStringLiteral("&Wybierz..."), this);
    wybierz->setObjectName(QStringLiteral("btnWybierz"));
    connect(wybierz, &QPushButton::clicked, this, [this] {
        if (!PickGoods)
            return;
        const int id = PickGoods(m_current.towarId);
        if (id > 0)
            SetGoods(id);
    });
    m_goods = new QLabel(QStringLiteral("(nie wybrano towaru)"), this);
    m_goods->setWordWrap(true);
    m_ilosc = new QLineEdit(this);
    m_ilosc->setObjectName(QStringLiteral("edtIlosc"));
    auto* dodaj = new QPushButton(QStringLiteral("< &Dodaj"), this);
    dodaj->setObjectName(QStringLiteral("btnDodaj"));
    connect(dodaj, &QPushButton::clicked, this, &TfrmPrzyjTow::Dodaj);
    auto* gotowe = new QPushButton(QStringLiteral("&Gotowe"), this);
    gotowe->setObjectName(QStringLiteral("btnGotowe"));
    connect(gotowe, &QPushButton::clicked, this, [this] { Gotowe(); });
    auto* ukryj = new QPushButton(QStringLiteral("&Ukryj"), this);
    connect(ukryj, &QPushButton::clicked, this, &QDialog::close);
    right->addWidget(wybierz);
    right->addWidget(m_goods);
    right->addWidget(new QLabel(QStringLiteral("Ilość:"), this));
    right->addWidget(m_ilosc);
    right->addWidget(dodaj);
    right->addStretch(1);
    right->addWidget(gotowe);
    right->addWidget(ukryj);
    lay->addLayout(right);
    resize(640, 400);
}

int TfrmPrzyjTow::ask(const QString& msg, int type, int buttons)
{
    if (Ask)
        return Ask(msg, type, buttons);
    return bsMessageDlg(msg, TMsgDlgType(type), windowTitle(), TMsgDlgButtons(buttons), this);
}

void TfrmPrzyjTow::SetGoods(int towarId)
{
    std::optional<TGoods> g;
    try {
        g = LoadGoods(m_db, towarId);
    } catch (const KvError& e) {
        ask(e.message(), mtError, mbOK);
        return;
    }
    if (!g)
        return;
    m_current = TReceiptRow{g->id, g->nazwa, g->jm, 0};
    m_goods->setText(QStringLiteral("ID: %1\nSymbol: %2").arg(g->id).arg(g->symbol));
    m_ilosc->setText(QStringLiteral("1"));
    m_ilosc->setFocus();
    m_ilosc->selectAll();
}

void TfrmPrzyjTow::Dodaj()
{
    if (m_current.towarId <= 0)
        return;
    bool ok = false;
    const double q = QString(m_ilosc->text().trimmed()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok) {
        ask(QStringLiteral("Nieprawidłowa wartość w polu Ilość. Proszę wpisać liczbę."), mtError, mbOK);
        return;
    }
    TReceiptRow r = m_current;
    r.quantity = q;
    AddReceiptRow(m_rows, r);
    refresh();
}

void TfrmPrzyjTow::Usun()
{
    const int i = m_list->indexOfTopLevelItem(m_list->currentItem());
    if (i < 0)
        return;
    m_rows.removeAt(i);
    refresh();
}

void TfrmPrzyjTow::Wyczysc()
{
    m_rows.clear();
    refresh();
}

void TfrmPrzyjTow::refresh()
{
    m_list->clear();
    for (const TReceiptRow& r : m_rows)
        new QTreeWidgetItem(m_list, {QString::number(r.towarId), r.name, r.unit,
                                     QString::number(r.quantity, 'g', 12).replace(QLatin1Char('.'), QLatin1Char(','))});
}

bool TfrmPrzyjTow::Gotowe()
{
    if (ask(QStringLiteral("Dane zostaną wprowadzone to tabeli towarów.\r\nCzy przyjęcie towarów zostało już na pewno "
                           "przygotowane?"),
            mtConfirmation, mbYesNo) != mrYes)
        return false;
    try {
        PostGoodsReceipt(m_db, m_rows);
    } catch (const KvError& e) {
        ask(e.message(), mtError, mbOK);
        return false;
    }
    Wyczysc();
    ask(QStringLiteral("Tabela towarów została uaktualniona."), mtInformation, mbOK);
    close();
    return true;
}
