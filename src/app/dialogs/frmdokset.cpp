/*
 * Edits one sales document in a modeless tabbed window, writing each change straight into the
 * document, with no OK step. SetDok() names the document and the function that redraws its image;
 * RefreshData() copies the document into the controls, and their signals carry edits back and end
 * in rebuild(). Filling the controls fires the same signals, so m_fill counts the fills in
 * progress, rebuild() waits while it is above zero and the handlers ask editable() before they
 * write. Rate, VIES and white-list queries answer later, each through its own cancel slot, and
 * stopRequests() drops them when the document changes or the window goes.
 */
#include "app/dialogs/frmdokset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QShowEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/dialogs/frmnumerodreczny.h"
#include "app/widgets/messagedlg.h"
#include "document/countries.h"
#include "document/dokkorekta.h"
#include "document/dokleaves.h"
#include "document/doktypes.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "document/lang.h"
#include "document/podmiot.h"
#include "document/settingnames.h"
#include "document/textutils.h"
#include "document/variablelist.h"
#include "masterdata/whitelist.h"
#include "masterdata/customertable.h"
#include "storage/numbering.h"

namespace {

// The document types that keep the distance-sale mark.
bool distanceSaleKept(int t)
{
    // Both the handler of the tick and enabling() ask here, so what can be ticked and what gets
    // stored stay the same set.
    return IsDokTypIn(t, {DokTyp::Rachunek, DokTyp::FakturaVAT, DokTyp::FakturaVATUE, DokTyp::FakturaMarza});
}

QString amountText(Money m)
{
    // Two places with a decimal comma: 12.5 shows as 12,50.
    return m.toString(2, QLatin1Char(','));
}

// Holds UTF-8 bytes, so each use goes through QString::fromUtf8; a Latin-1 conversion would spoil
// the Polish letters.
const char* const kNipUnchecked = "Kliknij ikonę / przycisk aby zweryfikować poprawność numeru.";

} // namespace

// ---------------------------------------------------------------------------------------------

TfrmDokSet::TfrmDokSet(const TDokDialogEnv& env, QWidget* parent) : QDialog(parent), m_env(env)
{
    setObjectName(QStringLiteral("frmDokSet"));
    setWindowTitle(QStringLiteral("Dane dokumentu"));
    setModal(false);
    // Without an open database there is no numbering object, and fillNumbers() then offers just
    // the number the document already has.
    if (m_env.Db.isOpen())
        m_numbering = std::make_unique<TNumbering>(m_env.Db);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pgcDane"));
    m_pages->addTab(buildGeneral(), QStringLiteral("&Ogólne"));
    m_pages->addTab(buildVat(), QStringLiteral("&VAT"));
    // Kept in a member because enabling() hides this tab for some documents and takeCustomer()
    // switches to it.
    m_partyPage = buildParty();
    m_pages->addTab(m_partyPage, QStringLiteral("&Nabywca"));
    m_pages->addTab(buildPayment(), QStringLiteral("&Płatność"));
    m_pages->addTab(buildRemarks(), QStringLiteral("&Uwagi"));
    m_pages->addTab(buildContract(), QStringLiteral("U&mowa"));
    auto* close = new QPushButton(QStringLiteral("Zamknij"), this);
    // Push buttons in a QDialog react to Enter by default; switched off here and on the other
    // buttons so that Enter in a field does not press one.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    auto* main = new QVBoxLayout(this);
    main->addWidget(m_pages);
    main->addLayout(bottom);
    m_rateDialog = new TfrmKurs(this);
    m_rateDialog->FetchRate = m_env.FetchRate;
    m_rateDialog->Hooks = m_env.Hooks;
    InstallHelp(this, &m_env.Hooks, QStringLiteral("DokSet"));
    KeepBounds(this, m_env.Hooks);
    // Comes last because it writes to controls of all the pages. No document is set yet, so it
    // leaves the pages empty and disabled.
    RefreshData();
}

TfrmDokSet::~TfrmDokSet()
{
    // The answers of pending queries come back into this object, so they are dropped before it
    // goes. The buttons touched by stopRequests() still exist, as child widgets are deleted later,
    // in the base class destructor.
    stopRequests();
}

int TfrmDokSet::typ() const
{
    // Zero stands for no document, which lets enabling() run its type tests without checking the
    // pointer each time.
    return m_dok ? m_dok->DokTyp() : 0;
}

QWidget* TfrmDokSet::buildGeneral()
{
    auto* page = new QWidget(this);
    m_numer = new QComboBox(page);
    m_numer->setObjectName(QStringLiteral("cbxNumer"));
    m_numer->setMinimumContentsLength(28);
    // The activated signal comes from the user's choice and not from setCurrentIndex(), so
    // refilling the list does not choose a number.
    connect(m_numer, &QComboBox::activated, this, [this](int i) { numberChosen(i); });
    m_odreczny = new QPushButton(QStringLiteral("Odrę&czny..."), page);
    m_odreczny->setObjectName(QStringLiteral("btnOdreczny"));
    m_odreczny->setAutoDefault(false);
    connect(m_odreczny, &QPushButton::clicked, this, [this] { manualNumber(); });
    m_numeracja = new QPushButton(QStringLiteral("..."), page);
    m_numeracja->setToolTip(QStringLiteral("Pokaż tabelę numeracji"));
    m_numeracja->setAutoDefault(false);
    m_numeracja->setFixedWidth(m_numeracja->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    connect(m_numeracja, &QPushButton::clicked, this, [this] { ShowNumberingTable(); });
    m_miejsce = new QLineEdit(page);
    m_miejsce->setObjectName(QStringLiteral("edtMiejsce"));
    // textEdited is silent when the program sets the text, so filling the field does not write
    // back.
    connect(m_miejsce, &QLineEdit::textEdited, this, [this](const QString& t) { if (editable()) m_dok->SetMiejsceWyst(t); });
    m_dataWyst = DateBox(page, "dtpDataWyst");
    connect(m_dataWyst, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (!editable())
            return;
        m_dok->SetDataWyst(d);
        // The offered numbers are worked out for the issue date, so a draft gets a fresh list. An
        // issued document keeps its number.
        if (!m_dok->Wystawiony())
            fillNumbers();
        // The days of the payment term are counted from the issue date and have to be shown again
        // after it moves.
        showTerm();
        rebuild();
    });
    m_dataSprz = DateBox(page, "dtpDataSprz");
    connect(m_dataSprz, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (editable()) {
            m_dok->SetDataSprz(d);
            rebuild();
        }
    });
    m_ciagla = new QCheckBox(QStringLiteral("&Sprzedaż ciągła"), page);
    m_ciagla->setObjectName(QStringLiteral("chkSprzedazCiagla"));
    m_odLabel = new QLabel(QStringLiteral("Od"), page);
    m_doLabel = new QLabel(QStringLiteral("Do"), page);
    m_dataKonc = DateBox(page, "dtpDataSprzKonc");
    connect(m_ciagla, &QCheckBox::toggled, this, [this](bool on) {
        // Set before the editable() test because a fill toggles the box too, and the end date must
        // appear or hide then as well.
        m_odLabel->setVisible(on);
        m_doLabel->setVisible(on);
        m_dataKonc->setVisible(on);
        if (!editable())
            return;
        m_dok->SetSprzedazCiagla(on);
        // Shows the sale dates as the document holds them after the switch. The raised counter
        // keeps rebuild() quiet meanwhile, and the call below redraws once.
        ++m_fill;
        m_dataSprz->setDate(m_dok->DataSprz());
        m_dataKonc->setDate(m_dok->DataSprzKonc());
        --m_fill;
        rebuild();
    });
    connect(m_dataKonc, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (editable()) {
            m_dok->SetDataSprzKonc(d);
            rebuild();
        }
    });
    m_waluta = new QLineEdit(page);
    m_waluta->setReadOnly(true);
    m_waluta->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("XXXXXX")));
    m_kurs = new QLineEdit(page);
    m_kurs->setObjectName(QStringLiteral("edtKurs"));
    m_kurs->setAlignment(Qt::AlignRight);
    m_kurs->setToolTip(QStringLiteral("Kurs można wpisać tutaj, pobrać z NBP albo zmienić w oknie \"Edytuj...\""));
    // A rate typed here is the document's rate; the table it came from is the user's to name.
    connect(m_kurs, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also comes when the field is left untouched; the modified flag, which
        // setText() clears, tells typing from merely passing through.
        if (!editable() || !m_dok || !m_kurs->isModified())
            return;
        // Cleared before the message box opens: the box takes the focus from the field, which ends
        // the editing again and would bring a second message.
        m_kurs->setModified(false);
        bool ok = false;
        const Money typed = FieldMoney(m_kurs, &ok, false);
        if (!ok || typed <= Money()) {
            bsMessageDlg(QStringLiteral("Kurs waluty musi być liczbą większą od zera, np. 4,2537."), mtInformation,
                         windowTitle(), mbOK, this);
            // Puts the document's rate back in place of the text that was refused.
            showRate();
            return;
        }
        // Typing the same rate again changes nothing, so the table name of a fetched rate
        // survives. A different rate goes in with an empty table name and the old currency date.
        if (typed != m_dok->Kurs())
            SetRate({typed, QString(), m_dok->DataWaluty()});
    });
    m_tabela = new QLineEdit(page);
    m_tabela->setReadOnly(true);
    m_kursEdytuj = new QPushButton(QStringLiteral("&Edytuj..."), page);
    m_kursEdytuj->setAutoDefault(false);
    connect(m_kursEdytuj, &QPushButton::clicked, this, [this] { editRate(); });
    m_kursPobierz = new QPushButton(QStringLiteral("Po&bierz"), page);
    m_kursPobierz->setObjectName(QStringLiteral("btnPobierzKurs"));
    m_kursPobierz->setAutoDefault(false);
    // One button with two jobs: it starts a fetch, or stops the one in progress. After a stop
    // enabling() gives it back its normal caption.
    connect(m_kursPobierz, &QPushButton::clicked, this, [this] {
        if (FetchingRate()) {
            stopRequests();
            enabling();
        } else {
            FetchRate(fetchBySaleDate());
        }
    });
    m_kursMenu = new QToolButton(page);
    m_kursMenu->setObjectName(QStringLiteral("btnPobierzKursMenu"));
    m_kursMenu->setPopupMode(QToolButton::InstantPopup);
    m_kursMenu->setArrowType(Qt::DownArrow);
    m_kursMenu->setToolTip(QStringLiteral("Wybierz datę, według której pobrać kurs"));
    auto* menu = new QMenu(m_kursMenu);
    // FetchRate() saves the choice, so the entry picked here also becomes what the main button
    // does next time.
    menu->addAction(QStringLiteral("w/g daty &wystawienia"), this, [this] { FetchRate(false); });
    menu->addAction(QStringLiteral("w/g daty &sprzedaży"), this, [this] { FetchRate(true); });
    m_kursMenu->setMenu(menu);
    m_zamow = new QLineEdit(page);
    m_zamow->setObjectName(QStringLiteral("edtNumerZamow"));
    connect(m_zamow, &QLineEdit::textEdited, this, [this](const QString& t) { if (editable()) m_dok->SetNumerZamow(t); });
    m_dotyczy = new QLabel(page);
    m_dotyczy->setObjectName(QStringLiteral("lblDotyczy"));
    m_dotyczy->setWordWrap(true);
    m_przyczyna = new QLineEdit(page);
    m_przyczyna->setObjectName(QStringLiteral("edtPrzyczynaKorekty"));
    // The e-invoice and JPK_FA take 256 characters.
    m_przyczyna->setMaxLength(256);
    m_przyczyna->setToolTip(QStringLiteral("Przyczyna korekty: drukowana na korekcie i zapisywana w e-fakturze KSeF oraz JPK_FA"));
    connect(m_przyczyna, &QLineEdit::textEdited, this, [this](const QString& t) {
        // Only corrections have a reason field; for any other document the cast gives null and the
        // text goes nowhere.
        if (auto* kor = dynamic_cast<TDokKorekta*>(m_dok); kor && editable())
            kor->SetPrzyczynaKorekty(t);
    });

    auto* grid = new QGridLayout(page);
    int r = 0;
    auto label = [&](const QString& caption, QWidget* buddy) {
        auto* l = new QLabel(caption, page);
        // The buddy receives the focus when the label's Alt key is pressed.
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label(QStringLiteral("N&umer dokumentu:"), m_numer), r, 0);
    grid->addWidget(m_numer, r, 1, 1, 3);
    grid->addWidget(m_odreczny, r, 4);
    grid->addWidget(m_numeracja, r, 5);
    ++r;
    grid->addWidget(label(QStringLiteral("&Miejsce wystawienia:"), m_miejsce), r, 0);
    grid->addWidget(m_miejsce, r, 1, 1, 5);
    ++r;
    grid->addWidget(label(QStringLiteral("&Data wystawienia:"), m_dataWyst), r, 0);
    grid->addWidget(m_dataWyst, r, 1);
    ++r;
    grid->addWidget(label(QStringLiteral("Data sp&rzedaży:"), m_dataSprz), r, 0);
    auto* sale = new QHBoxLayout;
    sale->addWidget(m_odLabel);
    sale->addWidget(m_dataSprz);
    sale->addWidget(m_doLabel);
    sale->addWidget(m_dataKonc);
    sale->addWidget(m_ciagla);
    sale->addStretch();
    grid->addLayout(sale, r, 1, 1, 5);
    ++r;
    grid->addWidget(new QLabel(QStringLiteral("Waluta i kurs:"), page), r, 0);
    grid->addWidget(m_waluta, r, 1);
    grid->addWidget(m_kurs, r, 2);
    grid->addWidget(m_kursEdytuj, r, 4);
    auto* fetch = new QHBoxLayout;
    fetch->setSpacing(0);
    fetch->addWidget(m_kursPobierz);
    fetch->addWidget(m_kursMenu);
    grid->addLayout(fetch, r, 5);
    ++r;
    grid->addWidget(new QLabel(QStringLiteral("Tabela kursów:"), page), r, 0);
    grid->addWidget(m_tabela, r, 1, 1, 5);
    ++r;
    grid->addWidget(label(QStringLiteral("Numer &zlecenia:"), m_zamow), r, 0);
    grid->addWidget(m_zamow, r, 1, 1, 5);
    ++r;
    grid->addWidget(m_dotyczy, r, 0, 1, 6);
    ++r;
    m_przyczynaLabel = label(QStringLiteral("Przyczyna &korekty:"), m_przyczyna);
    grid->addWidget(m_przyczynaLabel, r, 0);
    grid->addWidget(m_przyczyna, r, 1, 1, 5);
    grid->setRowStretch(r + 1, 1);
    grid->setColumnStretch(2, 1);
    return page;
}

