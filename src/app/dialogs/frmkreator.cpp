/*
 * Walks the user through a stack of settings pages and stores the answers when the last page is
 * confirmed. The build methods create the pages, and Fill() loads them from the settings, the bank
 * accounts and the numbering. Most controls carry the name of the setting they edit, so Field()
 * finds them by that name and loops can copy them both ways. Next() and Back() move between pages;
 * on the last page Next() calls Finish(), which writes everything. The seller page can also fetch
 * company data in the background, where m_lookupSerial tells a current answer from an outdated
 * one.
 */
#include "app/dialogs/frmkreator.h"
#include "app/widgets/ksefcheck.h"

#include <memory>

#include <QUrl>

#include <QRegularExpression>



#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/widgets/exportchoices.h"
#include "app/widgets/messagedlg.h"
#include "document/doktypes.h"
#include "document/kverror.h"
#include "document/settingnames.h"
#include "document/textutils.h"
#include "document/variablelist.h"
#include "ksef/ksefclient.h"
#include "ksef/ksefenv.h"
#include "masterdata/whitelist.h"
#include "storage/dbtransaction.h"
#include "masterdata/dictionaries.h"
#include "masterdata/doklists.h"
#include "storage/numbering.h"
#include "storage/numberingeditor.h"
#include "storage/settings.h"
#include "storage/settingssecrets.h"
#include "masterdata/taxoffices.h"

namespace {

// The kinds whose numbering the wizard offers.
constexpr int kSchemeTypes[] = {DokCode(DokTyp::FakturaVAT), DokCode(DokTyp::FakturaKor), DokCode(DokTyp::Rachunek),
                                DokCode(DokTyp::Paragon)};
// Matched with kSchemeTypes by position, so both lists must keep the same length and order.
const char* const kSchemeCaptions[] = {"Faktura", "Faktura korygująca", "Rachunek", "Paragon"};

// The token is a secret database setting: the settings keep it in the secret store only.
const QString kTokenName = Stng::KsefToken;

// Bold and 1.3 times the default size: a 10 point font becomes 13 points.
QLabel* heading(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    l->setFont(f);
    l->setWordWrap(true);
    return l;
}

QLabel* note(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

// The object name is the key by which Field() later finds the box, so it must be the setting's
// name or the same literal used elsewhere. A maxLength of 0 keeps Qt's own limit.
QLineEdit* line(const char* name, QWidget* parent, int maxLength = 0)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

// Lets storeBank() compare accounts without regard to notation: "PL 12-34 56" and "123456" both
// give "123456".
QString digitsOnly(const QString& text)
{
    QString d;
    for (QChar c : text)
        if (c.isDigit())
            d += c;
    return d;
}

} // namespace

// Creates all pages at once, so Fill() and Finish() can reach controls on pages the user has not
// opened. Fill() must therefore come after the pages and the buttons exist.
TfrmKreator::TfrmKreator(TKreatorEnv env, QWidget* parent) : QDialog(parent), m_env(std::move(env))
{
    // The day is fixed once for the whole run, so number previews, new numbering rows and the
    // lookup all use the same one.
    if (!m_env.Today.isValid())
        m_env.Today = QDate::currentDate();
    setObjectName(QStringLiteral("frmKreator"));
    setWindowTitle(QStringLiteral("Kreator ustawień"));
    auto* root = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pages"));
    root->addWidget(m_pages, 1);
    // The order here decides the page indexes. PageWidget() and the comparisons with Witaj,
    // Sprzedawca, Ksef and Koniec rely on it, so a page added or moved here needs the same change
    // in the Page enum.
    for (QWidget* w : {buildWelcome(), buildTax(), buildSeller(), buildNumbering(), buildKsef(),
                       buildLanguages(), buildDatabase(), buildEnd()})
        m_pages->addWidget(w);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_back = new QPushButton(QStringLiteral("< &Wstecz"), this);
    m_back->setObjectName(QStringLiteral("btWstecz"));
    m_next = new QPushButton(QStringLiteral("&Dalej >"), this);
    m_next->setObjectName(QStringLiteral("btDalej"));
    m_next->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Anuluj"), this);
    m_cancel->setObjectName(QStringLiteral("btAnuluj"));
    for (QPushButton* b : {m_back, m_next, m_cancel}) {
        // Push buttons in a dialog become auto-default by themselves. It is switched off for the
        // three and then on again for "Dalej" below, so that Enter leads forward and not to going
        // back or cancelling.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    m_next->setAutoDefault(true);
    root->addLayout(buttons);
    connect(m_back, &QPushButton::clicked, this, &TfrmKreator::Back);
    connect(m_next, &QPushButton::clicked, this, &TfrmKreator::Next);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(620, 520);
    Fill();
}

// Defined here, where TWhiteListClient is a complete type, as the std::unique_ptr holding the
// client needs that to delete it.
TfrmKreator::~TfrmKreator() = default;

QWidget* TfrmKreator::PageWidget(Page p) const
{
    return m_pages->widget(p);
}

int TfrmKreator::CurrentPage() const
{
    return m_pages->currentIndex();
}

// ---------------------------------------------------------------------------------------------
// Pages

QWidget* TfrmKreator::buildWelcome()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("pgWitaj"));
    auto* l = new QVBoxLayout(page);
    l->addWidget(heading(QStringLiteral("Witaj w kreatorze ustawień programu kalVERO 2"), page));
    l->addWidget(note(
        QStringLiteral("Kreator zada kilka pytań, od których zależy działanie programu: jakim podatnikiem "
                       "jesteś, jakie są dane Twojej firmy, jak numerować dokumenty, czy korzystasz z KSeF "
                       "oraz czy wystawiasz dokumenty w obcych językach i walutach.\n\n"
                       "Odpowiedzi zostaną zapisane dopiero po naciśnięciu przycisku \"Zakończ\"; do każdej "
                       "strony można wrócić przyciskiem \"Wstecz\".\n\n"
                       "Kliknij \"Dalej\", aby rozpocząć."),
        page));
    l->addStretch(1);
    return page;
}

