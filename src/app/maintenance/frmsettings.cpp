/*
 * Builds a tabbed dialog that edits two stores at once: the program settings object and the
 * variable list of the open database, which may be null. Builder methods create the pages, name
 * each input after its setting and append a load/store pair to a shared list of bindings. The
 * constructor runs the loads once all pages exist, because change handlers look up widgets on
 * other pages by name. Applying first validates the fields, then runs the stores, saves both
 * stores and calls an optional callback. Without a database its fields show fallback values, stay
 * disabled and are not stored.
 */
#include "app/maintenance/frmsettings.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/widgets/ksefcheck.h"
#include "app/widgets/messagedlg.h"
#include "document/countries.h"
#include "document/kverror.h"
#include "document/settingnames.h"
#include "document/textutils.h"
#include "document/variablelist.h"
#include "document/vatrates.h"
#include "ksef/ksefclient.h"
#include "ksef/ksefenv.h"
#include "storage/settings.h"
#include "storage/settingscatalogue.h"
#include "masterdata/taxoffices.h"

namespace {

// Unpacks a colour number that keeps red in the lowest byte, then green, then blue. For example
// 9379840 is 0x8F2000, which gives red 0, green 32 and blue 143.
QColor colorOf(int colorRef)
{
    // The unsigned cast keeps the shifts free of sign extension, and the masks drop whatever the
    // top byte holds.
    const auto v = static_cast<quint32>(colorRef);
    return QColor(int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff));
}

// The inverse of colorOf: red 0, green 32, blue 143 gives 32 * 256 + 143 * 65536 = 9379840. The
// alpha channel is not kept, so a colour survives the round trip only as an opaque one.
int colorRefOf(const QColor& c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// Makes a text box whose height follows the font and may grow by one line at most. With a line
// spacing of 16 pixels, two lines give a minimum of 2 * 16 + 12 = 44 and a maximum of 60. The
// object name is what Field and the other lookups find it by.
QPlainTextEdit* textBox(const QString& name, QWidget* parent, int lines)
{
    auto* e = new QPlainTextEdit(parent);
    e->setObjectName(name);
    // Tab moves to the next field instead of typing a tab character into the text.
    e->setTabChangesFocus(true);
    const int h = e->fontMetrics().lineSpacing() * lines + 12;
    e->setMinimumHeight(h);
    e->setMaximumHeight(h + e->fontMetrics().lineSpacing());
    return e;
}

QString pictureFilter()
{
    // The pictures the print layout can draw.
    return QStringLiteral("Obrazy (*.jpg *.jpeg *.png *.bmp);;Wszystkie pliki (*)");
}

// A foreign VAT number (another country's two letters in front) is not checked as a NIP.
bool isForeignVatNumber(const QString& text)
{
    const QString t = text.trimmed();
    // The size test comes first because at() needs an existing index. "DE123" counts as foreign,
    // while "PL123" and a text with a digit among its first two characters do not and go on to the
    // NIP check. The prefix is compared in upper case, so "pl" is Polish too.
    return t.size() >= 2 && t.at(0).isLetter() && t.at(1).isLetter() && t.left(2).toUpper() != QLatin1String("PL");
}

// The chooser opens where the current picture is, else in the user's pictures.
QString startFolder(const QString& current)
{
    // Only the folder has to exist: after a picture was moved or deleted, the chooser still opens
    // where it used to be.
    if (!current.isEmpty() && QFileInfo(current).absoluteDir().exists())
        return QFileInfo(current).absolutePath();
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The system can name a pictures folder that was never created, hence the test and the home
    // folder as the last resort.
    return QDir(pictures).exists() ? pictures : QDir::homePath();
}

} // namespace

// The predefined colour sets. A set's position here is also its index in the "ColorSet" combo box,
// where "Własny" follows one past the last, at index 5 for these five sets. colorSetChosen and
// syncColorSet both rely on that match.
const std::vector<TfrmSettings::TColorSet>& TfrmSettings::ColorSets()
{
    // Built once, on the first call, so the returned reference and references to its elements stay
    // valid while the program runs. The colours are packed as colorOf expects: 24320 is 0x005F00,
    // a green of 95 without red or blue.
    static const std::vector<TColorSet> sets = {
        {"Standardowy", 0, 15724527, 0, false, 13619151},
        {"Zielony", 24320, 13627343, 0, true, 9416591},
        {"Niebieski", 9379840, 16768975, 0, true, 12558223},
        {"Czerwony", 8319, 13621503, 0, true, 9412543},
        {"Czarny", 0, 0, 16777215, false, 13619151},
    };
    return sets;
}