QWidget* TfrmDokSet::buildVat()
{
    auto* page = new QWidget(this);
    // Builds a tick whose setter runs only after editable() has agreed and is followed by a
    // redraw. The setters passed in below therefore hold just what is special to their mark.
    auto box = [&](const QString& caption, const char* name, std::function<void(bool)> set) {
        auto* c = new QCheckBox(caption, page);
        c->setObjectName(QLatin1String(name));
        connect(c, &QCheckBox::toggled, this, [this, set](bool on) {
            if (editable()) {
                set(on);
                rebuild();
            }
        });
        return c;
    };
    m_odBrutto = box(QStringLiteral("Wyliczenie od cen &brutto"), "chkOdCenBrutto", [this](bool on) { m_dok->SetOdCenBrutto(on); });
    m_jakoSuma = box(QStringLiteral("Podatek &sumowany"), "chkPodatekJakoSuma", [this](bool on) { m_dok->SetPodatekJakoSuma(on); });
    m_dwieWaluty = box(QStringLiteral("Zapłata w &dwóch walutach (VAT w PLN)"), "chkDwieWaluty", [this](bool on) {
        m_dok->SetDwieWaluty(on);
        // The fields for the amount in PLN appear and vanish with this mark.
        showPaid();
    });
    m_reverse = box(QStringLiteral("Odwrotne &obciążenie"), "chkReverseCharge", [this](bool on) {
        m_dok->SetReverseCharge(on);
        // Reads the mark back, so the box shows what the document holds after the call. The
        // counter keeps this correction from causing a redraw of its own.
        ++m_fill;
        m_reverse->setChecked(m_dok->ReverseCharge());
        --m_fill;
    });
    m_wysylkowa = box(QStringLiteral("Sprzedaż &wysyłkowa"), "chkSprzedazWysylkowa", [this](bool on) {
        // The type is tested here as well as in enabling(), so the setter is not reached for a
        // type outside the list.
        if (distanceSaleKept(typ()))
            m_dok->SetSprzedazWysylkowa(on);
    });
    m_mpp = box(QStringLiteral("&Mechanizm podzielonej płatności"), "chkMPP", [this](bool on) { m_dok->SetMechPodzielPlatn(on); });
    m_powiazania = box(QStringLiteral("&Powiązania nabywcy ze sprzedawcą"), "chkPowiazania", [this](bool on) {
        if (TraitsOf(typ()).salesMarksEditable)
            m_dok->SetPowiazaniaNabSprz(on);
    });
    m_vatInfo = box(QStringLiteral("Uwagi do podatku VAT, np. podstawa &zwolnienia."), "chkVatInfo", [this](bool on) {
        // Both texts are emptied first, so unticking leaves none behind and ticking starts afresh.
        m_dok->SetVatInfo(QString());
        m_dok->SetVatInfo2(QString());
        if (!on)
            return;
        const QString key = QStringLiteral("UwagaVATUE");
        m_dok->SetVatInfo(LangTables().label(0, key));
        // Language 0 needs no second text. For any other the same label is added in the document's
        // language.
        if (m_dok->Jezyk() != 0)
            m_dok->SetVatInfo2(LangTables().label(SingleLanguage(m_dok->Jezyk()), key));
    });
    m_marza = new QComboBox(page);
    m_marza->setObjectName(QStringLiteral("cbxProceduraMarzy"));
    // The position in this list is the value stored in the document, so entries must not be
    // reordered and new ones belong at the end.
    m_marza->addItems({QStringLiteral("biuro podróży"), QStringLiteral("towary używane"), QStringLiteral("dzieła sztuki"),
                       QStringLiteral("przedm. kolekcj. i antyki")});
    connect(m_marza, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!editable())
            return;
        // The margin invoice and its correction are separate classes with a setter each, so both
        // casts are tried. Other types store nothing.
        if (auto* m = dynamic_cast<TDokFakturaMarza*>(m_dok))
            m->SetProceduraMarzy(i);
        else if (auto* k = dynamic_cast<TDokFakturaMarzaKor*>(m_dok))
            k->SetProceduraMarzy(i);
        rebuild();
    });
    auto* v = new QVBoxLayout(page);
    for (QWidget* w : std::initializer_list<QWidget*>{m_odBrutto, m_jakoSuma, m_dwieWaluty, m_reverse, m_wysylkowa, m_mpp,
                                                       m_powiazania, m_vatInfo})
        v->addWidget(w);
    auto* marza = new QHBoxLayout;
    auto* l = new QLabel(QStringLiteral("Procedura &marży:"), page);
    l->setBuddy(m_marza);
    marza->addWidget(l);
    marza->addWidget(m_marza, 1);
    v->addLayout(marza);
    v->addStretch();
    return page;
}