// Offers VAT payer or not, with two further boxes that apply to payers. The radio buttons stand
// for one stored yes/no value, while each box is named after its own setting.
QWidget* TfrmKreator::buildTax()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("pgPodatek"));
    auto* l = new QVBoxLayout(page);
    l->addWidget(heading(QStringLiteral("Typ sprzedawcy (podatnika)"), page));
    auto* group = new QButtonGroup(page);
    auto* vat = new QRadioButton(QStringLiteral("Podatnik będący płatnikiem podatku VAT lub VAT UE"), page);
    vat->setObjectName(QStringLiteral("rbVat"));
    auto* noVat = new QRadioButton(QStringLiteral("Podatnik nie będący płatnikiem podatku VAT"), page);
    noVat->setObjectName(QStringLiteral("rbNoVat"));
    group->addButton(vat);
    group->addButton(noVat);
    auto* mp = new QCheckBox(QStringLiteral("Mały podatnik (MP)"), page);
    mp->setObjectName(Stng::SprzedVATMP);
    auto* marza = new QCheckBox(QStringLiteral("Wystawiający faktury marża"), page);
    marza->setObjectName(Stng::SprzedVATMarza);
    l->addWidget(vat);
    auto* boxes = new QVBoxLayout;
    // The indent shows that the two boxes belong to the option above them.
    boxes->setContentsMargins(24, 0, 0, 0);
    boxes->addWidget(mp);
    boxes->addWidget(marza);
    l->addLayout(boxes);
    l->addWidget(noVat);
    l->addStretch(1);
    // The two boxes belong to a VAT payer only.
    connect(vat, &QRadioButton::toggled, this, &TfrmKreator::updateTaxBoxes);
    return page;
}

// The text boxes named after settings are filled and stored in loops over those names. The bank
// and account boxes have names of their own, because they go to the bank account dictionary
// through storeBank().
QWidget* TfrmKreator::buildSeller()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("pgSprzedawca"));
    auto* l = new QVBoxLayout(page);
    l->addWidget(heading(QStringLiteral("Dane sprzedawcy"), page));
    l->addWidget(
        note(QStringLiteral(
                 "Wpisz NIP i naciśnij \"Pobierz dane\", aby wypełnić nazwę i adres z wykazu podatników "
                 "VAT Ministerstwa Finansów, albo wpisz dane samodzielnie."),
             page));
    auto* f = new QFormLayout;
    l->addLayout(f);
    auto* nipRow = new QHBoxLayout;
    QLineEdit* nip = line(Stng::SprzedNIP, page, 20);
    m_lookupButton = new QPushButton(QStringLiteral("Pobierz dane"), page);
    m_lookupButton->setObjectName(QStringLiteral("btPobierz"));
    // Keeps Enter in the text boxes from starting a lookup; it goes to "Dalej" instead.
    m_lookupButton->setAutoDefault(false);
    nipRow->addWidget(nip, 1);
    nipRow->addWidget(m_lookupButton);
    f->addRow(QStringLiteral("NIP:"), nipRow);
    m_nipWarning = new QLabel(page);
    m_nipWarning->setObjectName(QStringLiteral("lbNipWarning"));
    m_nipWarning->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_nipWarning->setWordWrap(true);
    f->addRow(QString(), m_nipWarning);
    m_lookupStatus = new QLabel(page);
    m_lookupStatus->setObjectName(QStringLiteral("lbWynik"));
    m_lookupStatus->setWordWrap(true);
    m_lookupStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    f->addRow(QString(), m_lookupStatus);
    f->addRow(QStringLiteral("Nazwa firmy:"), line(Stng::SprzedNazwa, page));
    auto* street = new QHBoxLayout;
    street->addWidget(line(Stng::SprzedUlica, page), 3);
    street->addWidget(new QLabel(QStringLiteral("nr"), page));
    street->addWidget(line(Stng::SprzedNrDomu, page, 10), 1);
    street->addWidget(new QLabel(QStringLiteral("/"), page));
    street->addWidget(line(Stng::SprzedNrLokalu, page, 10), 1);
    f->addRow(QStringLiteral("Ulica:"), street);
    auto* city = new QHBoxLayout;
    QLineEdit* code = line(Stng::SprzedKodPocztowy, page, 10);
    code->setMaximumWidth(90);
    city->addWidget(code);
    city->addWidget(line(Stng::SprzedMiejscowosc, page), 1);
    f->addRow(QStringLiteral("Kod, miejscowość:"), city);
    auto* office = new QComboBox(page);
    office->setObjectName(Stng::SprzedUrzadSkarbowy);
    // The value 0 stands for no office chosen. It is the first entry, so Fill() can fall back to
    // index 0 when a stored code is not in the list.
    office->addItem(QStringLiteral("(nie wybrano)"), 0);
    for (const TTaxOffice& t : TaxOffices())
        office->addItem(QString::fromUtf8(t.Name), t.Code);
    office->setMaxVisibleItems(20);
    f->addRow(QStringLiteral("Urząd skarbowy:"), office);
    f->addRow(QStringLiteral("E-mail:"), line(Stng::SprzedEmail, page));
    f->addRow(QStringLiteral("Telefon:"), line(Stng::SprzedTelefon, page));
    f->addRow(QStringLiteral("Nazwa banku:"), line("edBank", page, 100));
    f->addRow(QStringLiteral("Numer rachunku:"), line("edKonto", page, 100));
    l->addStretch(1);
    // textChanged also comes from setText(), so the warning and the lookup button follow when
    // Fill() puts in another number.
    connect(nip, &QLineEdit::textChanged, this, &TfrmKreator::updateNipWarning);
    connect(m_lookupButton, &QPushButton::clicked, this, &TfrmKreator::lookup);
    return page;
}

