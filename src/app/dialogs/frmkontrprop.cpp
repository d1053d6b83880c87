/*
 * Shows one customer record on two tabs, lets the user check the tax number and the bank account,
 * and writes the record on OK. The constructor copies m_rec into the fields; save() reads the
 * fields back into a copy and replaces m_rec once the write succeeds. White-list requests, from
 * the button or from accept(), go through askWhiteList(), and a filled m_wlCancel marks one as
 * running. Their answers land in m_wlCheck, which save() attaches to the record if the NIP still
 * matches. The NIP check runs apart from this: it sets the mark and hint and uses m_checkSerial to
 * drop outdated answers.
 */
#include "app/dialogs/frmkontrprop.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/docwindow/dokdialogenv.h"
#include "app/widgets/messagedlg.h"
#include "document/countries.h"
#include "document/kverror.h"
#include "document/settingnames.h"
#include "document/textutils.h"
#include "document/variablelist.h"
#include "masterdata/vies.h"
#include "masterdata/whitelist.h"

namespace {
const QString kHintNeutral = QStringLiteral("Kliknij ikonę / przycisk aby zweryfikować poprawność numeru.");
const QString kHintValid = QStringLiteral("Numer poprawny / zweryfikowany w bazie VIES.");
// Shown when the number passes the local NIP test but the service did not confirm it; the mark is
// still the good one.
const QString kHintPolish = QStringLiteral("Numer zgodny z polskim NIP ale niezweryfikowany w bazie VIES");
const QString kHintInvalid = QStringLiteral("Numer nieprawidłowy / niezweryfikowany w bazie VIES.");
const QString kHintCountry = QStringLiteral("Kod kraju niepoprawny.");

// The record keeps the status as a name, so it is matched against the names of the three statuses
// to find the caption. A name that matches none of them is returned as it is, so the label still
// shows something.
QString statusCaption(const QString& name)
{
    for (TWlStatus s : {TWlStatus::Active, TWlStatus::Exempt, TWlStatus::NotRegistered})
        if (WlStatusName(s) == name)
            return WlStatusCaption(s);
    return name;
}

// The check as it is kept with the customer.
TCustomerWlCheck checkOf(const QString& nip, const QDate& day, const TWlResult& s, const TWlResult* account)
{
    // c.Account is not filled here; a caller sets it when the account was really answered, because
    // accept() takes a matching Account as proof that the account was checked.
    TCustomerWlCheck c;
    c.Date = day;
    // Kept in normalised form, since accept() and save() compare it with the normalised text of
    // the NIP box.
    c.Nip = NormaliseWlNip(nip);
    c.Status = WlStatusName(s.Status);
    c.RequestId = s.RequestId;
    c.RequestDateTime = s.RequestDateTime;
    // Without an answer about the account, AccountAssigned stays unset, which showWlCheck() treats
    // as "not asked" and not as "not on the list".
    if (account && account->Answered()) {
        c.AccountAssigned = account->AccountAssigned;
        c.AccountRequestId = account->RequestId;
    }
    return c;
}

// Tab leaves the box instead of typing a tab character, so the form can be walked through with the
// keyboard.
QPlainTextEdit* multiLine(QWidget* parent, const QString& name, int height)
{
    auto* e = new QPlainTextEdit(parent);
    e->setObjectName(name);
    e->setTabChangesFocus(true);
    e->setFixedHeight(height);
    return e;
}
// A maxLength of 0 leaves Qt's own limit in place; the ID box uses that.
QLineEdit* line(QWidget* parent, const QString& name, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}
} // namespace