QWidget* TfrmDokSet::buildParty()
{
    auto* page = new QWidget(this);
    m_toggle = new QToolButton(page);
    m_toggle->setObjectName(QStringLiteral("btnNabywcaOdbiorca"));
    m_toggle->setText(QStringLiteral("Nabywca"));
    m_toggle->setToolTip(QStringLiteral("Przełącza między nabywcą a odbiorcą"));
    // Flips between the two parties; the fields below serve both, and party() decides which one
    // they read and write.
    connect(m_toggle, &QToolButton::clicked, this, [this] { ShowParty(!m_recipient); });
    m_idLabel = new QLabel(QStringLiteral("ID: (nowy)"), page);
    m_idLabel->setObjectName(QStringLiteral("lblID"));
    m_nowy = new QPushButton(QStringLiteral("No&wy"), page);
    m_nowy->setAutoDefault(false);
    connect(m_nowy, &QPushButton::clicked, this, [this] { newParty(); });
    m_pobierz = new QPushButton(QStringLiteral("Po&bierz..."), page);
    m_pobierz->setAutoDefault(false);
    m_pobierz->setToolTip(QStringLiteral("Wybierz kontrahenta z tabeli (Ins)"));
    connect(m_pobierz, &QPushButton::clicked, this, [this] { takeCustomer(); });
    auto* ins = new QAction(page);
    ins->setShortcut(QKeySequence(Qt::Key_Insert));
    // Ins works only while the focus is inside this page, so it keeps its usual meaning elsewhere.
    ins->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The action stays enabled when the button is not, so the button's state is asked before a
    // customer is taken.
    connect(ins, &QAction::triggered, this, [this] { if (m_pobierz->isEnabled()) takeCustomer(); });
    page->addAction(ins);

    m_nazwa = new QLineEdit(page);
    m_nazwa->setObjectName(QStringLiteral("edtNazwa"));
    connect(m_nazwa, &QLineEdit::textEdited, this, [this](const QString& t) { if (editable()) { party()->SetName(t); rebuild(); } });
    m_adres = new QPlainTextEdit(page);
    m_adres->setObjectName(QStringLiteral("memAdres"));
    m_adres->setTabChangesFocus(true);
    m_adres->setMaximumHeight(fontMetrics().height() * 4);
    connect(m_adres, &QPlainTextEdit::textChanged, this, [this] {
        // A plain text edit has no signal for typing alone, so the text is compared first; an
        // unchanged address causes no redraw.
        if (editable() && party()->Address() != m_adres->toPlainText()) {
            party()->SetAddress(m_adres->toPlainText());
            rebuild();
        }
    });
    m_nip = new QLineEdit(page);
    m_nip->setObjectName(QStringLiteral("edtNIP"));
    connect(m_nip, &QLineEdit::textEdited, this, [this](const QString& t) {
        // An answer on its way is about the number before this keystroke. It is dropped, and both
        // checks go back to the unchecked state.
        stopRequests();
        m_nipCheck->setText(QStringLiteral("?"));
        m_nipCheck->setToolTip(QString::fromUtf8(kNipUnchecked));
        m_wlLabel->clear();
        if (editable()) {
            party()->SetNIP(t);
            rebuild();
        }
    });
    m_nipCheck = new QPushButton(QStringLiteral("?"), page);
    m_nipCheck->setObjectName(QStringLiteral("btnNipCheck"));
    m_nipCheck->setAutoDefault(false);
    m_nipCheck->setFixedWidth(m_nipCheck->fontMetrics().horizontalAdvance(QStringLiteral("WW")) + 16);
    m_nipCheck->setToolTip(QString::fromUtf8(kNipUnchecked));
    connect(m_nipCheck, &QPushButton::clicked, this, [this] { CheckNip(); });
    m_wlButton = new QPushButton(QStringLiteral("Biała lista"), page);
    m_wlButton->setObjectName(QStringLiteral("btnBialaLista"));
    m_wlButton->setAutoDefault(false);
    m_wlButton->setToolTip(QStringLiteral("Sprawdź status podatnika VAT w wykazie Ministerstwa Finansów"));
    m_wlButton->setEnabled(bool(m_env.CheckWhiteList));
    connect(m_wlButton, &QPushButton::clicked, this, [this] { CheckWhiteList(); });
    m_wlLabel = new QLabel(page);
    m_wlLabel->setObjectName(QStringLiteral("lblBialaLista"));
    m_wlLabel->setWordWrap(true);
    m_wlLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_kraj = new QComboBox(page);
    m_kraj->setObjectName(QStringLiteral("cbxKraj"));
    m_kraj->addItems(CountryItems());
    connect(m_kraj, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (editable()) {
            // No selection stores an empty code. Otherwise the code is read from the text of the
            // entry.
            party()->SetCountryCode(i < 0 ? QString() : CountryCodeOfItem(m_kraj->itemText(i)));
            // A check made for another country no longer stands.
            stopRequests();
            // Verdicts are kept for each pair of country and number, so going back to a country
            // already checked brings its mark back.
            showNipMark();
            rebuild();
        }
    });
    m_rabat = new QLineEdit(page);
    m_rabat->setObjectName(QStringLiteral("edtRabat"));
    m_rabat->setAlignment(Qt::AlignRight);
    connect(m_rabat, &QLineEdit::editingFinished, this, [this] {
        MarkNumberField(m_rabat);
        bool ok = false;
        const Money v = FieldMoney(m_rabat, &ok);
        // The discount belongs to the buyer: nothing is stored while the recipient is shown or
        // while the text is not a number.
        if (editable() && !m_recipient && ok) {
            m_dok->Nabywca().SetRabat(v);
            rebuild();
        }
    });
    m_typRabatu = new QComboBox(page);
    m_typRabatu->setObjectName(QStringLiteral("cbxTypRabatu"));
    // The position is the stored value: 0 for the value of the goods, 1 for the unit price.
    m_typRabatu->addItems({QStringLiteral("wartości towaru (domyślnie)"), QStringLiteral("ceny jednostkowej towaru")});
    connect(m_typRabatu, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (editable()) {
            m_dok->SetTypRabatu(i);
            rebuild();
        }
    });

    auto* top = new QHBoxLayout;
    top->addWidget(m_toggle);
    top->addWidget(m_idLabel, 1);
    top->addWidget(m_nowy);
    top->addWidget(m_pobierz);
    auto* nip = new QHBoxLayout;
    nip->addWidget(m_nip, 1);
    nip->addWidget(m_nipCheck);
    nip->addWidget(m_wlButton);
    auto* form = new QFormLayout;
    // The buddy is given apart from the layout because a row may hold more than one control: the
    // NIP row shows a field and two buttons, and the label's key leads to the field.
    auto row = [&](const QString& caption, QWidget* buddy, QLayout* layout = nullptr) {
        auto* l = new QLabel(caption, page);
        l->setBuddy(buddy);
        if (layout)
            form->addRow(l, layout);
        else
            form->addRow(l, buddy);
    };
    row(QStringLiteral("Na&zwa (lub imię i nazwisko):"), m_nazwa);
    row(QStringLiteral("&Adres (siedziba):"), m_adres);
    row(QStringLiteral("Identyfikator podatkowy (N&IP):"), m_nip, nip);
    form->addRow(QString(), m_wlLabel);
    row(QStringLiteral("&Kraj:"), m_kraj);
    row(QStringLiteral("&Rabat [%]:"), m_rabat);
    row(QStringLiteral("Zastosuj &rabat do..."), m_typRabatu);
    auto* v = new QVBoxLayout(page);
    v->addLayout(top);
    v->addLayout(form);
    v->addStretch();
    setTabOrder(m_nazwa, m_adres);
    setTabOrder(m_adres, m_nip);
    setTabOrder(m_nip, m_nipCheck);
    setTabOrder(m_nipCheck, m_kraj);
    setTabOrder(m_kraj, m_rabat);
    setTabOrder(m_rabat, m_typRabatu);
    return page;
}

