/*
 * Lets the user enter or fetch a currency's exchange rate together with its table number and
 * publication date. Prepare() or UstawKontrolki() fills the fields, and Result() reads them back
 * after the dialog is accepted. Pobierz() asks the FetchRate callback for a rate; the answer comes
 * later to finished(), unless stop() cancels the request first. While a request runs, OK is
 * disabled and a busy cursor is set, and both are undone exactly once, by finished() or by stop().
 */
#include "app/views/frmkurs.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/messagedlg.h"
#include "document/doksprzedazy.h"

namespace {

// Kept as a constant because showFetching() puts it back after the button has served as the cancel
// button.
const char* const kFetchCaption = "Pobierz kurs wg powyższej daty";

// The caption is escaped for HTML, but the address goes in as given, so it must already be fit for
// an attribute.
QLabel* link(const QString& url, const QString& caption, QWidget* parent)
{
    auto* l = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(url, caption.toHtmlEscaped()), parent);
    l->setOpenExternalLinks(true);
    l->setTextInteractionFlags(Qt::TextBrowserInteraction);
    return l;
}

} // namespace

// Steps back over Saturday (6) and Sunday (7), counting Monday to Friday as working days: from a
// Monday it goes through Sunday and Saturday to Friday. The given day itself is never the result.
QDate LastWorkingDayBefore(const QDate& day)
{
    QDate d = day.addDays(-1);
    while (d.dayOfWeek() >= 6)
        d = d.addDays(-1);
    return d;
}

