/*
 * Builds the form for the sales register and turns its state into a parameter set. The constructor
 * creates the widgets with their starting choices and wires the period and country controls to
 * updateEnabling, which greys out inputs that the current choice does not use. Params reads the
 * widgets afresh at each call and stores nothing, so it can be asked again after further changes.
 * Rows of both check lists carry an integer code beside the caption, and those codes are what
 * reaches the parameters.
 */
#include "app/dialogs/frmrepsprzedaz.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "document/dokument.h"

namespace {

// Selection is switched off because a row's choice is its check mark; a highlighted row would mean
// nothing to checkedCodes.
QListWidget* checkList(QWidget* parent, const char* name)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setSelectionMode(QAbstractItemView::NoSelection);
    return list;
}

// Passing the list to the item's constructor already appends it, so no addItem call follows. The
// code goes into Qt::UserRole, where checkedCodes looks for it. Rows start ticked, so an untouched
// list means everything is chosen.
void addChecked(QListWidget* list, const QString& caption, int code)
{
    auto* item = new QListWidgetItem(caption, list);
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item->setCheckState(Qt::Checked);
    item->setData(Qt::UserRole, code);
}

// Codes come back in row order, and the result is empty when nothing is ticked.
QList<int> checkedCodes(const QListWidget* list)
{
    QList<int> codes;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            codes << list->item(i)->data(Qt::UserRole).toInt();
    return codes;
}

} // namespace