QWidget* TfrmDokSet::buildPayment()
{
    auto* page = new QWidget(this);
    // Gathers the controls that enabling() switches off together for types without payments. The
    // translation and the two signature fields lie outside it and keep their own state.
    m_paymentBlock = new QWidget(page);
    m_formaPl = new QComboBox(m_paymentBlock);
    m_formaPl->setObjectName(QStringLiteral("cbxFormaPl"));
    m_formaPl->setEditable(true);
    // Typed text must not become a list entry, as the positions in the list have to match those in
    // m_forms.
    m_formaPl->setInsertPolicy(QComboBox::NoInsert);
    connect(m_formaPl, &QComboBox::editTextChanged, this, [this](const QString& t) { paymentFormTyped(t); });
    // Choosing an entry does more than typing its text: it can also bring the term, the bank
    // account and the paid marks of the form.
    connect(m_formaPl, &QComboBox::activated, this, [this](int i) { paymentFormChosen(i); });
    m_formaPl2 = new QLineEdit(page);
    m_formaPl2->setObjectName(QStringLiteral("edtFormaPl2"));
    // Uses textChanged, not textEdited, because paymentFormTyped() fills this field by program and
    // that text has to reach the document too.
    connect(m_formaPl2, &QLineEdit::textChanged, this, [this](const QString& t) { if (editable()) m_dok->SetFormaPl(2, t); });
    m_termin = new QCheckBox(QStringLiteral("&Termin płatności:"), m_paymentBlock);
    m_termin->setObjectName(QStringLiteral("chkTermin"));
    m_dni = new QSpinBox(m_paymentBlock);
    m_dni->setObjectName(QStringLiteral("spnDni"));
    // termDateChanged() relies on the same range when it turns a date into days.
    m_dni->setRange(0, 200);
    m_dniLabel = new QLabel(QStringLiteral("dni lub do"), m_paymentBlock);
    m_terminData = DateBox(m_paymentBlock, "dtpTerminPl");
    connect(m_termin, &QCheckBox::toggled, this, [this](bool on) {
        m_dni->setVisible(on);
        m_dniLabel->setVisible(on);
        m_terminData->setVisible(on);
        if (!editable())
            return;
        // Ticking takes the days now in the box as the term. Unticking stores an invalid date,
        // which stands for no term.
        if (on)
            termDaysChanged(m_dni->value());
        else
            m_dok->SetTerminPlatnosci(QDate());
        rebuild();
    });
    connect(m_dni, &QSpinBox::valueChanged, this, [this](int d) { termDaysChanged(d); });
    connect(m_terminData, &QDateEdit::dateChanged, this, [this](const QDate& d) { termDateChanged(d); });
    m_zaplaconoLabel = new QLabel(QStringLiteral("&Zapłacono:"), m_paymentBlock);
    m_zaplacono = new QLineEdit(m_paymentBlock);
    m_zaplacono->setObjectName(QStringLiteral("edtZaplacono"));
    m_zaplacono->setAlignment(Qt::AlignRight);
    m_zaplaconoLabel->setBuddy(m_zaplacono);
    m_calosc = new QCheckBox(QStringLiteral("Zapłacono &całość"), m_paymentBlock);
    m_calosc->setObjectName(QStringLiteral("chkZaplaconoCalosc"));
    m_zaplaconoBLabel = new QLabel(QStringLiteral("Zapłacono [PLN]:"), m_paymentBlock);
    m_zaplaconoB = new QLineEdit(m_paymentBlock);
    m_zaplaconoB->setObjectName(QStringLiteral("edtZaplaconoB"));
    m_zaplaconoB->setAlignment(Qt::AlignRight);
    m_caloscB = new QCheckBox(QStringLiteral("Zapłacono całość"), m_paymentBlock);
    m_caloscB->setObjectName(QStringLiteral("chkZaplaconoCaloscB"));
    for (auto [edit, b] : {std::pair{m_zaplacono, false}, std::pair{m_zaplaconoB, true}}) {
        // Plain copies of the structured binding, since lambdas could not capture its names before
        // C++20.
        const bool second = b;
        QLineEdit* e = edit;
        connect(e, &QLineEdit::editingFinished, this, [this, e, second] {
            MarkNumberField(e);
            bool ok = false;
            const Money v = FieldMoney(e, &ok);
            if (!editable() || !ok)
                return;
            // Text that is not a number has left the handler above, so the document keeps its last
            // good amount.
            second ? m_dok->SetZaplaconoB(v) : m_dok->SetZaplacono(v);
            rebuild();
        });
    }
    // Unticking "paid in full" means nothing is paid yet: the amount does not stay behind.
    connect(m_calosc, &QCheckBox::toggled, this, [this](bool on) {
        m_zaplacono->setEnabled(!on);
        if (editable()) {
            m_dok->SetZaplaconoCalosc(on);
            if (!on)
                m_dok->SetZaplacono(Money());
            // The amount is read back from the document, so the field shows what the document
            // holds after the switch.
            showPaid();
            rebuild();
        }
    });
    connect(m_caloscB, &QCheckBox::toggled, this, [this](bool on) {
        m_zaplaconoB->setEnabled(!on);
        if (editable()) {
            m_dok->SetZaplaconoCaloscB(on);
            if (!on)
                m_dok->SetZaplaconoB(Money());
            showPaid();
            rebuild();
        }
    });
    m_bank = new QComboBox(m_paymentBlock);
    m_bank->setObjectName(QStringLiteral("cbxBank"));
    connect(m_bank, &QComboBox::activated, this, [this](int i) { bankChosen(i); });
    m_bankTable = new QPushButton(QStringLiteral("..."), m_paymentBlock);
    m_bankTable->setToolTip(QStringLiteral("Konta bankowe"));
    m_bankTable->setAutoDefault(false);
    m_bankTable->setFixedWidth(m_bankTable->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    connect(m_bankTable, &QPushButton::clicked, this, [this] {
        if (m_env.EditBankAccounts)
            m_env.EditBankAccounts();
        // The account table may just have been edited, so the list is loaded again and the
        // document's account looked up in it afresh.
        fillBanks();
    });
    m_wystawil = new QLineEdit(page);
    m_wystawil->setObjectName(QStringLiteral("edtWystawil"));
    connect(m_wystawil, &QLineEdit::textEdited, this, [this](const QString& t) { if (editable()) { m_dok->SetWystawil(t); rebuild(); } });
    m_odebral = new QLineEdit(page);
    m_odebral->setObjectName(QStringLiteral("edtOdebral"));
    connect(m_odebral, &QLineEdit::textEdited, this, [this](const QString& t) { if (editable()) { m_dok->SetOdebral(t); rebuild(); } });

    auto* g = new QGridLayout(m_paymentBlock);
    g->setContentsMargins(0, 0, 0, 0);
    auto* fl = new QLabel(QStringLiteral("&Forma płatności:"), m_paymentBlock);
    fl->setBuddy(m_formaPl);
    g->addWidget(fl, 0, 0);
    g->addWidget(m_formaPl, 0, 1, 1, 3);
    g->addWidget(m_termin, 2, 0);
    auto* term = new QHBoxLayout;
    term->addWidget(m_dni);
    term->addWidget(m_dniLabel);
    term->addWidget(m_terminData);
    term->addStretch();
    g->addLayout(term, 2, 1, 1, 3);
    g->addWidget(m_zaplaconoLabel, 3, 0);
    g->addWidget(m_zaplacono, 3, 1);
    g->addWidget(m_calosc, 3, 2, 1, 2);
    g->addWidget(m_zaplaconoBLabel, 4, 0);
    g->addWidget(m_zaplaconoB, 4, 1);
    g->addWidget(m_caloscB, 4, 2, 1, 2);
    auto* bl = new QLabel(QStringLiteral("&Konto bankowe:"), m_paymentBlock);
    bl->setBuddy(m_bank);
    g->addWidget(bl, 5, 0);
    g->addWidget(m_bank, 5, 1, 1, 2);
    g->addWidget(m_bankTable, 5, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(2, 1);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Tłumaczenie:"), m_formaPl2);
    form->addRow(QStringLiteral("&Wystawił:"), m_wystawil);
    form->addRow(QStringLiteral("&Odebrał:"), m_odebral);
    auto* v = new QVBoxLayout(page);
    v->addWidget(m_paymentBlock);
    v->addLayout(form);
    v->addStretch();
    setTabOrder(m_formaPl, m_formaPl2);
    setTabOrder(m_formaPl2, m_termin);
    return page;
}

QWidget* TfrmDokSet::buildRemarks()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    v->setSpacing(2);
    // Builds one foldable group and returns its text box. The child names come from the group's
    // name without its first three letters: "gbxUwagiSp" gives "btnUwagiSp" and "memUwagiSp". The
    // kind is the number under which addRemark() loads the dictionary texts.
    auto group = [&](const QString& caption, const char* name, int kind, std::function<void(const QString&)> set) {
        auto* box = new QFrame(page);
        box->setObjectName(QLatin1String(name));
        box->setFrameShape(QFrame::StyledPanel);
        auto* header = new QToolButton(box);
        header->setObjectName(QStringLiteral("btn") + QLatin1String(name).mid(3));
        header->setText(caption);
        header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        header->setAutoRaise(true);
        header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        header->setToolTip(QStringLiteral("Rozwiń grupę"));
        auto* body = new QWidget(box);
        auto* edit = new QPlainTextEdit(body);
        edit->setObjectName(QStringLiteral("mem") + QLatin1String(name).mid(3));
        edit->setTabChangesFocus(true);
        // Catches texts inserted by addRemark() as well as typed ones, so that method needs no
        // write of its own.
        connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, set] {
            if (editable()) {
                set(edit->toPlainText());
                rebuild();
            }
        });
        // Only the open group's button is visible, so the three share one accelerator.
        auto* add = new QPushButton(QStringLiteral("&Dodaj..."), body);
        add->setAutoDefault(false);
        add->setToolTip(QStringLiteral("Dopisz tekst ze słownika uwag"));
        connect(add, &QPushButton::clicked, this, [this, edit, kind] { addRemark(edit, kind); });
        auto* bl = new QHBoxLayout(body);
        bl->setContentsMargins(4, 0, 4, 4);
        bl->addWidget(edit, 1);
        bl->addWidget(add, 0, Qt::AlignTop);
        auto* gl = new QVBoxLayout(box);
        gl->setContentsMargins(0, 0, 0, 0);
        gl->setSpacing(0);
        gl->addWidget(header);
        gl->addWidget(body, 1);
        v->addWidget(box);
        const QString groupName = QLatin1String(name);
        connect(header, &QToolButton::clicked, this, [this, groupName] { OpenRemarks(groupName); });
        // arrangeRemarks() works from this list, so a group has to be entered here to take part in
        // the folding.
        m_remarks.append({groupName, box, header, body});
        return edit;
    };
    m_uwagiSp = group(QStringLiteral("Uwagi do danych sprzeda&wcy"), "gbxUwagiSp", 2, [this](const QString& t) { m_dok->SetUwagiSp(t); });
    m_uwagi = group(QStringLiteral("Uwagi &końcowe"), "gbxUwagi", 1, [this](const QString& t) { m_dok->SetUwagi(t); });
    m_stala = group(QStringLiteral("S&tała uwaga"), "gbxUwagiStale", 4, [this](const QString& t) { m_dok->SetStalaUwaga(t); });
    v->addStretch(0);
    // Calls arrangeRemarks() and not OpenRemarks(), so that building the page does not overwrite
    // the group the user last opened.
    arrangeRemarks(QStringLiteral("gbxUwagi"));
    return page;
}

void TfrmDokSet::OpenRemarks(const QString& groupName)
{
    const QString open = arrangeRemarks(groupName);
    // Saves the group that really opened: an unknown name is stored as "gbxUwagi", not as it was
    // given.
    if (m_env.RegForms)
        m_env.RegForms->SetStr(QStringLiteral("DefaultUwagiGbx"), open);
}

QString TfrmDokSet::arrangeRemarks(const QString& groupName)
{
    // The page layout is reached through the first box. With no groups the pointer stays null, and
    // the stretch below is skipped.
    auto* v = m_remarks.isEmpty() ? nullptr : qobject_cast<QVBoxLayout*>(m_remarks.first().box->parentWidget()->layout());
    bool found = false;
    for (const RemarksGroup& g : m_remarks)
        found = found || g.name == groupName;
    // An unknown name, such as an outdated setting, falls back to the final remarks, so the page
    // does not end up with all its groups folded.
    const QString open = found ? groupName : QStringLiteral("gbxUwagi");
    for (const RemarksGroup& g : m_remarks) {
        const bool on = g.name == open;
        g.body->setVisible(on);
        g.header->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
        g.header->setToolTip(on ? QString() : QStringLiteral("Rozwiń grupę"));
        QFont f = g.header->font();
        f.setBold(on);
        g.header->setFont(f);
        // The open group takes all the height the page has left.
        if (v)
            v->setStretchFactor(g.box, on ? 1 : 0);
    }
    return open;
}

QString TfrmDokSet::OpenRemarksGroup() const
{
    // Asks whether the body is visible relative to its box. A plain isVisible() would be false for
    // every group while another tab is in front.
    for (const RemarksGroup& g : m_remarks)
        if (g.body->isVisibleTo(g.box))
            return g.name;
    return QString();
}