// Builds the pages and buttons, then fills the fields from both stores. A null dbMain is allowed:
// the database fields then show fallbacks and are disabled. The bindings refer directly to fields
// of the program settings, so those must stay alive as long as the dialog. The bank account
// callback may be empty.
TfrmSettings::TfrmSettings(TSettings& program, TVariableList* dbMain, QWidget* parent,
                           std::function<QList<TBankAccount>()> bankAccounts)
    : QDialog(parent), m_program(program), m_db(dbMain), m_bankAccounts(std::move(bankAccounts))
{
    setObjectName(QStringLiteral("TfrmSettings"));
    setWindowTitle(QStringLiteral("Ustawienia"));

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("Pages"));
    m_sellerPages = new QTabWidget(this);
    m_sellerPages->setObjectName(QStringLiteral("SellerPages"));
    // The build methods also append to m_bindings, so the order of these calls is the order in
    // which values are later loaded and stored.
    m_sellerPages->addTab(buildSellerBasic(), QStringLiteral("Dane podstawowe"));
    m_sellerPages->addTab(buildSellerDetails(), QStringLiteral("Szczegółowe"));
    m_sellerPages->addTab(buildSellerGraphics(), QStringLiteral("Grafika"));
    // The inner tabs sit in a plain widget that serves as the outer page. showField walks up
    // through both levels to bring a seller field into view.
    auto* sellerPage = new QWidget(this);
    auto* sl = new QVBoxLayout(sellerPage);
    sl->addWidget(m_sellerPages);
    m_pages->addTab(sellerPage, QStringLiteral("Sprzedawca"));
    m_pages->addTab(buildDocument(), QStringLiteral("Dokument"));
    m_pages->addTab(buildInterface(), QStringLiteral("Interfejs"));
    m_pages->addTab(buildDatabase(), QStringLiteral("Baza danych"));
    m_pages->addTab(buildLook(), QStringLiteral("Wygląd"));
    m_pages->addTab(buildMail(), QStringLiteral("Poczta"));
    m_pages->addTab(buildKsef(), QStringLiteral("KSeF"));

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = buttons->addButton(QStringLiteral("&Anuluj"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnAnuluj"));
    m_apply = buttons->addButton(QStringLiteral("&Zastosuj"), QDialogButtonBox::ApplyRole);
    m_apply->setObjectName(QStringLiteral("btnZastosuj"));
    // The OK button goes through the overridden accept, which closes the dialog only after a
    // successful Apply.
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmSettings::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmSettings::reject);
    // The result of Apply is not needed here, since the dialog stays open in either case and Apply
    // shows its own messages.
    connect(m_apply, &QPushButton::clicked, this, [this] { Apply(); });
    auto* help = buttons->addButton(QStringLiteral("Pomoc"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("btnPomoc"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    // The callback is tested at the click, not now, so the owner can set it after construction.
    // Without one the button does nothing.
    connect(help, &QPushButton::clicked, this, [this] {
        if (ShowHelp)
            ShowHelp(QStringLiteral("Ustawienia"));
    });

    auto* l = new QVBoxLayout(this);
    l->addWidget(m_pages, 1);
    l->addWidget(buttons);

    // Loading has to wait until all pages are built. Setting a value can fire updateNipWarning,
    // updateEnabling or syncColorSet, and these use widgets from several pages without checking
    // that they were found.
    for (const TBinding& b : m_bindings)
        b.load();
    // The three updates are called explicitly because loading does not always trigger them. A
    // check box that is loaded as false was already clear and emits no toggled signal, and
    // setButtonColor emits no signal of its own.
    syncColorSet();
    updateNipWarning();
    updateEnabling();
}

TfrmSettings::~TfrmSettings() = default;

// Searches the whole widget tree by object name, which for most inputs is the name of the setting,
// such as "LogoWidth". Returns null when no widget has that name.
QWidget* TfrmSettings::Field(const QString& name) const
{
    return findChild<QWidget*>(name);
}

// The label's text is the state itself: empty means that the number is accepted, and Apply tests
// the same label.
QString TfrmSettings::NipWarning() const
{
    return m_nipWarning->text();
}

// ---------------------------------------------------------------------------------------------
// Database values

namespace {

// A value of the database list, or the fallback for a missing, empty or mistyped item.
template <typename T>
T getOr(const TVariableList* list, const QString& name, T fallback, T (TVariableList::*get)(const QString&) const)
{
    // The list is tested first, so the function also serves a dialog opened without a database.
    if (!list || !list->Exists(name) || list->IsEmpty(name))
        return fallback;
    // The getter is passed as a member pointer, so one body serves all value types. An item of
    // another type makes the getter throw KvError, and the field then shows the fallback instead
    // of the dialog failing to open.
    try {
        return (list->*get)(name);
    } catch (const KvError&) {
        return fallback;
    }
}

// Sets the item only when the new value differs in type or bytes, so saving writes only what
// the user changed.
template <typename F>
void putIfChanged(TVariableList* list, const QString& name, F set)
{
    if (!list)
        return;
    // A trial item is filled by the same setter that defines the stored type, so the comparison
    // below covers exactly what would be written.
    TData value(name);
    set(value);
    const TData* old = list->Find(name);
    // Both type and bytes must match. An item holding the text "14" is rewritten when the new
    // value is the integer 14. A missing item is not equal to anything, so it is created even when
    // the field still shows its fallback.
    if (old && old->SType() == value.SType() && old->SData() == value.SData())
        return;
    // This changes the list only. Apply calls Save on the list after all bindings have been
    // stored.
    list->AddItemIfDoesntExists(name)->SetData(value.SType(), value.SData());
}

} // namespace

// Gives an empty string for a missing database or item, so callers cannot tell "not stored" from
// "stored as empty". The readers below work the same way, but let the caller choose the fallback.
QString TfrmSettings::dbStr(const QString& name) const
{
    return getOr(m_db, name, QString(), &TVariableList::GetStr);
}

bool TfrmSettings::dbBool(const QString& name, bool fallback) const
{
    return getOr(m_db, name, fallback, &TVariableList::GetBool);
}

int TfrmSettings::dbInt(const QString& name, int fallback) const
{
    // The fallback is converted to qint32 because getOr deduces its type from both the fallback
    // and the getter, and the two have to agree.
    return getOr(m_db, name, qint32(fallback), &TVariableList::GetInt);
}

double TfrmSettings::dbDouble(const QString& name, double fallback) const
{
    return getOr(m_db, name, fallback, &TVariableList::GetDouble);
}

// This and the next three methods differ only in the setter they pass, which fixes the type of the
// stored item. Without a database they do nothing.
void TfrmSettings::putStr(const QString& name, const QString& value)
{
    putIfChanged(m_db, name, [&](TData& d) { d.SetString(value); });
}

void TfrmSettings::putBool(const QString& name, bool value)
{
    putIfChanged(m_db, name, [&](TData& d) { d.SetBoolean(value); });
}

void TfrmSettings::putInt(const QString& name, int value)
{
    putIfChanged(m_db, name, [&](TData& d) { d.SetInteger(value); });
}

void TfrmSettings::putDouble(const QString& name, double value)
{
    putIfChanged(m_db, name, [&](TData& d) { d.SetDouble(value); });
}

// Makes a line edit tied to one text setting: the key serves as object name, for loading and for
// storing. The text is stored as typed. The lambdas keep a plain pointer to the widget, which its
// parent owns.
QLineEdit* TfrmSettings::dbLine(const QString& name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    // The trailing true marks a database value, and Apply skips such bindings when there is no
    // database.
    m_bindings.push_back({[this, e, name] { e->setText(dbStr(name)); }, [this, e, name] { putStr(name, e->text()); }, true});
    return e;
}

// Makes a check box tied to a yes/no setting, optionally showing its opposite. The comparison with
// inverted flips the value both ways: with inverted set, a stored true loads as a clear box, and
// ticking that box stores false.
QCheckBox* TfrmSettings::dbCheck(const QString& name, const QString& caption, QWidget* parent, bool inverted)
{
    // The fallback (for a list without the name) is the catalogue's default.
    const TSettingDef* def = FindSetting(TSettingStore::DbMain, name);
    // A name that the catalogue lacks, or one without a valid default, falls back to false. The
    // fallback is in terms of the stored value, so it is flipped along with it for an inverted
    // box.
    const bool fallback = def && def->Default.isValid() && def->Default.toBool();
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    m_bindings.push_back({[this, c, name, inverted, fallback] { c->setChecked(dbBool(name, fallback) != inverted); },
                          [this, c, name, inverted] { putBool(name, c->isChecked() != inverted); }, true});
    return c;
}

// Makes a check box tied to a field of the program settings. The lambdas keep a reference to the
// field, so it must outlive the dialog; a local variable must not be passed. The binding carries
// no database mark and is therefore stored even without a database.
QCheckBox* TfrmSettings::progCheck(const QString& name, const QString& caption, bool& field, QWidget* parent)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    m_bindings.push_back({[c, &field] { c->setChecked(field); }, [c, &field] { field = c->isChecked(); }});
    return c;
}

// ---------------------------------------------------------------------------------------------
// "Sprzedawca"

QWidget* TfrmSettings::buildSellerBasic()
{
    auto* page = new QWidget(this);
    auto* pl = new QVBoxLayout(page);
    auto* f = new QFormLayout;
    pl->addLayout(f);
    pl->addStretch(1);

    auto* name = textBox(Stng::SprzedNazwa, page, 2);
    auto* addr = textBox(Stng::SprzedAdres, page, 2);
    // Both boxes get the same kind of binding. The key is copied from the object name into a local
    // that the lambdas capture by value, since the loop variable is gone when they run.
    for (QPlainTextEdit* e : {name, addr}) {
        const QString n = e->objectName();
        m_bindings.push_back({[this, e, n] { e->setPlainText(dbStr(n)); },
                              [this, e, n] { putStr(n, e->toPlainText()); }, true});
    }
    f->addRow(QStringLiteral("Nazwa (imię i nazwisko):"), name);
    f->addRow(QStringLiteral("Adres (siedziba):"), addr);

    QLineEdit* nip = dbLine(Stng::SprzedNIP, page);
    // The label has to exist before the first text change of the number field, because
    // updateNipWarning writes into it.
    m_nipWarning = new QLabel(page);
    m_nipWarning->setObjectName(QStringLiteral("NipWarning"));
    m_nipWarning->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_nipWarning->setWordWrap(true);
    // The signal also fires when the stored number is loaded, so a wrong number is reported as
    // soon as the dialog opens.
    connect(nip, &QLineEdit::textChanged, this, &TfrmSettings::updateNipWarning);
    f->addRow(QStringLiteral("Numer VAT / NIP:"), nip);
    f->addRow(QString(), m_nipWarning);

    auto* info = textBox(QStringLiteral("SprzedInfo"), page, 3);
    // A new database prints nothing here: the hint says what the field is for.
    info->setPlaceholderText(QStringLiteral("W tym miejscu możesz zamieścić dowolną informację o swojej firmie."));
    m_bindings.push_back({[this, info] { info->setPlainText(dbStr(QStringLiteral("SprzedInfo"))); },
                          [this, info] { putStr(QStringLiteral("SprzedInfo"), info->toPlainText()); }, true});
    f->addRow(QStringLiteral("Informacja o sprzedawcy:"), info);
    f->addRow(QString(), dbCheck(QStringLiteral("SprzedPrintInfo"), QStringLiteral("Drukuj w dokumentach"), page));

    auto* vat = new QGroupBox(QStringLiteral("Podatek VAT"), page);
    auto* vl = new QVBoxLayout(vat);
    // Inverted, because the caption speaks of the exemption while the stored value is true for a
    // seller without it.
    QCheckBox* exempt = dbCheck(Stng::SprzedVAT, QStringLiteral("Zwolnienie z podatku VAT"), vat, true);
    vl->addWidget(exempt);
    vl->addWidget(dbCheck(Stng::SprzedVATMP, QStringLiteral("Mały podatnik (metoda kasowa)"), vat));
    vl->addWidget(dbCheck(Stng::SprzedVATMarza, QStringLiteral("Wystawiający faktury marża"), vat));
    // Ticking the exemption hides the two boxes added after it, see updateEnabling.
    connect(exempt, &QCheckBox::toggled, this, &TfrmSettings::updateEnabling);
    f->addRow(vat);
    f->addRow(QStringLiteral("Wystawił:"), dbLine(Stng::SprzedWystawil, page));
    return page;
}

QWidget* TfrmSettings::buildSellerDetails()
{
    auto* page = new QWidget(this);
    auto* pl = new QVBoxLayout(page);
    auto* f = new QFormLayout;
    pl->addLayout(f);
    pl->addStretch(1);
    f->addRow(QStringLiteral("REGON:"), dbLine(QStringLiteral("SprzedRegon"), page));

    auto* country = new QComboBox(page);
    country->setObjectName(Stng::SprzedKodKraju);
    // The blank entry keeps index 0, which the load below uses when it has no item to select.
    country->addItem(QString());
    country->addItems(CountryItems());
    country->setMaxVisibleItems(20);
    // Turns the stored code into the list's item text on loading and the item text back into a
    // code on storing. The stored code is trimmed and put in upper case first, so " pl " finds
    // Poland as well.
    m_bindings.push_back({[this, country] {
                              // Like every country picker, it offers Poland while nothing is stored.
                              QString code = dbStr(Stng::SprzedKodKraju).trimmed().toUpper();
                              // Only the field changes here, but the next Apply stores the code of
                              // the item shown, even if the user never touched it.
                              if (code.isEmpty())
                                  code = QStringLiteral("PL");
                              QString item = CountryItem(code);
                              if (item.isEmpty() && !code.isEmpty()) {
                                  // A code the list does not know is kept as it is.
                                  item = code;
                                  country->addItem(code);
                              }
                              country->setCurrentIndex(item.isEmpty() ? 0 : country->findText(item));
                          },
                          [this, country] {
                              // The current text is either a regular item or a bare code that the
                              // load added, and both pass through CountryCodeOfItem.
                              putStr(Stng::SprzedKodKraju, CountryCodeOfItem(country->currentText()));
                          },
                          true});
    f->addRow(QStringLiteral("Kraj:"), country);

    // Each pair is a setting name and its caption, in the order of the rows. A name given here is
    // also one that updateEnabling has to list, so that the field is disabled without a database.
    const std::pair<const char*, const char*> parts[] = {
        {"SprzedWojewodztwo", "Województwo:"}, {"SprzedPowiat", "Powiat:"},
        {"SprzedGmina", "Gmina:"},             {Stng::SprzedUlica, "Ulica:"},
        {Stng::SprzedNrDomu, "Nr domu:"},          {Stng::SprzedNrLokalu, "Nr lokalu:"},
        {Stng::SprzedMiejscowosc, "Miejscowość:"}, {Stng::SprzedKodPocztowy, "Kod pocztowy:"},
        {"SprzedPoczta", "Poczta:"},
    };
    // The captions hold Polish letters and are decoded as UTF-8, while the names go through as
    // Latin-1.
    for (const auto& [name, caption] : parts)
        f->addRow(QString::fromUtf8(caption), dbLine(QLatin1String(name), page));

    auto* office = new QComboBox(page);
    office->setObjectName(Stng::SprzedUrzadSkarbowy);
    // The code 0 stands for no choice. It is also the fallback for a setting that is not stored.
    office->addItem(QStringLiteral("(nie wybrano)"), 0);
    for (const TTaxOffice& t : TaxOffices())
        office->addItem(QString::fromUtf8(t.Name), t.Code);
    office->setMaxVisibleItems(20);
    m_bindings.push_back({[this, office] {
                              // The lookup goes by the code kept as item data, not by the name
                              // shown. findData returns -1 for a code that is not in the list, and
                              // the first entry is selected then.
                              const int i = office->findData(dbInt(Stng::SprzedUrzadSkarbowy, 0));
                              office->setCurrentIndex(i < 0 ? 0 : i);
                          },
                          [this, office] { putInt(Stng::SprzedUrzadSkarbowy, office->currentData().toInt()); },
                          true});
    f->addRow(QStringLiteral("Urząd skarbowy:"), office);
    f->addRow(QStringLiteral("E-mail:"), dbLine(Stng::SprzedEmail, page));
    f->addRow(QStringLiteral("Telefon:"), dbLine(Stng::SprzedTelefon, page));
    // The account new documents propose when their payment form names none.
    auto* bank = new QComboBox(page);
    bank->setObjectName(Stng::DokKontoBankoweId);
    // The accounts are read once, while the page is built, and the binding below keeps its own
    // copy. Accounts added while the dialog is open do not appear in it.
    QList<TBankAccount> accounts;
    if (m_bankAccounts) {
        try {
            accounts = m_bankAccounts();
        } catch (const KvError&) {
            // The table cannot be read: the stored choice is kept as it is.
        }
    }
    // The list is rebuilt on every load, so an extra item added for an unknown account does not
    // pile up. The accounts are captured by value because the local list ends with this method.
    m_bindings.push_back({[this, bank, accounts] {
                              bank->clear();
                              // The data -1 means that no particular account is chosen; it is also
                              // the fallback for a missing setting.
                              bank->addItem(QStringLiteral("< pierwsze z tabeli kont >"), -1);
                              for (const TBankAccount& a : accounts)
                                  bank->addItem(a.Nazwa + QStringLiteral(" - ") + a.Konto, a.Id);
                              const int stored = dbInt(Stng::DokKontoBankoweId, -1);
                              // An account that the list lacks stays selectable under its stored
                              // text, joined into one line. With accounts 1 and 2 read and 7
                              // stored, the item for 7 is added at index 3 and selected. This also
                              // covers a table that could not be read.
                              if (stored > 0 && bank->findData(stored) < 0)
                                  bank->addItem(dbStr(Stng::DokKontoBankowe).replace(QLatin1Char('\n'), QStringLiteral(" - ")),
                                                stored);
                              // A stored 0 matches no item and gets none added, so the first entry
                              // is shown and -1 is stored next time.
                              const int i = bank->findData(stored);
                              bank->setCurrentIndex(i < 0 ? 0 : i);
                          },
                          [this, bank, accounts] {
                              // Stores the id together with a text copy of the account. The text
                              // is what the load falls back on when the id is no longer in the
                              // table.
                              const int id = bank->currentData().toInt();
                              putInt(Stng::DokKontoBankoweId, id);
                              // If the chosen id is not among the accounts read, nothing matches
                              // and the stored text stays as it is, so the account can still be
                              // named next time.
                              for (const TBankAccount& a : accounts)
                                  if (a.Id == id)
                                      putStr(Stng::DokKontoBankowe, a.DokText());
                              // Without a particular account the old text must go too, or it would
                              // remain beside an id of -1.
                              if (id <= 0)
                                  putStr(Stng::DokKontoBankowe, QString());
                          },
                          true});
    f->addRow(QStringLiteral("Domyślne konto bankowe:"), bank);
    auto* note = new QLabel(QStringLiteral("Dane szczegółowe są używane w plikach JPK."), page);
    note->setWordWrap(true);
    f->addRow(note);
    return page;
}

// Builds a group with a path, two buttons and a preview for one picture setting. The path edit is
// the centre: the buttons only change its text, and its textChanged signal redraws the preview.
// The field reference is kept by the binding, so it must outlive the dialog. The buttons and
// preview get the name with a prefix, such as "btnChooseLogoFileName".
QWidget* TfrmSettings::picturePicker(const QString& name, const QString& caption, QString& field, QWidget* parent)
{
    auto* box = new QGroupBox(caption, parent);
    auto* g = new QGridLayout(box);
    auto* edit = new QLineEdit(box);
    edit->setObjectName(name);
    // With typing switched off, a new path comes in only through the chooser, which tests that the
    // picture can be read.
    edit->setReadOnly(true);
    auto* choose = new QPushButton(QStringLiteral("&Wybierz..."), box);
    choose->setObjectName(QStringLiteral("btnChoose") + name);
    auto* remove = new QPushButton(QStringLiteral("&Usuń"), box);
    remove->setObjectName(QStringLiteral("btnRemove") + name);
    auto* preview = new QLabel(box);
    preview->setObjectName(QStringLiteral("preview") + name);
    preview->setFixedSize(200, 110);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameShape(QFrame::StyledPanel);
    g->addWidget(edit, 0, 0, 1, 2);
    g->addWidget(choose, 1, 0);
    g->addWidget(remove, 1, 1);
    g->addWidget(preview, 0, 2, 3, 1);
    g->setRowStretch(2, 1);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(1, 1);

    // Redraws the preview from the current path. It captures the widget pointers by value, so the
    // signal connection and the binding can each hold a copy after this method returns.
    auto show = [edit, preview, remove] {
        const QString file = edit->text();
        remove->setEnabled(!file.isEmpty());
        if (file.isEmpty()) {
            preview->setPixmap(QPixmap());
            preview->setText(QStringLiteral("(brak)"));
            return;
        }
        // The picture is read afresh on every change, so a file deleted since the last session is
        // reported here instead of showing an old image.
        QImageReader reader(file);
        // Applies the orientation stored in the picture file, so that a turned photograph is shown
        // upright.
        reader.setAutoTransform(true);
        const QImage img = reader.read();
        if (img.isNull()) {
            preview->setPixmap(QPixmap());
            // Tells a file that exists but cannot be decoded from one that is gone.
            preview->setText(QFileInfo::exists(file) ? QStringLiteral("Nie można odczytać obrazu")
                                                     : QStringLiteral("Brak pliku"));
            return;
        }
        // Setting a text replaces whatever the label holds, so the text is emptied before the
        // pixmap is set and not after it.
        preview->setText(QString());
        // The picture is fitted into 194 x 104 pixels, the label's 200 x 110 less 6 each way, with
        // its proportions kept. A picture of 1940 x 520 becomes 194 x 52, and a small one is
        // enlarged.
        preview->setPixmap(QPixmap::fromImage(
            img.scaled(preview->size() - QSize(6, 6), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    };
    connect(edit, &QLineEdit::textChanged, box, show);
    // Clearing the edit emits textChanged, which updates the preview and disables this button.
    connect(remove, &QPushButton::clicked, edit, &QLineEdit::clear);
    // PictureFileName, when set, takes the place of the file dialog. It gets the same title and
    // filter and, like the dialog, returns an empty string to cancel.
    connect(choose, &QPushButton::clicked, this, [this, edit, caption] {
        const QString title = QStringLiteral("Wybierz obraz: ") + caption;
        const QString file = PictureFileName
                                 ? PictureFileName(title, pictureFilter())
                                 : QFileDialog::getOpenFileName(this, title, startFolder(edit->text()), pictureFilter());
        // Cancelling keeps the picture chosen before.
        if (file.isEmpty())
            return;
        // The path is accepted only if an image reader recognises the file, because the filter
        // also offers all files. On failure the previous path stays.
        if (QImageReader(file).canRead()) {
            edit->setText(file);
            return;
        }
        bsMessageDlg(QStringLiteral("Nie można odczytać obrazu z pliku:\r\n%1").arg(file), mtError, QString(), mbOK, this);
    });
    // The preview is redrawn explicitly after loading. An empty path does not change a new edit,
    // so no signal would come, and the "(brak)" text and the disabled remove button would be
    // missing.
    m_bindings.push_back({[edit, &field, show] {
                              edit->setText(field);
                              show();
                          },
                          [edit, &field] { field = edit->text(); }});
    return box;
}

// These values belong to the program settings, not to the database, so the page stays usable when
// no database is open.
QWidget* TfrmSettings::buildSellerGraphics()
{
    auto* page = new QWidget(this);
    auto* l = new QVBoxLayout(page);
    l->addWidget(picturePicker(QStringLiteral("LogoFileName"), QStringLiteral("Logo"), m_program.LogoFileName, page));
    auto* widthRow = new QHBoxLayout;
    auto* width = new QSpinBox(page);
    width->setObjectName(QStringLiteral("LogoWidth"));
    // The spin box holds its value within this range on loading too: a stored 200 is shown as 190,
    // and Apply then stores 190.
    width->setRange(5, 190);
    width->setSuffix(QStringLiteral(" mm"));
    m_bindings.push_back({[this, width] { width->setValue(m_program.LogoWidth); },
                          [this, width] { m_program.LogoWidth = width->value(); }});
    auto* wl = new QLabel(QStringLiteral("Szerokość logo sprzedawcy:"), page);
    wl->setBuddy(width);
    widthRow->addWidget(wl);
    widthRow->addWidget(width);
    widthRow->addStretch(1);
    l->addLayout(widthRow);
    l->addWidget(picturePicker(QStringLiteral("BGFileName"), QStringLiteral("Tło"), m_program.BGFileName, page));
    l->addWidget(picturePicker(QStringLiteral("SignFileName"), QStringLiteral("Podpis"), m_program.SignFileName, page));
    l->addStretch(1);
    return page;
}

// ---------------------------------------------------------------------------------------------
// "Dokument"

QWidget* TfrmSettings::buildDocument()
{
    auto* page = new QWidget(this);
    auto* outer = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    auto* f = new QFormLayout;
    f->addRow(QStringLiteral("Miejsce wystawienia:"), dbLine(Stng::DokMiejsceWyst, page));

    auto* form = new QComboBox(page);
    form->setObjectName(QStringLiteral("DokFormaPlatnosci"));
    // The two items are only suggestions. The user can type another form of payment, which is
    // stored without surrounding spaces.
    form->setEditable(true);
    form->addItems({QStringLiteral("gotówka"), QStringLiteral("przelew")});
    m_bindings.push_back({[this, form] { form->setCurrentText(dbStr(QStringLiteral("DokFormaPlatnosci"))); },
                          [this, form] { putStr(QStringLiteral("DokFormaPlatnosci"), form->currentText().trimmed()); },
                          true});
    f->addRow(QStringLiteral("Forma płatności:"), form);

    auto* term = new QSpinBox(page);
    term->setObjectName(QStringLiteral("DokTerminPlatnosci"));
    term->setRange(0, 999);
    term->setSuffix(QStringLiteral(" dni"));
    // This text replaces the number at the lowest value, so 0 days reads as no payment date.
    term->setSpecialValueText(QStringLiteral("bez terminu"));
    // 14 days are offered while the database holds no value.
    m_bindings.push_back({[this, term] { term->setValue(dbInt(QStringLiteral("DokTerminPlatnosci"), 14)); },
                          [this, term] { putInt(QStringLiteral("DokTerminPlatnosci"), term->value()); }, true});
    f->addRow(QStringLiteral("Termin płatności:"), term);
    f->addRow(QString(), dbCheck(QStringLiteral("DokZaplaconoCalosc"), QStringLiteral("Zapłacono całość"), page));
    f->addRow(QStringLiteral("Stała uwaga:"), dbLine(QStringLiteral("DokStalaUwaga"), page));
    left->addLayout(f);

    auto* eu = new QGroupBox(QStringLiteral("Faktury EU"), page);
    auto* el = new QHBoxLayout(eu);
    el->addWidget(new QLabel(QStringLiteral("Faktury EU wystawiaj ze stawką"), eu));
    auto* rate = new QComboBox(eu);
    rate->setObjectName(Stng::DokDefEuStawka);
    // Only enabled rates are offered. An item shows the description alone when the short name is
    // empty or equal to it, otherwise both: short name A with description B gives "A (B)". The
    // rate itself is kept as a number in the item data.
    for (const TVatRateRow& r : VatRates().Rows())
        if (r.Enabled)
            rate->addItem(r.Skrot.trimmed().isEmpty() || r.Skrot.trimmed() == r.Opis
                              ? r.Opis
                              : r.Skrot.trimmed() + QStringLiteral(" (") + r.Opis + QLatin1Char(')'),
                          r.Stawka.toDouble());
    // Selects the stored rate by its number. A rate that is no longer offered gets an item of its
    // own so that it is not lost: 0.22 is added as "22%" and selected.
    m_bindings.push_back({[this, rate] {
                              const double v = dbDouble(Stng::DokDefEuStawka, 0.0);
                              int i = rate->findData(v);
                              if (i < 0) {
                                  rate->addItem(QString::number(v * 100) + QLatin1Char('%'), v);
                                  i = rate->count() - 1;
                              }
                              rate->setCurrentIndex(i);
                          },
                          [this, rate] { putDouble(Stng::DokDefEuStawka, rate->currentData().toDouble()); },
                          true});
    el->addWidget(rate);
    el->addWidget(new QLabel(QStringLiteral("albo"), eu));
    QCheckBox* userRate = dbCheck(Stng::DokUserEuStawka, QStringLiteral("pozwól wybrać"), eu);
    el->addWidget(userRate);
    el->addStretch(1);
    // When the rate may be picked by the user, the fixed rate beside it is disabled, see
    // updateEnabling.
    connect(userRate, &QCheckBox::toggled, this, &TfrmSettings::updateEnabling);
    left->addWidget(eu);

    auto* cur = new QGroupBox(QStringLiteral("Przeliczanie walut obcych na PLN"), page);
    auto* cl = new QVBoxLayout(cur);
    QCheckBox* enable = dbCheck(Stng::DokCurrEnableConvert, QStringLiteral("Włącz przeliczanie"), cur);
    cl->addWidget(enable);
    cl->addWidget(dbCheck(Stng::DokCurrConvertAll, QStringLiteral("Przelicz wszystkie kwoty"), cur));
    QCheckBox* onlyVat = dbCheck(Stng::DokCurrPLNOnlyVAT, QStringLiteral("Podatek VAT tylko w PLN"), cur);
    cl->addWidget(onlyVat);
    QCheckBox* headers =
        dbCheck(Stng::DokCurrencyInHeaders, QStringLiteral("Oznaczenia walut w nagłówkach tabeli"), cur);
    cl->addWidget(headers);
    cl->addWidget(dbCheck(Stng::DokCurrConvertForce2,
                          QStringLiteral("Zawsze zaokrąglaj do drugiego miejsca po przecinku"), cur));
    // The four boxes that depend on conversion are enabled and disabled with this one.
    connect(enable, &QCheckBox::toggled, this, &TfrmSettings::updateEnabling);
    // VAT in PLN alone needs the currency named in the headings.
    connect(onlyVat, &QCheckBox::clicked, headers, [headers](bool on) {
        // clicked comes from the user's action, not from setChecked, so loading the stored values
        // leaves the headings box alone. Clearing this box does not clear the other one.
        if (on)
            headers->setChecked(true);
    });
    left->addWidget(cur);
    left->addStretch(1);
    outer->addLayout(left, 1);

    auto* other = new QGroupBox(QStringLiteral("Inne ustawienia dokumentów"), page);
    auto* ol = new QVBoxLayout(other);
    // Each row is a setting name, its caption and whether the box shows the opposite of the stored
    // value. The one inverted row has a caption about hiding a date, while its setting says that
    // the date is always visible; ticking it stores false.
    const std::tuple<const char*, const char*, bool> checks[] = {
        {Stng::DokShowNettoBrutto, "Pokazuj kolumny \"Wartość netto\" i \"Wartość brutto\" jednocześnie", false},
        {Stng::DokDontShowEmptyPKWIU, "Nie pokazuj kolumny PKWiU jeśli jest pusta", false},
        {Stng::DokShowSymbol, "Pokazuj kolumnę \"Symbol\"", false},
        {Stng::DokShowWZ, "Pokazuj kolumnę \"WZ\"", false},
        {Stng::DokShowKwotaSlownie, "Pokazuj kwotę słownie", false},
        {Stng::DokShowUwagiWord, "Pokazuj słowo \"Uwagi\" gdy wprowadzone zostały uwagi", false},
        {Stng::DokOrigCopyOff, "Wyłącz napis \"oryginał/kopia\" na fakturach do 2012 roku", false},
        {Stng::DokOrigCopyOff2013, "Wyłącz napis \"oryginał/kopia\" na fakturach od 2013 roku", false},
        {Stng::DokDataZakDostSwitch, "Pokazuj \"Data zakończ. dostawy...\" zamiast \"Data sprzedaży\"", false},
        {Stng::DokDataZakDostAlwaysVisible, "Ukrywaj datę zakończenia dostawy gdy jest równa dacie wystawienia", true},
        {Stng::DokHideCurrencyInfoIfPLN, "Ukrywaj w nagłówku informację o walucie gdy wybrano PLN", false},
        {Stng::DokShowKorDwaPodsumowania, "Na dokumencie korygującym dwie tabele podsumowujące", false},
        {Stng::DokAlwaysShowSignatures, "Zawsze pokazuj pola na podpisy", false},
        {Stng::DokShowKalVEROFooter, "Pokazuj stopkę programu kalVERO", false},
        {Stng::DokParagonBezNabywcy, "Paragon bez danych nabywcy", false},
        {Stng::DokKodKrajuWAdresie, "Pokazuj kod kraju w adresach", false},
    };
    for (const auto& [name, caption, inverted] : checks)
        ol->addWidget(dbCheck(QLatin1String(name), QString::fromUtf8(caption), other, inverted));
    ol->addStretch(1);
    outer->addWidget(other, 1);
    return page;
}

// ---------------------------------------------------------------------------------------------
// "Interfejs"

QWidget* TfrmSettings::buildInterface()
{
    auto* page = new QWidget(this);
    auto* l = new QVBoxLayout(page);
    auto* click = new QGroupBox(QStringLiteral("Podwójne kliknięcie na podglądzie dokumentu"), page);
    auto* kl = new QVBoxLayout(click);
    auto* choice = new QComboBox(click);
    choice->setObjectName(QStringLiteral("ItfDocDblClick"));
    // The position of the chosen item is the stored value, so reordering these items would change
    // the meaning of settings already saved.
    choice->addItems({QStringLiteral("dodaje nowy towar"), QStringLiteral("otwiera listę towarów dokumentu"),
                      QStringLiteral("otwiera dane dokumentu")});
    m_bindings.push_back({[this, choice] {
                              // A number outside the list, such as 3 or -1, is shown as the first
                              // item.
                              const int v = dbInt(QStringLiteral("ItfDocDblClick"), 0);
                              choice->setCurrentIndex(v >= 0 && v < choice->count() ? v : 0);
                          },
                          [this, choice] { putInt(QStringLiteral("ItfDocDblClick"), choice->currentIndex()); }, true});
    kl->addWidget(choice);
    l->addWidget(click);

    auto* group = new QGroupBox(QStringLiteral("Zachowanie programu"), page);
    auto* gl = new QVBoxLayout(group);
    gl->addWidget(dbCheck(Stng::ItfAllowForeignCurrency, QStringLiteral("Korzystaj z obcych walut"), group));
    gl->addWidget(dbCheck(Stng::ItfAllowForeignLanguage, QStringLiteral("Korzystaj z obcych języków"), group));
    gl->addWidget(dbCheck(QStringLiteral("ItfAutoCreateNewDok"), QStringLiteral("Po uruchomieniu otwórz nowy dokument"), group));
    gl->addWidget(dbCheck(QStringLiteral("ItfAutoCloseMadeDok"), QStringLiteral("Zamykaj dokument po jego wystawieniu"), group));
    gl->addWidget(dbCheck(QStringLiteral("ItfShowDokTypeColors"),
                          QStringLiteral("Koloruj wiersze w tabeli dokumentów według rodzaju"), group));
    l->addWidget(group);
    l->addStretch(1);
    return page;
}

// ---------------------------------------------------------------------------------------------
// "Baza danych"

QWidget* TfrmSettings::buildDatabase()
{
    // All of this page edits the program settings except the storage box at the end, which belongs
    // to the database and is disabled without one.
    auto* page = new QWidget(this);
    auto* l = new QVBoxLayout(page);
    auto* add = new QGroupBox(QStringLiteral("Uzupełnianie bazy danych"), page);
    auto* al = new QVBoxLayout(add);
    al->addWidget(progCheck(QStringLiteral("AutoAddTowar"), QStringLiteral("Automatycznie umieszczaj nowy towar w bazie"),
                            m_program.AutoAddTowar, add));
    al->addWidget(progCheck(QStringLiteral("AutoAddKontrahent"),
                            QStringLiteral("Automatycznie umieszczaj nowego kontrahenta w bazie"), m_program.AutoAddKontrahent,
                            add));
    al->addWidget(progCheck(Stng::AutoAddOther,
                            QStringLiteral("Automatycznie umieszczaj w bazie nowe jednostki miar, formy płatności i waluty"),
                            m_program.AutoAddOther, add));
    l->addWidget(add);

    auto* backup = new QGroupBox(QStringLiteral("Kopie zapasowe"), page);
    auto* bl = new QGridLayout(backup);
    auto* interval = new QSpinBox(backup);
    interval->setObjectName(QStringLiteral("DbfRestrInterval"));
    interval->setRange(0, 365);
    interval->setSuffix(QStringLiteral(" dni"));
    // Shown in place of 0, the lowest value of the range.
    interval->setSpecialValueText(QStringLiteral("nigdy"));
    m_bindings.push_back({[this, interval] { interval->setValue(m_program.DbfRestrInterval); },
                          [this, interval] { m_program.DbfRestrInterval = interval->value(); }});
    auto* il = new QLabel(QStringLiteral("Przypominaj o kopii zapasowej przy zamykaniu programu co:"), backup);
    il->setBuddy(interval);
    bl->addWidget(il, 0, 0);
    bl->addWidget(interval, 0, 1);
    bl->addWidget(progCheck(QStringLiteral("DoNotAskForDbfRestructure"), QStringLiteral("Wykonuj kopie automatycznie (nie pytając)"),
                            m_program.DoNotAskForDbfRestructure, backup),
                  1, 0, 1, 2);
    bl->setColumnStretch(2, 1);
    l->addWidget(backup);

    auto* conn = new QGroupBox(QStringLiteral("Połączenie"), page);
    auto* cl = new QVBoxLayout(conn);
    cl->addWidget(progCheck(QStringLiteral("AutoCreateDB"), QStringLiteral("Automatycznie utwórz nową bazę danych"),
                            m_program.AutoCreateDB, conn));
    cl->addWidget(progCheck(QStringLiteral("NotifyIncorrectDBPath"), QStringLiteral("Powiadom o utracie dostępu do bazy danych"),
                            m_program.NotifyIncorrectDBPath, conn));
    l->addWidget(conn);

    auto* store = new QGroupBox(QStringLiteral("Magazyn"), page);
    auto* sl = new QVBoxLayout(store);
    // Uses a database binding, unlike the boxes above it, so the choice is kept per database.
    sl->addWidget(dbCheck(Stng::DbEnableStorage, QStringLiteral("Włącz magazyn"), store));
    l->addWidget(store);
    l->addStretch(1);
    return page;
}

// ---------------------------------------------------------------------------------------------
// "Wygląd"

void TfrmSettings::setButtonColor(QToolButton* b, int colorRef)
{
    // The property holds the colour as a number and is what syncColorSet, the chooser and the
    // binding read. The icon is only its picture, so a colour should be changed through this
    // method to keep the two together.
    b->setProperty("colorRef", colorRef);
    QPixmap swatch(40, 16);
    swatch.fill(colorOf(colorRef));
    b->setIcon(QIcon(swatch));
    b->setIconSize(swatch.size());
}

QToolButton* TfrmSettings::colorButton(const QString& name, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Opens the colour dialog on the button's current colour and stores the answer in the button.
    // The settings themselves change only when Apply runs the bindings.
    connect(b, &QToolButton::clicked, this, [this, b] {
        const QColor c = QColorDialog::getColor(colorOf(b->property("colorRef").toInt()), this, QStringLiteral("Wybierz kolor"));
        // Cancelling the dialog returns an invalid colour, and the old one stays.
        if (!c.isValid())
            return;
        setButtonColor(b, colorRefOf(c));
        // Called after the new colour is set, since it reads the colours back from the buttons.
        // Changing one colour of a set usually turns the choice to "Własny".
        syncColorSet();
    });
    return b;
}

// Copies the chosen set into the colour buttons and the shadow box. The combo box has no binding
// of its own, so these widgets are what gets stored.
void TfrmSettings::colorSetChosen(int index)
{
    // Ignores the index change that syncColorSet makes itself. The index of "Własny", one past the
    // last set, also ends here, so choosing it keeps the current colours.
    if (m_settingColors || index < 0 || index >= static_cast<int>(ColorSets().size()))
        return;
    const TColorSet& s = ColorSets()[static_cast<size_t>(index)];
    setButtonColor(findChild<QToolButton*>(QStringLiteral("LinesColor")), s.Lines);
    setButtonColor(findChild<QToolButton*>(QStringLiteral("HdrFillColor")), s.HdrFill);
    setButtonColor(findChild<QToolButton*>(QStringLiteral("HdrTextColor")), s.HdrText);
    // This can emit toggled, which runs syncColorSet while the shadow colour is still the old one.
    // Going from "Standardowy" to "Zielony", the combo box jumps to "Własny" at this point, and
    // the call at the end brings it back to "Zielony".
    findChild<QCheckBox*>(QStringLiteral("ShowShadows"))->setChecked(s.Shadows);
    setButtonColor(findChild<QToolButton*>(QStringLiteral("ShadowColor")), s.Shadow);
    syncColorSet();
}

// Shows the set the colours form, or "Własny" when they form none.
void TfrmSettings::syncColorSet()
{
    auto* combo = findChild<QComboBox*>(QStringLiteral("ColorSet"));
    // Reads a colour from its button. The four buttons and the shadow box must exist, so this
    // method can run only after buildLook.
    auto color = [this](const char* n) { return findChild<QToolButton*>(QLatin1String(n))->property("colorRef").toInt(); };
    const bool shadows = findChild<QCheckBox*>(QStringLiteral("ShowShadows"))->isChecked();
    // Starts from the index of "Własny", which stays if no set matches.
    int found = static_cast<int>(ColorSets().size()); // "Własny"
    for (size_t i = 0; i < ColorSets().size(); ++i) {
        const TColorSet& s = ColorSets()[i];
        // All five values must match. The shadow colour counts even when shadows are off, so
        // changing it alone turns "Standardowy" into "Własny".
        if (s.Lines == color("LinesColor") && s.HdrFill == color("HdrFillColor") && s.HdrText == color("HdrTextColor")
            && s.Shadows == shadows && s.Shadow == color("ShadowColor")) {
            found = static_cast<int>(i);
            break;
        }
    }
    // The flag keeps colorSetChosen from reacting to this change, which would write the colours
    // again and call back into this method.
    m_settingColors = true;
    combo->setCurrentIndex(found);
    m_settingColors = false;

    // A sample of a table heading in the chosen colours.
    if (auto* sample = findChild<QLabel*>(QStringLiteral("ColorSample"))) {
        const QColor fill = colorOf(color("HdrFillColor"));
        const QColor text = colorOf(color("HdrTextColor"));
        const QColor lines = colorOf(color("LinesColor"));
        const QColor shadow = colorOf(color("ShadowColor"));
        // All four places are filled in one pass. The shadow part comes last so that its 4 pixel
        // right and bottom borders override the 1 pixel border set before; without shadows it is
        // empty.
        sample->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid %3; %4 }")
                                  .arg(fill.name(), text.name(), lines.name(),
                                       shadows ? QStringLiteral("border-right: 4px solid %1; border-bottom: 4px solid %1;")
                                                     .arg(shadow.name())
                                               : QString()));
    }
}

QWidget* TfrmSettings::buildLook()
{
    auto* page = new QWidget(this);
    auto* outer = new QHBoxLayout(page);
    auto* left = new QFormLayout;

    // Makes a combo box whose position is the stored number, so the order of the items given below
    // must not change.
    auto combo = [&](const QString& name, const QStringList& items, qint32& field) {
        auto* c = new QComboBox(page);
        c->setObjectName(name);
        c->addItems(items);
        // A stored number outside the list selects the first item. Capturing the reference
        // parameter by reference binds to the settings field itself, so the lambdas stay valid
        // after this helper returns.
        m_bindings.push_back({[c, &field] { c->setCurrentIndex(field >= 0 && field < c->count() ? field : 0); },
                              [c, &field] { field = c->currentIndex(); }});
        return c;
    };
    left->addRow(QStringLiteral("Wzór dokumentu:"),
                 combo(QStringLiteral("DocTemplate"), {QStringLiteral("Wzór 1"), QStringLiteral("Wzór 2")}, m_program.DocTemplate));
    auto* dist = new QSpinBox(page);
    dist->setObjectName(QStringLiteral("ElementsDist"));
    dist->setRange(0, 25);
    dist->setSuffix(QStringLiteral(" mm"));
    m_bindings.push_back({[this, dist] { dist->setValue(m_program.ElementsDist); },
                          [this, dist] { m_program.ElementsDist = dist->value(); }});
    left->addRow(QStringLiteral("Odstęp między elementami:"), dist);
    left->addRow(QStringLiteral("Dokumenty dwujęzyczne:"),
                 combo(QStringLiteral("TranslationLayout"),
                       {QStringLiteral("Najpierw po polsku"), QStringLiteral("Najpierw w języku obcym")},
                       m_program.TranslationLayout));
    left->addRow(QStringLiteral("Wyrównanie w wierszach tabeli:"),
                 combo(QStringLiteral("RowAlignment"),
                       {QStringLiteral("Na górze"), QStringLiteral("Na środku"), QStringLiteral("Na dole")},
                       m_program.RowAlignment));
    left->addRow(QStringLiteral("Numeracja stron:"),
                 combo(QStringLiteral("PageNumbering"),
                       {QStringLiteral("W nagłówku"), QStringLiteral("W stopce"), QStringLiteral("Brak")},
                       m_program.PageNumbering));

    auto* font = new QComboBox(page);
    font->setObjectName(QStringLiteral("FontName"));
    // Editable, so a stored font that is not installed on this computer is still shown and kept.
    font->setEditable(true);
    font->addItems(QFontDatabase::families());
    m_bindings.push_back({[this, font] { font->setCurrentText(m_program.FontName); },
                          [this, font] {
                              const QString name = font->currentText().trimmed();
                              // An emptied field is ignored, and the font name stored before
                              // remains.
                              if (!name.isEmpty())
                                  m_program.FontName = name;
                          }});
    left->addRow(QStringLiteral("Czcionka:"), font);
    auto* size = new QSpinBox(page);
    size->setObjectName(QStringLiteral("FontSize"));
    size->setRange(5, 15);
    size->setSuffix(QStringLiteral(" pt"));
    m_bindings.push_back({[this, size] { size->setValue(m_program.FontSize); },
                          [this, size] { m_program.FontSize = size->value(); }});
    left->addRow(QStringLiteral("Podstawowy rozmiar czcionki:"), size);

    // Makes the field for one entry of the PageMargin array. The index is captured by value and
    // used for both loading and storing.
    auto margin = [&](const QString& name, int index) {
        auto* m = new QDoubleSpinBox(page);
        m->setObjectName(name);
        m->setRange(5, 60);
        m->setDecimals(1);
        m->setSuffix(QStringLiteral(" mm"));
        m_bindings.push_back({[this, m, index] { m->setValue(m_program.PageMargin[static_cast<size_t>(index)]); },
                              [this, m, index] { m_program.PageMargin[static_cast<size_t>(index)] = m->value(); }});
        return m;
    };
    // The top margin is entry 1 and the bottom margin entry 3. Entries 0 and 2 have no field here
    // and keep their values.
    left->addRow(QStringLiteral("Margines górny:"), margin(QStringLiteral("PageMarginTop"), 1));
    left->addRow(QStringLiteral("Margines dolny:"), margin(QStringLiteral("PageMarginBottom"), 3));
    outer->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto* layout = new QGroupBox(QStringLiteral("Układ"), page);
    auto* ll = new QVBoxLayout(layout);
    ll->addWidget(progCheck(QStringLiteral("EnvelopePrint"), QStringLiteral("Układ dopasowany do koperty z okienkiem"),
                            m_program.EnvelopePrint, layout));
    ll->addWidget(progCheck(QStringLiteral("FrameOverLogo"), QStringLiteral("Drukuj ramkę wokół logo"), m_program.FrameOverLogo,
                            layout));
    ll->addWidget(progCheck(QStringLiteral("PageHeaderOnFirst"), QStringLiteral("Nagłówek na pierwszej stronie"),
                            m_program.PageHeaderOnFirst, layout));
    ll->addWidget(progCheck(QStringLiteral("SellerOnRight"), QStringLiteral("Dane sprzedawcy po prawej stronie"),
                            m_program.SellerOnRight, layout));
    ll->addWidget(dbCheck(QStringLiteral("WyglWystawilZPrawej"), QStringLiteral("Podpis wystawiającego z prawej strony"), layout));
    right->addWidget(layout);

    auto* colors = new QGroupBox(QStringLiteral("Kolory"), page);
    auto* cf = new QFormLayout(colors);
    auto* set = new QComboBox(colors);
    set->setObjectName(QStringLiteral("ColorSet"));
    for (const TColorSet& s : ColorSets())
        set->addItem(QString::fromUtf8(s.Name));
    // Must stay the last item, because its index has to equal the number of sets.
    set->addItem(QStringLiteral("Własny"));
    cf->addRow(QStringLiteral("Zestaw kolorów:"), set);
    // Adds a colour row: a button, its binding and the caption. Loading goes through
    // setButtonColor so that the swatch and the number change together.
    auto colorRow = [&](const QString& name, const QString& caption, qint32& field) {
        QToolButton* b = colorButton(name, colors);
        m_bindings.push_back({[this, b, &field] { setButtonColor(b, field); },
                              [b, &field] { field = b->property("colorRef").toInt(); }});
        cf->addRow(caption, b);
    };
    colorRow(QStringLiteral("LinesColor"), QStringLiteral("Linie tabel:"), m_program.LinesColor);
    colorRow(QStringLiteral("HdrFillColor"), QStringLiteral("Tło nagłówków:"), m_program.HdrFillColor);
    colorRow(QStringLiteral("HdrTextColor"), QStringLiteral("Tekst nagłówków:"), m_program.HdrTextColor);
    QCheckBox* shadows = progCheck(QStringLiteral("ShowShadows"), QStringLiteral("Włącz cienie"), m_program.ShowShadows, colors);
    cf->addRow(QString(), shadows);
    colorRow(QStringLiteral("ShadowColor"), QStringLiteral("Kolor cieni:"), m_program.ShadowColor);
    auto* sample = new QLabel(QStringLiteral("  Lp.   Nazwa towaru   Ilość   Cena  "), colors);
    sample->setObjectName(QStringLiteral("ColorSample"));
    sample->setAlignment(Qt::AlignCenter);
    sample->setMinimumHeight(28);
    cf->addRow(QStringLiteral("Przykład:"), sample);
    // Connected after the items are added, because adding the first one already changes the
    // current index and would run colorSetChosen.
    connect(set, &QComboBox::currentIndexChanged, this, &TfrmSettings::colorSetChosen);
    // Shadows are part of a colour set, so switching them can change which set is shown as well as
    // the sample.
    connect(shadows, &QCheckBox::toggled, this, [this] {
        if (!m_settingColors)
            syncColorSet();
    });
    right->addWidget(colors);
    right->addStretch(1);
    outer->addLayout(right, 1);
    return page;
}

// ---------------------------------------------------------------------------------------------
// "Poczta"

QWidget* TfrmSettings::buildMail()
{
    auto* page = new QWidget(this);
    auto* l = new QVBoxLayout(page);
    auto* server = new QGroupBox(QStringLiteral("Serwer poczty wychodzącej (SMTP)"), page);
    auto* f = new QFormLayout(server);
    f->addRow(QStringLiteral("Adres serwera:"), dbLine(QStringLiteral("MailSMTPHost"), server));

    auto* port = new QLineEdit(server);
    port->setObjectName(QStringLiteral("MailSMTPPort"));
    // The validator limits what can be typed but lets the field be left empty, so Apply checks the
    // number again.
    port->setValidator(new QIntValidator(1, 65535, port));
    port->setMaximumWidth(port->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 16);
    // 587 is shown while no port is stored. Storing converts the text to a number, which relies on
    // the check that Apply makes beforehand.
    m_bindings.push_back({[this, port] { port->setText(QString::number(dbInt(QStringLiteral("MailSMTPPort"), 587))); },
                          [this, port] { putInt(QStringLiteral("MailSMTPPort"), port->text().trimmed().toInt()); }, true});
    f->addRow(QStringLiteral("Port:"), port);
    // A click on this box also replaces the port. Since clicked is not emitted on loading, a
    // stored port such as 2525 survives opening the dialog and is lost only when the user clicks
    // here.
    QCheckBox* tls = dbCheck(QStringLiteral("MailSMTPUseTLS"),
                             QStringLiteral("Bezpieczne połączenie z szyfrowaniem (SSL/TLS)"), server);
    // The usual port of each kind of connection.
    connect(tls, &QCheckBox::clicked, port,
            [port](bool on) { port->setText(on ? QStringLiteral("465") : QStringLiteral("587")); });
    f->addRow(QString(), tls);
    f->addRow(QStringLiteral("Użytkownik:"), dbLine(QStringLiteral("MailSMTPUser"), server));
    QLineEdit* pass = dbLine(QStringLiteral("MailSMTPPass"), server);
    pass->setEchoMode(QLineEdit::Password);
    f->addRow(QStringLiteral("Hasło:"), pass);
    l->addWidget(server);

    auto* sender = new QGroupBox(QStringLiteral("Nadawca"), page);
    auto* sf = new QFormLayout(sender);
    sf->addRow(QStringLiteral("Nazwa nadawcy:"), dbLine(QStringLiteral("MailFromName"), sender));
    sf->addRow(QStringLiteral("Adres e-mail nadawcy:"), dbLine(QStringLiteral("MailFromAddr"), sender));
    l->addWidget(sender);
    auto* note = new QLabel(QStringLiteral("Hasło jest przechowywane w zaszyfrowanym magazynie haseł bieżącego użytkownika, "
                                           "nie w bazie danych."),
                            page);
    note->setWordWrap(true);
    l->addWidget(note);
    l->addStretch(1);
    return page;
}

// "KSeF": the seller's contact data on e-invoices, the environment of the verification codes
// and the offline certificate that signs KOD II.

QWidget* TfrmSettings::buildKsef()
{
    auto* page = new QWidget(this);
    auto* l = new QVBoxLayout(page);
    // The seller's e-mail and telephone on the files are the seller page's (one field each, so
    // two copies never overwrite each other).
    auto* contact = new QGroupBox(QStringLiteral("Dane sprzedawcy na e-fakturze"), page);
    auto* cf = new QFormLayout(contact);
    auto* where = new QLabel(QStringLiteral("Adres e-mail i telefon sprzedawcy podaje się na stronie danych szczegółowych "
                                            "sprzedawcy."), contact);
    where->setWordWrap(true);
    cf->addRow(where);
    QLineEdit* basis = dbLine(QStringLiteral("KsefPodstawaZwolnienia"), contact);
    basis->setPlaceholderText(QStringLiteral("np. art. 43 ust. 1 pkt 29 ustawy o VAT"));
    // The limit applies to loaded text as well, so a longer stored text is cut to 256 characters.
    basis->setMaxLength(256);
    cf->addRow(QStringLiteral("Podstawa &zwolnienia z VAT:"), basis);
    l->addWidget(contact);

    auto* system = new QGroupBox(QStringLiteral("Krajowy System e-Faktur"), page);
    auto* sf = new QFormLayout(system);
    auto* env = new QComboBox(system);
    env->setObjectName(Stng::KsefSrodowisko);
    env->addItems({QStringLiteral("testowe"), QStringLiteral("przedprodukcyjne (demo)"), QStringLiteral("produkcyjne")});
    // The position is the stored value, and production, 2, is the fallback. A number outside the
    // list goes to the nearest end, so 7 becomes 2 and -1 becomes 0.
    m_bindings.push_back({[this, env] { env->setCurrentIndex(std::clamp(dbInt(Stng::KsefSrodowisko, 2), 0, 2)); },
                          [this, env] { putInt(Stng::KsefSrodowisko, env->currentIndex()); }, true});
    sf->addRow(QStringLiteral("Ś&rodowisko:"), env);
    QLineEdit* nip = dbLine(Stng::KsefNip, system);
    // The hint tells what an empty field means: checkKsefConnection then takes the number from the
    // seller page.
    nip->setPlaceholderText(QStringLiteral("NIP sprzedawcy"));
    sf->addRow(QStringLiteral("NIP kontekstu:"), nip);
    QLineEdit* token = dbLine(Stng::KsefToken, system);
    token->setEchoMode(QLineEdit::Password);
    sf->addRow(QStringLiteral("Token KSeF:"), token);
    sf->addRow(QString(), dbCheck(QStringLiteral("KsefSendAfterIssue"), QStringLiteral("Wysyłaj fakturę do KSeF po wystawieniu"), system));
    auto* check = new QPushButton(QStringLiteral("Sprawdź połączenie"), system);
    check->setObjectName(QStringLiteral("btnKsefCheck"));
    auto* result = new QLabel(system);
    result->setObjectName(QStringLiteral("lblKsefCheck"));
    result->setWordWrap(true);
    auto* checkRow = new QHBoxLayout;
    checkRow->addWidget(check);
    checkRow->addWidget(result, 1);
    sf->addRow(QString(), checkRow);
    connect(check, &QPushButton::clicked, this, [this] { checkKsefConnection(); });
    l->addWidget(system);

    auto* offline = new QGroupBox(QStringLiteral("Certyfikat KSeF typu Offline (kod QR „CERTYFIKAT”)"), page);
    auto* of = new QFormLayout(offline);
    // Adds a row with a path and a button that opens a file dialog. The path can also be typed by
    // hand, so Apply tests that the file exists. The button is named "btn" followed by the
    // setting's name.
    const auto fileRow = [&](const QString& name, const QString& caption, const QString& filter) {
        auto* row = new QWidget(offline);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        QLineEdit* e = dbLine(name, row);
        auto* browse = new QToolButton(row);
        browse->setObjectName(QStringLiteral("btn") + name);
        browse->setText(QStringLiteral("..."));
        // The caption and filter are captured by value because they are arguments that no longer
        // exist when the button is clicked.
        connect(browse, &QToolButton::clicked, this, [this, e, caption, filter] {
            // The dialog starts in the folder of the current path. Cancelling returns an empty
            // string and leaves the field as it is; a chosen path is shown with the platform's own
            // separators.
            const QString f = QFileDialog::getOpenFileName(this, caption, QFileInfo(e->text()).absolutePath(), filter);
            if (!f.isEmpty())
                e->setText(QDir::toNativeSeparators(f));
        });
        h->addWidget(e, 1);
        h->addWidget(browse);
        // The colon is added here because the caption without it is also the title of the file
        // dialog.
        of->addRow(caption + QLatin1Char(':'), row);
    };
    fileRow(Stng::KsefOfflineCertFile, QStringLiteral("Plik certyfikatu"),
            QStringLiteral("Certyfikaty (*.pem *.crt *.cer *.der);;Wszystkie pliki (*)"));
    fileRow(QStringLiteral("KsefOfflineKeyFile"), QStringLiteral("Plik klucza prywatnego"),
            QStringLiteral("Klucze (*.pem *.key);;Wszystkie pliki (*)"));
    QLineEdit* pass = dbLine(QStringLiteral("KsefOfflineKeyPass"), offline);
    pass->setEchoMode(QLineEdit::Password);
    of->addRow(QStringLiteral("Hasło klucza:"), pass);
    l->addWidget(offline);
    auto* note = new QLabel(QStringLiteral("Drugi kod QR (KOD II) jest drukowany na fakturach wystawionych w trybie offline, "
                                           "gdy wskazano certyfikat. Token KSeF i hasło klucza są przechowywane w "
                                           "zaszyfrowanym magazynie haseł bieżącego użytkownika, nie w bazie danych. "
                                           "Faktura przyjęta przez KSeF nie może być zmieniona ani usunięta - można ją "
                                           "tylko skorygować."),
                            page);
    note->setWordWrap(true);
    l->addWidget(note);
    l->addStretch(1);
    return page;
}

// ---------------------------------------------------------------------------------------------
// State of the controls

void TfrmSettings::updateNipWarning()
{
    // An empty number and a foreign one pass without a warning; only the rest is tested with
    // IsValidNIP. The warning does not block anything by itself, but Apply asks for confirmation
    // while it is shown.
    const QString nip = findChild<QLineEdit*>(Stng::SprzedNIP)->text().trimmed();
    const bool bad = !nip.isEmpty() && !isForeignVatNumber(nip) && !IsValidNIP(nip);
    m_nipWarning->setText(bad ? QStringLiteral("Numer NIP jest nieprawidłowy (błędna cyfra kontrolna).") : QString());
}

// Works out the state of the dependent fields from the current check boxes. It runs once after
// loading and again at each switch of a box that others depend on. It uses widgets of several
// pages, so all pages have to be built.
void TfrmSettings::updateEnabling()
{
    const bool exempt = findChild<QCheckBox*>(Stng::SprzedVAT)->isChecked();
    // The two boxes are hidden rather than cleared, so their values are still stored and return
    // when the exemption is switched off.
    findChild<QWidget*>(Stng::SprzedVATMP)->setHidden(exempt);
    findChild<QWidget*>(Stng::SprzedVATMarza)->setHidden(exempt);
    // The fixed rate can be edited only with a database and while the user is not allowed to pick
    // the rate.
    findChild<QWidget*>(Stng::DokDefEuStawka)
        ->setEnabled(m_db && !findChild<QCheckBox*>(Stng::DokUserEuStawka)->isChecked());
    const bool convert = findChild<QCheckBox*>(Stng::DokCurrEnableConvert)->isChecked();
    for (const char* n : {Stng::DokCurrConvertAll, Stng::DokCurrPLNOnlyVAT, Stng::DokCurrencyInHeaders, Stng::DokCurrConvertForce2})
        findChild<QWidget*>(QLatin1String(n))->setEnabled(m_db && convert);
    // Each name listed must belong to an existing widget, since the result of the search is used
    // without a check. Renaming a field means changing it here as well, and a new database field
    // that is not a "Dok" or "Itf" check box has to be added.
    if (!m_db) {
        // Nothing to edit without a database: its values are shown disabled.
        for (const char* n : {Stng::SprzedNazwa, Stng::SprzedAdres, Stng::SprzedNIP, "SprzedInfo", "SprzedPrintInfo", Stng::SprzedVAT,
                              Stng::SprzedVATMP, Stng::SprzedVATMarza, Stng::SprzedWystawil, "SprzedRegon", Stng::SprzedKodKraju,
                              "SprzedWojewodztwo", "SprzedPowiat", "SprzedGmina", Stng::SprzedUlica, Stng::SprzedNrDomu,
                              Stng::SprzedNrLokalu, Stng::SprzedMiejscowosc, Stng::SprzedKodPocztowy, "SprzedPoczta",
                              Stng::SprzedUrzadSkarbowy, Stng::SprzedEmail, Stng::SprzedTelefon, Stng::DokMiejsceWyst,
                              "DokFormaPlatnosci", "DokTerminPlatnosci",
                              "DokZaplaconoCalosc", "DokStalaUwaga", Stng::DokUserEuStawka, Stng::DokCurrEnableConvert,
                              "ItfDocDblClick", Stng::DbEnableStorage, "WyglWystawilZPrawej", "MailSMTPHost", "MailSMTPPort",
                              "MailSMTPUseTLS", "MailSMTPUser", "MailSMTPPass", "MailFromName", "MailFromAddr",
                              Stng::SprzedEmail, Stng::SprzedTelefon, "KsefPodstawaZwolnienia", Stng::KsefSrodowisko, Stng::KsefOfflineCertFile,
                              "KsefOfflineKeyFile", "KsefOfflineKeyPass", Stng::KsefNip, Stng::KsefToken, "KsefSendAfterIssue",
                              "btnKsefCheck"})
            findChild<QWidget*>(QLatin1String(n))->setEnabled(false);
        // Catches the check boxes that are not listed one by one, by the prefix of their name. The
        // comparison is case sensitive, so the program's own "DoNotAskForDbfRestructure" is not
        // caught and stays usable.
        for (QCheckBox* c : findChildren<QCheckBox*>())
            if (c->objectName().startsWith(QLatin1String("Dok")) || c->objectName().startsWith(QLatin1String("Itf")))
                c->setEnabled(false);
    }
}

// Brings a field into view by selecting the right tab at every level, from the inside out. For the
// seller's NIP it first selects "Dane podstawowe" in the inner tabs and then "Sprzedawca" in the
// outer ones.
void TfrmSettings::showField(QWidget* field)
{
    for (QWidget* w = field; w; w = w->parentWidget()) {
        // A tab widget keeps its pages in an inner stack, so it is the grandparent of a page and
        // not its parent. That is why two levels are looked up.
        if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr)) {
            const int i = tabs->indexOf(w);
            // indexOf gives -1 for a widget that is not a page, and the current tab is left alone
            // then.
            if (i >= 0)
                tabs->setCurrentIndex(i);
        }
    }
    field->setFocus();
}

// Shows the field before the message, so the user sees what it is about. It always returns false,
// which lets Apply refuse and leave in one statement.
bool TfrmSettings::refuse(QWidget* field, const QString& message)
{
    showField(field);
    bsMessageDlg(message, mtError, windowTitle(), mbOK, this);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Storing

bool TfrmSettings::Apply()
{
    // Every check comes first, so a refused field leaves every store as it was.
    if (m_db) {
        auto* port = findChild<QLineEdit*>(QStringLiteral("MailSMTPPort"));
        bool ok = false;
        const int p = port->text().trimmed().toInt(&ok);
        // An empty or non-numeric text leaves ok false; 0 and 65536 fail the range. The first
        // failed check ends Apply, so one message is shown at a time.
        if (!ok || p < 1 || p > 65535)
            return refuse(port, QStringLiteral("Port serwera poczty musi być liczbą od 1 do 65535."));
        auto* email = findChild<QLineEdit*>(Stng::SprzedEmail);
        const QString e = email->text().trimmed();
        // A rough test of the shape: "a@b" passes, while "@b", "a@" and a text without the sign
        // are refused. An empty address is allowed.
        if (!e.isEmpty() && (e.size() < 3 || !e.contains(QLatin1Char('@')) || e.startsWith(QLatin1Char('@')) ||
                             e.endsWith(QLatin1Char('@'))))
            return refuse(email, QStringLiteral("Adres e-mail sprzedawcy \"%1\" jest nieprawidłowy.").arg(e));
        for (const char* n : {Stng::KsefOfflineCertFile, "KsefOfflineKeyFile"}) {
            auto* file = findChild<QLineEdit*>(QLatin1String(n));
            const QString path = file->text().trimmed();
            // No path is fine, but a path that is given must lead to an existing file; a folder is
            // refused.
            if (!path.isEmpty() && !QFileInfo(path).isFile())
                return refuse(file, QStringLiteral("Nie ma pliku \"%1\".").arg(path));
        }
        auto* nip = findChild<QLineEdit*>(Stng::SprzedNIP);
        // A wrong check digit is only a warning that the user may overrule. It comes after the
        // hard checks, so the question is not asked when the settings would be refused anyway. The
        // label's text decides, and the dialog opens only if it is not empty.
        if (!m_nipWarning->text().isEmpty()
            && bsMessageDlg(QStringLiteral("Numer NIP \"%1\" jest nieprawidłowy (błędna cyfra kontrolna).\r\n"
                                           "Czy mimo to zapisać ustawienia?")
                                .arg(nip->text().trimmed()),
                            mtWarning, windowTitle(), mbYesNo, this)
                   != mrYes) {
            showField(nip);
            return false;
        }
    }

    // Copies all fields into the two stores in memory. Without a database its bindings are
    // skipped, since their fields only show fallbacks.
    for (const TBinding& b : m_bindings)
        if (m_db || !b.db)
            b.store();

    // The two stores are saved independently: an error in the first is noted and the second is
    // still tried, so one message can report both.
    QStringList errors;
    try {
        m_program.Save();
    } catch (const KvError& e) {
        errors << e.message();
    }
    if (m_db) {
        try {
            m_db->Save();
        } catch (const KvError& e) {
            errors << e.message();
        }
    }
    // Called even after a failed save, because the settings in memory already hold the new values.
    if (OnApplied)
        OnApplied();
    if (!errors.isEmpty()) {
        bsMessageDlg(QStringLiteral("Nie udało się zapisać ustawień. Treść błędu:\r\n") + errors.join(QStringLiteral("\r\n")),
                     mtError, windowTitle(), mbOK, this);
        // With false, accept keeps the dialog open, so the user can try again after a failed save.
        return false;
    }
    return true;
}

// Closes the dialog only when everything was checked and saved. After a refusal or an error the
// fields keep what the user entered.
void TfrmSettings::accept()
{
    if (Apply())
        QDialog::accept();
}

// Tries the connection with what the fields show now, so the data can be tested before it is
// saved.
void TfrmSettings::checkKsefConnection()
{
    auto* button = findChild<QPushButton*>(QStringLiteral("btnKsefCheck"));
    auto* result = findChild<QLabel*>(QStringLiteral("lblKsefCheck"));
    TKsefOptions o;
    // The position in the list is the same number that is stored for the environment, so it can be
    // passed on directly.
    const int env = findChild<QComboBox*>(Stng::KsefSrodowisko)->currentIndex();
    o.Base = QUrl(KsefApiBase(KsefEnvFromSetting(env)));
    o.ContextNip = findChild<QLineEdit*>(Stng::KsefNip)->text().trimmed();
    // An empty context number falls back to the one on the seller page, also taken from the field
    // and not from the database.
    if (o.ContextNip.isEmpty())
        o.ContextNip = findChild<QLineEdit*>(Stng::SprzedNIP)->text();
    // Only digits are kept, so "123-456-78-90" becomes "1234567890". This runs after the fallback
    // and so cleans either number.
    o.ContextNip.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    o.Token = findChild<QLineEdit*>(Stng::KsefToken)->text().trimmed();
    o.TimeoutMs = 15000;
    o.Retries = 1;
    // An optional hook that gets the options last and can therefore override any value set above.
    if (AdjustKsefCheck)
        AdjustKsefCheck(o);
    StartKsefConnectionCheck(this, o, button, result);
}