// Here the date sets just the starting month and the two date fields. Params gets its own date, so
// a dialog kept open or reused past midnight still counts from the day of the report.
TfrmRepSprzedaz::TfrmRepSprzedaz(QWidget* parent, const QDate& today) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRepSprzedaz"));
    setWindowTitle(QStringLiteral("Zestawienie sprzedaży"));
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    root->addLayout(top);

    auto* periodBox = new QGroupBox(QStringLiteral("Okres"), this);
    auto* pg = new QGridLayout(periodBox);
    m_period = new QButtonGroup(this);
    // The enum value serves as the button's id in the group, which lets updateEnabling and Params
    // compare checkedId() with Period directly. It also ends the object name, so reordering the
    // enum renames the buttons.
    auto radio = [&](const QString& caption, Period id, int row) {
        auto* b = new QRadioButton(caption, periodBox);
        b->setObjectName(QStringLiteral("rbPeriod%1").arg(int(id)));
        m_period->addButton(b, id);
        pg->addWidget(b, row, 0);
        return b;
    };
    radio(QStringLiteral("Bieżący miesiąc"), CurrentMonth, 0)->setChecked(true);
    radio(QStringLiteral("Wybrany miesiąc"), ChosenMonth, 1);
    m_month = new QComboBox(periodBox);
    m_month->setObjectName(QStringLiteral("cbMiesiac"));
    m_month->addItems({QStringLiteral("Styczeń"), QStringLiteral("Luty"), QStringLiteral("Marzec"),
                       QStringLiteral("Kwiecień"), QStringLiteral("Maj"), QStringLiteral("Czerwiec"),
                       QStringLiteral("Lipiec"), QStringLiteral("Sierpień"), QStringLiteral("Wrzesień"),
                       QStringLiteral("Październik"), QStringLiteral("Listopad"),
                       QStringLiteral("Grudzień")});
    // The previous month; December in January.
    m_month->setCurrentIndex(today.month() == 1 ? 11 : today.month() - 2);
    pg->addWidget(m_month, 1, 1, 1, 3);
    radio(QStringLiteral("Bieżący rok"), CurrentYear, 2);
    radio(QStringLiteral("Dowolny okres"), AnyPeriod, 3);
    m_from = new QDateEdit(QDate(today.year(), today.month(), 1), periodBox);
    m_from->setObjectName(QStringLiteral("edOd"));
    m_to = new QDateEdit(today, periodBox);
    m_to->setObjectName(QStringLiteral("edDo"));
    for (QDateEdit* d : {m_from, m_to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    auto* fromLabel = new QLabel(QStringLiteral("Od"), periodBox);
    fromLabel->setObjectName(QStringLiteral("lbOd"));
    auto* toLabel = new QLabel(QStringLiteral("Do"), periodBox);
    toLabel->setObjectName(QStringLiteral("lbDo"));
    pg->addWidget(fromLabel, 4, 0, Qt::AlignRight);
    pg->addWidget(m_from, 4, 1);
    pg->addWidget(toLabel, 4, 2, Qt::AlignRight);
    pg->addWidget(m_to, 4, 3);
    radio(QStringLiteral("Wszystko od początku"), FromBeginning, 5);
    top->addWidget(periodBox);

    auto* options = new QGroupBox(QStringLiteral("Opcje"), this);
    auto* ol = new QVBoxLayout(options);
    m_unpaid = new QCheckBox(QStringLiteral("Tylko dokumenty niezapłacone"), options);
    m_unpaid->setObjectName(QStringLiteral("cbNiezaplacone"));
    m_bySale = new QCheckBox(QStringLiteral("Według daty sprzedaży"), options);
    m_bySale->setObjectName(QStringLiteral("cbDataSprzedazy"));
    m_rateColumn = new QCheckBox(QStringLiteral("Pokazuj kolumnę \"Stawka VAT\""), options);
    m_rateColumn->setObjectName(QStringLiteral("cbStawka"));
    m_country = new QCheckBox(QStringLiteral("Kraj kontrahenta..."), options);
    m_country->setObjectName(QStringLiteral("cbKraj"));
    m_countryKind = new QComboBox(options);
    m_countryKind->setObjectName(QStringLiteral("cbKrajRodzaj"));
    m_countryKind->addItems({QStringLiteral("jest taki sam jak sprzedawcy"),
                             QStringLiteral("jest inny niż sprzedawcy"), QStringLiteral("to Polska"),
                             QStringLiteral("należy do Unii Europejskiej"),
                             QStringLiteral("jest spoza obszaru Unii Europejskiej")});
    // Preselects "to Polska". The order of these captions must match the kinds array in Params,
    // which is indexed by the row.
    m_countryKind->setCurrentIndex(2);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_unpaid, m_bySale, m_rateColumn, m_country, m_countryKind})
        ol->addWidget(w);
    ol->addStretch();
    top->addWidget(options);

    auto* lists = new QHBoxLayout;
    root->addLayout(lists);
    auto* kindsBox = new QGroupBox(QStringLiteral("Rodzaj dokumentu (zaznacz wiele)"), this);
    auto* kl = new QVBoxLayout(kindsBox);
    m_kinds = checkList(kindsBox, "lbRodzaje");
    // The kind's Typ is the code that Params returns for a ticked row.
    for (const TSalesKind& k : SalesRegisterKinds())
        addChecked(m_kinds, QString::fromUtf8(k.Caption), k.Typ);
    kl->addWidget(m_kinds);
    lists->addWidget(kindsBox);
    auto* langBox = new QGroupBox(QStringLiteral("Język dokumentu (zaznacz wiele)"), this);
    auto* ll = new QVBoxLayout(langBox);
    m_languages = checkList(langBox, "lbJezyki");
    const char* const languages[] = {"Polski",    "Polski - Niemiecki", "Niemiecki", "Polski - Angielski",
                                     "Angielski", "Polski - Francuski", "Francuski"};
    // A language's code is its position in the array, 0 to 6, so inserting a name in the middle
    // would shift the codes after it. The bound 7 has to follow the array's length.
    for (int i = 0; i < 7; ++i)
        addChecked(m_languages, QString::fromUtf8(languages[i]), i);
    ll->addWidget(m_languages);
    lists->addWidget(langBox);

    auto* buttons = new QDialogButtonBox(this);
    auto* show = buttons->addButton(QStringLiteral("Pokaż raport"), QDialogButtonBox::AcceptRole);
    show->setObjectName(QStringLiteral("btPokaz"));
    show->setDefault(true);
    buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btAnuluj"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);

    // idClicked comes from clicks, not from setChecked, so code that switches the period by
    // setChecked does not reach updateEnabling. The country box uses toggled, which fires in both
    // cases.
    connect(m_period, &QButtonGroup::idClicked, this, &TfrmRepSprzedaz::updateEnabling);
    connect(m_country, &QCheckBox::toggled, this, &TfrmRepSprzedaz::updateEnabling);
    // The first radio button was checked before the connections existed, so the starting state has
    // to be applied by hand.
    updateEnabling();
}

