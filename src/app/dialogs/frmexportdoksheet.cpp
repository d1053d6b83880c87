/*
 * Collects the choices for exporting many documents at once and converts them into a
 * TExportParams. The constructor builds the widgets and wires them to two reactions: a local
 * function that greys out what does not fit the chosen file kind, and updateVariant(), which shows
 * the register form for the chosen period. No result is stored: Params() works it out from the
 * widgets on each call, and updateVariant() uses the same method, so the preview and the export
 * follow the same rules. List rows and button ids are used as numbers throughout, so their order
 * must match the tables in Params().
 */
#include "app/dialogs/frmexportdoksheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "output/jpkv7forms.h"
#include "masterdata/dictionaries.h"

namespace {

// The values serve as button ids in m_period and as the cases in Params(). They do not follow the
// order on screen, where the quarter stands before the free period.
enum Period { AllTime, CurrentMonth, CurrentYear, ChosenMonth, AnyPeriod, ChosenQuarter };

// Returns the button so that the caller can preselect it. The button is created without a parent;
// it gets one when its layout is installed in a widget.
QRadioButton* addRadio(QButtonGroup* group, QLayout* layout, const QString& text, int id)
{
    auto* r = new QRadioButton(text);
    group->addButton(r, id);
    layout->addWidget(r);
    return r;
}

} // namespace

