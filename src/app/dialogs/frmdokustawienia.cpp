/*
 * Runs a modal dialog that edits one document's settings and seller data. Execute fills the
 * controls from the document and waits; OK goes through accept, which calls Save to write the
 * values back, while cancelling leaves the document as it was. The two check lists are tied to
 * setting names by row number, so captions and names must stay in the same order. A setting the
 * document does not hold is shown disabled and is skipped on saving, so the dialog does not add
 * it. The seller's country code is the exception to the document's data: it is read from and
 * written to the main variable list.
 */
#include "app/dialogs/frmdokustawienia.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/docwindow/dokdialogenv.h"
#include "app/docwindow/frmdoktowary.h"
#include "document/countries.h"
#include "document/doksprzedazy.h"
#include "document/podmiot.h"
#include "document/settingnames.h"
#include "document/variablelist.h"
#include "document/vatrates.h"

namespace {

// Ticked means the setting is false.
const QString kInverted = Stng::DokDataZakDostAlwaysVisible;

// Each item adds itself to the end of the list that owns it, so row i is caption i. Fill and Save
// depend on this when they use the row number as an index into the setting names.
QListWidget* checkList(QWidget* parent, const char* name, const QStringList& captions)
{
    auto* l = new QListWidget(parent);
    l->setObjectName(QLatin1String(name));
    for (const QString& c : captions) {
        auto* item = new QListWidgetItem(c, l);
        // The flags are set as a whole, which leaves the captions neither editable nor draggable;
        // a moved row would be paired with another setting's name.
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    return l;
}

} // namespace

// Row i of the currency list stands for entry i here. A new setting needs its caption at the same
// position in the constructor, since Fill and Save index this list by row without a bounds check.
const QStringList& TfrmDokUstawienia::CurrencySettings()
{
    static const QStringList s{Stng::DokCurrEnableConvert, Stng::DokCurrencyInHeaders,
                               Stng::DokCurrPLNOnlyVAT, Stng::DokCurrConvertAll,
                               Stng::DokCurrConvertForce2};
    return s;
}

// Paired by position with the captions of the second list, 16 of each. The tenth entry is the
// inverted one: its caption speaks of hiding the date, while the setting keeps it visible.
const QStringList& TfrmDokUstawienia::OtherSettings()
{
    static const QStringList s{
        Stng::DokShowNettoBrutto,        Stng::DokDontShowEmptyPKWIU,
        Stng::DokShowSymbol,             Stng::DokShowWZ,
        Stng::DokShowKwotaSlownie,       Stng::DokShowUwagiWord,
        Stng::DokOrigCopyOff,            Stng::DokOrigCopyOff2013,
        Stng::DokDataZakDostSwitch,      kInverted,
        Stng::DokHideCurrencyInfoIfPLN,  Stng::DokShowKorDwaPodsumowania,
        Stng::DokAlwaysShowSignatures,   Stng::DokShowKalVEROFooter,
        Stng::DokParagonBezNabywcy,      Stng::DokKodKrajuWAdresie};
    return s;
}

// Builds the pages and connections only; the values come with Fill. dbMain may be null, in which
// case the country is neither loaded nor stored.
TfrmDokUstawienia::TfrmDokUstawienia(TVariableList* dbMain, QWidget* parent) : QDialog(parent), m_db(dbMain)
{
    setObjectName(QStringLiteral("frmDokUstawienia"));
    setWindowTitle(QStringLiteral("Ustawienia dokumentu"));
    m_pages = new QTabWidget(this);

    auto* general = new QWidget(m_pages);
    auto* g1 = new QGroupBox(QStringLiteral("Przeliczanie walut obcych na PLN"), general);
    m_waluty = checkList(g1, "lstWaluty",
                         {QStringLiteral("Włącz przeliczanie"), QStringLiteral("Oznaczenia walut w nagłówkach tabeli"),
                          QStringLiteral("Podatek VAT tylko w PLN"), QStringLiteral("Przelicz wszystkie kwoty"),
                          QStringLiteral("Zawsze zaokrąglaj do drugiego miejsca po przecinku")});
    // Limits the list to its five rows plus the frame at top and bottom and 4 spare pixels: rows
    // of 20 and a frame of 1 give 100 + 2 + 4 = 106. A sixth currency setting would need the
    // factor raised.
    m_waluty->setMaximumHeight(m_waluty->sizeHintForRow(0) * 5 + 2 * m_waluty->frameWidth() + 4);
    (new QVBoxLayout(g1))->addWidget(m_waluty);
    auto* g2 = new QGroupBox(QStringLiteral("Inne ustawienia dokumentów"), general);
    m_inne = checkList(g2, "lstInne",
                       {QStringLiteral("Pokazuj kolumny \"Wartość netto\" i \"Wartość brutto\" jednocześnie"),
                        QStringLiteral("Nie pokazuj kolumny PKWiU jeśli jest pusta"),
                        QStringLiteral("Pokazuj kolumnę \"Symbol\""), QStringLiteral("Pokazuj kolumnę \"WZ\""),
                        QStringLiteral("Pokazuj kwotę słownie"),
                        QStringLiteral("Pokazuj słowo \"Uwagi\" gdy wprowadzone zostały uwagi"),
                        QStringLiteral("Wyłącz napis \"oryginał/kopia\" na fakturach do 2012 roku"),
                        QStringLiteral("Wyłącz napis \"oryginał/kopia\" na fakturach od 2013 roku"),
                        QStringLiteral("Pokazuj \"Data zakończ. dostawy...\" zamiast \"Data sprzedaży\""),
                        QStringLiteral("Ukrywaj datę zakończenia dostawy gdy jest równa dacie wystawienia"),
                        QStringLiteral("Ukrywaj w nagłówku informację o walucie gdy wybrano PLN"),
                        QStringLiteral("Na dokumencie korygującym dwie tabele podsumowujące"),
                        QStringLiteral("Zawsze pokazuj pola na podpisy"),
                        QStringLiteral("Pokazuj stopkę programu kalVERO"), QStringLiteral("Paragon bez danych nabywcy"),
                        QStringLiteral("Pokazuj kod kraju w adresach")});
    (new QVBoxLayout(g2))->addWidget(m_inne);
    m_euStawka = new QComboBox(general);
    m_euStawka->setObjectName(QStringLiteral("cbxEuStawka"));
    m_pozwol = new QCheckBox(QStringLiteral("pozwól &wybrać"), general);
    m_pozwol->setObjectName(QStringLiteral("chkUserEuStawka"));
    // Letting the user choose the rate locks the fixed one. The isEnabled test makes the handler
    // do nothing when the document lacks the user-choice setting, so clearing the box in Fill does
    // not disturb the state already given to the rate box.
    connect(m_pozwol, &QCheckBox::toggled, this, [this](bool on) {
        if (m_pozwol->isEnabled())
            m_euStawka->setEnabled(!on && m_dok && m_dok->Stngs().Exists(Stng::DokDefEuStawka));
    });
    auto* eu = new QHBoxLayout;
    auto* euLabel = new QLabel(QStringLiteral("Faktury &EU wystawiaj ze stawką"), general);
    euLabel->setBuddy(m_euStawka);
    eu->addWidget(euLabel);
    eu->addWidget(m_euStawka);
    eu->addWidget(new QLabel(QStringLiteral("albo"), general));
    eu->addWidget(m_pozwol);
    eu->addStretch();
    auto* gv = new QVBoxLayout(general);
    gv->addWidget(g1);
    gv->addWidget(g2, 1);
    gv->addLayout(eu);
    m_pages->addTab(general, QStringLiteral("&Ogólne"));

    auto* seller = new QWidget(m_pages);
    m_nip = new QLineEdit(seller);
    m_nip->setObjectName(QStringLiteral("edtNIP"));
    m_kraj = new QComboBox(seller);
    m_kraj->setObjectName(QStringLiteral("cbxKraj"));
    m_kraj->addItems(CountryItems());
    m_nazwa = new QLineEdit(seller);
    m_nazwa->setObjectName(QStringLiteral("edtNazwa"));
    m_adres = new QPlainTextEdit(seller);
    m_adres->setObjectName(QStringLiteral("memAdres"));
    // Tab moves on to the next field instead of being typed into the address.
    m_adres->setTabChangesFocus(true);
    m_info = new QPlainTextEdit(seller);
    m_info->setObjectName(QStringLiteral("memInfo"));
    m_info->setTabChangesFocus(true);
    auto* form = new QFormLayout(seller);
    form->addRow(QStringLiteral("Identyfikator podatkowy (&NIP):"), m_nip);
    form->addRow(QStringLiteral("&Kraj:"), m_kraj);
    form->addRow(QStringLiteral("Na&zwa (lub imię i nazwisko):"), m_nazwa);
    form->addRow(QStringLiteral("&Adres (siedziba):"), m_adres);
    form->addRow(QStringLiteral("&Informacja o sprzedawcy:"), m_info);
    m_pages->addTab(seller, QStringLiteral("&Sprzedawca"));

    auto* b = OkCancelButtons(this);
    InstallHelp(this, &Hooks, QStringLiteral("UstawieniaDokumentu"), b);
    auto* main = new QVBoxLayout(this);
    main->addWidget(m_pages);
    main->addWidget(b);
    resize(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 85, fontMetrics().height() * 34);
}

// Loads the controls from the document. With null they keep their former contents, but Save then
// does nothing because m_dok is null too.
void TfrmDokUstawienia::Fill(TDokSprzedazy* dok)
{
    // Must come before the controls are filled: setChecked below can fire the toggled handler,
    // which reads m_dok.
    m_dok = dok;
    if (!dok)
        return;
    m_pages->setCurrentIndex(0);
    const TMemorySettings& s = dok->Stngs();
    auto fillList = [&](QListWidget* list, const QStringList& names) {
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            const bool held = s.Exists(names[i]);
            item->setFlags(held ? (item->flags() | Qt::ItemIsEnabled) : (item->flags() & ~Qt::ItemIsEnabled));
            // A setting that is not held shows unticked, the inverted one included. When held, the
            // inverted setting reads the other way round: false gives a tick, true gives none.
            const bool v = held && (names[i] == kInverted ? !s.GetBool(names[i]) : s.GetBool(names[i]));
            item->setCheckState(v ? Qt::Checked : Qt::Unchecked);
        }
    };
    fillList(m_waluty, CurrencySettings());
    fillList(m_inne, OtherSettings());
    m_euStawka->clear();
    // Rates are kept as the raw integer of Money, so the search below compares integers and not
    // doubles.
    for (const TVatRateRow& r : VatRates().Rows())
        m_euStawka->addItem(RateCaption(r), QVariant::fromValue<qlonglong>(r.Stawka.raw()));
    const bool hasRate = s.Exists(Stng::DokDefEuStawka);
    m_euStawka->setEnabled(hasRate);
    // The stored double goes through Money to get the same raw form as the item data. A rate
    // absent from the table gives -1, which leaves nothing selected.
    m_euStawka->setCurrentIndex(
        hasRate ? m_euStawka->findData(QVariant::fromValue<qlonglong>(
                      Money::fromReal(s.GetDouble(Stng::DokDefEuStawka)).raw()))
                : -1);
    const bool hasUser = s.Exists(Stng::DokUserEuStawka);
    // Enabled state is set before the tick because the toggled handler tests it.
    m_pozwol->setEnabled(hasUser);
    m_pozwol->setChecked(hasUser && s.GetBool(Stng::DokUserEuStawka));
    // toggled fires only on a change. If the box was already ticked from an earlier Fill, the
    // handler stays silent and the rate box, enabled a few lines above, has to be locked here.
    if (hasUser && m_pozwol->isChecked())
        m_euStawka->setEnabled(false);
    const TSprzedawca& seller = dok->Sprzedawca();
    m_nip->setText(seller.NIP());
    m_nazwa->setText(seller.Name());
    m_adres->setPlainText(seller.Address());
    m_info->setPlainText(seller.InfoText());
    // Only the first two characters are used to find the country item. A missing list or variable
    // gives an empty code, and a code without a matching item leaves the box with no selection.
    const QString kk = m_db && m_db->Exists(Stng::SprzedKodKraju) ? m_db->GetStr(Stng::SprzedKodKraju) : QString();
    m_kraj->setCurrentIndex(m_kraj->findText(CountryItem(kk.left(2))));
}