// Builds the controls first, then fills them from m_rec, and connects the check signals last. The
// rights and the environment are kept as members because save() and the checks need them later.
TfrmKontrProp::TfrmKontrProp(const TKontrahenciEnv& env, const TRights& rights, TCustomerRecord rec, QWidget* parent)
    : QDialog(parent), m_env(env), m_rights(rights), m_rec(std::move(rec))
{
    setObjectName(QStringLiteral("frmKontrProp"));
    // A new customer, with a negative id, gets the general title even when a symbol is already
    // filled in; so does a stored one without a symbol.
    setWindowTitle(m_rec.id < 0 || m_rec.symbol.isEmpty() ? QStringLiteral("Dane kontrahenta") : m_rec.symbol);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pcKontr"));

    auto* basic = new QWidget(m_pages);
    auto* f = new QFormLayout(basic);
    m_id = line(basic, QStringLiteral("edID"), 0);
    m_id->setReadOnly(true);
    m_id->setText(m_rec.id > 0 ? QString::number(m_rec.id) : QString());
    m_symbol = line(basic, QStringLiteral("edSymbol"), 30);
    m_nip = line(basic, QStringLiteral("edNIP"), 20);
    m_nipMark = new QToolButton(basic);
    m_nipMark->setObjectName(QStringLiteral("btnNipMark"));
    m_nipMark->setAutoRaise(true);
    auto* check = new QPushButton(QStringLiteral("Sprawdź"), basic);
    check->setObjectName(QStringLiteral("btnSprawdz"));
    auto* nipRow = new QHBoxLayout;
    nipRow->addWidget(m_nip, 1);
    nipRow->addWidget(m_nipMark);
    nipRow->addWidget(check);
    // The Ministry's VAT-payer list beside the EU check: status and account on a day.
    m_wlButton = new QPushButton(QStringLiteral("Biała lista"), basic);
    m_wlButton->setObjectName(QStringLiteral("btnBialaLista"));
    m_wlButton->setToolTip(QStringLiteral("Sprawdź status podatnika VAT i rachunek w wykazie Ministerstwa Finansów"));
    // With no white-list function in the environment the button stays grey, and accept() then
    // saves without asking the list.
    m_wlButton->setEnabled(bool(env.CheckWhiteList));
    nipRow->addWidget(m_wlButton);
    m_wlLabel = new QLabel(basic);
    m_wlLabel->setObjectName(QStringLiteral("lblBialaLista"));
    m_wlLabel->setWordWrap(true);
    m_wlLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_nazwa = multiLine(basic, QStringLiteral("edNazwa"), 54);
    m_adres = multiLine(basic, QStringLiteral("edAdres"), 54);
    m_kraj = new QComboBox(basic);
    m_kraj->setObjectName(QStringLiteral("cbKraj"));
    m_kraj->addItems(CountryItems());
    m_kraj->setMaxVisibleItems(20);
    m_telefon = line(basic, QStringLiteral("edTelefon"), 50);
    m_osoba = line(basic, QStringLiteral("edOsoba"), 50);
    m_termin = new QSpinBox(basic);
    m_termin->setObjectName(QStringLiteral("edTermin"));
    // The lowest value, -1, is displayed as "brak" and stands for no payment term. 0 is a real
    // term of zero days; save() turns -1 back into an empty optional.
    m_termin->setRange(-1, 3650);
    m_termin->setSpecialValueText(QStringLiteral("brak"));
    m_termin->setSuffix(QStringLiteral(" dni"));
    m_rabat = line(basic, QStringLiteral("edRabat"), 12);
    f->addRow(QStringLiteral("ID"), m_id);
    f->addRow(QStringLiteral("Symbol"), m_symbol);
    f->addRow(QStringLiteral("Identyfikator podatkowy (NIP)"), nipRow);
    f->addRow(QString(), m_wlLabel);
    f->addRow(QStringLiteral("Nazwa firmy lub imię i nazwisko"), m_nazwa);
    f->addRow(QStringLiteral("Adres (siedziba)"), m_adres);
    f->addRow(QStringLiteral("Kraj"), m_kraj);
    f->addRow(QStringLiteral("Telefon"), m_telefon);
    f->addRow(QStringLiteral("Osoba kontaktowa"), m_osoba);
    f->addRow(QStringLiteral("Termin płatn."), m_termin);
    f->addRow(QStringLiteral("Rabat [%]"), m_rabat);
    m_pages->addTab(basic, QStringLiteral("Podstawowe"));

    auto* more = new QWidget(m_pages);
    auto* g = new QFormLayout(more);
    m_uwagi = multiLine(more, QStringLiteral("edUwagi"), 110);
    m_konto = line(more, QStringLiteral("edKonto"), 50);
    m_www = line(more, QStringLiteral("edWWW"), 70);
    m_fax = line(more, QStringLiteral("edFax"), 50);
    m_email = line(more, QStringLiteral("edEmail"), 70);
    g->addRow(QStringLiteral("Uwagi"), m_uwagi);
    g->addRow(QStringLiteral("Nr rachunku bankowego"), m_konto);
    g->addRow(env.WwwCaption, m_www);
    g->addRow(QStringLiteral("Fax"), m_fax);
    g->addRow(QStringLiteral("E-mail"), m_email);
    m_pages->addTab(more, QStringLiteral("Dodatkowe"));

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("btnOK"));
    buttons->addButton(QStringLiteral("&Anuluj"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnAnuluj"));
    auto* help = buttons->addButton(QStringLiteral("Pomoc"), QDialogButtonBox::HelpRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] {
        if (m_env.Hooks.ShowHelp)
            m_env.Hooks.ShowHelp(QStringLiteral("Kontrahent"));
    });
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_pages);
    lay->addWidget(buttons);

    m_symbol->setText(m_rec.symbol);
    m_nip->setText(m_rec.nip);
    m_nazwa->setPlainText(m_rec.nazwa);
    m_adres->setPlainText(m_rec.adres);
    // An empty country leaves the list with no selection (index -1), which save() writes back as
    // an empty code.
    m_kraj->setCurrentIndex(m_rec.kraj.isEmpty() ? -1 : CountryIndex(m_rec.kraj, CountryItems()));
    m_telefon->setText(m_rec.telefon);
    m_osoba->setText(m_rec.osoba);
    m_termin->setValue(m_rec.termin.value_or(-1));
    m_rabat->setText(m_rec.rabat.toString(2, QLatin1Char(',')));
    m_uwagi->setPlainText(m_rec.uwagi);
    m_konto->setText(m_rec.konto);
    m_www->setText(m_rec.stronawww);
    m_fax->setText(m_rec.fax);
    m_email->setText(m_rec.email);
    setMark(0, kHintNeutral);
    // A customer that is not stored yet has no remembered check, so the table is read just for a
    // positive id and an open database.
    if (m_rec.id > 0 && m_env.Db.isOpen()) {
        try {
            m_wlCheck = LoadCustomerWlCheck(m_env.Db, m_rec.id);
        } catch (const KvError&) {
            // The remembered check is only shown; the dialog works without it.
        }
    }
    if (m_wlCheck)
        showWlCheck(*m_wlCheck, QStringLiteral("Ostatnie sprawdzenie w wykazie podatników VAT"));
    connect(m_wlButton, &QPushButton::clicked, this, &TfrmKontrProp::CheckWhiteList);

    // textEdited comes from the user's typing and not from setText(), so filling the box in code
    // does not reset the mark.
    connect(m_nip, &QLineEdit::textEdited, this, [this] {
        ++m_checkSerial; // an answer to the old number no longer applies
        setMark(0, kHintNeutral);
    });
    connect(check, &QPushButton::clicked, this, &TfrmKontrProp::CheckNip);
    connect(m_nipMark, &QToolButton::clicked, this, &TfrmKontrProp::CheckNip);
    resize(560, 480);
    m_pages->setCurrentIndex(0);
    m_symbol->setFocus();
}