void TfrmDokSet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for instance when the window is restored,
    // and then the user's tab stays. A show by the program starts on the first tab with the saved
    // group open.
    if (event->spontaneous())
        return;
    m_pages->setCurrentIndex(0);
    const QString key = QStringLiteral("DefaultUwagiGbx");
    arrangeRemarks(m_env.RegForms && m_env.RegForms->Exists(key) ? m_env.RegForms->GetStr(key) : QStringLiteral("gbxUwagi"));
}

QWidget* TfrmDokSet::buildContract()
{
    auto* page = new QWidget(this);
    m_naglUmowy = new QLineEdit(page);
    m_naglUmowy->setObjectName(QStringLiteral("edtNaglUmowy"));
    // setText() does not fire this signal, which is why addRemark() stores the heading in the
    // document by itself.
    connect(m_naglUmowy, &QLineEdit::textEdited, this, [this](const QString& t) { if (editable()) { m_dok->SetNaglUmowy(t); rebuild(); } });
    m_tekstUmowy = new QPlainTextEdit(page);
    m_tekstUmowy->setObjectName(QStringLiteral("memTekstUmowy"));
    m_tekstUmowy->setTabChangesFocus(true);
    connect(m_tekstUmowy, &QPlainTextEdit::textChanged, this, [this] {
        if (editable()) {
            m_dok->SetTekstUmowy(m_tekstUmowy->toPlainText());
            rebuild();
        }
    });
    auto* add = new QPushButton(QStringLiteral("&Pobierz..."), page);
    add->setAutoDefault(false);
    // Kind 3 texts go into the contract, and addRemark() also turns the symbol of the chosen one
    // into the heading.
    connect(add, &QPushButton::clicked, this, [this] { addRemark(m_tekstUmowy, 3); });
    auto* form = new QFormLayout(page);
    form->addRow(QStringLiteral("&Nagłówek:"), m_naglUmowy);
    form->addRow(QStringLiteral("&Tekst:"), m_tekstUmowy);
    form->addRow(QString(), add);
    return page;
}

void TfrmDokSet::SetDok(TDokSprzedazy* dok, std::function<void()> rebuildImage)
{
    // An answer still on its way belongs to the document it was asked for.
    if (dok != m_dok)
        stopRequests();
    // Only the pointer is kept. The document must outlive its stay here, so SetDok() has to be
    // called with another one or null before it is deleted.
    m_dok = dok;
    m_rebuild = std::move(rebuildImage);
    // With a document this ends in rebuild(), so the new callback is run once straight away.
    RefreshData();
}

void TfrmDokSet::rebuild()
{
    // Filling sets many controls in a row; the counter turns what would be a redraw for each into
    // the single one made after the fill.
    if (m_fill == 0 && m_rebuild)
        m_rebuild();
}

void TfrmDokSet::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Another window may have changed the document meanwhile.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_dok)
        RefreshData();
}

void TfrmDokSet::RefreshData()
{
    // Every way out has to lower the counter again, the early return for a missing document
    // included; otherwise rebuild() would stay silent for good.
    ++m_fill;
    m_forms.clear();
    if (m_env.Db.isOpen()) {
        // A failed read is not reported: the list stays empty and a payment form can still be
        // typed in.
        try {
            m_forms = LoadPaymentForms(m_env.Db);
        } catch (const KvError&) {
        }
    }
    m_formaPl->clear();
    for (const TPaymentForm& f : m_forms)
        m_formaPl->addItem(f.Tekst);
    m_recipient = false;
    // Without a document the fields are emptied, so values of the one before do not stay on show.
    if (!m_dok) {
        for (QDateEdit* d : {m_dataWyst, m_dataSprz, m_dataKonc, m_terminData})
            d->setDate(QDate::currentDate());
        m_numer->clear();
        for (QLineEdit* e : {m_miejsce, m_waluta, m_kurs, m_tabela, m_zamow, m_nazwa, m_nip, m_rabat, m_formaPl2, m_zaplacono,
                             m_zaplaconoB, m_wystawil, m_odebral, m_naglUmowy})
            e->clear();
        for (QPlainTextEdit* e : {m_adres, m_uwagiSp, m_uwagi, m_stala, m_tekstUmowy})
            e->clear();
        m_toggle->setText(QStringLiteral("Nabywca"));
        m_idLabel->setText(QStringLiteral("ID: (nowy)"));
        m_kraj->setCurrentIndex(-1);
        m_typRabatu->setCurrentIndex(0);
        m_bank->clear();
        m_bank->addItem(QStringLiteral("< brak >"));
        m_dotyczy->clear();
        m_przyczyna->clear();
        m_przyczyna->setVisible(false);
        m_przyczynaLabel->setVisible(false);
        m_pages->setEnabled(false); // Close, Esc and F1 still work
        --m_fill;
        return;
    }
    m_pages->setEnabled(true);
    const int t = typ();
    fillNumbers();
    m_miejsce->setText(m_dok->MiejsceWyst());
    m_dataWyst->setDate(m_dok->DataWyst());
    m_dataSprz->setDate(m_dok->DataSprz());
    m_dataKonc->setDate(m_dok->DataSprzKonc());
    m_ciagla->setChecked(m_dok->SprzedazCiagla());
    m_odLabel->setVisible(m_dok->SprzedazCiagla());
    m_doLabel->setVisible(m_dok->SprzedazCiagla());
    m_dataKonc->setVisible(m_dok->SprzedazCiagla());
    showRate();
    m_zamow->setText(m_dok->NumerZamow());
    m_odBrutto->setChecked(m_dok->OdCenBrutto());
    m_jakoSuma->setChecked(m_dok->PodatekJakoSuma());
    m_dwieWaluty->setChecked(m_dok->DwieWaluty());
    // Reverse charge and split payment show as ticked only for types that allow them, whatever the
    // document holds.
    const bool rc = TraitsOf(t).reverseChargeAllowed;
    m_reverse->setChecked(rc && m_dok->ReverseCharge());
    m_mpp->setChecked(rc && m_dok->MechPodzielPlatn());
    const bool ds = TraitsOf(t).salesMarksShown;
    m_wysylkowa->setChecked(ds && m_dok->SprzedazWysylkowa());
    m_powiazania->setChecked(ds && m_dok->PowiazaniaNabSprz());
    // No separate flag is read for this tick: it stands for a text that is not empty, and only on
    // the one type where the box is enabled.
    m_vatInfo->setChecked(IsDokTyp(t, DokTyp::FakturaVATUE) && !m_dok->VatInfo().isEmpty());
    if (auto* m = dynamic_cast<TDokFakturaMarza*>(m_dok))
        m_marza->setCurrentIndex(m->ProceduraMarzy());
    else if (auto* k = dynamic_cast<TDokFakturaMarzaKor*>(m_dok))
        m_marza->setCurrentIndex(k->ProceduraMarzy());
    // Always starts with the buyer. It also ends a white-list check still running and clears its
    // result.
    ShowParty(false);
    m_formaPl->setEditText(m_dok->FormaPl(1));
    QString tr = m_dok->FormaPl(2);
    // Shows the translation stored in the document, which may differ from what the dictionary
    // would give today.
    m_formaPl2->setText(tr);
    showTerm();
    showPaid();
    fillBanks();
    m_wystawil->setText(m_dok->Wystawil());
    m_odebral->setText(m_dok->Odebral());
    m_uwagiSp->setPlainText(m_dok->UwagiSp());
    m_uwagi->setPlainText(m_dok->Uwagi());
    m_stala->setPlainText(m_dok->StalaUwaga());
    m_naglUmowy->setText(m_dok->NaglUmowy());
    m_tekstUmowy->setPlainText(m_dok->TekstUmowy());
    auto* kor = dynamic_cast<TDokKorekta*>(m_dok);
    // The line about the corrected document and the reason field exist for corrections only and
    // are hidden otherwise.
    if (kor)
        m_dotyczy->setText(QStringLiteral("Dokument korygowany: ") + kor->Dotyczy());
    else
        m_dotyczy->clear();
    m_dotyczy->setVisible(!m_dotyczy->text().isEmpty());
    m_przyczyna->setText(kor ? kor->PrzyczynaKorekty() : QString());
    m_przyczyna->setVisible(kor != nullptr);
    m_przyczynaLabel->setVisible(kor != nullptr);
    --m_fill;
    // This and the redraw come after the counter is lowered, since rebuild() does nothing while a
    // fill is counted.
    enabling();
    rebuild();
}