TfrmExportDokSheet::TfrmExportDokSheet(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Eksportuj dokumenty"));
    setObjectName(QStringLiteral("frmExportDokSheet"));
    auto* main = new QVBoxLayout(this);
    auto* kindBox = new QGroupBox(QStringLiteral("Rodzaj eksportowanego pliku"));
    auto* kindLayout = new QVBoxLayout(kindBox);
    m_kinds = new QListWidget;
    // The row numbers carry meaning: Params() maps them to file types by position, kindChanged()
    // and the enabling code compare them, and updateVariant() rewrites the texts of rows 2 and 3.
    // A new kind must be added in all these places.
    m_kinds->addItems({QStringLiteral("CSV (Arkusz danych rozdzielanych średnikiem lub wybranym znakiem)"),
                       QStringLiteral("JPK-FA (4) (Jednolity plik kontrolny - faktury)"),
                       QStringLiteral("JPK-V7M (1) (Jednolity plik kontrolny - ewidencja VAT miesięcznie)"),
                       QStringLiteral("JPK-V7K (1) (Jednolity plik kontrolny - ewidencja VAT kwartalnie)")});
    m_kinds->setMaximumHeight(90);
    kindLayout->addWidget(m_kinds);
    // The VAT register's form changes with the law: the variant follows the chosen period.
    m_variantLabel = new QLabel;
    m_variantLabel->setObjectName(QStringLiteral("lblJpkVariant"));
    m_variantLabel->setWordWrap(true);
    // Two lines of room, so that the text never squeezes the list above it.
    m_variantLabel->setMinimumHeight(m_variantLabel->fontMetrics().lineSpacing() * 2 + 4);
    m_variantLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    kindLayout->addWidget(m_variantLabel);
    main->addWidget(kindBox);

    auto* tabs = new QTabWidget;
    auto* range = new QWidget;
    auto* rl = new QGridLayout(range);
    m_period = new QButtonGroup(this);
    auto* periodCol = new QVBoxLayout;
    addRadio(m_period, periodCol, QStringLiteral("Wszystko od początku"), AllTime);
    addRadio(m_period, periodCol, QStringLiteral("Bieżący miesiąc"), CurrentMonth)->setChecked(true);
    addRadio(m_period, periodCol, QStringLiteral("Bieżący rok"), CurrentYear);
    auto* monthRow = new QHBoxLayout;
    addRadio(m_period, monthRow, QStringLiteral("Wybrany miesiąc"), ChosenMonth);
    m_month = new QComboBox;
    m_month->addItems({"Styczeń", "Luty", "Marzec", "Kwiecień", "Maj", "Czerwiec", "Lipiec", "Sierpień", "Wrzesień",
                       "Październik", "Listopad", "Grudzień"});
    const QDate today = QDate::currentDate();
    // Proposes the previous month. The index is zero-based, so May (5) gives 3, "Kwiecień".
    // January wraps to 11, December, which Params() then places in the previous year.
    m_month->setCurrentIndex(today.month() == 1 ? 11 : today.month() - 2);
    monthRow->addWidget(m_month);
    periodCol->addLayout(monthRow);
    // The quarterly VAT register file may cover a calendar quarter.
    auto* quarterRow = new QHBoxLayout;
    addRadio(m_period, quarterRow, QStringLiteral("Wybrany kwartał"), ChosenQuarter);
    m_quarter = new QComboBox;
    m_quarter->addItems({"I kwartał", "II kwartał", "III kwartał", "IV kwartał"});
    // Proposes the previous quarter: in May (5 - 1) / 3 - 1 = 0, the first quarter. January to
    // March wrap to index 3, the fourth quarter, which Params() takes from the previous year.
    m_quarter->setCurrentIndex(today.month() <= 3 ? 3 : (today.month() - 1) / 3 - 1);
    quarterRow->addWidget(m_quarter);
    periodCol->addLayout(quarterRow);
    // A month or quarter of an earlier year (a return corrected later): the year beside them.
    auto* yearRow = new QHBoxLayout;
    auto* yearLabel = new QLabel(QStringLiteral("&Rok miesiąca / kwartału:"));
    m_periodYear = new QSpinBox;
    m_periodYear->setObjectName(QStringLiteral("spnRokOkresu"));
    // The minimum, 1999, is not a real year: it is displayed as "ostatni" and means that no year
    // was chosen. Params() compares with minimum(), so the first year that can be chosen is 2000.
    m_periodYear->setRange(1999, today.year() + 1);
    m_periodYear->setSpecialValueText(QStringLiteral("ostatni"));
    m_periodYear->setValue(1999);
    yearLabel->setBuddy(m_periodYear);
    yearRow->addSpacing(24);
    yearRow->addWidget(yearLabel);
    yearRow->addWidget(m_periodYear);
    yearRow->addStretch(1);
    periodCol->addLayout(yearRow);
    auto* anyRow = new QHBoxLayout;
    addRadio(m_period, anyRow, QStringLiteral("Dowolny okres"), AnyPeriod);
    anyRow->addWidget(new QLabel(QStringLiteral("Od")));
    m_from = new QDateEdit(QDate(today.year(), today.month(), 1));
    m_from->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_from->setCalendarPopup(true);
    anyRow->addWidget(m_from);
    anyRow->addWidget(new QLabel(QStringLiteral("Do")));
    m_to = new QDateEdit(today);
    m_to->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_to->setCalendarPopup(true);
    anyRow->addWidget(m_to);
    periodCol->addLayout(anyRow);
    rl->addLayout(periodCol, 0, 0);
    auto* opts = new QVBoxLayout;
    m_content = new QCheckBox(QStringLiteral("Eksportuj pozycje towarowe"));
    m_unpaid = new QCheckBox(QStringLiteral("Tylko niezapłacone"));
    m_oneCurrency = new QCheckBox(QStringLiteral("Tylko wskazana waluta"));
    m_currency = new QComboBox;
    // Editable, so a code missing from the list can be typed; Params() trims and shortens what is
    // entered.
    m_currency->setEditable(true);
    m_currency->setObjectName(QStringLiteral("cbWaluta"));
    m_currency->setCurrentText(QStringLiteral("PLN"));
    m_country = new QCheckBox(QStringLiteral("Kraj kontrahenta..."));
    m_countryKind = new QComboBox;
    // The order must match the kinds2 table in Params(), which picks the condition by index.
    m_countryKind->addItems({"jest taki sam jak sprzedawcy", "jest inny niż sprzedawcy", "to Polska",
                             "należy do Unii Europejskiej", "jest spoza obszaru Unii Europejskiej"});
    m_countryKind->setCurrentIndex(2);
    for (QWidget* w : std::initializer_list<QWidget*>{m_content, m_unpaid, m_oneCurrency, m_currency, m_country, m_countryKind})
        opts->addWidget(w);
    opts->addStretch();
    rl->addLayout(opts, 0, 1);
    tabs->addTab(range, QStringLiteral("Zakres danych"));

    // Kept as a member so that the whole page can be disabled at once for kinds other than CSV.
    m_separatorBox = new QWidget;
    auto* fl = new QVBoxLayout(m_separatorBox);
    fl->addWidget(new QLabel(QStringLiteral("Znak oddzielający komórki tabeli CSV:")));
    m_separator = new QButtonGroup(this);
    auto* sepRow = new QHBoxLayout;
    addRadio(m_separator, sepRow, QStringLiteral("Średnik"), 0)->setChecked(true);
    addRadio(m_separator, sepRow, QStringLiteral("Przecinek"), 1);
    addRadio(m_separator, sepRow, QStringLiteral("Tabulator"), 2);
    addRadio(m_separator, sepRow, QStringLiteral("Inny:"), 3);
    m_otherSeparator = new QLineEdit;
    m_otherSeparator->setMaximumWidth(60);
    sepRow->addWidget(m_otherSeparator);
    sepRow->addStretch();
    fl->addLayout(sepRow);
    fl->addWidget(new QLabel(QStringLiteral("Podziały wierszy w danych:")));
    // The line break buttons share a parent widget with the separator buttons. Without a group of
    // their own, choosing one here would clear the separator choice.
    m_breaks = new QButtonGroup(this);
    auto* brRow = new QHBoxLayout;
    addRadio(m_breaks, brRow, QStringLiteral("Zachowuj"), 0)->setChecked(true);
    addRadio(m_breaks, brRow, QStringLiteral("Zamień na odstępy"), 1);
    addRadio(m_breaks, brRow, QStringLiteral("Zamień na przecinki"), 2);
    brRow->addStretch();
    fl->addLayout(brRow);
    fl->addStretch();
    tabs->addTab(m_separatorBox, QStringLiteral("Formatowanie"));
    main->addWidget(tabs);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Anuluj"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    main->addWidget(buttons);

    // The order inside matters: periods are disabled first, then a choice that is no longer
    // allowed is replaced, and only then is the checked id read for the date fields. It captures
    // just the dialog, so the copies held by the connections stay valid after the constructor
    // ends.
    const auto enable = [this] {
        // A VAT register file covers one month (the quarterly one also a quarter): the other
        // periods cannot be chosen for it.
        const int kind = m_kinds->currentRow();
        const bool v7 = kind == 2 || kind == 3;
        for (const int id : {int(AllTime), int(CurrentYear), int(AnyPeriod)})
            m_period->button(id)->setEnabled(!v7);
        // The quarter is offered for the quarterly register file alone, not for CSV or JPK-FA.
        m_period->button(ChosenQuarter)->setEnabled(kind == 3);
        // Moving from JPK-FA with the current year to JPK-V7M, for example, falls back to the
        // current month. checkedButton() is not null here, because the constructor checks a button
        // and an exclusive group keeps one checked.
        if (!m_period->checkedButton()->isEnabled())
            m_period->button(CurrentMonth)->setChecked(true);
        const int p = m_period->checkedId();
        m_quarter->setEnabled(p == ChosenQuarter);
        m_month->setEnabled(p == ChosenMonth);
        m_periodYear->setEnabled(p == ChosenMonth || p == ChosenQuarter);
        m_from->setEnabled(p == AnyPeriod);
        m_to->setEnabled(p == AnyPeriod);
        m_countryKind->setEnabled(m_country->isChecked());
        m_otherSeparator->setEnabled(m_separator->checkedId() == 3);
        // The currency field and the country condition stay usable for the other kinds as well:
        // JPK-FA takes its currency from that field, and Params() applies the country to every
        // kind.
        const bool csv = m_kinds->currentRow() == 0;
        m_unpaid->setEnabled(csv);
        m_content->setEnabled(csv);
        m_oneCurrency->setEnabled(csv);
        m_separatorBox->setEnabled(csv);
    };
    // Slots run in the order they were connected, so the fields are adjusted before the variant is
    // worked out. idClicked reports user clicks and not setChecked(), so the fallback inside the
    // enabling function does not start it again.
    connect(m_period, &QButtonGroup::idClicked, this, enable);
    connect(m_period, &QButtonGroup::idClicked, this, &TfrmExportDokSheet::updateVariant);
    connect(m_month, &QComboBox::currentIndexChanged, this, &TfrmExportDokSheet::updateVariant);
    connect(m_quarter, &QComboBox::currentIndexChanged, this, &TfrmExportDokSheet::updateVariant);
    connect(m_periodYear, &QSpinBox::valueChanged, this, &TfrmExportDokSheet::updateVariant);
    connect(m_from, &QDateEdit::dateChanged, this, &TfrmExportDokSheet::updateVariant);
    connect(m_to, &QDateEdit::dateChanged, this, &TfrmExportDokSheet::updateVariant);
    connect(m_separator, &QButtonGroup::idClicked, this, enable);
    connect(m_country, &QCheckBox::toggled, this, enable);
    // updateVariant() comes last because enabling may have switched the period, and with it the
    // variant.
    connect(m_kinds, &QListWidget::currentRowChanged, this, [this, enable] {
        kindChanged();
        enable();
        updateVariant();
    });
    // Must follow the connections: the row change runs kindChanged(), which sets the ticks that go
    // with JPK-FA.
    m_kinds->setCurrentRow(1);
    enable();
    updateVariant();
    resize(660, 420);
}