// Ends a white-list request that is still running. A pending NIP answer needs no step here, as its
// callback tests a QPointer to the dialog.
TfrmKontrProp::~TfrmKontrProp()
{
    CancelRequest(m_wlCancel);
}

// Writes the check into the label: the status on its day, the account result if there is one, and
// the request identifiers. It serves both remembered checks and fresh ones; intro tells the user
// which it is.
void TfrmKontrProp::showWlCheck(const TCustomerWlCheck& c, const QString& intro)
{
    QString text = QStringLiteral("%1 (na dzień %2): %3.").arg(intro, c.Date.toString(QStringLiteral("yyyy-MM-dd")),
                                                                  statusCaption(c.Status));
    if (c.AccountAssigned)
        text += *c.AccountAssigned ? QStringLiteral(" Rachunek figuruje w wykazie.")
                                   : QStringLiteral(" Rachunek NIE figuruje w wykazie dla tego NIP.");
    text += QStringLiteral("\nIdentyfikator zapytania: ") + c.RequestId;
    // The account's identifier is added when it differs from the subject's, so one shared
    // identifier is not printed twice.
    if (!c.AccountRequestId.isEmpty() && c.AccountRequestId != c.RequestId)
        text += QStringLiteral(", rachunku: ") + c.AccountRequestId;
    // Red for any status other than active, and also for an active payer whose account is known
    // not to be listed. An active payer with no account result stays green.
    const bool bad = c.Status != WlStatusName(TWlStatus::Active) || (c.AccountAssigned && !*c.AccountAssigned);
    m_wlLabel->setStyleSheet(bad ? QStringLiteral("color: #c62828;") : QStringLiteral("color: #1a7f37;"));
    m_wlLabel->setText(text);
}