void TfrmRepSprzedaz::updateEnabling()
{
    const int p = m_period->checkedId();
    m_month->setEnabled(p == ChosenMonth);
    const bool any = p == AnyPeriod;
    m_from->setEnabled(any);
    m_to->setEnabled(any);
    // The two labels are not kept as members; they are found by the object names given in the
    // constructor, and renaming them there would leave them enabled.
    for (QLabel* l : findChildren<QLabel*>())
        if (l->objectName() == QLatin1String("lbOd") || l->objectName() == QLatin1String("lbDo"))
            l->setEnabled(any);
    m_countryKind->setEnabled(m_country->isChecked());
}

// Disabled inputs are ignored, since each period case reads just its own fields. Both ends of the
// range are set in every case.
TSalesRegisterParams TfrmRepSprzedaz::Params(const QDate& today) const
{
    TSalesRegisterParams p;
    p.Today = today;
    switch (m_period->checkedId()) {
    case ChosenMonth: {
        // On 2024-01-10 the preselected row 11 gives month 12, which is greater than 1, so the
        // range is 2023-12-01 to 2023-12-31. The current month itself stays in this year.
        const int month = m_month->currentIndex() + 1;
        // A month after the current one is last year's.
        p.FromDate = QDate(month > today.month() ? today.year() - 1 : today.year(), month, 1);
        // Stepping to the next month and back one day finds the last day whatever the month's
        // length: 2024-02-01 becomes 2024-03-01, then 2024-02-29.
        p.ToDate = p.FromDate.addMonths(1).addDays(-1);
        break;
    }
    case CurrentYear:
        p.FromDate = QDate(today.year(), 1, 1);
        // The current year ends today, while the month choices run to the last day of their month.
        p.ToDate = today;
        break;
    case AnyPeriod:
        p.FromDate = m_from->date();
        p.ToDate = m_to->date();
        break;
    case FromBeginning:
        p.FromBeginning = true;
        p.FromDate = ZeroDate();
        // The end lies 1000 days ahead, so documents dated after today still fall within the
        // range.
        p.ToDate = today.addDays(1000);
        break;
    // Handles CurrentMonth, and also the id -1 that the group reports when no button is checked.
    default:
        p.FromDate = QDate(today.year(), today.month(), 1);
        p.ToDate = p.FromDate.addMonths(1).addDays(-1);
    }
    p.OnlyUnpaid = m_unpaid->isChecked();
    p.BySaleDate = m_bySale->isChecked();
    p.RateColumn = m_rateColumn->isChecked();
    p.Kinds = checkedCodes(m_kinds);
    const QList<int> languages = checkedCodes(m_languages);
    // Every language chosen is no condition at all (documents of older files carry none).
    if (languages.size() < m_languages->count())
        p.Languages = languages;
    if (m_country->isChecked()) {
        static const TKontrCountry kinds[] = {TKontrCountry::Same, TKontrCountry::Different,
                                              TKontrCountry::Poland, TKontrCountry::OnlyEU,
                                              TKontrCountry::OutsideEU};
        // The bound keeps the index inside the five entries; a combo box without a current row
        // gives -1, which becomes 0, Same. With the country box unticked the field keeps its
        // default.
        p.KontrCountry = kinds[qBound(0, m_countryKind->currentIndex(), 4)];
    }
    p.KontrahentID = KontrahentID;
    return p;
}