// Adds one row of prefix, digits, suffix and preview for each kind in kSchemeTypes. The pointers
// are kept in m_schemes, which Fill(), the previews and storeNumbering() go through, so a new kind
// needs just an entry in each of the two lists above.
QWidget* TfrmKreator::buildNumbering()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("pgNumeracja"));
    auto* l = new QVBoxLayout(page);
    l->addWidget(heading(QStringLiteral("Numeracja dokumentów"), page));
    auto* g = new QGridLayout;
    l->addLayout(g);
    g->addWidget(new QLabel(QStringLiteral("Dokument"), page), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("Przedrostek"), page), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Cyfr"), page), 0, 2);
    g->addWidget(new QLabel(QStringLiteral("Przyrostek"), page), 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Kolejny numer"), page), 0, 4);
    int row = 1;
    for (size_t i = 0; i < std::size(kSchemeTypes); ++i, ++row) {
        const int t = kSchemeTypes[i];
        TSchemeEdit e;
        e.DokTyp = t;
        // The kind's code is part of the name, so code 5 would give "edPrefix5". The pointer from
        // constData() is valid until this statement ends, and line() has copied the text by then.
        e.Prefix = line(QStringLiteral("edPrefix%1").arg(t).toLatin1().constData(), page, 20);
        e.Sufix = line(QStringLiteral("edSufix%1").arg(t).toLatin1().constData(), page, 20);
        e.Size = new QSpinBox(page);
        e.Size->setObjectName(QStringLiteral("seSize%1").arg(t));
        // The limits come from the numbering editor, so the wizard cannot set a size that the
        // editor would not offer.
        e.Size->setRange(TNumerEditor::MinSize, TNumerEditor::MaxSize);
        e.Preview = new QLabel(page);
        e.Preview->setObjectName(QStringLiteral("lbPreview%1").arg(t));
        g->addWidget(new QLabel(QString::fromUtf8(kSchemeCaptions[i]), page), row, 0);
        g->addWidget(e.Prefix, row, 1);
        g->addWidget(e.Size, row, 2);
        g->addWidget(e.Sufix, row, 3);
        g->addWidget(e.Preview, row, 4);
        connect(e.Prefix, &QLineEdit::textChanged, this, &TfrmKreator::updatePreviews);
        connect(e.Sufix, &QLineEdit::textChanged, this, &TfrmKreator::updatePreviews);
        connect(e.Size, &QSpinBox::valueChanged, this, &TfrmKreator::updatePreviews);
        m_schemes.push_back(e);
    }
    // Spare width goes to the preview, the one column whose text grows with the other three.
    g->setColumnStretch(4, 1);
    l->addWidget(note(TNumerEditor::PlaceholderHelp(), page));
    l->addStretch(1);
    return page;
}

// Holds the choice of environment, the context NIP and the token, with a button that tries the
// connection. The "cbKsef" box is not a setting: it decides whether Finish() stores this page at
// all.
QWidget* TfrmKreator::buildKsef()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("pgKsef"));
    auto* l = new QVBoxLayout(page);
    l->addWidget(heading(QStringLiteral("Krajowy System e-Faktur (KSeF)"), page));
    auto* use = new QCheckBox(QStringLiteral("Chcę wysyłać faktury do KSeF"), page);
    use->setObjectName(QStringLiteral("cbKsef"));
    l->addWidget(use);
    auto* f = new QFormLayout;
    l->addLayout(f);
    auto* envBox = new QComboBox(page);
    // The program's environment setting: 0 test, 1 pre-production (demo), 2 production.
    envBox->setObjectName(Stng::KsefSrodowisko);
    envBox->addItem(QStringLiteral("Testowe"), 0);
    envBox->addItem(QStringLiteral("Przedprodukcyjne (demo)"), 1);
    envBox->addItem(QStringLiteral("Produkcyjne"), 2);
    f->addRow(QStringLiteral("Środowisko:"), envBox);
    f->addRow(QStringLiteral("NIP kontekstu:"), line(Stng::KsefNip, page, 20));
    QLineEdit* token = line("edKsefToken", page);
    // The token is hidden while it is typed.
    token->setEchoMode(QLineEdit::Password);
    f->addRow(QStringLiteral("Token:"), token);
    // The connection is tried in the background with what the page holds (a token left empty
    // is the one already stored).
    auto* check = new QPushButton(QStringLiteral("Sprawdź połączenie"), page);
    check->setObjectName(QStringLiteral("btnKsefCheck"));
    auto* result = new QLabel(page);
    result->setObjectName(QStringLiteral("lblKsefCheck"));
    result->setWordWrap(true);
    auto* checkRow = new QHBoxLayout;
    checkRow->addWidget(check);
    checkRow->addWidget(result, 1);
    f->addRow(QString(), checkRow);
    // Reads the fields at the moment of the click, so unsaved changes are what gets tried. Nothing
    // is stored by the check.
    connect(check, &QPushButton::clicked, this, [this, check, result] {
        TKsefOptions o;
        o.Base = QUrl(KsefApiBase(KsefEnvFromSetting(Field<QComboBox>(Stng::KsefSrodowisko)->currentData().toInt())));
        o.ContextNip = Field<QLineEdit>(Stng::KsefNip)->text();
        // Falls back to the seller's NIP, as Next() does when it leaves the seller page; this
        // covers a context field that was emptied afterwards.
        if (o.ContextNip.trimmed().isEmpty())
            o.ContextNip = Field<QLineEdit>(Stng::SprzedNIP)->text();
        // Leaves digits alone: "PL 12-34" becomes "1234".
        o.ContextNip.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        o.Token = Field<QLineEdit>(QStringLiteral("edKsefToken"))->text().trimmed();
        if (o.Token.isEmpty())
            o.Token = RememberedStr(m_env.DbMain, kTokenName).trimmed();
        // Up to 15 seconds for a request, with the retry setting at 1, so the user is not left
        // waiting long for a result.
        o.TimeoutMs = 15000;
        o.Retries = 1;
        // Called after every option has been set, so the hook sees the final values and can
        // replace any of them.
        if (AdjustKsefCheck)
            AdjustKsefCheck(o);
        StartKsefConnectionCheck(this, o, check, result);
    });
    l->addWidget(
        note(QStringLiteral(
                 "Token jest przechowywany w zaszyfrowanym magazynie haseł użytkownika. Tę stronę można "
                 "pominąć i uzupełnić później."),
             page));
    l->addStretch(1);
    connect(use, &QCheckBox::toggled, this, &TfrmKreator::updateKsef);
    return page;
}