// Sets ticks that suit the kind just chosen; rows 0 and 3 leave them as they were. Outside CSV
// these two boxes are disabled and Params() ignores their ticks, but they count again after a
// return to CSV: going from JPK-FA to CSV starts with both ticked.
void TfrmExportDokSheet::kindChanged()
{
    const int row = m_kinds->currentRow();
    if (row == 1) {
        m_content->setChecked(true);
        m_oneCurrency->setChecked(true);
    } else if (row == 2) {
        m_content->setChecked(false);
        m_oneCurrency->setChecked(false);
    }
}

// Works out the parameters as an export started today would and shows the resulting form. The
// variant is computed for every kind, so the titles of both register rows follow the period even
// while another row is selected.
void TfrmExportDokSheet::updateVariant()
{
    TExportParams p = Params(QDate::currentDate());
    const int variant = JpkV7Variant(p);
    m_kinds->item(2)->setText(QStringLiteral("JPK-V7M (%1) (Jednolity plik kontrolny - ewidencja VAT miesięcznie)").arg(variant));
    m_kinds->item(3)->setText(QStringLiteral("JPK-V7K (%1) (Jednolity plik kontrolny - ewidencja VAT kwartalnie)").arg(variant));
    const bool v7 = p.FileType == TExportFileType::JpkV7M || p.FileType == TExportFileType::JpkV7K;
    m_variantLabel->setVisible(v7);
    if (!v7)
        return;
    const QString code = JpkV7Form(p.FileType == TExportFileType::JpkV7K, variant).Code();
    // Indexed by variant - 1, so variant 3 takes the text about February 2026. The variant must
    // lie between 1 and 3; a further one needs its own line here. The texts hold Polish letters as
    // UTF-8 bytes, hence fromUtf8() below.
    static const char* const rules[] = {
        "wariant okresów do grudnia 2021 r",
        "wariant okresów od stycznia 2022 r. do stycznia 2026 r",
        "wariant okresów od lutego 2026 r.; każdy wiersz sprzedaży z oznaczeniem KSeF (numer KSeF, OFF, BFK albo DI)",
    };
    // The month shown is that of the period's last day: the second quarter of 2024 appears as
    // 06.2024.
    QString text = QStringLiteral("Zostanie zapisany plik %1 za %2: %3.")
                       .arg(code, p.ToDate.toString(QStringLiteral("MM.yyyy")), QString::fromUtf8(rules[variant - 1]));
    // A problem with the period is added as a second line below the description instead of
    // replacing it.
    if (const QString err = JpkV7VariantError(p); !err.isEmpty())
        text += QLatin1Char('\n') + err;
    m_variantLabel->setText(text);
}

