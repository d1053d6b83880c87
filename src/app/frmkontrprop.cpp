/*
 * Fills the customer form from a record, has the tax number checked and writes the record on OK.
 * The constructor copies m_rec into the boxes; accept() reads them back into a copy, which
 * replaces m_rec only once SaveCustomer() has succeeded. CheckNip() settles a number on the spot
 * or asks m_env.CheckVat, whose answer may come much later. Each answer passes through
 * ShowNipResult() to setMark(), which draws the mark and its hint. m_checkSerial ties an answer to
 * the number it was asked for, so a late one is dropped.
 */
#include "app/frmkontrprop.h"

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

#include "app/dokdialogenv.h"
#include "app/messagedlg.h"
#include "document/countries.h"
#include "document/kverror.h"
#include "document/textutils.h"
#include "document/variablelist.h"
#include "masterdata/vies.h"

namespace {
const QString kHintNeutral = QStringLiteral("Kliknij ikonę / przycisk aby zweryfikować poprawność numeru.");
const QString kHintValid = QStringLiteral("Numer poprawny / zweryfikowany w bazie VIES.");
const QString kHintPolish = QStringLiteral("Numer zgodny z polskim NIP ale niezweryfikowany w bazie VIES");
const QString kHintInvalid = QStringLiteral("Numer nieprawidłowy / niezweryfikowany w bazie VIES.");
const QString kHintCountry = QStringLiteral("Kod kraju niepoprawny.");

// Tab moves to the next box instead of being typed into the text, so the form can be walked
// through with the keyboard.
QPlainTextEdit* multiLine(QWidget* parent, const QString& name, int height)
{
    auto* e = new QPlainTextEdit(parent);
    e->setObjectName(name);
    e->setTabChangesFocus(true);
    e->setFixedHeight(height);
    return e;
}
// A maxLength of 0 sets no limit of its own and leaves the QLineEdit default, as for the read-only
// ID box.
QLineEdit* line(QWidget* parent, const QString& name, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}
} // namespace

TfrmKontrProp::TfrmKontrProp(const TKontrahenciEnv& env, const TRights& rights, TCustomerRecord rec, QWidget* parent)
    : QDialog(parent), m_env(env), m_rights(rights), m_rec(std::move(rec))
{
    setObjectName(QStringLiteral("frmKontrProp"));
    // A record not yet stored (negative id) or one without a symbol gets the general title.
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
    // The lowest value, -1, stands for "no term" and shows as "brak". A missing term becomes -1
    // through value_or(-1) and accept() turns it back into nullopt, while 0 stays a real term of
    // no days.
    m_termin->setRange(-1, 3650);
    m_termin->setSpecialValueText(QStringLiteral("brak"));
    m_termin->setSuffix(QStringLiteral(" dni"));
    m_rabat = line(basic, QStringLiteral("edRabat"), 12);
    f->addRow(QStringLiteral("ID"), m_id);
    f->addRow(QStringLiteral("Symbol"), m_symbol);
    f->addRow(QStringLiteral("Identyfikator podatkowy (NIP)"), nipRow);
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
    // An empty country leaves the box without a selection (-1); accept() and CheckNip() read that
    // back as an empty code.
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

    // textEdited comes from typing and not from setText(), so filling the box from code leaves the
    // mark and the serial alone.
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

QString TfrmKontrProp::NipHint() const
{
    return m_nip->toolTip();
}

// The hint is kept nowhere but in the tool tip of the number box, which NipHint() reads back; both
// widgets get the same text.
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

// Status 0 is a confirmed number and 2 an unusable country. Any other status falls back on the
// Polish NIP rule: a number that passes still gets the good mark, but with the hint that VIES has
// not confirmed it.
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

// Takes the country from the box, or from the seller's setting when none is chosen, and then ends
// in one of three ways: a country verdict at once, the local rule when no service is installed, or
// a request answered later.
void TfrmKontrProp::CheckNip()
{
    const int k = m_kraj->currentIndex();
    QString country = k >= 0 ? CountryCodeOfItem(m_kraj->itemText(k)) : QString();
    // Two letters in capitals are kept from the setting, so a value such as "pl" gives "PL".
    if (country.isEmpty() && m_env.DbMain && m_env.DbMain->Exists(QStringLiteral("SprzedKodKraju")))
        country = m_env.DbMain->GetStr(QStringLiteral("SprzedKodKraju")).left(2).toUpper();
    const QString nip = m_nip->text();
    // A number that cannot be checked with this country is marked at once. An empty box is let
    // through to the steps below instead of being blamed on the country.
    if (!PrepareVatCheck(nip, country).checkable && !nip.trimmed().isEmpty()) {
        ShowNipResult(2);
        return;
    }
    if (!m_env.CheckVat) {
        ShowNipResult(1);
        return;
    }
    // Taking a new serial also cancels the earlier requests. If a check runs as 1 and the user
    // then types, the serial becomes 2 and the answer carrying 1 is ignored.
    const int serial = ++m_checkSerial;
    // Only the text shows the waiting state; m_mark stays as it was, so a failed request can put
    // the previous mark back.
    m_nipMark->setText(QStringLiteral("…"));
    // The answer may come after the dialog has been destroyed; the QPointer is null then and the
    // callback returns before touching any member.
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

void TfrmKontrProp::accept()
{
    // Starting from m_rec keeps the values the form has no box to edit, above all the id.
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
    QWidget* focus = nullptr;
    try {
        bool ok = true;
        r.rabat = FieldMoney(m_rabat, &ok, true);
        if (!ok) {
            focus = m_rabat;
            throw KvError(FieldNumberMessage(QStringLiteral("Rabat [%]")));
        }
        // These tests refuse nothing; they choose the box that gets the focus if SaveCustomer()
        // throws. The first empty one wins: with both symbol and address blank the symbol is
        // chosen.
        if (r.symbol.trimmed().isEmpty())
            focus = m_symbol;
        else if (r.nazwa.trimmed().isEmpty())
            focus = m_nazwa;
        else if (r.adres.trimmed().isEmpty())
            focus = m_adres;
        SaveCustomer(m_env.Db, m_rights, r);
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, windowTitle(), mbOK, this);
        // The boxes that can be chosen all lie on the first page, which must be in front before
        // one of them can take the focus.
        if (focus) {
            m_pages->setCurrentIndex(0);
            focus->setFocus();
        }
        return;
    }
    // Reached only after a successful save, so Record() keeps the old values while the dialog
    // stays open with an error.
    m_rec = r;
    QDialog::accept();
}