// Two independent switches, each named after the setting it is read from and written to.
QWidget* TfrmKreator::buildLanguages()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("pgJezyki"));
    auto* l = new QVBoxLayout(page);
    l->addWidget(heading(QStringLiteral("Jaki zakres dokumentów?"), page));
    auto* lang =
        new QCheckBox(QStringLiteral("Chcę wystawiać dokumenty w języku angielskim i/lub niemieckim"), page);
    lang->setObjectName(Stng::ItfAllowForeignLanguage);
    auto* curr =
        new QCheckBox(QStringLiteral("Chcę wystawiać dokumenty z rozliczeniem w obcych walutach"), page);
    curr->setObjectName(Stng::ItfAllowForeignCurrency);
    l->addWidget(lang);
    l->addWidget(curr);
    l->addStretch(1);
    return page;
}

// The answer belongs to the program's own settings (AutoCreateDB) and not to the variables of the
// database, hence the separate save at the end of Finish().
QWidget* TfrmKreator::buildDatabase()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("pgBaza"));
    auto* l = new QVBoxLayout(page);
    l->addWidget(heading(QStringLiteral("Czy automatycznie utworzyć bazę danych?"), page));
    auto* group = new QButtonGroup(page);
    auto* yes =
        new QRadioButton(QStringLiteral("Tak, automatycznie utwórz bazę danych w razie potrzeby"), page);
    yes->setObjectName(QStringLiteral("rbAutoCreate"));
    auto* no = new QRadioButton(
        QStringLiteral("Nie, pozwól najpierw mi określić gdzie znajduje się baza danych"), page);
    no->setObjectName(QStringLiteral("rbNoAutoCreate"));
    group->addButton(yes);
    group->addButton(no);
    l->addWidget(yes);
    l->addWidget(no);
    l->addStretch(1);
    return page;
}

QWidget* TfrmKreator::buildEnd()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("pgKoniec"));
    auto* l = new QVBoxLayout(page);
    l->addWidget(heading(QStringLiteral("Gratulacje!"), page));
    l->addWidget(
        note(QStringLiteral("Program jest gotowy do pracy. Naciśnij \"Zakończ\", aby zapisać ustawienia.\n\n"
                            "Każde okno programu ma przycisk pomocy; pomoc do bieżącego okna pokazuje też "
                            "klawisz F1. Ustawienia można zmienić w każdej chwili (Plik → Ustawienia)."),
             page));
    l->addStretch(1);
    return page;
}

// ---------------------------------------------------------------------------------------------
// Filling and the state of the controls