void TfrmDokSet::enabling()
{
    const int t = typ();
    // A missing document counts as PLN, which leaves the rate controls off in both cases.
    const bool pln = !m_dok || m_dok->Waluta() == QLatin1String("PLN");
    for (QWidget* w : std::initializer_list<QWidget*>{m_kurs, m_tabela, m_kursEdytuj})
        w->setEnabled(!pln);
    m_kursPobierz->setEnabled(!pln && bool(m_env.FetchRate));
    m_kursMenu->setEnabled(!pln && bool(m_env.FetchRate) && !FetchingRate());
    m_kursEdytuj->setEnabled(!pln && !FetchingRate());
    // The caption follows the state of the fetch, so this method has to run after a fetch starts,
    // ends or is stopped.
    m_kursPobierz->setText(FetchingRate() ? QStringLiteral("Przerwij") : QStringLiteral("Po&bierz"));
    m_kursPobierz->setToolTip(FetchingRate() ? QStringLiteral("Przerywa pobieranie kursu")
                              : fetchBySaleDate() ? QStringLiteral("Pobiera kurs w/g daty sprzedaży dokumentu")
                                                  : QStringLiteral("Pobiera kurs w/g daty wystawienia dokumentu"));
    // A document with a group number of zero or more does not offer its buyer here: the tab is
    // hidden, and the manual number and the choice of a customer are off.
    const bool group = m_dok && m_dok->GrupID() >= 0;
    m_vatInfo->setEnabled(IsDokTyp(t, DokTyp::FakturaVATUE));
    m_pages->setTabVisible(m_pages->indexOf(m_partyPage), !group);
    m_odreczny->setEnabled(m_dok && !group && !m_dok->Wystawiony());
    // Once the document is issued its number can no longer be chosen.
    m_numer->setEnabled(m_dok && !m_dok->Wystawiony());
    m_marza->setEnabled(IsDokTypIn(t, {DokTyp::FakturaMarza, DokTyp::FakturaMarzaKor}));
    // Types without the VAT layout have no gross prices, no summed tax and no payment in two
    // currencies.
    const bool noGross = !TraitsOf(t).vatLayout;
    m_odBrutto->setEnabled(!noGross);
    m_jakoSuma->setEnabled(!noGross);
    const bool sale = TraitsOf(t).editsSaleDate;
    m_dataSprz->setEnabled(sale);
    m_ciagla->setEnabled(sale);
    m_dwieWaluty->setEnabled(!noGross && !pln);
    m_reverse->setEnabled(IsDokTypIn(t, {DokTyp::FakturaVAT, DokTyp::FakturaVATUE}));
    m_mpp->setEnabled(IsDokTypIn(t, {DokTyp::FakturaVAT, DokTyp::FakturaVATUE}));
    // Offered only where the document keeps it: a tick on any other type would be lost.
    m_wysylkowa->setEnabled(distanceSaleKept(t));
    m_powiazania->setEnabled(TraitsOf(t).salesMarksEditable);
    const bool pay = TraitsOf(t).hasPayments;
    m_paymentBlock->setEnabled(m_dok && pay);
    // A missing setting counts as allowed; only a stored "no" locks the translation.
    const bool lang = !m_env.DbMain || !m_env.DbMain->Exists(Stng::ItfAllowForeignLanguage) ||
                      m_env.DbMain->GetBool(Stng::ItfAllowForeignLanguage);
    m_formaPl2->setEnabled(m_dok && pay && lang && m_dok->Jezyk() != 0);
    // A party with a positive ID comes from the customer table and keeps its tax number. A new
    // one, with ID -1 for example, can be given a number here.
    m_nip->setEnabled(m_dok && party()->ID <= 0);
    m_toggle->setEnabled(TraitsOf(t).printsThreeParties);
    m_pobierz->setEnabled(m_dok && !group && bool(m_env.SelectCustomer));
    // Finishes the state of the paid fields, which also depends on their "paid in full" ticks.
    showPaid();
}

// --- number ----------------------------------------------------------------------------------

void TfrmDokSet::fillNumbers()
{
    // Keeps redraws off while the list is rebuilt; callers that changed something call rebuild()
    // themselves afterwards.
    ++m_fill;
    m_numer->clear();
    if (m_dok && m_numbering) {
        try {
            const TNumerBox box = m_numbering->NumberBox(*m_dok);
            // The data of an entry steers numberChosen(): a positive value is a numbering, 0 opens
            // the manual number and a negative one does nothing.
            for (const TNumerChoice& c : box.items)
                m_numer->addItem(c.text, c.numId);
            m_numer->setCurrentIndex(box.selected);
            // A draft gets its provisional number worked out again for the selected numbering and
            // the current issue date, so a moved date does not leave an outdated number.
            if (!m_dok->Wystawiony() && m_numer->currentData().toInt() > 0)
                m_numbering->ProvisionalNumber(*m_dok, m_numer->currentData().toInt(), m_dok->DataWyst());
        } catch (const KvError& e) {
            bsMessageDlg(e.message(), mtError, QString(), mbOK, this);
        }
    } else if (m_dok) {
        // Without numbering the document's own number is the only entry, and its -1 makes choosing
        // it harmless.
        m_numer->addItem(m_dok->Numer(), -1);
    }
    --m_fill;
}

void TfrmDokSet::numberChosen(int index)
{
    if (!m_dok || m_dok->Wystawiony() || index < 0)
        return;
    const int numId = m_numer->itemData(index).toInt();
    // Entry 0 stands for typing a number by hand, which has a dialog of its own.
    if (numId == 0) {
        if (m_fill == 0)
            manualNumber();
        return;
    }
    if (numId > 0 && m_numbering) {
        try {
            m_numbering->ProvisionalNumber(*m_dok, numId, m_dok->DataWyst());
        } catch (const KvError& e) {
            bsMessageDlg(e.message(), mtError, QString(), mbOK, this);
        }
        // The list is refilled after a failure as well, so it shows the number the document really
        // has and not the entry clicked.
        fillNumbers();
        rebuild();
    }
}

void TfrmDokSet::manualNumber()
{
    if (!m_dok || m_dok->Wystawiony())
        return;
    TfrmNumerOdreczny d(m_env.Db, this);
    d.Hooks = m_env.Hooks;
    d.Fill(*m_dok);
    d.move(pos() + QPoint(100, 100));
    if (d.exec() == QDialog::Accepted) {
        d.Store(*m_dok);
        rebuild();
    }
    // Needed after a cancel too: the list may still stand on the entry that opened the dialog and
    // has to return to the document's number.
    fillNumbers();
}

void TfrmDokSet::ShowNumberingTable()
{
    if (m_env.EditNumbering)
        m_env.EditNumbering();
    if (!m_dok)
        return;
    try {
        if (m_numbering)
            m_numbering->Refresh();
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, QString(), mbOK, this);
    }
    fillNumbers();
    // Applies the selected numbering once more, as its settings may have changed. numberChosen()
    // itself refuses issued documents.
    if (m_numer->currentData().toInt() > 0)
        numberChosen(m_numer->currentIndex());
}

// --- rate ------------------------------------------------------------------------------------

void TfrmDokSet::showRate()
{
    // The rate has four places and a decimal comma. The table name is followed by its date in
    // brackets, and without a name the date is not shown either.
    m_waluta->setText(m_dok->Waluta());
    m_kurs->setText(m_dok->Kurs().toString(4, QLatin1Char(',')));
    m_tabela->setText(m_dok->TabelaWalut().isEmpty()
                          ? QString()
                          : m_dok->TabelaWalut() + QStringLiteral(" (") +
                                m_dok->DataWaluty().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(')'));
}

// The common way in for a rate that was typed, edited in the dialog or fetched. A rate of zero or
// less is refused with a message and leaves the document as it was.
bool TfrmDokSet::SetRate(const TRateInfo& rate)
{
    if (!m_dok)
        return false;
    if (rate.Kurs <= Money()) {
        bsMessageDlg(QStringLiteral("Kurs waluty musi być większy od zera."), mtInformation, windowTitle(), mbOK, this);
        return false;
    }
    // Rate, table and date are stored together, so the table shown does not describe an earlier
    // rate.
    m_dok->SetKurs(rate.Kurs);
    m_dok->SetTabelaWalut(rate.Tabela);
    m_dok->SetDataWaluty(rate.Data);
    showRate();
    rebuild();
    return true;
}

void TfrmDokSet::editRate()
{
    if (!m_dok)
        return;
    m_rateDialog->Prepare(*m_dok);
    // The dialog works on its own values; the document changes only after OK, and SetRate() checks
    // the rate once more.
    if (m_rateDialog->exec() == QDialog::Accepted)
        SetRate(m_rateDialog->Result());
}

// The stored value 1 means the sale date and 0 the issue date, as FetchRate() writes them. A
// missing store or key counts as the sale date.
bool TfrmDokSet::fetchBySaleDate() const
{
    // The rate of the working day before the sale (the day the tax falls due), unless the user
    // chose the issue date.
    return !m_env.RegForms || !m_env.RegForms->Exists(QStringLiteral("DefPobierzWgDaty")) ||
           m_env.RegForms->GetInt(QStringLiteral("DefPobierzWgDaty")) == 1;
}

void TfrmDokSet::FetchRate(bool bySaleDate)
{
    // PLN needs no rate, and a second fetch is refused while one is running.
    if (!m_dok || !m_env.FetchRate || FetchingRate() || m_dok->Waluta() == QLatin1String("PLN"))
        return;
    // The choice is remembered when the fetch starts, so it holds even if the fetch fails.
    if (m_env.RegForms)
        m_env.RegForms->SetInt(QStringLiteral("DefPobierzWgDaty"), bySaleDate ? 1 : 0);
    // The day is fixed now; a date changed while the answer is on its way does not alter the
    // question.
    const QDate day = bySaleDate ? m_dok->DataSprz() : m_dok->DataWyst();
    StartRequest<TRateReply>(
        m_rateCancel, [this, day](TRateDone done) { return m_env.FetchRate(m_dok->Waluta(), day, std::move(done)); },
        [this](const TRateReply& reply) { rateFetched(reply); });
    // Turns the fetch button into "Przerwij" and locks the rate dialog until the answer comes.
    enabling();
}

void TfrmDokSet::rateFetched(const TRateReply& reply)
{
    // Runs first on both paths, so the button is back to normal and the rate field ready before a
    // message opens.
    enabling();
    if (!reply.Ok) {
        bsMessageDlg(reply.Message + QStringLiteral("\r\n\r\nKurs można wpisać samodzielnie w polu kursu albo w oknie "
                                                    "\"Edytuj...\" (z numerem tabeli NBP)."),
                     mtError, windowTitle(), mbOK, this);
        // The old rate stays in the document; the field is selected so that the user can type one
        // instead.
        m_kurs->setFocus();
        m_kurs->selectAll();
        return;
    }
    SetRate(reply.Rate);
}

void TfrmDokSet::stopRequests()
{
    CancelRequest(m_rateCancel);
    CancelRequest(m_viesCancel);
    CancelRequest(m_wlCancel);
    // A cancelled query does not come back to enable its button, so that is done here. The caption
    // of the rate button is left to enabling().
    if (m_nipCheck)
        m_nipCheck->setEnabled(true);
    if (m_wlButton)
        m_wlButton->setEnabled(bool(m_env.CheckWhiteList));
}

// --- parties ---------------------------------------------------------------------------------

TKontrahent* TfrmDokSet::party() const
{
    // Points into the document and must not be called without one. The result changes with
    // m_recipient, so it is asked for anew at each use.
    return m_recipient ? &m_dok->Odbiorca() : &m_dok->Nabywca();
}

