/*
 * Asks for the type, currency, language and price options of a new document, and remembers the
 * answers as the defaults for the next one. Execute calls Prepare, which loads the NewDok*
 * settings into the controls and rebuilds the type list for the taxpayer's VAT status, then runs
 * the dialog modally. The list holds base type codes; DialogTyp turns the chosen row into its
 * no-VAT variant where one applies, and SelectTyp maps such a variant back to its row. On OK,
 * accept puts the result in SelectedDokTyp and writes the settings back. Both settings pointers
 * may be null, in which case defaults apply and nothing is stored.
 */
#include "app/dialogs/frmnewdok.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "document/currencyformat.h"
#include "document/doktypes.h"
#include "document/settingnames.h"
#include "document/variablelist.h"
#include "storage/settings.h"

namespace {

// Typed letters of the code appear in upper case; at most three of them. The name a list entry
// carries after the code ("EUR (Euro)") keeps its own letters.
class UpperValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Rewrites the text in place, so the upper case shows while the user types: "usd" becomes
    // "USD". A fourth character must be a space, so "euro" turns into "EURo" and is refused, while
    // "EUR (Euro)" passes. Short input such as "E" is Acceptable too; Currency deals with codes
    // that are too short.
    State validate(QString& input, int&) const override
    {
        input.replace(0, std::min<qsizetype>(3, input.size()), input.left(3).toUpper());
        return input.size() <= 3 || input.mid(3, 1) == QLatin1String(" ") ? Acceptable : Invalid;
    }
};

} // namespace