TfrmKurs::TfrmKurs(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmKurs"));
    setWindowTitle(QStringLiteral("Zmiana kursu"));
    auto* group = new QGroupBox(QStringLiteral("Kurs waluty"), this);
    m_walutaLabel = new QLabel(group);
    m_walutaLabel->setObjectName(QStringLiteral("lblWaluta"));
    QFont bold = m_walutaLabel->font();
    bold.setBold(true);
    m_walutaLabel->setFont(bold);
    m_kurs = new QLineEdit(group);
    m_kurs->setObjectName(QStringLiteral("edtKurs"));
    m_kurs->setAlignment(Qt::AlignRight);
    connect(m_kurs, &QLineEdit::editingFinished, this, [this] { MarkNumberField(m_kurs); });
    m_obowiazywania = DateBox(group, "dtpDataObowiazywania");
    m_tabela = new QLineEdit(group);
    m_tabela->setObjectName(QStringLiteral("edtNumerTabeli"));
    m_publikacja = DateBox(group, "dtpDataPublikacji");
    m_pobierz = new QPushButton(QString::fromUtf8(kFetchCaption), group);
    m_pobierz->setObjectName(QStringLiteral("btnPobierz"));
    m_pobierz->setAutoDefault(false);
    m_pobierz->setToolTip(QStringLiteral("Pobiera natychmiast obowiązujący kurs i dane tabeli kursów NBP z uwzględnieniem "
                                         "daty podanej powyżej."));
    // One button both starts and cancels the fetch, depending on whether a request is running.
    connect(m_pobierz, &QPushButton::clicked, this, [this] {
        if (Fetching())
            stop();
        else
            Pobierz();
    });
    m_status = new QLabel(group);
    m_status->setObjectName(QStringLiteral("lblStatus"));

    auto* grid = new QGridLayout(group);
    int r = 0;
    // Puts a caption and its field on the next grid row; r is shared with the widgets added
    // directly in between, so the order of the calls is the order on screen.
    const auto row = [&](const QString& caption, QWidget* w) {
        auto* l = new QLabel(caption, group);
        l->setBuddy(w);
        grid->addWidget(l, r, 0);
        grid->addWidget(w, r++, 1);
    };
    row(QStringLiteral("Waluta:"), m_walutaLabel);
    row(QStringLiteral("&Kurs:"), m_kurs);
    row(QStringLiteral("&Data obowiązywania kursu:"), m_obowiazywania);
    grid->addWidget(m_pobierz, r++, 1);
    row(QStringLiteral("&Tabela kursów walut NBP:"), m_tabela);
    row(QStringLiteral("Data p&ublikacji tabeli kursów:"), m_publikacja);
    grid->addWidget(m_status, r++, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    auto* links = new QVBoxLayout;
    links->addWidget(link(QStringLiteral("https://nbp.pl/statystyka-i-sprawozdawczosc/kursy/tabela-a/"),
                          QStringLiteral("Sprawdź dzisiejsze kursy walut NBP"), this));
    links->addWidget(link(QStringLiteral("https://nbp.pl/statystyka-i-sprawozdawczosc/kursy/archiwum-tabela-a/"),
                          QStringLiteral("Sprawdź archiwum kursów walut NBP"), this));

    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    m_ok->setDefault(true);
    buttons->addButton(QStringLiteral("&Anuluj"), QDialogButtonBox::RejectRole);
    InstallHelp(this, &Hooks, QStringLiteral("Kurs"), buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* main = new QVBoxLayout(this);
    main->addWidget(group);
    main->addLayout(links);
    main->addWidget(buttons);
}

// Covers a dialog destroyed without passing through done(): the pending answer refers to this
// object, and the busy cursor belongs to the whole application.
TfrmKurs::~TfrmKurs()
{
    stop();
}

void TfrmKurs::UstawKontrolki(const QString& waluta, const QString& tabela, const QDate& dataPublikacji,
                              const QDate& dataObowiazywania, Money kurs)
{
    // Comes first so that an answer to an earlier request cannot overwrite the values set below.
    stop();
    m_waluta = waluta;
    m_walutaLabel->setText(waluta);
    // A zero rate is shown as an empty field, others with four decimals and a comma, such as
    // 4,2500.
    m_kurs->setText(kurs.isZero() ? QString() : kurs.toString(4, QLatin1Char(',')));
    m_tabela->setText(tabela);
    // The publication date is used only along with a table number; otherwise today is shown.
    m_publikacja->setDate(!tabela.isEmpty() && dataPublikacji.isValid() ? dataPublikacji : QDate::currentDate());
    m_obowiazywania->setDate(dataObowiazywania.isValid() ? dataObowiazywania : QDate::currentDate());
    m_status->clear();
    MarkNumberField(m_kurs);
    m_pobierz->setEnabled(bool(FetchRate));
    m_kurs->setFocus();
    m_kurs->selectAll();
}

void TfrmKurs::Prepare(const TDokSprzedazy& dok)
{
    // The rate the law asks for: the bank's table of the last working day before the sale.
    const QDate sale = dok.DataSprz().isValid() && dok.DataSprz().year() > 1900 ? dok.DataSprz() : dok.DataWyst();
    // A sale date that is invalid or not later than the year 1900 counts as not set, and
    // DataWyst() is used in its place.
    UstawKontrolki(dok.Waluta(), dok.TabelaWalut(), dok.DataWaluty(), LastWorkingDayBefore(sale), dok.Kurs());
    // Over the document dialog when it shows, else over the main window.
    QWidget* over = parentWidget() && parentWidget()->isVisible() ? parentWidget()->window()
                                                                  : (parentWidget() ? parentWidget()->window()->parentWidget() : nullptr);
    if (over) {
        // The size must be settled before centring. Over a window 1000 wide at left 100, a dialog
        // 400 wide goes to 100 + 300 = 400.
        adjustSize();
        const QRect p = over->geometry();
        move(p.left() + (p.width() - width()) / 2, p.top() + (p.height() - height()) / 2);
    }
}

// Reads the fields as they stand; only accept() checks that the rate is a number above zero.
TRateInfo TfrmKurs::Result() const
{
    return {FieldMoney(m_kurs), m_tabela->text().trimmed(), m_publikacja->date()};
}

// Each call with true needs one with false: Qt keeps override cursors on a stack, and a missed
// restore would leave the busy cursor on.
void TfrmKurs::showFetching(bool on)
{
    m_pobierz->setText(on ? QStringLiteral("Przerwij pobieranie") : QString::fromUtf8(kFetchCaption));
    m_ok->setEnabled(!on);
    m_status->setText(on ? QStringLiteral("Pobieranie kursu %1 z serwera NBP...").arg(m_waluta) : QString());
    if (on)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TfrmKurs::Pobierz()
{
    if (!FetchRate || Fetching())
        return;
    // Set before the request starts, so that finished() has this state to undo however soon the
    // answer comes.
    showFetching(true);
    StartRequest<TRateReply>(
        // The service is asked for the day after: it answers with the table of the working day
        // before the day it is given, which is the day shown here.
        m_cancel, [this](TRateDone done) { return FetchRate(m_waluta, m_obowiazywania->date().addDays(1), std::move(done)); },
        [this](const TRateReply& reply) { finished(reply); });
}

void TfrmKurs::finished(const TRateReply& reply)
{
    // Undone before the message box, so that it opens with the normal cursor and leaves OK usable.
    showFetching(false);
    if (!reply.Ok) {
        bsMessageDlg(reply.Message + QStringLiteral("\r\n\r\nKurs i numer tabeli NBP można wpisać samodzielnie w polach "
                                                    "tego okna."),
                     mtError, windowTitle(), mbOK, this);
        // After a failure the old values stay, and the rate is selected ready for typing.
        m_kurs->setFocus();
        m_kurs->selectAll();
        return;
    }
    m_kurs->setText(reply.Rate.Kurs.toString(4, QLatin1Char(',')));
    m_tabela->setText(reply.Rate.Tabela);
    m_publikacja->setDate(reply.Rate.Data);
    MarkNumberField(m_kurs);
}

void TfrmKurs::stop()
{
    // The display is reset only if a request was really cancelled; otherwise the cursor would be
    // restored without having been set.
    if (CancelRequest(m_cancel))
        showFetching(false);
}

void TfrmKurs::accept()
{
    // The disabled OK button is not the only way to reach accept(), so a running fetch is checked
    // for here too.
    if (Fetching())
        return;
    bool ok = false;
    const Money k = FieldMoney(m_kurs, &ok, false);
    if (!ok || k <= Money()) {
        // Two cases share this box: text that is not a number, and a number such as 0 that is not
        // above zero. Either way the dialog stays open with the rate selected.
        bsMessageDlg(ok ? QStringLiteral("Kurs waluty musi być większy od zera.") : FieldNumberMessage(QStringLiteral("Kurs")),
                     mtInformation, windowTitle(), mbOK, this);
        m_kurs->setFocus();
        m_kurs->selectAll();
        return;
    }
    QDialog::accept();
}

void TfrmKurs::done(int result)
{
    // Closing stops a fetch still running; its answer would have nowhere to go.
    stop();
    QDialog::done(result);
}