void TfrmDokSet::ShowParty(bool recipient)
{
    if (!m_dok)
        return;
    m_recipient = recipient;
    // A check shown was about the other party.
    CancelRequest(m_wlCancel);
    m_wlButton->setEnabled(bool(m_env.CheckWhiteList));
    m_wlLabel->clear();
    // A running VIES check is not stopped here: its answer is filed under the country and number
    // it was asked about, so it cannot mark the other party.
    showPartyValues();
}

void TfrmDokSet::showPartyValues()
{
    ++m_fill;
    // Only the buyer has a discount, so its two controls are locked while the recipient is shown.
    const TKontrahent* p = party();
    m_toggle->setText(m_recipient ? QStringLiteral("Odbiorca") : QStringLiteral("Nabywca"));
    m_rabat->setEnabled(!m_recipient);
    m_typRabatu->setEnabled(!m_recipient);
    m_nazwa->setText(p->Name());
    m_adres->setPlainText(p->Address());
    m_nip->setText(p->NIP());
    // A code that is not in the list gives -1, which leaves the box without a selection.
    m_kraj->setCurrentIndex(m_kraj->findText(CountryItem(p->CountryCode().left(2))));
    m_rabat->setText(ShortDecimal(p->Rabat()));
    // The list has two entries, so a stored 5 is shown as 1 and a negative value as 0.
    m_typRabatu->setCurrentIndex(std::clamp(m_dok->TypRabatu(), 0, 1));
    m_idLabel->setText(p->ID > 0 ? QStringLiteral("ID: %1").arg(p->ID) : QStringLiteral("ID: (nowy)"));
    // While a check is running the button shows its waiting sign, which must not be replaced by an
    // older mark.
    if (!CheckingNip())
        showNipMark();
    m_nip->setEnabled(p->ID <= 0);
    MarkNumberField(m_rabat);
    --m_fill;
}

void TfrmDokSet::newParty()
{
    if (!m_dok)
        return;
    TKontrahent* p = party();
    // An ID of zero or less means a party that is not from the customer table, which also unlocks
    // the tax number.
    p->ID = -1;
    p->SetName(QString());
    p->SetAddress(QString());
    p->SetNIP(QString());
    p->SetCountryCode(QString());
    // The discount and the payment term belong to the buyer, so clearing the recipient leaves them
    // alone.
    if (!m_recipient) {
        p->SetRabat(Money());
        p->Termin = 0;
    }
    showPartyValues();
    enabling();
    rebuild();
    m_nazwa->setFocus();
}

void TfrmDokSet::takeCustomer()
{
    if (!m_dok || !m_env.SelectCustomer)
        return;
    m_pages->setCurrentWidget(m_partyPage);
    TKontrahent* p = party();
    const int id = m_env.SelectCustomer(p->ID);
    // Zero or less means that no customer was chosen, and the party stays as it is.
    if (id <= 0)
        return;
    if (m_env.LoadCustomer) {
        ++m_fill;
        // Loading overwrites the whole party, so the discount is put aside first; a recipient gets
        // its former one back.
        const Money rabat = p->Rabat();
        m_env.LoadCustomer(id, *p);
        if (m_recipient)
            p->SetRabat(rabat);
        else {
            const int term = p->Termin;
            if (term <= 0) {
                // A customer without a term of its own is stored as 0, which lets
                // paymentFormChosen() apply the term of the payment form.
                p->Termin = 0;
            } else {
                m_termin->setChecked(true);
                m_dni->setValue(term);
                // The due date is written here and counted from the issue date, because the
                // signals of the two controls above fall within a fill. The days box ends at 200,
                // so a term of 250 days reaches the document in full only this way.
                m_dok->SetTerminPlatnosci(m_dok->DataWyst().addDays(term));
            }
        }
        --m_fill;
    }
    showPartyValues();
    showTerm();
    enabling();
    rebuild();
    (m_recipient ? static_cast<QWidget*>(m_nazwa) : m_rabat)->setFocus();
}

QString TfrmDokSet::nipCountry() const
{
    // The chosen country comes first, then the first two letters of the seller's country code in
    // capitals. With neither the result is empty, and CheckNip() reports an unusable country code.
    const int k = m_kraj->currentIndex();
    QString country = k >= 0 ? CountryCodeOfItem(m_kraj->itemText(k)) : QString();
    if (country.isEmpty() && m_env.DbMain && m_env.DbMain->Exists(Stng::SprzedKodKraju))
        country = m_env.DbMain->GetStr(Stng::SprzedKodKraju).left(2).toUpper();
    return country;
}

void TfrmDokSet::showNipMark()
{
    // The mark is the index into this table: 0 unchecked, 1 confirmed, 2 valid Polish number
    // without confirmation, 3 not confirmed, 4 bad country code. A new mark needs a text here.
    static const char* const hints[] = {kNipUnchecked, "Numer poprawny / zweryfikowany w bazie VIES.",
                                        "Numer zgodny z polskim NIP ale niezweryfikowany w bazie VIES",
                                        "Numer nieprawidłowy / niezweryfikowany w bazie VIES.", "Kod kraju niepoprawny."};
    // The key joins country and number, so PL with 123 is looked up as "PL|123". A pair that was
    // not checked gives 0.
    const int mark = m_nipMarks.value(nipCountry() + QLatin1Char('|') + m_nip->text(), 0);
    // Marks 1 and 2 show a tick, 3 and 4 a cross.
    m_nipCheck->setText(mark == 0 ? QStringLiteral("?") : mark <= 2 ? QStringLiteral("✔") : QStringLiteral("✘"));
    m_nipCheck->setToolTip(QString::fromUtf8(hints[mark]));
}

void TfrmDokSet::CheckNip()
{
    if (CheckingNip())
        return;
    const QString country = nipCountry();
    const QString nip = m_nip->text();
    // Fixed at the time of asking, so the verdict is stored for the number that was sent even if
    // the fields show another party when it arrives.
    const QString key = country + QLatin1Char('|') + nip;
    // Handles the answer of the service and also the cases below that are settled without asking
    // it.
    const auto answer = [this, key, country, nip](const TViesReply& r) {
        m_nipCheck->setEnabled(true);
        if (r.Mark == TViesMark::Unavailable) {
            // No verdict: the mark stays as it was.
            showNipMark();
            bsMessageDlg(r.Message, mtError, windowTitle(), mbOK, this);
            return;
        }
        int mark = 1;
        // Without confirmation the country decides: a Polish number that passes IsValidNIP gets 2,
        // while the same digits under another country get 3.
        if (r.Mark == TViesMark::CountryUnusable)
            mark = 4;
        else if (r.Mark == TViesMark::NotConfirmed)
            mark = country == QLatin1String("PL") && IsValidNIP(nip) ? 2 : 3;
        m_nipMarks.insert(key, mark);
        showNipMark();
    };
    // The length is tested first, because reading a character of an empty code would be out of
    // range.
    if (country.size() != 2 || !country.at(0).isLetter() || !country.at(1).isLetter()) {
        answer({TViesMark::CountryUnusable, {}});
        return;
    }
    if (!m_env.CheckVies) {
        // Without the service every number counts as not confirmed there.
        answer({TViesMark::NotConfirmed, {}});
        return;
    }
    // Stays off until the answer arrives or stopRequests() turns it on again.
    m_nipCheck->setEnabled(false);
    m_nipCheck->setText(QStringLiteral("…"));
    m_nipCheck->setToolTip(QStringLiteral("Trwa sprawdzanie numeru w bazie VIES..."));
    StartRequest<TViesReply>(
        m_viesCancel, [this, country, nip](TViesDone done) { return m_env.CheckVies(country, nip, std::move(done)); },
        answer);
}

void TfrmDokSet::CheckWhiteList()
{
    if (!m_env.CheckWhiteList || CheckingWhiteList())
        return;
    const QString nip = m_nip->text();
    const QDate issued = m_dok->DataWyst();
    // Asks about the issue date when it is valid, not in the future and later than the fixed day
    // given here; otherwise about today. A draft dated next week is therefore checked as of today.
    const QDate day = issued.isValid() && issued <= QDate::currentDate() && issued > QDate(2019, 9, 1) ? issued
                                                                                                      : QDate::currentDate();
    // Taken when the question is asked, so the result goes to the customer it was about. The
    // recipient gets -1, and so nothing is stored for it.
    const int kontrId = m_recipient ? -1 : m_dok->Nabywca().ID;
    m_wlLabel->setStyleSheet(QString());
    m_wlLabel->setText(QStringLiteral("Sprawdzanie w wykazie podatników VAT…"));
    m_wlButton->setEnabled(false);
    StartRequest<const TWlResult*>(
        m_wlCancel,
        [this, nip, day](std::function<void(const TWlResult* const&)> end) {
            // The hook reports two results and StartRequest passes on one value, so the second is
            // left out. The pointer refers to the hook's argument, and the handler must not keep
            // it after the call.
            return m_env.CheckWhiteList(nip, QString(), day, [end](const TWlResult& s, const TWlResult*) { end(&s); });
        },
        [this, nip, day, kontrId](const TWlResult* const& r) {
            const TWlResult& s = *r;
            m_wlButton->setEnabled(true);
            // Without an answer nothing is stored for the customer; the wording tells a refused
            // question from a service that is out of reach.
            if (!s.Answered()) {
                // Down, slow or refused: nothing is said about the buyer.
                m_wlLabel->setStyleSheet(QStringLiteral("color: #8a6d00;"));
                m_wlLabel->setText((s.Status == TWlStatus::Invalid ? QStringLiteral("Wykaz podatników VAT: ")
                                                                   : QStringLiteral("Wykaz podatników VAT niedostępny: "))
                                   + s.Message
                                   + (s.ErrorCode.isEmpty() ? QString() : QStringLiteral(" (") + s.ErrorCode + QLatin1Char(')')));
                return;
            }
            // An active taxpayer is shown in green, any other answered status in red.
            m_wlLabel->setStyleSheet(s.Status == TWlStatus::Active ? QStringLiteral("color: #1a7f37;")
                                                                   : QStringLiteral("color: #c62828;"));
            m_wlLabel->setText(QStringLiteral("Wykaz podatników VAT (na dzień %1): %2.\nIdentyfikator zapytania: %3")
                                   .arg(day.toString(QStringLiteral("yyyy-MM-dd")), WlStatusCaption(s.Status), s.RequestId));
            // Kept only for a customer from the table. The record holds the day asked about and
            // the query's identifier beside the status, so the check can be shown later.
            if (kontrId > 0 && m_env.Db.isOpen()) {
                TCustomerWlCheck c;
                c.Date = day;
                c.Nip = NormaliseWlNip(nip);
                c.Status = WlStatusName(s.Status);
                c.RequestId = s.RequestId;
                c.RequestDateTime = s.RequestDateTime;
                try {
                    // A failed write is reported, but the answer already shown stays on the page.
                    StoreCustomerWlCheck(m_env.Db, kontrId, c);
                } catch (const KvError& e) {
                    bsMessageDlg(e.message(), mtError, windowTitle(), mbOK, this);
                }
            }
        });
}