// Builds the controls and their connections only. The type and currency lists stay empty until
// Prepare fills them.
TfrmNewDok::TfrmNewDok(TVariableList* dbMain, TSettings* program, QWidget* parent)
    : QDialog(parent), m_db(dbMain), m_program(program)
{
    setObjectName(QStringLiteral("frmNewDok"));
    setWindowTitle(QStringLiteral("Nowy dokument"));

    m_types = new QListWidget(this);
    m_types->setObjectName(QStringLiteral("lstTyp"));
    m_types->setMinimumHeight(m_types->fontMetrics().height() * 14);
    connect(m_types, &QListWidget::currentRowChanged, this, [this] { typeSelected(); });
    connect(m_types, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    auto* typLabel = new QLabel(QStringLiteral("&Typ dokumentu:"), this);
    typLabel->setBuddy(m_types);

    m_currency = new QComboBox(this);
    m_currency->setObjectName(QStringLiteral("cbxWaluta"));
    // Must come before lineEdit() below, which returns null for a combo box that is not editable.
    m_currency->setEditable(true);
    m_currency->setInsertPolicy(QComboBox::NoInsert);
    m_currency->lineEdit()->setValidator(new UpperValidator(m_currency));
    auto* walLabel = new QLabel(QStringLiteral("&Waluta:"), this);
    walLabel->setBuddy(m_currency);

    m_language = new QComboBox(this);
    m_language->setObjectName(QStringLiteral("cbxJezyk"));
    m_language->addItems({QStringLiteral("Polski"), QStringLiteral("Niemiecki"), QStringLiteral("Angielski"),
                          QStringLiteral("Francuski")});
    m_languageLabel = new QLabel(QStringLiteral("&Język:"), this);
    m_languageLabel->setBuddy(m_language);
    m_pair = new QCheckBox(QStringLiteral("&Dwujęzycznie (z tłumaczeniem)"), this);
    m_pair->setObjectName(QStringLiteral("chkDwujezycznie"));
    // Connected after addItems and after m_pair exists: adding the first items already changes the
    // current index, and the handler uses m_pair. Index 0 is Polish, which has no bilingual form.
    connect(m_language, &QComboBox::currentIndexChanged, this, [this](int i) { m_pair->setEnabled(i > 0 && m_language->isEnabled()); });

    m_gross = new QCheckBox(QStringLiteral("Wyliczenie od cen &brutto"), this);
    m_gross->setObjectName(QStringLiteral("chkOdCenBrutto"));
    m_taxSum = new QCheckBox(QStringLiteral("Podatek &sumowany (jak w kasie fisk.)"), this);
    m_taxSum->setObjectName(QStringLiteral("chkPodatekJakoSuma"));

    auto* opts = new QGroupBox(QStringLiteral("Opcje"), this);
    auto* grid = new QGridLayout(opts);
    grid->addWidget(walLabel, 0, 0);
    grid->addWidget(m_currency, 0, 1);
    grid->addWidget(m_languageLabel, 1, 0);
    grid->addWidget(m_language, 1, 1);
    grid->addWidget(m_pair, 2, 1);
    grid->addWidget(m_gross, 3, 0, 1, 2);
    grid->addWidget(m_taxSum, 4, 0, 1, 2);
    grid->setRowStretch(5, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Anuluj"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmNewDok::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmNewDok::reject);

    auto* left = new QVBoxLayout;
    left->addWidget(typLabel);
    left->addWidget(m_types);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addWidget(opts, 1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    InstallHelp(this, &Hooks, QStringLiteral("NowyDokument"), buttons);
    main->addWidget(buttons);

    setTabOrder(m_types, m_currency);
    setTabOrder(m_currency, m_language);
    setTabOrder(m_language, m_pair);
    setTabOrder(m_pair, m_gross);
    setTabOrder(m_gross, m_taxSum);
    setTabOrder(m_taxSum, buttons);
}

// The fallback covers three cases alike: no settings object, a missing setting and an empty one.
bool TfrmNewDok::dbBool(const QString& name, bool fallback) const
{
    return m_db && m_db->Exists(name) && !m_db->IsEmpty(name) ? m_db->GetBool(name) : fallback;
}

// Loads the stored answers into the controls and has to run before each showing. The order
// matters: values first, then the type list, then the permissions that may override the values
// just loaded.
void TfrmNewDok::Prepare()
{
    if (parentWidget()) {
        const QRect p = parentWidget()->window()->geometry();
        // The size must be settled before the move, because centring over the parent's window uses
        // width() and height().
        adjustSize();
        move(p.left() + (p.width() - width()) / 2, p.top() + (p.height() - height()) / 2);
    }
    setWindowTitle(GrupID < 0 ? QStringLiteral("Nowy dokument") : QStringLiteral("Wzorzec dokumentu dla grupy kontrahentów"));
    const bool vat = vatPayer();
    auto dbInt = [this](const char* n, int fallback) {
        const QString name = QLatin1String(n);
        return m_db && m_db->Exists(name) && !m_db->IsEmpty(name) ? m_db->GetInt(name) : fallback;
    };
    SelectedDokTyp = VatVariant(dbInt("NewDokTyp", DokCode(DokTyp::FakturaVAT)), vat);
    const QString waluta = m_db && m_db->Exists(QStringLiteral("NewDokWaluta")) ? m_db->GetStr(QStringLiteral("NewDokWaluta"))
                                                                             : QStringLiteral("PLN");

    m_currency->clear();
    if (CurrencyList) {
        m_currency->addItems(CurrencyList());
    } else {
        for (const TCurrencyFormat& f : TDefaultCurrencyFormats::SeedRows())
            m_currency->addItem(f.Code + QStringLiteral(" (") + f.Name + QLatin1Char(')'));
    }
    // Clears the selection made by filling the list, so that the stored currency stands as plain
    // text even when no entry matches it.
    m_currency->setCurrentIndex(-1);
    m_currency->setEditText(waluta);
    ShowLanguageCode(dbInt("NewDokJezyk", 0));
    m_gross->setChecked(dbBool(QStringLiteral("NewDokOdCenBrutto"), true));
    m_taxSum->setChecked(dbBool(QStringLiteral("NewDokPodatekJakoSuma"), false));

    // The type list in its fixed order.
    const bool marza = dbBool(Stng::SprzedVATMarza, false);
    const bool zaliczkowa = m_program && m_program->ReplaceVATUEwithZaliczkowa;
    QList<QPair<QString, int>> entries;
    auto add = [&entries](DokTyp t) { entries.append({DokTypName(DokCode(t)), DokCode(t)}); };
    add(DokTyp::FakturaVAT);
    if (vat) {
        // Only the caption differs here; the row carries the FakturaVATUE code either way.
        if (zaliczkowa)
            entries.append({QStringLiteral("Faktura zaliczkowa"), DokCode(DokTyp::FakturaVATUE)});
        else
            add(DokTyp::FakturaVATUE);
        if (marza)
            add(DokTyp::FakturaMarza);
        add(DokTyp::FakturaPF);
        if (marza)
            add(DokTyp::FakturaPFMar);
        add(DokTyp::FakturaWewn);
        add(DokTyp::FakturaVATMOSS);
    } else {
        add(DokTyp::FakturaPF);
        add(DokTyp::Rachunek);
    }
    for (DokTyp t : {DokTyp::Paragon, DokTyp::NotaKsiegowa, DokTyp::UmowaKS, DokTyp::Kosztorys})
        add(t);
    // Keeps typeSelected from running on a half-built list. It is called explicitly at the end of
    // this method instead.
    m_types->blockSignals(true);
    m_types->clear();
    for (const auto& e : entries) {
        auto* item = new QListWidgetItem(e.first, m_types);
        item->setData(Qt::UserRole, e.second);
    }
    // Row 0 is the fallback: SelectTyp leaves the selection alone when the stored type has no row,
    // for example a margin invoice after SprzedVATMarza was switched off.
    m_types->setCurrentRow(0);
    m_types->blockSignals(false);
    SelectTyp(SelectedDokTyp);
    m_types->setFocus();

    const bool foreignCurrency = dbBool(Stng::ItfAllowForeignCurrency, true);
    m_currency->setEnabled(foreignCurrency);
    if (!foreignCurrency)
        m_currency->setEditText(QStringLiteral("PLN"));
    const bool foreignLanguage = dbBool(Stng::ItfAllowForeignLanguage, true);
    m_language->setEnabled(foreignLanguage);
    m_languageLabel->setEnabled(foreignLanguage);
    // Resets the language before the next line reads its index, so the bilingual box ends up
    // unchecked and disabled.
    if (!foreignLanguage)
        ShowLanguageCode(0);
    m_pair->setEnabled(foreignLanguage && m_language->currentIndex() > 0);
    m_gross->setEnabled(vat);
    m_taxSum->setEnabled(vat);
    // Narrows the state of m_gross set above according to the selected type. The explicit call is
    // needed because SelectTyp emits no change when the row stays the same.
    typeSelected();
}

void TfrmNewDok::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_types->setFocus();
}

// Returns true only when the dialog was accepted. Settings are read again on every call, so
// changes made between two calls take effect.
bool TfrmNewDok::Execute()
{
    Prepare();
    return exec() == QDialog::Accepted;
}

// Gives the code of the selected row, adjusted for a seller who is not a VAT payer: FakturaVAT
// becomes FakturaNoVat, while types without such a variant, such as Rachunek, pass unchanged. With
// nothing selected it falls back to the plain invoice and also selects its row.
int TfrmNewDok::DialogTyp()
{
    const bool vat = vatPayer();
    QListWidgetItem* item = m_types->currentItem();
    if (!item) {
        const int typ = DokCode(vat ? DokTyp::FakturaVAT : DokTyp::FakturaNoVat);
        SelectTyp(typ);
        return typ;
    }
    const int code = item->data(Qt::UserRole).toInt();
    if (vat)
        return code;
    switch (DokTyp(code)) {
    case DokTyp::Kosztorys: return DokCode(DokTyp::KosztorysNoVat);
    case DokTyp::Paragon: return DokCode(DokTyp::ParagonNoVat);
    case DokTyp::FakturaVAT: return DokCode(DokTyp::FakturaNoVat);
    case DokTyp::FakturaPF: return DokCode(DokTyp::FakturaPFNoVat);
    default: return code;
    }
}

// Reverses the mapping in DialogTyp, since rows carry only the base codes: FakturaPFNoVat selects
// the FakturaPF row. A type that is not listed leaves the selection as it was.
void TfrmNewDok::SelectTyp(int typ)
{
    switch (DokTyp(typ)) {
    case DokTyp::KosztorysNoVat: typ = DokCode(DokTyp::Kosztorys); break;
    case DokTyp::ParagonNoVat: typ = DokCode(DokTyp::Paragon); break;
    case DokTyp::FakturaNoVat: typ = DokCode(DokTyp::FakturaVAT); break;
    case DokTyp::FakturaPFNoVat: typ = DokCode(DokTyp::FakturaPF); break;
    default: break;
    }
    for (int i = 0; i < m_types->count(); ++i)
        if (m_types->item(i)->data(Qt::UserRole).toInt() == typ) {
            m_types->setCurrentRow(i);
            return;
        }
}

// Reduces the text to a three-letter code: "EUR (Euro)" gives "EUR". Anything shorter, including
// an empty field, counts as PLN.
QString TfrmNewDok::Currency() const
{
    const QString text = m_currency->currentText().trimmed();
    return text.size() < 3 ? QStringLiteral("PLN") : text.left(3).toUpper();
}

// Packs language and bilingual choice into one number: 0 is Polish, odd codes are bilingual, even
// ones a single foreign language. English has index 2, so it gives 3 with the box checked and 4
// without. For Polish the box is ignored.
int TfrmNewDok::LanguageCode() const
{
    const int i = m_language->currentIndex();
    if (i <= 0)
        return 0;
    return m_pair->isChecked() ? 2 * i - 1 : 2 * i;
}

// Inverse of LanguageCode: 3 and 4 both give (code + 1) / 2 = 2, English, and the odd one checks
// the box. Codes outside 0 to 6 are shown as Polish.
void TfrmNewDok::ShowLanguageCode(int code)
{
    if (code < 0 || code > 6)
        code = 0;
    m_pair->setChecked(code % 2 == 1);
    m_language->setCurrentIndex(code > 0 ? (code + 1) / 2 : 0);
}

// Sets which options are available for the selected type. Gross-price calculation is disabled for
// margin invoices and accounting notes, and for sellers who are not VAT payers. Disabling leaves
// the check mark as it is, and accept stores it that way.
void TfrmNewDok::typeSelected()
{
    const QListWidgetItem* item = m_types->currentItem();
    const int code = item ? item->data(Qt::UserRole).toInt() : DokCode(DokTyp::FakturaVAT);
    m_gross->setEnabled(vatPayer() && !IsDokTypIn(code, {DokTyp::FakturaMarza, DokTyp::FakturaPFMar, DokTyp::NotaKsiegowa}));
    const bool lang = dbBool(Stng::ItfAllowForeignLanguage, true);
    m_language->setEnabled(lang);
    m_pair->setEnabled(lang && m_language->currentIndex() > 0);
}

void TfrmNewDok::accept()
{
    SelectedDokTyp = DialogTyp();
    // Happens before the settings are written, so NewDokTyp remembers the order type rather than
    // the estimate.
    if (m_program && m_program->ZamowDoZaplCenaBrutto && IsDokTyp(SelectedDokTyp, DokTyp::Kosztorys))
        SelectedDokTyp = DokCode(DokTyp::Zamowienie);
    if (m_db) {
        m_db->SetInt(QStringLiteral("NewDokTyp"), SelectedDokTyp);
        m_db->SetStr(QStringLiteral("NewDokWaluta"), Currency());
        m_db->SetInt(QStringLiteral("NewDokJezyk"), LanguageCode());
        m_db->SetBool(QStringLiteral("NewDokOdCenBrutto"), m_gross->isChecked());
        m_db->SetBool(QStringLiteral("NewDokPodatekJakoSuma"), m_taxSum->isChecked());
        m_db->Save();
    }
    // Called after the settings are saved but while the dialog is still open.
    if (CurrencyConfirmed)
        CurrencyConfirmed(Currency());
    QDialog::accept();
}

// Gives the document type without showing the dialog: the one stored by the last accepted dialog,
// or the caller's selected type when the setting is missing or blank. The stored code is returned
// as it is, with no adjustment to the current VAT status.
int QuickNewDokTyp(const TVariableList* dbMain, int selected)
{
    const QString name = QStringLiteral("NewDokTyp");
    if (dbMain && dbMain->Exists(name) && !dbMain->IsEmpty(name) && !dbMain->GetStr(name).trimmed().isEmpty())
        return dbMain->GetInt(name);
    return selected;
}