// Replaces the offered codes while keeping the entered one, even if the new list lacks it. The
// text has to be read before clear(), which empties the edit field too; a blank field becomes PLN.
void TfrmExportDokSheet::SetCurrencies(const QStringList& codes)
{
    // The choice of an earlier export in this run stays.
    const QString chosen = m_currency->currentText();
    m_currency->clear();
    m_currency->addItems(codes);
    m_currency->setCurrentText(chosen.trimmed().isEmpty() ? QStringLiteral("PLN") : chosen);
}

// Offers the first column of the currency dictionary in its own order. Trimming and upper-casing
// come before the duplicate test, so " eur" and "EUR" give a single entry, and blank codes are
// dropped.
void TfrmExportDokSheet::LoadCurrencies(QSqlDatabase db)
{
    QStringList codes;
    for (const TDictRow& r : LoadDictRows(db, TDictKind::Waluta)) {
        const QString code = r.values.value(0).toString().trimmed().toUpper();
        if (!code.isEmpty() && !codes.contains(code))
            codes << code;
    }
    SetCurrencies(codes);
}

// Reads the widgets without changing them. The current date comes from the caller, so the relative
// periods depend on that argument and not on the clock.
TExportParams TfrmExportDokSheet::Params(const QDate& today) const
{
    TExportParams p;
    switch (m_period->checkedId()) {
    case AllTime:
        // The end lies 10000 days, about 27 years, ahead, so documents dated in the future fall
        // inside the range too.
        p.AllPeriod = true;
        p.FromDate = ZeroDate();
        p.ToDate = today.addDays(10000);
        break;
    case CurrentMonth:
        p.FromDate = QDate(today.year(), today.month(), 1);
        // The day before the first of the next month, which gets month lengths and leap years
        // right: February 2024 ends on the 29th.
        p.ToDate = p.FromDate.addMonths(1).addDays(-1);
        break;
    case ChosenMonth: {
        // With no year chosen and today in May 2025, June (6 > 5) gives June 2024, while May
        // itself gives May 2025.
        const int month = m_month->currentIndex() + 1;
        // A month after the current one is last year's, unless a year is chosen.
        const int year = m_periodYear->value() > m_periodYear->minimum() ? m_periodYear->value()
                         : month > today.month()                           ? today.year() - 1
                                                                           : today.year();
        p.FromDate = QDate(year, month, 1);
        p.ToDate = p.FromDate.addMonths(1).addDays(-1);
        break;
    }
    case ChosenQuarter: {
        // First month of the quarter: index 1 gives 1 * 3 + 1 = 4, April. In May 2025 with no year
        // chosen, that quarter is 2025-04-01 to 2025-06-30, while index 2 starts in July (7 > 5)
        // and becomes July to September 2024.
        const int first = m_quarter->currentIndex() * 3 + 1;
        // A quarter that begins after the current month is last year's, unless a year is chosen.
        const int year = m_periodYear->value() > m_periodYear->minimum() ? m_periodYear->value()
                         : first > today.month()                           ? today.year() - 1
                                                                           : today.year();
        p.FromDate = QDate(year, first, 1);
        p.ToDate = p.FromDate.addMonths(3).addDays(-1);
        break;
    }
    case CurrentYear:
        // Ending today sets no upper date: documents dated later are taken too.
        p.FromDate = QDate(today.year(), 1, 1);
        p.ToDate = today;
        break;
    // Reached for the free period, whose two dates are taken as entered.
    default:
        p.FromDate = m_from->date();
        p.ToDate = m_to->date();
    }
    // An empty "Inny" field falls back to the semicolon, so the separator is never empty. Other
    // text is used whole and may be longer than one character.
    switch (m_separator->checkedId()) {
    case 1: p.CellSeparator = QStringLiteral(","); break;
    case 2: p.CellSeparator = QStringLiteral("\t"); break;
    case 3: p.CellSeparator = m_otherSeparator->text().isEmpty() ? QStringLiteral(";") : m_otherSeparator->text(); break;
    default: p.CellSeparator = QStringLiteral(";");
    }
    // The empty string stands for "Zachowuj", keeping the line breaks.
    p.LineBreakRepl = m_breaks->checkedId() == 1 ? QStringLiteral(" ") : m_breaks->checkedId() == 2 ? QStringLiteral(",") : QString();
    static const TExportFileType kinds[] = {TExportFileType::Csv, TExportFileType::JpkFa, TExportFileType::JpkV7M,
                                            TExportFileType::JpkV7K};
    // The table follows the rows of m_kinds. The bounds matter when no row is current:
    // currentRow() is then -1 and CSV is used.
    p.FileType = kinds[qBound(0, m_kinds->currentRow(), 3)];
    const bool csv = p.FileType == TExportFileType::Csv;
    // A disabled box keeps its tick, so the kind has to be tested here as well; otherwise ticks
    // left from JPK-FA would reach the register files.
    p.DokContent = csv && m_content->isChecked();
    p.OnlyUnpayed = csv && m_unpaid->isChecked();
    // JPK-FA always gets a single currency, whatever the tick says. The register files leave
    // DokCurrency at its default.
    if ((csv && m_oneCurrency->isChecked()) || p.FileType == TExportFileType::JpkFa) {
        const QString c = m_currency->currentText().trimmed();
        // Keeps the first three characters in upper case, so "eur - euro" gives "EUR"; anything
        // shorter than three characters counts as PLN.
        p.DokCurrency = c.size() < 3 ? QStringLiteral("PLN") : c.left(3).toUpper();
    }
    if (m_country->isChecked()) {
        static const TKontrCountry kinds2[] = {TKontrCountry::Same, TKontrCountry::Different, TKontrCountry::Poland,
                                               TKontrCountry::OnlyEU, TKontrCountry::OutsideEU};
        // Position in the list selects the condition. With the box unticked, KontrCountry keeps
        // its default.
        p.KontrCountry = kinds2[qBound(0, m_countryKind->currentIndex(), 4)];
    }
    return p;
}