// StartRequest passes a single value to the callback, so the two results travel as a pair of
// pointers. They point at the caller's objects, so `answered` must copy what it wants to keep, as
// checkOf() does.
void TfrmKontrProp::askWhiteList(const QString& status, const QString& nip, const QString& account, const QDate& day,
                                 std::function<void(const TWlResult& subject, const TWlResult* account)> answered)
{
    m_wlLabel->setStyleSheet(QString());
    m_wlLabel->setText(status);
    // Disabled before the request starts, so that an answer coming at once would still leave the
    // button enabled at the end.
    m_wlButton->setEnabled(false);
    QPointer<TfrmKontrProp> self(this);
    StartRequest<std::pair<const TWlResult*, const TWlResult*>>(
        m_wlCancel,
        [this, nip, account, day](std::function<void(const std::pair<const TWlResult*, const TWlResult*>&)> end) {
            // The second pointer is null when there is no result for an account.
            return m_env.CheckWhiteList(nip, account, day,
                                        [end](const TWlResult& s, const TWlResult* a) { end({&s, a}); });
        },
        [self, answered = std::move(answered)](const std::pair<const TWlResult*, const TWlResult*>& r) {
            // The dialog may be gone when the answer comes. This test runs before `answered`, so
            // the callbacks passed in use their own pointer to the dialog without testing it
            // again.
            if (!self)
                return;
            self->m_wlButton->setEnabled(true);
            answered(*r.first, r.second);
        });
}

void TfrmKontrProp::CheckWhiteList()
{
    // A filled m_wlCancel means a request is still running; a second one is not started over it.
    if (!m_env.CheckWhiteList || m_wlCancel)
        return;
    // The values are captured as they are now, so the stored check describes what was asked even
    // if the fields are edited while waiting.
    const QString nip = m_nip->text();
    const QString account = NormaliseWlAccount(m_konto->text());
    const QDate day = QDate::currentDate();
    askWhiteList(QStringLiteral("Sprawdzanie w wykazie podatników VAT…"), nip, account, day,
        [self = QPointer<TfrmKontrProp>(this), nip, account, day](const TWlResult& s, const TWlResult* a) {
            // m_wlCheck is left alone here, so an earlier check is not lost because the service
            // failed. For an invalid query the text omits "niedostępny", as the service itself is
            // not at fault.
            if (!s.Answered()) {
                // A service that is down or slow says nothing about the customer.
                self->m_wlLabel->setStyleSheet(QStringLiteral("color: #8a6d00;"));
                self->m_wlLabel->setText(
                    (s.Status == TWlStatus::Invalid ? QStringLiteral("Wykaz podatników VAT: ")
                                                    : QStringLiteral("Wykaz podatników VAT niedostępny: "))
                    + s.Message + (s.ErrorCode.isEmpty() ? QString() : QStringLiteral(" (") + s.ErrorCode + QLatin1Char(')')));
                return;
            }
            TCustomerWlCheck c = checkOf(nip, day, s, a);
            // The account is noted once the list has said something about it. A check with an
            // empty Account will not count as covering it in accept().
            if (c.AccountAssigned)
                c.Account = account;
            self->m_wlCheck = c;
            self->showWlCheck(c, QStringLiteral("Wykaz podatników VAT"));
        });
}

QString TfrmKontrProp::NipHint() const
{
    return m_nip->toolTip();
}