void TfrmKreator::Fill()
{
    // Without a settings list the page shows defaults, so db is tested before it is used directly
    // here.
    TVariableList* db = m_env.DbMain;
    // A missing setting counts as a VAT payer. The Exists() test is needed to tell "not set yet"
    // from a stored "no".
    const bool vatPayer =
        !db || !db->Exists(Stng::SprzedVAT) || RememberedBool(db, Stng::SprzedVAT);
    Field<QRadioButton>(QStringLiteral("rbVat"))->setChecked(vatPayer);
    Field<QRadioButton>(QStringLiteral("rbNoVat"))->setChecked(!vatPayer);
    Field<QCheckBox>(Stng::SprzedVATMP)
        ->setChecked(RememberedBool(db, Stng::SprzedVATMP));
    Field<QCheckBox>(Stng::SprzedVATMarza)
        ->setChecked(RememberedBool(db, Stng::SprzedVATMarza));
    Field<QCheckBox>(Stng::ItfAllowForeignCurrency)
        ->setChecked(RememberedBool(db, Stng::ItfAllowForeignCurrency));
    Field<QCheckBox>(Stng::ItfAllowForeignLanguage)
        ->setChecked(RememberedBool(db, Stng::ItfAllowForeignLanguage));
    // Automatic creation is the default when there are no program settings to read.
    const bool autoCreate = !m_env.Program || m_env.Program->AutoCreateDB;
    Field<QRadioButton>(QStringLiteral("rbAutoCreate"))->setChecked(autoCreate);
    Field<QRadioButton>(QStringLiteral("rbNoAutoCreate"))->setChecked(!autoCreate);

    for (const char* n :
         {Stng::SprzedNIP, Stng::SprzedNazwa, Stng::SprzedUlica, Stng::SprzedNrDomu, Stng::SprzedNrLokalu, Stng::SprzedKodPocztowy,
          Stng::SprzedMiejscowosc, Stng::SprzedEmail, Stng::SprzedTelefon, Stng::KsefNip})
        Field<QLineEdit>(QLatin1String(n))->setText(RememberedStr(db, QLatin1String(n)));
    // A name of several lines is kept on one.
    QLineEdit* name = Field<QLineEdit>(Stng::SprzedNazwa);
    // The two-character break is replaced first; otherwise "\r\n" would leave a stray carriage
    // return before the space.
    name->setText(name->text()
                      .replace(QStringLiteral("\r\n"), QStringLiteral(" "))
                      .replace(QLatin1Char('\n'), QLatin1Char(' ')));
    auto* office = Field<QComboBox>(Stng::SprzedUrzadSkarbowy);
    // findData() gives -1 for a code that is not in the list; the first entry, "(nie wybrano)", is
    // then shown.
    const int oi = office->findData(RememberedInt(db, Stng::SprzedUrzadSkarbowy, 0));
    office->setCurrentIndex(oi < 0 ? 0 : oi);
    m_lookupStatus->clear();

    // The default bank account, when one is set.
    QLineEdit* bank = Field<QLineEdit>(QStringLiteral("edBank"));
    QLineEdit* konto = Field<QLineEdit>(QStringLiteral("edKonto"));
    bank->clear();
    konto->clear();
    // -1 stands for no default account, and the fields then stay empty. An id that is no longer in
    // the dictionary has the same effect.
    const int bankId = RememberedInt(db, Stng::DokKontoBankoweId, -1);
    if (bankId > 0 && m_env.Db.isOpen()) {
        try {
            for (const TBankAccount& a : LoadBankAccounts(m_env.Db))
                if (a.Id == bankId) {
                    bank->setText(a.Bank);
                    konto->setText(a.Konto);
                }
        } catch (const KvError&) {
            // The fields stay empty; a new account may be typed.
        }
    }

    // Numbering: the first scheme of each kind, or what a new scheme of the kind would be.
    std::optional<TNumbering> numbering;
    if (m_env.Db.isOpen()) {
        try {
            numbering.emplace(m_env.Db);
            numbering->Refresh();
        } catch (const KvError&) {
            // A numbering object whose loading failed is dropped, so the loop below uses defaults
            // and does not ask a half-loaded list.
            numbering.reset();
        }
    }
    for (TSchemeEdit& e : m_schemes) {
        // Shows the stored scheme if the kind has one. Otherwise the prefix is the default of the
        // kind, while the suffix and size come from a new row for today.
        const TNumerRow* row = numbering ? numbering->FirstOfType(e.DokTyp) : nullptr;
        const TNumerRow fresh = TNumberingList::NewRow(m_env.Today);
        e.Prefix->setText(row ? row->prefix : DefaultNumerPrefix(e.DokTyp));
        e.Sufix->setText(row ? row->sufix : fresh.sufix);
        e.Size->setValue(row ? row->size : fresh.size);
    }

    auto* envBox = Field<QComboBox>(Stng::KsefSrodowisko);
    // Production (2) is chosen when the setting is missing or empty. A stored value the list does
    // not know gives -1 and also ends at index 2, which is the production entry.
    const int ei = envBox->findData(db && db->Exists(Stng::KsefSrodowisko) && !db->IsEmpty(Stng::KsefSrodowisko)
                                        ? db->GetInt(Stng::KsefSrodowisko)
                                        : 2);
    envBox->setCurrentIndex(ei < 0 ? 2 : ei);
    // Just the fact that a token exists is kept. The field stays empty with a placeholder, and
    // Finish() takes an empty field to mean that the stored token remains. If reading the secret
    // fails, the page acts as if there were none.
    bool hasToken = false;
    try {
        hasToken = !RememberedStr(db, kTokenName).isEmpty();
    } catch (const KvError&) {
    }
    QLineEdit* token = Field<QLineEdit>(QStringLiteral("edKsefToken"));
    token->clear();
    token->setPlaceholderText(hasToken ? QStringLiteral("(zapisany - wpisz nowy, aby zmienić)") : QString());
    // The page was filled before when its context or token is stored.
    Field<QCheckBox>(QStringLiteral("cbKsef"))->setChecked(!RememberedStr(db, Stng::KsefNip).isEmpty() ||
                                                          hasToken);

    m_pages->setCurrentIndex(Witaj);
    // Called directly, because setText() and setChecked() send no signal when the value does not
    // change, and the controls would then keep their initial state.
    updateTaxBoxes();
    updateNipWarning();
    updatePreviews();
    updateKsef();
    updateButtons();
}

// Must be called after each change of page, since it is not connected to the page stack.
void TfrmKreator::updateButtons()
{
    const int p = m_pages->currentIndex();
    m_back->setEnabled(p > 0);
    m_next->setText(p == Koniec ? QStringLiteral("&Zakończ") : QStringLiteral("&Dalej >"));
}

// Hiding the boxes does not untick them, so their state returns when the user switches back to VAT
// payer. Finish() combines them with the VAT choice, so hidden ticks are stored as off.
void TfrmKreator::updateTaxBoxes()
{
    const bool vat = Field<QRadioButton>(QStringLiteral("rbVat"))->isChecked();
    Field<QWidget>(Stng::SprzedVATMP)->setVisible(vat);
    Field<QWidget>(Stng::SprzedVATMarza)->setVisible(vat);
}

