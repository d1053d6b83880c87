/*
 * Builds a desktop page with totals of unpaid, overdue and current-month amounts, a table of
 * overdue documents and a row of buttons. The constructor creates the widgets once and leaves them
 * empty; Refresh then fills them from a single LoadStartFigures result and can be called again at
 * will, since it starts with Clear. The page opens nothing itself: buttons and double-clicks go
 * through std::function members set by the owner, and an unset one is skipped. A failed load
 * leaves the figures blank and shows the error text instead.
 */
#include "app/views/startpage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/models/dokumentymodel.h"
#include "document/kverror.h"
#include "storage/documentlist.h"
#include "storage/payments.h"

namespace {

// "1 234,50 PLN; 120,00 EUR", or "brak" when nothing is left.
QString sums(const QMap<QString, Money>& m)
{
    // QMap iterates in ascending key order, so amounts come out sorted by currency code: EUR 120,
    // PLN 0 and USD 50 give the EUR part, then the USD part, with PLN dropped. The key is escaped
    // because the result goes into rich-text labels.
    QStringList parts;
    for (auto it = m.begin(); it != m.end(); ++it)
        if (!it.value().isZero())
            parts << FormatTableAmount(it.value()) + QLatin1Char(' ') + it.key().toHtmlEscaped();
    return parts.isEmpty() ? QStringLiteral("brak") : parts.join(QStringLiteral("; "));
}

// Rich text is forced because Refresh puts <b> tags into these labels. The parent owns the
// returned label.
QLabel* figure(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::RichText);
    l->setWordWrap(true);
    return l;
}

} // namespace

TStartPage::TStartPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StartPage"));
    // A child widget does not paint its own background by default, so without this whatever lies
    // behind the page could show through.
    setAutoFillBackground(true);
    auto* title = new QLabel(QStringLiteral("<h2>Pulpit</h2>"), this);

    auto* box = new QGroupBox(QStringLiteral("Rozrachunki"), this);
    auto* g = new QGridLayout(box);
    m_unpaid = figure(box, "lblNiezaplacone");
    m_overdue = figure(box, "lblPoTerminie");
    m_month = figure(box, "lblMiesiac");
    m_waiting = figure(box, "lblKsef");
    g->addWidget(new QLabel(QStringLiteral("Do zapłaty (wszystkie niezapłacone):"), box), 0, 0);
    g->addWidget(m_unpaid, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("W tym po terminie:"), box), 1, 0);
    g->addWidget(m_overdue, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Sprzedaż w tym miesiącu:"), box), 2, 0);
    g->addWidget(m_month, 2, 1);
    // Spans both columns because its text carries its own caption; it stays hidden until Refresh
    // has a count to show.
    g->addWidget(m_waiting, 3, 0, 1, 2);
    g->setColumnStretch(1, 1);
    m_waiting->hide();

    auto* listBox = new QGroupBox(QStringLiteral("Najdłużej po terminie"), this);
    auto* ll = new QVBoxLayout(listBox);
    m_list = new QTableWidget(0, 5, listBox);
    m_list->setObjectName(QStringLiteral("grdPoTerminie"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("Numer"), QStringLiteral("Nabywca"), QStringLiteral("Termin"),
                                       QStringLiteral("Dni po terminie"), QStringLiteral("Pozostało")});
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_list->setToolTip(QStringLiteral("Dwukrotne kliknięcie otwiera dokument"));
    // The document id is stored only on the item in column 0, so that item is read whichever
    // column was clicked.
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (QTableWidgetItem* i = m_list->item(row, 0); i && OpenDocument)
            OpenDocument(i->data(Qt::UserRole).toInt());
    });
    ll->addWidget(m_list);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("lblBlad"));
    m_error->setWordWrap(true);
    m_error->hide();

    auto* buttons = new QHBoxLayout;
    // The hook is passed as a pointer to member and looked up at click time, so the owner may
    // assign or replace it after construction. The inner lambda must copy `hook`, as the parameter
    // is gone by the time of a click.
    auto button = [&](const QString& caption, const char* name, std::function<void()> TStartPage::*hook) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        connect(b, &QPushButton::clicked, this, [this, hook] {
            if (this->*hook)
                (this->*hook)();
        });
        buttons->addWidget(b);
    };
    button(QStringLiteral("&Nowa faktura..."), "btnNowaFaktura", &TStartPage::NewInvoice);
    button(QStringLiteral("&Tabela dokumentów..."), "btnDokumenty", &TStartPage::ShowDocuments);
    button(QStringLiteral("&Ustawienia..."), "btnUstawienia", &TStartPage::ShowSettings);
    buttons->addStretch(1);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(24, 12, 24, 24);
    main->addWidget(title);
    main->addLayout(buttons);
    main->addWidget(box);
    main->addWidget(m_error);
    // The stretch factor gives the spare height to the table.
    main->addWidget(listBox, 1);
}