// The one place that changes m_mark. The same hint goes on the box and on the button, and
// NipHint() reads it back from the box.
void TfrmKontrProp::setMark(int mark, const QString& hint)
{
    m_mark = mark;
    m_nipMark->setText(mark == 1 ? QStringLiteral("✔") : mark == 2 ? QStringLiteral("✘") : QStringLiteral("?"));
    m_nipMark->setStyleSheet(mark == 1 ? QStringLiteral("color: #1a7f37; font-weight: bold;")
                             : mark == 2 ? QStringLiteral("color: #c62828; font-weight: bold;")
                                         : QStringLiteral("color: #555;"));
    m_nip->setToolTip(hint);
    m_nipMark->setToolTip(hint);
}

// 0 means confirmed by the service and 2 a bad country code. For anything else the local NIP test
// decides: with status 1, a number that passes it gets the good mark with the "not verified" hint,
// another gets the bad mark.
void TfrmKontrProp::ShowNipResult(int status)
{
    if (status == 0)
        setMark(1, kHintValid);
    else if (status == 2)
        setMark(2, kHintCountry);
    else if (IsValidNIP(m_nip->text()))
        setMark(1, kHintPolish);
    else
        setMark(2, kHintInvalid);
}

// Takes the country from the list, or else the first two letters of the seller's country setting.
// A number that cannot be checked for that country is marked at once, without asking the service.
void TfrmKontrProp::CheckNip()
{
    const int k = m_kraj->currentIndex();
    QString country = k >= 0 ? CountryCodeOfItem(m_kraj->itemText(k)) : QString();
    if (country.isEmpty() && m_env.DbMain && m_env.DbMain->Exists(Stng::SprzedKodKraju))
        country = m_env.DbMain->GetStr(Stng::SprzedKodKraju).left(2).toUpper();
    const QString nip = m_nip->text();
    if (!PrepareVatCheck(nip, country).checkable && !nip.trimmed().isEmpty()) {
        ShowNipResult(2);
        return;
    }
    // Without the service the answer rests on the local NIP test, which status 1 leads to.
    if (!m_env.CheckVat) {
        ShowNipResult(1);
        return;
    }
    // Each request takes a new number and just the latest one counts. If requests 1 and 2 are both
    // out, the answer to 1 finds m_checkSerial at 2 and is dropped.
    const int serial = ++m_checkSerial;
    // Changes the button's text but not m_mark, so a failed request can put the old sign back by
    // calling setMark() with m_mark.
    m_nipMark->setText(QStringLiteral("…"));
    QPointer<TfrmKontrProp> self(this);
    m_env.CheckVat(nip, country, [self, serial](int status, const QString& failure) {
        if (!self || serial != self->m_checkSerial)
            return;
        if (!failure.isEmpty()) {
            // The field keeps its previous mark; the failure is told.
            self->setMark(self->m_mark, self->NipHint());
            bsMessageDlg(failure, mtWarning, self->windowTitle(), mbOK, self);
            return;
        }
        self->ShowNipResult(status);
    });
}