void TfrmKreator::updateNipWarning()
{
    const QString nip = Field<QLineEdit>(Stng::SprzedNIP)->text().trimmed();
    // Two leading letters other than PL mark a foreign number, to which the Polish checksum does
    // not apply. "DE123" gives no warning, while "PL123" and "123" go through IsValidNIP().
    const bool foreign = nip.size() >= 2 && nip.at(0).isLetter() && nip.at(1).isLetter() &&
                         !nip.startsWith(QLatin1String("PL"), Qt::CaseInsensitive);
    const bool bad = !nip.isEmpty() && !foreign && !IsValidNIP(nip);
    m_nipWarning->setText(bad ? QStringLiteral("Numer NIP jest nieprawidłowy (błędna cyfra kontrolna).")
                              : QString());
    m_nipWarning->setVisible(bad);
    // A lookup needs a number that can be normalised. This line also brings the button back after
    // a lookup, through lookupDone(). An edit during a lookup can enable it early; the serial in
    // lookup() then keeps the newest answer.
    m_lookupButton->setEnabled(!NormaliseWlNip(nip).isEmpty());
}

// Formats the number a new row would give today with the texts now in the fields. Nothing is
// stored, and a kind the wizard has no row for gives an empty string.
QString TfrmKreator::NumberPreview(int dokTyp) const
{
    for (const TSchemeEdit& e : m_schemes)
        if (e.DokTyp == dokTyp) {
            // Starts from a new row, so the preview does not take the position of an existing
            // scheme's counter into account.
            TNumerRow row = TNumberingList::NewRow(m_env.Today);
            row.dok_typ = dokTyp;
            row.prefix = e.Prefix->text();
            row.sufix = e.Sufix->text();
            row.size = e.Size->value();
            return row.FormatNumer(m_env.Today);
        }
    return {};
}

// One edit refreshes every row, so the same slot serves the fields of all kinds.
void TfrmKreator::updatePreviews()
{
    for (const TSchemeEdit& e : m_schemes)
        e.Preview->setText(NumberPreview(e.DokTyp));
}

// The fields are looked up as QWidget because one is a combo box and the others are line edits.
// Their contents stay when they are disabled.
void TfrmKreator::updateKsef()
{
    const bool on = Field<QCheckBox>(QStringLiteral("cbKsef"))->isChecked();
    for (const char* n : {Stng::KsefSrodowisko, Stng::KsefNip, "edKsefToken"})
        Field<QWidget>(QLatin1String(n))->setEnabled(on);
}

// ---------------------------------------------------------------------------------------------
// Navigation

void TfrmKreator::Next()
{
    // On the last page the button finishes the wizard. The dialog closes only if Finish()
    // succeeded; otherwise it stays open with the entries in place.
    const int p = m_pages->currentIndex();
    if (p == Koniec) {
        if (Finish())
            accept();
        return;
    }
    // The context of the e-invoice system is the seller's NIP unless another is typed.
    if (p == Sprzedawca) {
        // Done on leaving the seller page, so the number is there before the KSeF page is shown. A
        // context that is already filled in is kept, even if the seller's NIP was changed later.
        QLineEdit* ctx = Field<QLineEdit>(Stng::KsefNip);
        if (ctx->text().trimmed().isEmpty())
            ctx->setText(NormaliseWlNip(Field<QLineEdit>(Stng::SprzedNIP)->text()));
    }
    m_pages->setCurrentIndex(p + 1);
    updateButtons();
}

// Going back saves and checks nothing; the controls keep their values. The test keeps the index
// from going below 0.
void TfrmKreator::Back()
{
    const int p = m_pages->currentIndex();
    if (p > 0)
        m_pages->setCurrentIndex(p - 1);
    updateButtons();
}

// Both accept() and reject() end here, so a pending lookup is stopped however the dialog is
// closed.
void TfrmKreator::done(int result)
{
    // An answer still on its way must not fill a closed window.
    ++m_lookupSerial;
    // The serial was raised before the abort, so a callback set off by the abort itself is already
    // outdated and is ignored. The client does not exist until the first lookup.
    if (m_whiteList)
        m_whiteList->client().abortAll();
    QDialog::done(result);
}

// ---------------------------------------------------------------------------------------------
// "Pobierz dane"

void TfrmKreator::lookup()
{
    const QString nip = Field<QLineEdit>(Stng::SprzedNIP)->text();
    // The client is made at the first lookup and kept for later ones. Creating it can throw, and
    // the message then goes to the status line while m_whiteList stays empty, so the next click
    // tries again.
    if (!m_whiteList) {
        try {
            m_whiteList = std::make_unique<TWhiteListClient>(m_env.WhiteListBase);
        } catch (const KvError& e) {
            m_lookupStatus->setText(e.message());
            return;
        }
        // Certificates, timeout and cache are set once, when the client is created; later changes
        // to m_env would not reach it.
        m_whiteList->client().setExtraCaCertificates(m_env.ExtraCa);
        m_whiteList->client().setTimeout(m_env.TimeoutMs);
        m_whiteList->setCacheFile(m_env.WhiteListCache);
    }
    m_lookupButton->setEnabled(false);
    m_lookupStatus->setText(QStringLiteral("Pobieranie danych z wykazu podatników VAT..."));
    // The callback keeps its own copy of the number. A newer lookup or done() raises
    // m_lookupSerial, and the older answer no longer matches.
    const int serial = ++m_lookupSerial;
    m_whiteList->search(nip, m_env.Today, [this, serial](const TWlResult& r) {
        if (serial != m_lookupSerial)
            return;
        lookupDone(r);
    });
}