// Returns true only when the dialog was accepted, by which time the document is already updated. A
// null document returns false without showing anything.
bool TfrmDokUstawienia::Execute(TDokSprzedazy* dok)
{
    if (!dok)
        return false;
    PlaceDialog(this, Hooks);
    Fill(dok);
    const bool ok = exec() == QDialog::Accepted;
    // Called after OK and after Cancel alike, so the window's bounds are passed on whichever way
    // it was closed.
    if (Hooks.StoreBounds)
        Hooks.StoreBounds(this);
    return ok;
}

// Writes the controls back into the document given to the last Fill, which must still exist at
// this point.
void TfrmDokUstawienia::Save()
{
    if (!m_dok)
        return;
    TMemorySettings& s = m_dok->Stngs();
    auto saveList = [&](QListWidget* list, const QStringList& names) {
        for (int i = 0; i < list->count(); ++i) {
            // Same test as in Fill: a disabled row's empty tick is no value and must not be
            // written as false.
            if (!s.Exists(names[i]))
                continue;
            const bool ticked = list->item(i)->checkState() == Qt::Checked;
            // Reverses the inversion made in Fill: a ticked inverted row stores false, an unticked
            // one true.
            s.SetBool(names[i], names[i] == kInverted ? !ticked : ticked);
        }
    };
    saveList(m_waluty, CurrencySettings());
    saveList(m_inne, OtherSettings());
    if (s.Exists(Stng::DokDefEuStawka)) {
        // The raw integer from the item data becomes Money again and is stored as a double. This
        // happens even while the box is locked by the user-choice tick, so the shown rate is kept.
        const Money rate = m_euStawka->currentIndex() < 0 ? Money() : Money::fromRaw(m_euStawka->currentData().toLongLong());
        s.SetDouble(Stng::DokDefEuStawka, rate.toDouble());
    }
    if (s.Exists(Stng::DokUserEuStawka))
        s.SetBool(Stng::DokUserEuStawka, m_pozwol->isChecked());
    TSprzedawca& seller = m_dok->Sprzedawca();
    // The NIP and name lose surrounding blanks; the address and information text are stored as
    // typed, line breaks included.
    seller.SetNIP(m_nip->text().trimmed());
    seller.SetName(m_nazwa->text().trimmed());
    seller.SetAddress(m_adres->toPlainText());
    seller.SetInfoText(m_info->toPlainText());
    if (m_db) {
        // Turns the item's text back into a code; no selection stores an empty string. The value
        // must be set before the list is saved on the next line.
        m_db->SetStr(Stng::SprzedKodKraju, m_kraj->currentIndex() < 0 ? QString() : CountryCodeOfItem(m_kraj->currentText()));
        m_db->Save();
    }
}

// Saving comes before the base call, which ends exec, so Execute returns with the document already
// changed. Rejecting does not pass through here.
void TfrmDokUstawienia::accept()
{
    Save();
    QDialog::accept();
}