// --- payment ---------------------------------------------------------------------------------

void TfrmDokSet::showTerm()
{
    // The counter covers the setters below, whose handlers would otherwise take the shown term for
    // a new one.
    ++m_fill;
    const bool has = m_dok->HasTerminPl();
    m_termin->setChecked(has);
    m_dni->setVisible(has);
    m_dniLabel->setVisible(has);
    m_terminData->setVisible(has);
    if (has) {
        m_terminData->setDate(m_dok->TerminPl());
        // The days are the distance from the issue date: a due date two weeks after it shows 14.
        m_dni->setValue(int(m_dok->DataWyst().daysTo(m_dok->TerminPl())));
    } else {
        // With no term the boxes wait at the issue date and 0 days, which is where ticking the
        // term starts.
        m_terminData->setDate(m_dok->DataWyst());
        m_dni->setValue(0);
    }
    --m_fill;
}

void TfrmDokSet::termDaysChanged(int days)
{
    if (!m_dok)
        return;
    m_terminData->setDate(m_dok->DataWyst().addDays(days));
    // Called directly as well, because setDate() is silent when the date does not change. Ticking
    // a term of 0 days over the issue date would otherwise not reach the document.
    termDateChanged(m_terminData->date());
}

void TfrmDokSet::termDateChanged(const QDate& d)
{
    if (!m_dok)
        return;
    const int days = int(m_dok->DataWyst().daysTo(d));
    // A date 30 days after issue puts 30 into the box; one 250 days after, or before the issue
    // date, lies outside its range and leaves it alone.
    if (days >= 0 && days <= 200 && m_dni->value() != days) {
        // Without the block the new number would call termDaysChanged(), which would set the date
        // again.
        m_dni->blockSignals(true);
        m_dni->setValue(days);
        m_dni->blockSignals(false);
    }
    if (!editable())
        return;
    // With the term unticked an invalid date is stored, whatever the date box shows.
    m_dok->SetTerminPlatnosci(m_termin->isChecked() ? d : QDate());
    rebuild();
}

void TfrmDokSet::paymentFormTyped(const QString& text)
{
    if (!editable())
        return;
    // Slot 1 holds the form itself. Slot 2, its translation, is written by the handler of the
    // field filled below.
    m_dok->SetFormaPl(1, text);
    // The translation comes from the payment-form dictionary.
    m_formaPl2->setText(m_env.TranslatePaymentForm ? m_env.TranslatePaymentForm(text, m_dok->Jezyk()) : QString());
    rebuild();
}

void TfrmDokSet::paymentFormChosen(int index)
{
    // The index is used for m_forms, which RefreshData() filled in the same order as the list.
    if (!editable() || index < 0 || index >= m_forms.size())
        return;
    paymentFormTyped(m_formaPl->itemText(index));
    const TPaymentForm& f = m_forms[index];
    // The buyer's own term goes before the term of the form, and a negative term in the form means
    // that it sets none.
    if (f.Termin >= 0 && m_dok->Nabywca().Termin <= 0) {
        // A form with 0 days takes the term away; one with 14 ticks it and moves the due date to
        // 14 days after issue.
        m_termin->setChecked(f.Termin > 0);
        m_dni->setValue(f.Termin);
        // Repeated by hand because setValue() sends no signal when the box already holds the same
        // number.
        termDaysChanged(f.Termin);
    }
    // Entry 0 is "< brak >", so account i stands at i + 1. A form without a matching account
    // selects 0.
    int bank = 0;
    for (int i = 0; i < m_banks.size(); ++i)
        if (m_banks[i].Id == f.BankId)
            bank = i + 1;
    m_bank->setCurrentIndex(bank);
    // setCurrentIndex() does not send the activated signal, so the choice is passed on here; entry
    // 0 clears the document's account.
    bankChosen(bank);
    // An empty value means that the form says nothing about payment, and both marks stay as they
    // are.
    if (f.ZaplCal) {
        m_calosc->setChecked(*f.ZaplCal);
        m_caloscB->setChecked(*f.ZaplCal);
        // Unticking a box that is already clear sends no signal, so the amounts are set to zero
        // here as well.
        if (!*f.ZaplCal) {
            m_dok->SetZaplacono(Money());
            m_dok->SetZaplaconoB(Money());
            showPaid();
        }
    }
    rebuild();
}

void TfrmDokSet::fillBanks()
{
    ++m_fill;
    m_banks.clear();
    if (m_env.Db.isOpen()) {
        // If the accounts cannot be read, "< brak >" remains as the only entry and the document is
        // not changed.
        try {
            m_banks = LoadBankAccounts(m_env.Db);
        } catch (const KvError&) {
        }
    }
    m_bank->clear();
    m_bank->addItem(QStringLiteral("< brak >"));
    int sel = 0;
    for (int i = 0; i < m_banks.size(); ++i) {
        m_bank->addItem(m_banks[i].Nazwa);
        // An account matches by its printed text or by its ID, so one renamed since then can still
        // be found. When several match, the last one is selected.
        if (m_dok && (m_banks[i].DokText() == m_dok->KontoBankowe() || m_banks[i].Id == m_dok->KontoBankoweId))
            sel = i + 1;
    }
    m_bank->setCurrentIndex(sel);
    --m_fill;
}

void TfrmDokSet::bankChosen(int index)
{
    if (!editable())
        return;
    // Entry 0 and any index outside the list clear both the text and the ID. Entry 1 is the first
    // account, hence the minus one below.
    if (index <= 0 || index > m_banks.size()) {
        m_dok->SetKontoBankowe(QString());
        m_dok->KontoBankoweId = -1;
    } else {
        m_dok->SetKontoBankowe(m_banks[index - 1].DokText());
        m_dok->KontoBankoweId = m_banks[index - 1].Id;
    }
    rebuild();
}

void TfrmDokSet::showPaid()
{
    if (!m_dok)
        return;
    // Called from the handlers of the same ticks it sets; the counter keeps that from going round
    // in circles.
    ++m_fill;
    m_calosc->setChecked(m_dok->ZaplaconoCalosc());
    m_caloscB->setChecked(m_dok->ZaplaconoCaloscB());
    m_zaplacono->setText(amountText(m_dok->Zaplacono()));
    m_zaplaconoB->setText(amountText(m_dok->ZaplaconoB()));
    m_zaplacono->setEnabled(!m_dok->ZaplaconoCalosc());
    m_zaplaconoB->setEnabled(!m_dok->ZaplaconoCaloscB());
    // A document in EUR with the two-currency mark shows both amounts and names the first one
    // "[EUR]". In PLN, or without the mark, the second row is hidden.
    const bool two = m_dok->Waluta() != QLatin1String("PLN") && m_dok->DwieWaluty();
    m_zaplaconoBLabel->setVisible(two);
    m_zaplaconoB->setVisible(two);
    m_caloscB->setVisible(two);
    m_zaplaconoLabel->setText(two ? QStringLiteral("&Zapłacono [") + m_dok->Waluta() + QStringLiteral("]:")
                                  : QStringLiteral("&Zapłacono:"));
    --m_fill;
}

void TfrmDokSet::addRemark(QPlainTextEdit* edit, int kind)
{
    if (!m_dok)
        return;
    QList<TRemarkText> texts;
    if (m_env.Db.isOpen()) {
        try {
            texts = LoadRemarkTexts(m_env.Db, kind);
        } catch (const KvError& e) {
            bsMessageDlg(e.message(), mtError, QString(), mbOK, this);
            return;
        }
    }
    // Also reached when no database is open, since the list then stays empty.
    if (texts.isEmpty()) {
        bsMessageDlg(QStringLiteral("Słownik nie zawiera jeszcze tekstów tego rodzaju."), mtInformation, windowTitle(), mbOK, this);
        return;
    }
    QDialog d(this);
    d.setWindowTitle(QStringLiteral("Wybierz tekst"));
    auto* list = new QListWidget(&d);
    // The rows keep the order of the texts, so the chosen row is the index of the text. Only the
    // preview is cut to 80 characters, the text inserted is whole.
    for (const TRemarkText& t : texts)
        list->addItem((t.Symbol.isEmpty() ? QString() : t.Symbol + QStringLiteral(": ")) +
                      ShortenText(t.Tekst, 80));
    list->setCurrentRow(0);
    auto* b = OkCancelButtons(&d);
    connect(list, &QListWidget::itemDoubleClicked, &d, &QDialog::accept);
    auto* v = new QVBoxLayout(&d);
    v->addWidget(list);
    v->addWidget(b);
    // The row is tested too, because OK can be pressed with nothing selected.
    if (d.exec() != QDialog::Accepted || list->currentRow() < 0)
        return;
    const TRemarkText& chosen = texts[list->currentRow()];
    const QString cur = edit->toPlainText();
    // The new text goes on a line of its own below what is there. Setting it fires textChanged,
    // whose handler stores it in the document.
    edit->setPlainText(cur.isEmpty() ? chosen.Tekst : cur + QLatin1Char('\n') + chosen.Tekst);
    // The contract heading is replaced, not extended. Its field reacts to typing only, so the
    // document gets the heading directly.
    if (edit == m_tekstUmowy) {
        m_naglUmowy->setText(chosen.Symbol);
        if (editable())
            m_dok->SetNaglUmowy(chosen.Symbol);
    }
    edit->setFocus();
}