// Puts the answer into the seller's fields, replacing what was typed there, except for an account
// already entered. An active or exempt status also sets the VAT choice; any other status leaves it
// as it was.
void TfrmKreator::lookupDone(const TWlResult& r)
{
    // lookup() disabled the button; this enables it again according to the number now in the box,
    // whether or not the list answered.
    updateNipWarning();
    // The fields stay untouched, so a failed lookup does not cost the user what was typed.
    if (!r.Answered()) {
        m_lookupStatus->setText(r.Message + QStringLiteral(" Dane można wpisać samodzielnie."));
        return;
    }
    QString text = QStringLiteral("Wynik: %1").arg(WlStatusCaption(r.Status));
    if (!r.RequestId.isEmpty())
        text += QStringLiteral(" (identyfikator zapytania: %1, %2)").arg(r.RequestId, r.RequestDateTime);
    m_lookupStatus->setText(text);
    // The list can answer without having a subject to show; the status text is then the whole
    // result.
    if (!r.Subject)
        return;
    const TWlSubject& s = *r.Subject;
    Field<QLineEdit>(Stng::SprzedNazwa)->setText(s.Name);
    // The working address is preferred and the residence address is the fallback when that is
    // empty. The list gives one text, which is split for the separate boxes.
    const TWlAddress a = SplitWlAddress(s.WorkingAddress.isEmpty() ? s.ResidenceAddress : s.WorkingAddress);
    Field<QLineEdit>(Stng::SprzedUlica)->setText(a.Street);
    Field<QLineEdit>(Stng::SprzedNrDomu)->setText(a.House);
    Field<QLineEdit>(Stng::SprzedNrLokalu)->setText(a.Flat);
    Field<QLineEdit>(Stng::SprzedKodPocztowy)->setText(a.PostCode);
    Field<QLineEdit>(Stng::SprzedMiejscowosc)->setText(a.City);
    QLineEdit* konto = Field<QLineEdit>(QStringLiteral("edKonto"));
    // Takes the first account of the list, and just when the box is empty, as the user may have
    // chosen another one.
    if (konto->text().trimmed().isEmpty() && !s.AccountNumbers.isEmpty())
        konto->setText(s.AccountNumbers.first());
    // The list knows only payers; its answer decides the taxpayer page too.
    if (r.Status == TWlStatus::Active)
        Field<QRadioButton>(QStringLiteral("rbVat"))->setChecked(true);
    else if (r.Status == TWlStatus::Exempt)
        Field<QRadioButton>(QStringLiteral("rbNoVat"))->setChecked(true);
}

// ---------------------------------------------------------------------------------------------
// Finishing

QString TfrmKreator::composedAddress() const
{
    // Builds the address as up to two lines from the separate fields. Street "S", house 5, flat 2,
    // code "C" and city "M" give "S 5/2" and "C M".
    const auto text = [this](const char* n) { return Field<QLineEdit>(QLatin1String(n))->text().trimmed(); };
    const QString street = text(Stng::SprzedUlica);
    const QString house = text(Stng::SprzedNrDomu);
    const QString flat = text(Stng::SprzedNrLokalu);
    const QString city = text(Stng::SprzedMiejscowosc);
    QString number = house;
    if (!flat.isEmpty())
        number += QLatin1Char('/') + flat;
    // A village without streets is written with its house number.
    QString first = street.isEmpty() ? city : street;
    if (!number.isEmpty())
        first += QLatin1Char(' ') + number;
    const QString code = text(Stng::SprzedKodPocztowy);
    // With a postal code the second line is code and city. Without one it is the city, unless
    // there is no street either: the city then already stands in the first line and would appear
    // twice.
    const QString second = !code.isEmpty()    ? (code + QLatin1Char(' ') + city).trimmed()
                           : street.isEmpty() ? QString()
                                              : city;
    QStringList lines;
    // Empty parts are left out, so the result has no blank lines and is empty when nothing was
    // entered.
    for (const QString& l : {first.trimmed(), second})
        if (!l.isEmpty())
            lines << l;
    return lines.join(QStringLiteral("\r\n"));
}

// Makes the typed account the default one, reusing a dictionary row if the same account is there
// already. It uses DbMain without a test, so it may be called only when that exists, as Finish()
// does.
void TfrmKreator::storeBank()
{
    const QString konto = Field<QLineEdit>(QStringLiteral("edKonto"))->text().trimmed();
    // An empty account field changes nothing: a default account set earlier stays the default.
    if (konto.isEmpty() || !m_env.Db.isOpen())
        return;
    const QString bank = Field<QLineEdit>(QStringLiteral("edBank"))->text().trimmed();
    int id = -1;
    for (const TBankAccount& a : LoadBankAccounts(m_env.Db))
        if (digitsOnly(a.Konto) == digitsOnly(konto) && a.Bank == bank)
            id = a.Id;
    if (id < 0) {
        // The new row is named after the bank, cut to 40 characters, or gets a general name when
        // no bank was typed.
        const QString name = bank.isEmpty() ? QStringLiteral("Rachunek firmowy") : bank.left(40);
        const QVariantList values{name, bank, konto};
        CheckDictRow(TDictKind::Bank, values);
        id = SaveDictRow(m_env.Db, TDictKind::Bank, QVariant(), values).toInt();
    }
    // Filled just to let DokText() compose the text for documents, so the setting has the same
    // form whether the row was found or newly added.
    TBankAccount a;
    a.Bank = bank;
    a.Konto = konto;
    m_env.DbMain->SetInt(Stng::DokKontoBankoweId, id);
    m_env.DbMain->SetStr(Stng::DokKontoBankowe, a.DokText());
}