// OK may finish later than the click: a changed account sends a question to the list, and the
// callback then saves, or asks the user first. Otherwise the record is saved at once.
void TfrmKontrProp::accept()
{
    if (m_wlCancel)
        return; // a check is on its way; OK again once it answered
    // A changed Polish account is checked on the list before it is stored.
    const QString account = NormaliseWlAccount(m_konto->text());
    // Both sides are normalised, so an account that differs just in its notation is not asked
    // about again. An emptied account is not checked either.
    const bool changed = !account.isEmpty() && account != NormaliseWlAccount(m_rec.konto);
    // An earlier check counts if it was made today for the same account and the same NIP; changing
    // either of them calls for a new one.
    const bool covered = m_wlCheck && m_wlCheck->Account == account && m_wlCheck->Date == QDate::currentDate()
                         && m_wlCheck->Nip == NormaliseWlNip(m_nip->text());
    if (!changed || covered || !m_env.CheckWhiteList || NormaliseWlNip(m_nip->text()).isEmpty()) {
        save(false);
        return;
    }
    const QString nip = m_nip->text();
    const QDate day = QDate::currentDate();
    askWhiteList(QStringLiteral("Sprawdzanie rachunku w wykazie podatników VAT przed zapisem…"), nip, account, day,
        [self = QPointer<TfrmKontrProp>(this), nip, account, day](const TWlResult& s, const TWlResult* a) {
            QString question;
            // Three outcomes: the account was answered, the subject alone was answered, or nothing
            // was. A listed account is saved straight away; each other case ends in the question
            // below.
            if (s.Answered() && a && a->Answered()) {
                TCustomerWlCheck c = checkOf(nip, day, s, a);
                c.Account = account;
                self->m_wlCheck = c;
                self->showWlCheck(c, QStringLiteral("Wykaz podatników VAT"));
                if (*a->AccountAssigned) {
                    self->save(true);
                    return;
                }
                question = QStringLiteral("Rachunek %1 nie figuruje w wykazie podatników VAT dla NIP %2 (identyfikator "
                                          "zapytania: %3).\nZapisać kontrahenta z tym rachunkiem?")
                               .arg(account, c.Nip, a->RequestId);
            } else if (s.Answered()) {
                // No account was answered, so Account stays empty and the next OK with the same
                // account asks the list again.
                self->m_wlCheck = checkOf(nip, day, s, nullptr);
                self->showWlCheck(*self->m_wlCheck, QStringLiteral("Wykaz podatników VAT"));
                question = QStringLiteral("Podmiot nie jest czynnym podatnikiem VAT, rachunku nie sprawdzono.\n"
                                          "Zapisać kontrahenta z tym rachunkiem?");
            } else {
                self->m_wlLabel->setText(QStringLiteral("Wykaz podatników VAT niedostępny: ") + s.Message);
                question = QStringLiteral("Nie udało się sprawdzić rachunku w wykazie podatników VAT: %1\n"
                                          "Zapisać kontrahenta bez sprawdzenia?")
                               .arg(s.Message);
            }
            // On "No" nothing is written and the dialog stays open with the user's entries.
            if (bsMessageDlg(question, mtConfirmation, self->windowTitle(), mbYesNo, self) == mrYes)
                self->save(true);
        });
}

void TfrmKontrProp::save(bool)
{
    // Works on a copy, so values without a field here, such as the id, are carried over and a
    // failed save leaves m_rec as it was.
    TCustomerRecord r = m_rec;
    const int k = m_kraj->currentIndex();
    r.kraj = k >= 0 ? CountryCodeOfItem(m_kraj->itemText(k)) : QString();
    r.symbol = m_symbol->text();
    r.nazwa = m_nazwa->toPlainText();
    r.adres = m_adres->toPlainText();
    r.nip = m_nip->text().trimmed();
    r.telefon = m_telefon->text();
    r.osoba = m_osoba->text();
    r.termin = m_termin->value() >= 0 ? std::optional<int>(m_termin->value()) : std::nullopt;
    r.uwagi = m_uwagi->toPlainText();
    r.konto = m_konto->text();
    r.stronawww = m_www->text();
    r.fax = m_fax->text();
    r.email = m_email->text().trimmed();
    // The check goes with the record when it is about this NIP.
    if (m_wlCheck && m_wlCheck->Nip == NormaliseWlNip(r.nip) && !m_wlCheck->Nip.isEmpty())
        r.wlCheck = m_wlCheck;
    QWidget* focus = nullptr;
    try {
        bool ok = true;
        // An unreadable discount is thrown as a KvError before anything is written, to share the
        // message and focus handling below.
        r.rabat = FieldMoney(m_rabat, &ok, true);
        if (!ok) {
            focus = m_rabat;
            throw KvError(FieldNumberMessage(QStringLiteral("Rabat [%]")));
        }
        // These lines do not refuse the record; they note which box gets the focus if
        // SaveCustomer() throws. The first empty one wins: symbol, then name, then address.
        if (r.symbol.trimmed().isEmpty())
            focus = m_symbol;
        else if (r.nazwa.trimmed().isEmpty())
            focus = m_nazwa;
        else if (r.adres.trimmed().isEmpty())
            focus = m_adres;
        SaveCustomer(m_env.Db, m_rights, r);
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, windowTitle(), mbOK, this);
        // The boxes that can be noted here are all on the first tab, which must be in front before
        // one can take the focus.
        if (focus) {
            m_pages->setCurrentIndex(0);
            focus->setFocus();
        }
        return;
    }
    m_rec = r;
    // Calls the base class directly; the dialog's own accept() would begin the account check
    // again.
    QDialog::accept();
}