void TStartPage::Clear()
{
    for (QLabel* l : {m_unpaid, m_overdue, m_month})
        l->clear();
    m_waiting->hide();
    m_error->hide();
    // Removes the rows and their items but keeps the column headers.
    m_list->setRowCount(0);
}

void TStartPage::Refresh(QSqlDatabase db, const QDate& today, bool ownOrdersOnly, bool noOrders, int userId)
{
    Clear();
    // noOrders takes precedence: when both flags are set, the result is None, not Own.
    const TDokFilter::Orders orders =
        noOrders ? TDokFilter::Orders::None : ownOrdersOnly ? TDokFilter::Orders::Own : TDokFilter::Orders::All;
    TStartFigures f;
    try {
        f = LoadStartFigures(db, today, orders, userId);
    } catch (const KvError& e) {
        m_error->setText(e.message());
        m_error->show();
        // Leaving here keeps the state set by Clear, so figures from an earlier call never stand
        // beside the error. Only KvError is handled; other exceptions reach the caller.
        return;
    }
    m_unpaid->setText(QStringLiteral("<b>") + sums(f.unpaid.pozdozapl) + QStringLiteral("</b>"));
    m_overdue->setText(f.overdue.pozdozapl.isEmpty()
                           ? QStringLiteral("brak")
                           : QStringLiteral("<b style=\"color:#b00000\">") + sums(f.overdue.pozdozapl) + QStringLiteral("</b>"));
    m_month->setText(QStringLiteral("%1 (dokumentów: %2)").arg(sums(f.thisMonth.dozaplaty)).arg(f.thisMonthCount));
    // Without this hook the line stays hidden; with it, a count of zero still shows a message.
    if (WaitingForEInvoices) {
        const int n = WaitingForEInvoices(db);
        m_waiting->setText(n > 0 ? QStringLiteral("Faktury w drodze do KSeF lub wystawione offline: <b>%1</b>").arg(n)
                                 : QStringLiteral("Żadna faktura nie czeka na przyjęcie przez KSeF."));
        m_waiting->show();
    }
    // The rows must exist before setItem is called, as an item set outside the table's range is
    // not stored.
    m_list->setRowCount(int(f.mostOverdue.size()));
    for (int r = 0; r < f.mostOverdue.size(); ++r) {
        const TDokRow& d = f.mostOverdue.at(r);
        auto* numer = new QTableWidgetItem(d.numer);
        // The key that the double-click handler reads back to open the document.
        numer->setData(Qt::UserRole, d.id);
        m_list->setItem(r, 0, numer);
        m_list->setItem(r, 1, new QTableWidgetItem(d.kontrNazwa));
        // A document without a valid due date gets an empty cell.
        m_list->setItem(r, 2, new QTableWidgetItem(d.termin.isValid() ? d.termin.toString(QStringLiteral("yyyy-MM-dd"))
                                                                      : QString()));
        // Days are counted against the `today` passed in, the same date the figures were loaded
        // for.
        auto* days = new QTableWidgetItem(QString::number(OverdueDays(d.termin, d.pozdozapl, today)));
        days->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_list->setItem(r, 3, days);
        auto* left = new QTableWidgetItem(FormatTableAmount(d.pozdozapl) + QLatin1Char(' ') + d.waluta);
        left->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_list->setItem(r, 4, left);
    }
    m_list->resizeColumnsToContents();
    m_list->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
}