// Brings the first scheme of each kind in line with the page. The database is read again here, so
// the rows compared are the current ones and not those seen by Fill().
void TfrmKreator::storeNumbering()
{
    if (!m_env.Db.isOpen())
        return;
    TNumbering numbering(m_env.Db);
    numbering.Refresh();
    for (const TSchemeEdit& e : m_schemes) {
        const TNumerRow* found = numbering.FirstOfType(e.DokTyp);
        TNumerRow row = found ? *found : TNumberingList::NewRow(m_env.Today);
        // A scheme that was not changed is not written. A kind without any scheme is always
        // inserted, even if the user left the suggested values alone.
        if (found && row.prefix == e.Prefix->text() && row.sufix == e.Sufix->text() &&
            row.size == e.Size->value())
            continue;
        // Just these three values are replaced; an existing row keeps its symbol, description and
        // other fields, because row is a copy of it.
        row.prefix = e.Prefix->text();
        row.sufix = e.Sufix->text();
        row.size = e.Size->value();
        if (found) {
            numbering.Update(row);
        } else {
            row.dok_typ = e.DokTyp;
            // A new scheme needs its kind and a symbol, which are not asked for on the page.
            row.symbol = AutoNumerSymbol(e.DokTyp);
            row.opis = QString();
            numbering.Insert(row);
        }
    }
}

bool TfrmKreator::Finish()
{
    // Stores all pages and returns true if the wizard may close. Settings are first set in memory,
    // then the database rows are committed, then the settings are saved, and the program settings
    // come last.
    TVariableList* db = m_env.DbMain;
    const auto text = [this](const char* n) { return Field<QLineEdit>(QLatin1String(n))->text().trimmed(); };
    const bool ksef = Field<QCheckBox>(QStringLiteral("cbKsef"))->isChecked();
    const QString ctx = text(Stng::KsefNip);
    // Tested before anything is changed. An empty context is accepted, since the page may be
    // completed later, and with the KSeF box unticked the field is not examined.
    if (ksef && !ctx.isEmpty() && NormaliseWlNip(ctx).isEmpty()) {
        // Turns to the page with the wrong number before the message appears, so the user sees
        // which field it is about.
        m_pages->setCurrentIndex(Ksef);
        updateButtons();
        bsMessageDlg(QStringLiteral("NIP kontekstu KSeF jest nieprawidłowy (błędna cyfra kontrolna)."),
                     mtError, windowTitle(), mbOK, this);
        return false;
    }
    try {
        if (db) {
            const bool vat = Field<QRadioButton>(QStringLiteral("rbVat"))->isChecked();
            db->SetBool(Stng::SprzedVAT, vat);
            // Combined with the VAT choice, so that someone who is not a VAT payer does not keep a
            // tick from a hidden box.
            db->SetBool(Stng::SprzedVATMP,
                        vat && Field<QCheckBox>(Stng::SprzedVATMP)->isChecked());
            db->SetBool(Stng::SprzedVATMarza,
                        vat && Field<QCheckBox>(Stng::SprzedVATMarza)->isChecked());
            db->SetBool(Stng::ItfAllowForeignCurrency,
                        Field<QCheckBox>(Stng::ItfAllowForeignCurrency)->isChecked());
            db->SetBool(Stng::ItfAllowForeignLanguage,
                        Field<QCheckBox>(Stng::ItfAllowForeignLanguage)->isChecked());
            for (const char* n : {Stng::SprzedNIP, Stng::SprzedNazwa, Stng::SprzedUlica, Stng::SprzedNrDomu, Stng::SprzedNrLokalu,
                                  Stng::SprzedKodPocztowy, Stng::SprzedMiejscowosc, Stng::SprzedEmail, Stng::SprzedTelefon})
                db->SetStr(QLatin1String(n), text(n));
            db->SetStr(Stng::SprzedAdres, composedAddress());
            // The post office and the country are not on the wizard's pages, so they are filled in
            // when empty and otherwise left as they are.
            if (RememberedStr(db, QStringLiteral("SprzedPoczta")).isEmpty())
                db->SetStr(QStringLiteral("SprzedPoczta"), text(Stng::SprzedMiejscowosc));
            if (RememberedStr(db, Stng::SprzedKodKraju).isEmpty())
                db->SetStr(Stng::SprzedKodKraju, QStringLiteral("PL"));
            db->SetInt(Stng::SprzedUrzadSkarbowy,
                       Field<QComboBox>(Stng::SprzedUrzadSkarbowy)->currentData().toInt());
            // An unticked box does not erase anything: the environment, context and token stored
            // earlier remain.
            if (ksef) {
                db->SetInt(Stng::KsefSrodowisko,
                           Field<QComboBox>(Stng::KsefSrodowisko)->currentData().toInt());
                db->SetStr(Stng::KsefNip, NormaliseWlNip(ctx));
                const QString token = Field<QLineEdit>(QStringLiteral("edKsefToken"))->text().trimmed();
                // An empty field means no change, as the placeholder set in Fill() tells the user.
                if (!token.isEmpty())
                    db->SetStr(kTokenName, token);
            }
            if (m_env.Db.isOpen()) {
                // The bank account and the numbering belong together: if either throws, the block
                // is left without reaching Commit().
                TDbTransaction tr(m_env.Db, true);
                storeBank();
                storeNumbering();
                tr.Commit();
            }
            // Must follow storeBank(), which sets the default account in the same list; saving
            // earlier would leave that out.
            db->Save();
        }
        if (m_env.Program) {
            // Changed after the database settings were saved, so an error before this point leaves
            // the program settings as they were, in memory too.
            m_env.Program->AutoCreateDB = Field<QRadioButton>(QStringLiteral("rbAutoCreate"))->isChecked();
            m_env.Program->Save();
        }
    } catch (const KvError& e) {
        if (db)
            db->Load(); // what was not saved is not kept in memory either
        bsMessageDlg(QStringLiteral("Nie udało się zapisać ustawień. Treść błędu:\r\n") + e.message(),
                     mtError, windowTitle(), mbOK, this);
        return false;
    }
    return true;
}
