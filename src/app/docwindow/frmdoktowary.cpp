#include "app/docwindow/frmdoktowary.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTimer>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/widgets/messagedlg.h"
#include "app/widgets/windowcommands.h"
#include "document/csvlines.h"
#include "document/currencyformat.h"
#include "document/dokkorekta.h"
#include "document/doksprzedazy.h"
#include "document/doktypes.h"
#include "document/kverror.h"
#include "document/lang.h"
#include "document/notaksiegowa.h"
#include "document/settingnames.h"
#include "document/textutils.h"
#include "document/towar.h"
#include "document/variablelist.h"
#include "document/vatrates.h"
#include "masterdata/dictionaries.h"
#include "masterdata/doklists.h"
#include "masterdata/goods.h"

namespace {

void info(QWidget* focus, const QString& text, const QString& caption = QString())
{
    bsMessageDlg(text, mtInformation, caption, mbOK, focus ? focus->window() : nullptr);
    if (focus) {
        focus->setFocus();
        if (auto* e = qobject_cast<QLineEdit*>(focus))
            e->selectAll();
    }
}

QLineEdit* numberEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setAlignment(Qt::AlignRight);
    QObject::connect(e, &QLineEdit::editingFinished, e, [e] { MarkNumberField(e); });
    return e;
}

// Types whose lines take the domestic rates: the rate remembered from the last line applies to
// them, and only a rate of theirs is remembered (an intra-EU invoice's 0 % never becomes the
// proposal of the next domestic invoice).
bool domesticRates(int typ, bool vatPayer)
{
    return vatPayer && TraitsOf(typ).vatLayout && !TraitsOf(typ).intraEu && !TraitsOf(typ).moss;
}

Money defEuStawka(const TDokSprzedazy* dok, const TVariableList* db)
{
    const QString n = Stng::DokDefEuStawka;
    if (dok && dok->Stngs().Exists(n))
        return Money::fromReal(dok->Stngs().GetDouble(n));
    return db && db->Exists(n) ? Money::fromReal(db->GetDouble(n)) : Money();
}

} // namespace

QString RateCaption(const TVatRateRow& row)
{
    const QString skrot = row.Skrot.trimmed();
    return skrot.isEmpty() || skrot == row.Opis.trimmed() ? row.Opis : skrot + QStringLiteral(" - ") + row.Opis;
}

QString PriceText(Money v)
{
    return FormatCurrency(v, FlexibleDecimals(v), false, CurrencyFormatOf(QStringLiteral("PLN")));
}

bool ListBool(const TVariableList* l, const QString& name, bool fallback)
{
    return l && l->Exists(name) && !l->IsEmpty(name) ? l->GetBool(name) : fallback;
}

QStringList GtuCaptions()
{
    static const char* const names[] = {"Alkohol", "Paliwa", "Oleje, smary", "Tytoń", "Odpady", "Elektroniczne",
                                        "Pojazdy i części", "Metale", "Leki", "Budynki", "Emisja", "Księgowe", "Transport"};
    QStringList out{QStringLiteral("Brak")};
    for (int i = 0; i < 13; ++i)
        out << QStringLiteral("%1 - %2").arg(i + 1, 2, 10, QLatin1Char('0')).arg(QString::fromUtf8(names[i]));
    return out;
}

// ---------------------------------------------------------------------------------------------
// Foreign-price calculator

TfrmPrzeliczWalute::TfrmPrzeliczWalute(const TDokDialogEnv& env, QWidget* parent) : QDialog(parent), m_env(env)
{
    setObjectName(QStringLiteral("frmPrzeliczWalute"));
    setWindowTitle(QStringLiteral("Przelicz cenę z innej waluty"));
    auto* group = new QGroupBox(QStringLiteral("Wprowadź informacje o oryginalnej cenie w innej walucie"), this);
    m_waluta = new QComboBox(group);
    m_waluta->setObjectName(QStringLiteral("cbxWaluta"));
    m_waluta->setEditable(true);
    m_waluta->setInsertPolicy(QComboBox::NoInsert);
    QStringList currencies;
    if (m_env.Db.isOpen()) {
        try {
            currencies = GetAllWal(m_env.Db);
        } catch (const KvError&) {
        }
    }
    if (currencies.isEmpty())
        for (const TCurrencyFormat& f : TDefaultCurrencyFormats::SeedRows())
            currencies << f.Code + QStringLiteral(" (") + f.Name + QLatin1Char(')');
    m_waluta->addItems(currencies);
    connect(m_waluta, &QComboBox::editTextChanged, this, [this](const QString& t) {
        if (t != t.toUpper())
            m_waluta->setEditText(t.toUpper());
        updateFetch();
    });
    m_dzien = new QDateEdit(group);
    m_dzien->setObjectName(QStringLiteral("dtpDzien"));
    m_dzien->setCalendarPopup(true);
    m_dzien->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_netto = numberEdit(group, "edtCenaNetto");
    m_brutto = numberEdit(group, "edtCenaBrutto");
    connect(m_netto, &QLineEdit::textEdited, this, [this] { m_brutto->clear(); });
    connect(m_brutto, &QLineEdit::textEdited, this, [this] { m_netto->clear(); });
    m_kurs = numberEdit(group, "edtKurs");
    m_tabela = new QLineEdit(group);
    m_tabela->setObjectName(QStringLiteral("edtTabela"));
    m_print = new QCheckBox(QStringLiteral("&Umieść informacje o walucie i kursie w dokumencie"), group);
    m_pobierz = new QPushButton(QStringLiteral("&Pobierz"), group);
    m_pobierz->setAutoDefault(false);
    connect(m_pobierz, &QPushButton::clicked, this, [this] { fetch(); });
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("&Waluta:"), m_waluta);
    form->addRow(QStringLiteral("Cena &netto:"), m_netto);
    form->addRow(QStringLiteral("Cena &brutto:"), m_brutto);
    auto* rateRow = new QHBoxLayout;
    rateRow->addWidget(m_kurs, 1);
    rateRow->addWidget(m_pobierz);
    form->addRow(QStringLiteral("Kurs obowiązujący w &dniu:"), m_dzien);
    form->addRow(QStringLiteral("&Kurs:"), rateRow);
    form->addRow(QStringLiteral("&Tabela kursów:"), m_tabela);
    form->addRow(m_print);
    auto* main = new QVBoxLayout(this);
    main->addWidget(group);
    auto* buttons = OkCancelButtons(this);
    InstallHelp(this, &m_env.Hooks, QStringLiteral("PrzeliczWalute"), buttons);
    main->addWidget(buttons);
}

QString TfrmPrzeliczWalute::currency() const
{
    const QString t = m_waluta->currentText().trimmed();
    return t.size() < 3 ? QStringLiteral("PLN") : t.left(3).toUpper();
}

void TfrmPrzeliczWalute::updateFetch()
{
    const QString w = m_waluta->currentText().trimmed();
    m_pobierz->setEnabled(m_env.FetchRate && !m_cancel && !w.isEmpty() && currency() != QLatin1String("PLN") &&
                          m_dokWaluta == QLatin1String("PLN"));
}

void TfrmPrzeliczWalute::Fill(const QString& dokWaluta, const QDate& dataWyst, const TPrevPrice& prev, bool isBrutto)
{
    m_dokWaluta = dokWaluta;
    m_waluta->setCurrentIndex(-1);
    m_waluta->setEditText(prev.Waluta);
    m_dzien->setDate(!prev.Waluta.isEmpty() && prev.DataPublikacji.isValid() ? prev.DataPublikacji.addDays(1) : dataWyst);
    m_tabelaData = prev.DataPublikacji;
    m_netto->setText(!isBrutto && !prev.Cena.isZero() ? PriceText(prev.Cena) : QString());
    m_brutto->setText(isBrutto && !prev.Cena.isZero() ? PriceText(prev.Cena) : QString());
    m_kurs->setText(prev.Kurs.isZero() ? QString() : prev.Kurs.toString(4, QLatin1Char(',')));
    m_tabela->setText(prev.NumerTabeli.isEmpty() ? QString()
                                                 : prev.NumerTabeli + QStringLiteral(" (") +
                                                       prev.DataPublikacji.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(')'));
    m_print->setChecked(prev.PrintInTowar);
    updateFetch();
}

void TfrmPrzeliczWalute::fetch()
{
    if (m_dokWaluta != QLatin1String("PLN") || !m_env.FetchRate) {
        bsMessageDlg(QStringLiteral("Nie można uzyskać kursu waluty. Dokument jest w innej walucie niż PLN."), mtInformation,
                     windowTitle(), mbOK, this);
        return;
    }
    if (m_cancel)
        return;
    // The dialog stays usable while the bank answers; closing it drops the answer.
    m_pobierz->setEnabled(false);
    const auto start = [this](TRateDone done) { return m_env.FetchRate(currency(), m_dzien->date(), std::move(done)); };
    StartRequest<TRateReply>(m_cancel, start, [this](const TRateReply& reply) {
        updateFetch();
        if (!reply.Ok) {
            bsMessageDlg(reply.Message, mtError, windowTitle(), mbOK, this);
            return;
        }
        const TRateInfo& r = reply.Rate;
        m_kurs->setText(r.Kurs.toString(4, QLatin1Char(',')));
        m_tabelaData = r.Data;
        m_tabela->setText(r.Tabela.isEmpty() ? QString()
                                             : r.Tabela + QStringLiteral(" (") + r.Data.toString(QStringLiteral("yyyy-MM-dd")) +
                                                   QLatin1Char(')'));
        MarkNumberField(m_kurs);
    });
}

void TfrmPrzeliczWalute::done(int result)
{
    if (CancelRequest(m_cancel))
        updateFetch();
    QDialog::done(result);
}

TPrevPrice TfrmPrzeliczWalute::Result() const
{
    TPrevPrice p;
    p.Waluta = currency();
    p.Kurs = FieldMoney(m_kurs);
    const QString t = m_tabela->text();
    p.NumerTabeli = t.contains(QStringLiteral(" (")) ? t.left(t.indexOf(QStringLiteral(" ("))) : t.trimmed();
    p.DataPublikacji = m_tabelaData.isValid() ? m_tabelaData : m_dzien->date().addDays(-1);
    const Money brutto = FieldMoney(m_brutto);
    p.Cena = brutto.isZero() ? FieldMoney(m_netto) : brutto;
    p.PrintInTowar = m_print->isChecked();
    return p;
}

bool TfrmPrzeliczWalute::ResultIsBrutto() const
{
    return !FieldMoney(m_brutto).isZero();
}

void TfrmPrzeliczWalute::accept()
{
    bool ok = false;
    const Money kurs = FieldMoney(m_kurs, &ok, false);
    if (!ok || kurs <= Money()) {
        info(m_kurs, QStringLiteral("Kurs jest nieprawidłowy. Musisz wprowadzić kurs waluty aby przeliczyć cenę do waluty dokumentu."),
             windowTitle());
        return;
    }
    for (QLineEdit* e : {m_netto, m_brutto}) {
        FieldMoney(e, &ok);
        if (!ok) {
            info(e, FieldNumberMessage(e == m_netto ? QStringLiteral("Cena netto") : QStringLiteral("Cena brutto")), windowTitle());
            return;
        }
    }
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------
// Line dialog

TfrmDokTowar::TfrmDokTowar(const TDokDialogEnv& env, QWidget* parent) : QDialog(parent), m_env(env)
{
    setObjectName(QStringLiteral("frmDokTowar"));
    setWindowTitle(QStringLiteral("Dodaj towar"));
    m_symbol = new QLineEdit(this);
    m_symbol->setObjectName(QStringLiteral("edtSymbol"));
    m_usluga = new QCheckBox(QStringLiteral("&Usługa"), this);
    m_usluga->setObjectName(QStringLiteral("chkUsluga"));
    m_nazwa = new QLineEdit(this);
    m_nazwa->setObjectName(QStringLiteral("edtNazwa"));
    connect(m_nazwa, &QLineEdit::textEdited, this, [this] { nameTyped(); });
    m_wz = new QLineEdit(this);
    m_wz->setObjectName(QStringLiteral("edtWZ"));
    m_wzLabel = new QLabel(QStringLiteral("W&Z:"), this);
    m_wzLabel->setBuddy(m_wz);
    m_pkwiu = new QLineEdit(this);
    m_pkwiu->setObjectName(QStringLiteral("edtPKWIU"));
    m_jm = new QComboBox(this);
    m_jm->setObjectName(QStringLiteral("cbxJM"));
    m_jm->setEditable(true);
    m_jm->setInsertPolicy(QComboBox::NoInsert);
    m_stawka = new QComboBox(this);
    m_stawka->setObjectName(QStringLiteral("cbxStawka"));
    connect(m_stawka, &QComboBox::currentIndexChanged, this, [this] { recompute(); });
    m_gtu = new QComboBox(this);
    m_gtu->setObjectName(QStringLiteral("cbxGTU"));
    m_gtu->addItems(GtuCaptions());
    connect(m_gtu, &QComboBox::currentIndexChanged, this, [this] { recompute(); });
    m_ilosc = numberEdit(this, "edtIlosc");
    m_netto = numberEdit(this, "edtCenaNetto");
    m_brutto = numberEdit(this, "edtCenaBrutto");
    m_rabat = numberEdit(this, "edtRabat");
    connect(m_netto, &QLineEdit::textEdited, this, [this] { netTyped(); });
    connect(m_brutto, &QLineEdit::textEdited, this, [this] { grossTyped(); });
    m_przelicz = new QPushButton(QStringLiteral("Przelicz z &waluty..."), this);
    m_przelicz->setObjectName(QStringLiteral("btnPrzelicz"));
    m_przelicz->setAutoDefault(false);
    m_przelicz->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(m_przelicz, &QPushButton::clicked, this, [this] { calculator(); });
    m_przegladaj = new QPushButton(QStringLiteral("&Przeglądaj..."), this);
    m_przegladaj->setObjectName(QStringLiteral("btnPrzegladaj"));
    m_przegladaj->setAutoDefault(false);
    m_przegladaj->setToolTip(QStringLiteral("Katalog towarów i usług (Ins)"));
    connect(m_przegladaj, &QPushButton::clicked, this, [this] { browse(); });
    m_wybierzCene = new QPushButton(QStringLiteral("Wybierz &cenę"), this);
    m_wybierzCene->setObjectName(QStringLiteral("btnWybierzCene"));
    m_wybierzCene->setAutoDefault(false);
    connect(m_wybierzCene, &QPushButton::clicked, this, [this] { choosePrice(); });
    m_szukaj = new QComboBox(this);
    m_szukaj->setObjectName(QStringLiteral("cbxSzukaj"));
    m_szukaj->setEditable(true);
    m_szukaj->setInsertPolicy(QComboBox::NoInsert);
    m_szukaj->setMaxCount(20);
    m_nastepny = new QPushButton(QStringLiteral("&Następny"), this);
    m_nastepny->setObjectName(QStringLiteral("btnNastepny"));
    m_nastepny->setAutoDefault(false);
    m_nastepny->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    m_nastepny->setEnabled(false);
    connect(m_nastepny, &QPushButton::clicked, this, [this] { NextMatch(); });
    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(200);
    connect(m_searchTimer, &QTimer::timeout, this, [this] { RunSearch(); });
    connect(m_szukaj, &QComboBox::editTextChanged, this, [this](const QString& t) {
        if (t.trimmed().size() > 2)
            m_searchTimer->start();
    });
    auto* ins = new QAction(this);
    ins->setShortcut(QKeySequence(Qt::Key_Insert));
    connect(ins, &QAction::triggered, this, [this] { if (m_przegladaj->isEnabled()) browse(); });
    addAction(ins);
    // "Katalog towarów i usług" always offers the goods table, also with the warehouse on.
    auto* catalogue = new QAction(QStringLiteral("Katalog towarów i usług"), this);
    catalogue->setObjectName(QStringLiteral("actKatalog"));
    catalogue->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    connect(catalogue, &QAction::triggered, this, [this] { if (m_przegladaj->isEnabled()) browse(true); });
    addAction(catalogue);
    m_przegladaj->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_przegladaj->addAction(catalogue);

    m_tlumaczenie = new QGroupBox(QStringLiteral("Tłumaczenie na język obcy wybrany w dokumencie"), this);
    m_nazwa2 = new QLineEdit(m_tlumaczenie);
    m_nazwa2->setObjectName(QStringLiteral("edtNazwa2"));
    connect(m_nazwa2, &QLineEdit::textEdited, this, [this] { nameTyped(); });
    m_jm2 = new QLineEdit(m_tlumaczenie);
    m_jm2->setObjectName(QStringLiteral("edtJM2"));
    auto* tf = new QFormLayout(m_tlumaczenie);
    tf->addRow(QStringLiteral("Nazwa towaru / usługi:"), m_nazwa2);
    tf->addRow(QStringLiteral("Jednostka miary:"), m_jm2);

    m_before = new QLabel(this);
    m_before->setObjectName(QStringLiteral("lblPrzedKorekta"));
    m_before->setWordWrap(true);

    auto* grid = new QGridLayout;
    int r = 0;
    auto row = [&](const QString& caption, QWidget* w, int col = 0, int span = 1) {
        auto* l = new QLabel(caption, this);
        l->setBuddy(w);
        grid->addWidget(l, r, col);
        grid->addWidget(w, r, col + 1, 1, span);
        return l;
    };
    // The goods record's key is the program's own business: the dialog shows names only.
    row(QStringLiteral("&Symbol:"), m_symbol);
    ++r;
    row(QStringLiteral("&Nazwa towaru / usługi:"), m_nazwa, 0, 3);
    ++r;
    grid->addWidget(m_usluga, r, 1);
    grid->addWidget(m_wzLabel, r, 2);
    grid->addWidget(m_wz, r, 3);
    ++r;
    row(QStringLiteral("PKWi&U / CN:"), m_pkwiu);
    row(QStringLiteral("&Jednostka miary:"), m_jm, 2);
    ++r;
    row(QStringLiteral("Stawka &VAT:"), m_stawka);
    row(QStringLiteral("Kod &GTU:"), m_gtu, 2);
    ++r;
    row(QStringLiteral("&Ilość:"), m_ilosc);
    row(QStringLiteral("&Rabat [%]:"), m_rabat, 2);
    ++r;
    row(QStringLiteral("Cena ne&tto:"), m_netto);
    row(QStringLiteral("Cena &brutto:"), m_brutto, 2);
    ++r;
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_wybierzCene);
    buttons->addWidget(m_przelicz);
    buttons->addWidget(m_przegladaj);
    buttons->addStretch();
    grid->addLayout(buttons, r, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto* search = new QGroupBox(QStringLiteral("Szukaj według symbolu lub nazwy towaru  (przynajmniej 3 znaki)"), this);
    auto* sl = new QHBoxLayout(search);
    sl->addWidget(m_szukaj, 1);
    sl->addWidget(m_nastepny);
    auto* main = new QVBoxLayout(this);
    main->addWidget(search);
    main->addLayout(grid);
    main->addWidget(m_tlumaczenie);
    main->addWidget(m_before);
    auto* okCancel = OkCancelButtons(this);
    InstallHelp(this, &m_env.Hooks, QStringLiteral("DokTowar"), okCancel);
    KeepBounds(this, m_env.Hooks);
    main->addWidget(okCancel);

    QWidget* order[] = {m_szukaj, m_nastepny, m_symbol, m_nazwa, m_usluga, m_wz, m_pkwiu, m_jm, m_stawka, m_gtu, m_ilosc,
                        m_rabat, m_netto, m_brutto, m_wybierzCene, m_przelicz, m_przegladaj, m_nazwa2, m_jm2};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    m_calc = new TfrmPrzeliczWalute(m_env, this);
    setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 80);
}

Money TfrmDokTowar::selectedRate() const
{
    return m_stawka->currentIndex() < 0 ? Money() : Money::fromRaw(m_stawka->currentData().toLongLong());
}

void TfrmDokTowar::fillRates()
{
    m_stawka->clear();
    const int typ = m_dok ? m_dok->DokTyp() : DokCode(DokTyp::FakturaVAT);
    const bool vat = ListBool(m_env.DbMain, Stng::SprzedVAT, true);
    const bool userEu = m_dok && ListBool(&m_dok->Stngs(), Stng::DokUserEuStawka, false);
    const bool euOnly = TraitsOf(typ).intraEu && !userEu && vat;
    const Money eu = defEuStawka(m_dok, m_env.DbMain);
    // The highest rate first: the one most lines carry; the codes (ZW, NP, ...) last.
    std::vector<TVatRateRow> rows = VatRates().Rows();
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.Stawka > b.Stawka; });
    for (const TVatRateRow& row : rows) {
        if (euOnly ? row.Stawka != eu : !row.Enabled)
            continue;
        m_stawka->addItem(RateCaption(row), QVariant::fromValue<qlonglong>(row.Stawka.raw()));
    }
}

void TfrmDokTowar::Fill(const TTowar* towar, TDokSprzedazy* dok, const TTowar* before)
{
    m_dok = dok;
    m_writing = true;
    setWindowTitle(towar ? QStringLiteral("Zmień towar") : QStringLiteral("Dodaj towar"));
    fillRates();
    m_jm->clear();
    QStringList units;
    if (m_env.Db.isOpen()) {
        try {
            units = LoadUnits(m_env.Db);
        } catch (const KvError&) {
        }
    }
    if (units.isEmpty())
        units = {QStringLiteral("sztuka"), QStringLiteral("kg"), QStringLiteral("godz."), QStringLiteral("usługa")};
    m_jm->addItems(units);
    const int typ = dok ? dok->DokTyp() : DokCode(DokTyp::FakturaVAT);
    const bool vat = ListBool(m_env.DbMain, Stng::SprzedVAT, true);
    if (towar) {
        m_symbol->setText(towar->Symbol());
        m_towId = towar->TowID();
        m_usluga->setChecked(towar->IsService());
        m_nazwa->setText(towar->Nazwa(1));
        m_nazwa2->setText(towar->Nazwa(2));
        m_wz->setText(towar->WZ());
        m_pkwiu->setText(towar->PKWIU());
        m_jm->setEditText(towar->JM(1));
        m_jm2->setText(towar->JM(2) == towar->JM(1) ? QString() : towar->JM(2));
        m_gtu->setCurrentIndex(towar->GTU() >= 0 && towar->GTU() <= 13 ? towar->GTU() : 0);
        m_ilosc->setText(ShortDecimal(towar->Ilosc()));
        selectRate(towar->StawkaVat());
        m_rabat->setText(towar->Rabat().isZero() ? QString() : ShortDecimal(towar->Rabat()));
        m_storeId = towar->StoreID();
        m_prev = {towar->PrevWaluta(), towar->PrevKurs(), towar->PrevNumerTabeli(), towar->PrevDataPublikacji(),
                  towar->PrevCena(), towar->PrevPrintInTowar()};
        IsBrutto = towar->IsCenaBrutto();
        Cena = towar->Cena();
        showPrice();
    } else {
        for (QLineEdit* e : {m_symbol, m_nazwa, m_nazwa2, m_wz, m_pkwiu, m_jm2, m_netto, m_brutto, m_rabat})
            e->clear();
        m_towId = -1;
        m_storeId = -1;
        m_usluga->setChecked(false);
        const QString defJm = m_env.RegForms && m_env.RegForms->Exists(QStringLiteral("DefJM"))
                                  ? m_env.RegForms->GetStr(QStringLiteral("DefJM"))
                                  : QString();
        m_jm->setEditText(defJm);
        m_gtu->setCurrentIndex(0);
        m_ilosc->setText(QStringLiteral("1"));
        m_prev = TPrevPrice();
        m_prev.DataPublikacji = QDate::currentDate().addDays(-1);
        Cena = Money();
        IsBrutto = dok && dok->OdCenBrutto();
        if (TraitsOf(typ).intraEu)
            selectRate(defEuStawka(dok, m_env.DbMain));
        else if (!vat || !TraitsOf(typ).vatLayout)
            selectRate(VatCode::NoSettlement);
        else {
            // The standard rate first (the list's highest); a remembered positive rate instead.
            m_stawka->setCurrentIndex(m_stawka->count() > 0 ? 0 : -1);
            if (domesticRates(typ, vat) && m_env.RegForms && m_env.RegForms->Exists(QStringLiteral("SD_DefStawka")) &&
                !m_env.RegForms->IsEmpty(QStringLiteral("SD_DefStawka"))) {
                const Money remembered = Money::fromReal(m_env.RegForms->GetDouble(QStringLiteral("SD_DefStawka")));
                if (remembered > Money())
                    selectRate(remembered);
            }
        }
    }
    for (QLineEdit* e : {m_ilosc, m_netto, m_brutto, m_rabat})
        MarkNumberField(e);
    if (before) {
        const TCurrencyFormat f = dok ? dok->WalutaFormat() : CurrencyFormatOf(QStringLiteral("PLN"));
        m_before->setText(QStringLiteral("Przed korektą: %1, %2 %3 × %4, stawka %5")
                              .arg(before->Nazwa(1), ShortDecimal(before->Ilosc()), before->JM(1),
                                   FormatCurrency(before->Cena(), FlexibleDecimals(before->Cena()), true, f),
                                   VatRates().GetSkrot(before->StawkaVat())));
    }
    m_before->setVisible(before != nullptr);
    m_writing = false;
    recompute();
    enabling();
    m_matches.clear();
    m_nastepny->setEnabled(false);
    {
        QSignalBlocker block(m_szukaj);
        m_szukaj->clear();
        if (m_env.RegForms && m_env.RegForms->Exists(QStringLiteral("TowarSearchMRU")))
            m_szukaj->addItems(m_env.RegForms->GetStr(QStringLiteral("TowarSearchMRU")).split(QLatin1Char('\n'), Qt::SkipEmptyParts));
        m_szukaj->setCurrentIndex(-1);
        m_szukaj->setEditText(QString());
    }
    m_szukaj->setFocus();
}

void TfrmDokTowar::enabling()
{
    const int typ = m_dok ? m_dok->DokTyp() : DokCode(DokTyp::FakturaVAT);
    const bool vat = ListBool(m_env.DbMain, Stng::SprzedVAT, true);
    bool rate = true;
    if (TraitsOf(typ).intraEu)
        rate = m_dok && ListBool(&m_dok->Stngs(), Stng::DokUserEuStawka, false);
    if (!TraitsOf(typ).vatLayout || !vat)
        rate = false;
    m_stawka->setEnabled(rate);
    const bool foreign = !m_prev.Waluta.isEmpty() && m_dok && m_prev.Waluta != m_dok->Waluta() && !m_prev.Cena.isZero();
    m_netto->setEnabled(!foreign);
    m_brutto->setEnabled(!foreign);
    const bool wz = m_dok && ListBool(&m_dok->Stngs(), Stng::DokShowWZ, false);
    m_wz->setVisible(wz);
    m_wzLabel->setVisible(wz);
    m_tlumaczenie->setVisible(m_dok && m_dok->Jezyk() != 0);
    m_przegladaj->setEnabled(bool(m_env.SelectGoods));
    m_wybierzCene->setEnabled(m_towId > 0 && m_env.Db.isOpen());
}

void TfrmDokTowar::netTyped()
{
    if (m_writing)
        return;
    IsBrutto = false;
    Cena = FieldMoney(m_netto);
    recompute();
}

void TfrmDokTowar::grossTyped()
{
    if (m_writing)
        return;
    IsBrutto = true;
    Cena = FieldMoney(m_brutto);
    recompute();
}

void TfrmDokTowar::recompute()
{
    if (m_writing)
        return;
    const Money r = std::clamp(selectedRate(), Money(), Money::fromUnits(1));
    const Money one = Money::fromUnits(1) + r;
    m_writing = true;
    if (IsBrutto) {
        if (!m_brutto->text().trimmed().isEmpty() || !Cena.isZero())
            m_netto->setText(PriceText(RoundToGrosz(Cena / one)));
    } else if (!m_netto->text().trimmed().isEmpty() || !Cena.isZero()) {
        m_brutto->setText(PriceText(RoundToGrosz(Cena * one)));
    }
    m_writing = false;
}

void TfrmDokTowar::nameTyped()
{
    m_towId = -1;
    enabling();
}

void TfrmDokTowar::calculator()
{
    if (!m_dok)
        return;
    m_calc->Fill(m_dok->Waluta(), m_dok->DataWyst(), m_prev, IsBrutto);
    if (m_calc->exec() != QDialog::Accepted)
        return;
    m_prev = m_calc->Result();
    IsBrutto = m_calc->ResultIsBrutto();
    Cena = m_prev.Cena * m_prev.Kurs;
    const bool force2 = ListBool(&m_dok->Stngs(), Stng::DokCurrConvertForce2, false);
    m_writing = true;
    m_netto->clear();
    m_brutto->clear();
    (IsBrutto ? m_brutto : m_netto)
        ->setText(force2 ? FormatCurrency(Cena, 2, false, CurrencyFormatOf(QStringLiteral("PLN"))) : PriceText(Cena));
    m_writing = false;
    if (force2)
        Cena = FieldMoney(IsBrutto ? m_brutto : m_netto);
    recompute();
    enabling();
    m_ilosc->setFocus();
    m_ilosc->selectAll();
}

void TfrmDokTowar::browse(bool catalogue)
{
    if (!m_env.SelectGoods || !m_dok)
        return;
    int towId = m_towId;
    int storeId = -1;
    std::optional<TGoodsPrice> price;
    // With the warehouse on, goods are chosen from a warehouse and the line keeps it.
    if (!catalogue && m_env.StorageOn && m_env.SelectStoreGoods && m_env.StorageOn()) {
        if (!m_env.SelectStoreGoods(m_towId, m_dok->Waluta(), m_dok->Kurs(), towId, storeId, price))
            return;
    } else if (!m_env.SelectGoods(m_towId, m_dok->Waluta(), m_dok->Kurs(), towId, price)) {
        return;
    }
    FillFromGoods(towId, price, false);
    m_storeId = storeId;
    m_ilosc->setFocus();
    m_ilosc->selectAll();
}

bool TfrmDokTowar::stockAccepted(double ilosc)
{
    if (m_towId <= 0 || !m_env.Db.isOpen())
        return true;
    std::optional<double> stock;
    try {
        stock = GoodsStock(m_env.Db, m_towId, m_storeId);
    } catch (const KvError&) {
        // An unreadable stock is not known: nothing to warn about.
    }
    return !stock || *stock >= ilosc ||
           bsMessageDlg(QStringLiteral("Podana ilość towaru przewyższa stan towaru w magazynie. Czy mimo to chcesz "
                                       "wprowadzić towar do dokumentu?"),
                        mtConfirmation, windowTitle(), mbYesNo, this) == mrYes;
}

void TfrmDokTowar::FillFromGoods(int towId, const std::optional<TGoodsPrice>& price, bool fromSearch)
{
    std::optional<TGoods> g;
    try {
        g = LoadGoods(m_env.Db, towId);
    } catch (const KvError& e) {
        info(nullptr, e.message());
        return;
    }
    if (!g)
        return;
    m_writing = true;
    m_towId = g->id;
    m_storeId = -1;
    m_symbol->setText(g->symbol);
    m_nazwa->setText(g->nazwa);
    m_usluga->setChecked(g->usluga);
    m_pkwiu->setText(g->pkwiu);
    m_jm->setEditText(g->jm);
    m_gtu->setCurrentIndex(g->gtu >= 0 && g->gtu <= 13 ? g->gtu : 0);
    m_wz->clear();
    const int jezyk = m_dok ? m_dok->Jezyk() : 0;
    QString nazwa2, jm2;
    if (jezyk != 0) {
        try {
            nazwa2 = GoodsNameIn(m_env.Db, g->id, LangCode(jezyk));
            jm2 = UnitTranslation(m_env.Db, g->jm, LangCode(jezyk));
        } catch (const KvError&) {
        }
    }
    m_nazwa2->setText(nazwa2);
    m_jm2->setText(jm2);
    // Goods (not services) propose no more than their stock when it is below one.
    double ilosc = 1;
    if (!g->usluga && g->ilosc)
        ilosc = *g->ilosc <= 0 ? 0 : std::min(*g->ilosc, 1.0);
    m_ilosc->setText(ShortDecimal(ilosc));
    MarkNumberField(m_ilosc);
    m_writing = false;
    if (fromSearch) {
        // Only a price in the document's currency, or in PLN when the document has a rate.
        m_writing = true;
        m_brutto->clear();
        m_writing = false;
        m_prev.Waluta.clear();
        m_prev.DataPublikacji = m_dok ? m_dok->DataWyst() : QDate();
        std::optional<TGoodsPrice> row;
        try {
            const QList<TGoodsPrice> rows = LoadGoodsPrices(m_env.Db, g->id);
            for (const TGoodsPrice& p : rows)
                if (m_dok && p.waluta == m_dok->Waluta() && !row)
                    row = p;
            if (!row && m_dok && m_dok->Kurs() > Money())
                for (const TGoodsPrice& p : rows)
                    if (p.waluta == QLatin1String("PLN") && !row)
                        row = p;
        } catch (const KvError&) {
        }
        if (row)
            applyPrice(*row);
    } else if (price) {
        applyPrice(*price);
    }
    recompute();
    enabling();
}

void TfrmDokTowar::applyPrice(const TGoodsPrice& row)
{
    if (!m_dok)
        return;
    const int typ = m_dok->DokTyp();
    const bool vat = ListBool(m_env.DbMain, Stng::SprzedVAT, true);
    const bool userEu = ListBool(&m_dok->Stngs(), Stng::DokUserEuStawka, false);
    // The rate is set without recomputing; the price below recomputes once.
    const auto selectRate = [this](Money rate) {
        m_writing = true;
        this->selectRate(rate);
        m_writing = false;
    };
    if (IsDokTyp(typ, DokTyp::FakturaVATUE) && !userEu)
        selectRate(defEuStawka(m_dok, m_env.DbMain));
    else if ((IsDokTyp(typ, DokTyp::FakturaVAT) && !vat) || !TraitsOf(typ).vatLayout)
        selectRate(VatCode::NoSettlement);
    else
        selectRate(row.stawkaVat);
    const QString dokWaluta = m_dok->Waluta();
    if (row.waluta != dokWaluta && row.waluta != QLatin1String("PLN")) {
        // A price in a third currency goes through the calculator.
        IsBrutto = row.jestBrutto;
        m_prev.Waluta = row.waluta;
        m_prev.Cena = row.cena;
        m_prev.Kurs = Money();
        m_prev.NumerTabeli.clear();
        calculator();
        return;
    }
    Money price;
    bool brutto = row.jestBrutto;
    if (IsDokTyp(typ, DokTyp::FakturaVATUE) && !userEu) {
        price = row.Netto();
        brutto = false;
    } else {
        price = row.cena;
    }
    if (row.waluta == QLatin1String("PLN") && dokWaluta != QLatin1String("PLN")) {
        if (m_dok->Kurs() <= Money()) {
            info(nullptr, QStringLiteral("Nie ustalono kursu waluty w dokumencie i cena w walucie nie może być zastosowana.\r\n"
                                         "Musisz wprowadzić do dokumentu kurs waluty aby przeliczyć cenę."));
            return;
        }
        price = RoundToGrosz(price / m_dok->Kurs());
    }
    m_prev.Waluta.clear();
    m_prev.Cena = Money();
    m_prev.Kurs = Money();
    m_prev.NumerTabeli.clear();
    IsBrutto = brutto;
    Cena = price;
    m_writing = true;
    showPrice();
    m_writing = false;
    recompute();
    enabling();
}

// The rate in the list, added to it when the list lacks it.
void TfrmDokTowar::selectRate(Money rate)
{
    int i = m_stawka->findData(QVariant::fromValue<qlonglong>(rate.raw()));
    if (i < 0) {
        const auto row = VatRates().Find(rate);
        m_stawka->addItem(row ? RateCaption(*row) : rate.toString(2), QVariant::fromValue<qlonglong>(rate.raw()));
        i = m_stawka->count() - 1;
    }
    m_stawka->setCurrentIndex(i);
}

// The line's price in its own field (net or gross), the other one empty.
void TfrmDokTowar::showPrice()
{
    m_netto->clear();
    m_brutto->clear();
    (IsBrutto ? m_brutto : m_netto)->setText(PriceText(Cena));
}

void TfrmDokTowar::choosePrice()
{
    if (m_towId <= 0)
        return;
    QList<TGoodsPrice> rows;
    try {
        rows = LoadGoodsPrices(m_env.Db, m_towId);
    } catch (const KvError& e) {
        info(nullptr, e.message());
        return;
    }
    QMenu menu(this);
    for (int i = 0; i < rows.size() && i < 100; ++i) {
        const TGoodsPrice& p = rows.at(i);
        const QString caption = (p.jestBrutto ? QStringLiteral("brutto: ") : QStringLiteral("netto: ")) + PriceText(p.cena) +
                                QLatin1Char(' ') + p.waluta + QStringLiteral(". VAT:") + VatRates().GetSkrot(p.stawkaVat) +
                                QStringLiteral(". ") + ShortenText(p.opis, 30);
        QAction* a = menu.addAction(caption);
        connect(a, &QAction::triggered, this, [this, p] {
            applyPrice(p);
            if (m_stawka->currentIndex() < 0)
                m_stawka->setFocus();
            else {
                m_ilosc->setFocus();
                m_ilosc->selectAll();
            }
        });
    }
    if (menu.isEmpty())
        menu.addAction(QStringLiteral("Brak cen tego towaru"))->setEnabled(false);
    menu.exec(m_wybierzCene->mapToGlobal(QPoint(0, m_wybierzCene->height())));
}

void TfrmDokTowar::RunSearch()
{
    m_searchTimer->stop();
    const QString text = m_szukaj->currentText().trimmed();
    if (text.size() < 3 || !m_env.Db.isOpen())
        return;
    try {
        m_matches = FindGoods(m_env.Db, text);
    } catch (const KvError& e) {
        info(nullptr, e.message());
        return;
    }
    // The recent texts: the newest first, each once.
    {
        QSignalBlocker block(m_szukaj);
        const int old = m_szukaj->findText(text);
        if (old >= 0)
            m_szukaj->removeItem(old);
        m_szukaj->insertItem(0, text);
        m_szukaj->setCurrentIndex(0);
    }
    m_matchIndex = 0;
    m_nastepny->setEnabled(!m_matches.isEmpty());
    if (!m_matches.isEmpty())
        FillFromGoods(m_matches.first(), std::nullopt, true);
}

void TfrmDokTowar::NextMatch()
{
    if (m_matches.isEmpty())
        return;
    m_matchIndex = (m_matchIndex + 1) % int(m_matches.size());
    FillFromGoods(m_matches.at(m_matchIndex), std::nullopt, true);
}

void TfrmDokTowar::accept()
{
    // The name typed in the document's language becomes the goods item's name in that language.
    if (m_dok && m_dok->Jezyk() != 0 && m_towId >= 0 && m_env.Db.isOpen() && !m_nazwa2->text().trimmed().isEmpty()) {
        try {
            AddTowarTransl(m_env.Db, m_towId, LangCode(m_dok->Jezyk()), m_nazwa2->text().trimmed());
        } catch (const KvError& e) {
            info(nullptr, e.message());
        }
    }
    if (m_nazwa->text().trimmed().isEmpty())
        return info(m_nazwa, QStringLiteral("Pole \"Nazwa\" nie może być puste"));
    if (m_jm->currentText().trimmed().isEmpty())
        return info(m_jm, QStringLiteral("Pole \"Jednostka Miary\" nie może być puste"));
    if (m_stawka->currentIndex() < 0)
        return info(m_stawka, QStringLiteral("Wybierz stawkę VAT"));
    bool ok = false;
    QLineEdit* priceBox = IsBrutto ? m_brutto : m_netto;
    Cena = FieldMoney(priceBox, &ok);
    if (!ok)
        return info(priceBox, FieldNumberMessage(IsBrutto ? QStringLiteral("Cena brutto") : QStringLiteral("Cena netto")));
    if (Cena.isZero())
        return info(m_netto->isEnabled() ? static_cast<QWidget*>(m_netto) : m_przelicz, QStringLiteral("Określ cenę netto lub brutto"));
    const Money ilosc = FieldMoney(m_ilosc, &ok, false);
    if (!ok)
        return info(m_ilosc, FieldNumberMessage(QStringLiteral("Ilość")));
    const Money rabat = FieldMoney(m_rabat, &ok);
    if (!ok)
        return info(m_rabat, FieldNumberMessage(QStringLiteral("Rabat")));
    if (!stockAccepted(ilosc.toDouble())) {
        m_ilosc->setFocus();
        m_ilosc->selectAll();
        return;
    }
    Ilosc = ilosc.toDouble();
    Rabat = rabat;
    Stawka = selectedRate();
    Gtu = m_gtu->currentIndex();
    if (m_env.RegForms) {
        QStringList recent;
        for (int i = 0; i < m_szukaj->count(); ++i)
            recent << m_szukaj->itemText(i);
        m_env.RegForms->SetStr(QStringLiteral("TowarSearchMRU"), recent.join(QLatin1Char('\n')));
        m_env.RegForms->SetStr(QStringLiteral("DefJM"), m_jm->currentText().trimmed());
        if (m_dok && domesticRates(m_dok->DokTyp(), ListBool(m_env.DbMain, Stng::SprzedVAT, true)))
            m_env.RegForms->SetDouble(QStringLiteral("SD_DefStawka"), Stawka.toDouble());
    }
    QDialog::accept();
}

void TfrmDokTowar::Store(TTowar* t)
{
    if (!m_dok)
        return;
    const QString jm = m_jm->currentText().trimmed();
    if (!t) {
        m_dok->Towary().NewTowar(m_symbol->text().trimmed(), m_nazwa->text().trimmed(), m_nazwa2->text().trimmed(),
                                 m_wz->text().trimmed(), jm, m_jm2->text().trimmed(), m_pkwiu->text().trimmed(), m_towId,
                                 Ilosc, Cena, IsBrutto, m_usluga->isChecked(), Gtu, Stawka, Rabat, m_storeId, m_prev.Kurs,
                                 m_prev.Waluta, m_prev.NumerTabeli, m_prev.DataPublikacji, m_prev.Cena, m_prev.PrintInTowar);
        return;
    }
    t->SetNazwa(1, m_nazwa->text().trimmed());
    t->SetNazwa(2, m_nazwa2->text().trimmed());
    t->SetWZ(m_wz->text().trimmed());
    t->SetJM(1, jm);
    t->SetJM(2, m_jm2->text().trimmed());
    t->SetPKWIU(m_pkwiu->text().trimmed());
    t->SetSymbol(m_symbol->text().trimmed());
    t->SetTowID(m_towId);
    t->SetIlosc(Ilosc);
    t->SetIsCenaBrutto(IsBrutto);
    t->SetIsService(m_usluga->isChecked());
    t->SetCena(Cena);
    t->SetStawkaVat(Stawka);
    t->SetRabat(Rabat);
    t->SetStoreID(m_storeId);
    t->SetGTU(Gtu);
    t->SetPrevKurs(m_prev.Kurs);
    t->SetPrevWaluta(m_prev.Waluta);
    t->SetPrevNumerTabeli(m_prev.NumerTabeli);
    t->SetPrevDataPublikacji(m_prev.DataPublikacji);
    t->SetPrevCena(m_prev.Cena);
    t->SetPrevPrintInTowar(m_prev.PrintInTowar);
}

// ---------------------------------------------------------------------------------------------
// Accounting-note position

TfrmPozNK::TfrmPozNK(QWidget* parent, const TDialogHooks* hooks) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPozNK"));
    m_tresc = new QLineEdit(this);
    m_tresc->setObjectName(QStringLiteral("edtTresc"));
    m_obc = numberEdit(this, "edtKwotaObc");
    m_uzn = numberEdit(this, "edtKwotaUzn");
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Treść:"), m_tresc);
    form->addRow(QStringLiteral("&Obciążyliśmy kwotą:"), m_obc);
    form->addRow(QStringLiteral("&Uznaliśmy kwotę:"), m_uzn);
    m_tlumaczenie = new QGroupBox(QStringLiteral("Tłumaczenie na język obcy wybrany w dokumencie"), this);
    m_tresc2 = new QLineEdit(m_tlumaczenie);
    m_tresc2->setObjectName(QStringLiteral("edtTresc2"));
    auto* tf = new QFormLayout(m_tlumaczenie);
    tf->addRow(QStringLiteral("T&reść:"), m_tresc2);
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addWidget(m_tlumaczenie);
    auto* buttons = OkCancelButtons(this);
    InstallHelp(this, hooks, QStringLiteral("PozycjaNK"), buttons);
    main->addWidget(buttons);
    setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 60);
}

void TfrmPozNK::Fill(const TPozycjaNK* poz, int jezyk)
{
    setWindowTitle(poz ? QStringLiteral("Zmień pozycję") : QStringLiteral("Dodaj pozycję"));
    m_tresc->setText(poz ? poz->Tresc() : QString());
    m_tresc2->setText(poz ? poz->Tresc2() : QString());
    auto amount = [](Money m) { return m.isZero() ? QString() : PriceText(m); };
    m_obc->setText(poz ? amount(poz->KwotaObc()) : QString());
    m_uzn->setText(poz ? amount(poz->KwotaUzn()) : QString());
    MarkNumberField(m_obc);
    MarkNumberField(m_uzn);
    m_tlumaczenie->setVisible(jezyk != 0);
    m_tresc->setFocus();
}

QString TfrmPozNK::Tresc() const { return m_tresc->text().trimmed(); }
QString TfrmPozNK::Tresc2() const { return m_tresc2->text().trimmed(); }
Money TfrmPozNK::KwotaObc() const { return FieldMoney(m_obc); }
Money TfrmPozNK::KwotaUzn() const { return FieldMoney(m_uzn); }

void TfrmPozNK::accept()
{
    if (Tresc().isEmpty())
        return info(m_tresc, QStringLiteral("Pole \"Treść\" nie może być puste"));
    for (QLineEdit* e : {m_obc, m_uzn}) {
        bool ok = false;
        FieldMoney(e, &ok);
        if (!ok)
            return info(e, FieldNumberMessage(e == m_obc ? QStringLiteral("Obciążyliśmy kwotą") : QStringLiteral("Uznaliśmy kwotę")));
    }
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------
// Lines list

TfrmDokTowary::TfrmDokTowary(const TDokDialogEnv& env, QWidget* parent) : QDialog(parent), m_env(env)
{
    setObjectName(QStringLiteral("frmDokTowary"));
    setWindowTitle(QStringLiteral("Towary umieszczone w dokumencie"));
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    using C = TDokTowaryCmd;
    using W = TfrmDokTowary;
    // clang-format off
    static constexpr TWindowCmd<C, W> kCommands[] = {
        {C::Zmien, "actZmien", "Zmień", CmdKey(Qt::Key_Return), [](W& w) { w.Zmien(); }},
        {C::Dodaj, "actDodaj", "Dodaj", CmdKey(Qt::Key_Insert), [](W& w) { w.Dodaj(); }},
        {C::Usun, "actUsun", "Usuń", CmdKey(Qt::Key_Delete), [](W& w) { w.Usun(); }},
        {C::Duplikuj, "actDuplikuj", "Duplikuj", CmdKey(Qt::CTRL | Qt::Key_D), [](W& w) { w.Duplikuj(); }},
        {C::WGore, "actWGore", "W górę", CmdKey(Qt::CTRL | Qt::Key_Up), [](W& w) { w.Przesun(-1); }},
        {C::WDol, "actWDol", "W dół", CmdKey(Qt::CTRL | Qt::Key_Down), [](W& w) { w.Przesun(1); }},
        {C::ImportCSV, "actImportCSV", "Importuj CSV", CmdKey(Qt::CTRL | Qt::Key_I), [](W& w) { w.ImportCsv(); }},
    };
    // clang-format on
    // Not WidgetWithChildren: the line dialogs are children of this window.
    m_commands = std::make_unique<TWindowCommands>(
        this, TWindowCommands::Options{[this](const QString& m) { bsMessageDlg(m, mtError, QString(), mbOK, this); }, {},
                                       Qt::WindowShortcut});
    m_commands->Build(kCommands, *this);
    Command(C::Zmien)->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    for (QAction* a : m_commands->Actions()) {
        a->setToolTip(a->text() + QStringLiteral(" (") + a->shortcut().toString(QKeySequence::NativeText) +
                      QLatin1Char(')'));
        bar->addAction(a);
    }
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstTowary"));
    m_list->setAlternatingRowColors(true);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { Zmien(); });
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { updateCommands(); });
    auto* close = new QPushButton(QStringLiteral("Zamknij"), this);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    auto* main = new QVBoxLayout(this);
    main->addWidget(bar);
    main->addWidget(m_list, 1);
    main->addLayout(bottom);
    resize(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 90, fontMetrics().height() * 26);
    m_line = new TfrmDokTowar(m_env, this);
    m_poz = new TfrmPozNK(this, &m_env.Hooks);
    InstallHelp(this, &m_env.Hooks, QStringLiteral("DokTowary"));
    KeepBounds(this, m_env.Hooks);
    updateCommands();
}

TfrmDokTowary::~TfrmDokTowary() = default;

QAction* TfrmDokTowary::Command(const QString& name) const
{
    return m_commands->Find(name);
}

QAction* TfrmDokTowary::Command(TDokTowaryCmd cmd) const
{
    return (*m_commands)[cmd];
}

void TfrmDokTowary::SetDok(TDokSprzedazy* dok, std::function<void()> rebuild)
{
    m_dok = dok;
    m_rebuild = std::move(rebuild);
    RefreshData(0);
}

bool TfrmDokTowary::isNota() const
{
    return dynamic_cast<TDokNotaKsiegowa*>(m_dok) != nullptr;
}

int TfrmDokTowary::lockedCount() const
{
    const auto* kor = dynamic_cast<const TDokKorekta*>(m_dok);
    return kor ? kor->TowaryBylo().Count() : 0;
}

QString TfrmDokTowary::entryText(int i) const
{
    if (auto* nota = dynamic_cast<TDokNotaKsiegowa*>(m_dok)) {
        const TPozycjaNK* p = nota->Pozycje().Item(i);
        const QString t = ShortenText(p->Tresc(), 80);
        QString second;
        const TCurrencyFormat f = m_dok->WalutaFormat();
        if (!p->KwotaObc().isZero())
            second = QStringLiteral("Obciążono: ") + FormatCurrency(p->KwotaObc(), FlexibleDecimals(p->KwotaObc()), true, f);
        if (!p->KwotaUzn().isZero())
            second += (second.isEmpty() ? QString() : QStringLiteral("   ")) + QStringLiteral("Uznano: ") +
                      FormatCurrency(p->KwotaUzn(), FlexibleDecimals(p->KwotaUzn()), true, f);
        return QString::number(i + 1) + QStringLiteral(". ") + (t.isEmpty() ? QStringLiteral("[Pozycja bez nazwy]") : t) +
               QLatin1Char('\n') + QStringLiteral("      ") + second;
    }
    const TTowar* t = m_dok->Towary().Item(i);
    const QString symbol = t->Symbol();
    const int width = std::max(24, 80 - (symbol.isEmpty() ? 0 : int(symbol.size()) + 5));
    const QString name = ShortenText(t->Nazwa(1), width);
    QString title = symbol + (symbol.isEmpty() ? name : QStringLiteral(" (") + name + QLatin1Char(')'));
    if (title.trimmed().isEmpty() || (symbol.isEmpty() && name.isEmpty()))
        title = QStringLiteral("[Towar bez nazwy]");
    const bool gross = m_dok->OdCenBrutto();
    const TCurrencyFormat f = m_dok->WalutaFormat();
    const Money price = gross ? t->CenaBrutto() : t->CenaNetto();
    const Money value = gross ? t->WartoscBrutto(true) : t->WartoscNetto(false);
    const QString second = QStringLiteral("      %1 %2 × %3 (%4)")
                               .arg(QString::number(t->Ilosc(), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')), t->JM(1),
                                    FormatCurrency(price, FlexibleDecimals(price), true, f),
                                    FormatCurrency(value, FlexibleDecimals(value), true, f));
    return QString::number(i + 1) + QStringLiteral(". ") + title + QLatin1Char('\n') + second;
}

void TfrmDokTowary::RefreshData(int index)
{
    m_list->clear();
    if (m_dok) {
        const int n = isNota() ? static_cast<TDokNotaKsiegowa*>(m_dok)->Pozycje().Count() : m_dok->Towary().Count();
        for (int i = 0; i < n; ++i) {
            auto* item = new QListWidgetItem(entryText(i), m_list);
            if (i < lockedCount())
                item->setToolTip(QStringLiteral("Pozycja z dokumentu korygowanego"));
        }
        if (n > 0)
            m_list->setCurrentRow(std::clamp(index, 0, n - 1));
    }
    updateCommands();
}

int TfrmDokTowary::CurrentIndex() const
{
    return m_list->currentRow();
}

void TfrmDokTowary::updateCommands()
{
    const int i = m_list->currentRow();
    const int n = m_list->count();
    const bool sel = m_dok && i >= 0 && i < n;
    const bool kor = lockedCount() > 0 || dynamic_cast<TDokKorekta*>(m_dok);
    Command(TDokTowaryCmd::Zmien)->setEnabled(sel);
    Command(TDokTowaryCmd::Dodaj)->setEnabled(m_dok != nullptr);
    Command(TDokTowaryCmd::Usun)->setEnabled(sel && i >= lockedCount());
    Command(TDokTowaryCmd::Duplikuj)->setEnabled(sel);
    Command(TDokTowaryCmd::WGore)->setEnabled(sel && i > 0 && !kor);
    Command(TDokTowaryCmd::WDol)->setEnabled(sel && i < n - 1 && !kor);
    Command(TDokTowaryCmd::ImportCSV)->setEnabled(m_dok != nullptr && !isNota());
}

void TfrmDokTowary::changed(int select)
{
    if (m_rebuild)
        m_rebuild();
    RefreshData(select);
}

void TfrmDokTowary::Zmien()
{
    const int i = m_list->currentRow();
    if (!m_dok || i < 0 || !Command(TDokTowaryCmd::Zmien)->isEnabled())
        return;
    if (auto* nota = dynamic_cast<TDokNotaKsiegowa*>(m_dok)) {
        TPozycjaNK* p = nota->Pozycje().Item(i);
        m_poz->Fill(p, m_dok->Jezyk());
        if (m_poz->exec() != QDialog::Accepted)
            return;
        p->SetTresc(m_poz->Tresc());
        p->SetTresc2(m_poz->Tresc2());
        p->SetKwotaObc(m_poz->KwotaObc());
        p->SetKwotaUzn(m_poz->KwotaUzn());
    } else {
        TTowar* t = m_dok->Towary().Item(i);
        const auto* kor = dynamic_cast<TDokKorekta*>(m_dok);
        const TTowar* before = kor && i < kor->TowaryBylo().Count() ? kor->TowaryBylo().Item(i) : nullptr;
        m_line->Fill(t, m_dok, before);
        if (m_line->exec() != QDialog::Accepted)
            return;
        m_line->Store(t);
    }
    changed(i);
}

void TfrmDokTowary::Dodaj()
{
    if (!m_dok)
        return;
    if (auto* nota = dynamic_cast<TDokNotaKsiegowa*>(m_dok)) {
        m_poz->Fill(nullptr, m_dok->Jezyk());
        if (m_poz->exec() != QDialog::Accepted)
            return;
        nota->Pozycje().NewPoz(m_poz->Tresc(), m_poz->Tresc2(), -1, m_poz->KwotaObc(), m_poz->KwotaUzn());
        changed(nota->Pozycje().Count() - 1);
        return;
    }
    m_line->Fill(nullptr, m_dok);
    if (m_line->exec() != QDialog::Accepted)
        return;
    m_line->Store(nullptr);
    changed(m_dok->Towary().Count() - 1);
}

void TfrmDokTowary::Usun()
{
    const int i = m_list->currentRow();
    if (!m_dok || !Command(TDokTowaryCmd::Usun)->isEnabled())
        return;
    if (bsMessageDlg(QStringLiteral("Czy usunąć wybraną pozycję z dokumentu?"), mtConfirmation, windowTitle(), mbYesNo, this) !=
        mrYes)
        return;
    if (auto* nota = dynamic_cast<TDokNotaKsiegowa*>(m_dok))
        nota->Pozycje().Delete(i);
    else
        m_dok->Towary().Delete(i);
    changed(i);
}

void TfrmDokTowary::Duplikuj()
{
    const int i = m_list->currentRow();
    if (!m_dok || !Command(TDokTowaryCmd::Duplikuj)->isEnabled())
        return;
    if (auto* nota = dynamic_cast<TDokNotaKsiegowa*>(m_dok)) {
        const TPozycjaNK* p = nota->Pozycje().Item(i);
        nota->Pozycje().NewPoz(p->Tresc(), p->Tresc2(), -1, p->KwotaObc(), p->KwotaUzn());
        changed(nota->Pozycje().Count() - 1);
        return;
    }
    const TTowar* t = m_dok->Towary().Item(i);
    TTowar* copy = m_dok->Towary().NewTowar(QString(), QString(), QString(), QString(), QString(), QString(), QString(), -1,
                                            0, Money(), false, false, 0, Money(), Money(), -1, Money(), QString(), QString(),
                                            QDate(), Money(), false);
    copy->Assign(t);
    changed(m_dok->Towary().Count() - 1);
}

void TfrmDokTowary::Przesun(int delta)
{
    const int i = m_list->currentRow();
    if (!m_dok || !Command(delta < 0 ? TDokTowaryCmd::WGore : TDokTowaryCmd::WDol)->isEnabled())
        return;
    if (auto* nota = dynamic_cast<TDokNotaKsiegowa*>(m_dok))
        nota->Pozycje().Move(i, i + delta);
    else
        m_dok->Towary().Move(i, i + delta);
    changed(i + delta);
}

bool TfrmDokTowary::ImportCsv(const QString& fileName)
{
    if (!m_dok || isNota())
        return false;
    QString name = fileName;
    const QString key = QStringLiteral("DefaultCSVTowPath");
    if (name.isEmpty()) {
        const QString folder = m_env.DbMain && m_env.DbMain->Exists(key) ? m_env.DbMain->GetStr(key) : QDir::homePath();
        name = CsvFileName ? CsvFileName(folder)
                           : QFileDialog::getOpenFileName(this, QStringLiteral("Importuj CSV"), folder,
                                                          QStringLiteral("Arkusz danych CSV (*.csv);;Wszystkie pliki (*)"));
        if (name.isEmpty())
            return false;
    }
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) {
        bsMessageDlg(QStringLiteral("Nie można otworzyć pliku %1.").arg(QuoteForMessage(QFileInfo(name).fileName())), mtError,
                     QString(), mbOK, this);
        return false;
    }
    if (m_env.DbMain) {
        m_env.DbMain->SetStr(key, QFileInfo(name).absolutePath());
        try {
            m_env.DbMain->Save();
        } catch (const KvError&) {
        }
    }
    QList<TCsvLine> lines;
    try {
        lines = ParseCsvLines(DecodeCsvText(f.readAll()));
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, QString(), mbOK, this);
        return false;
    }
    AddCsvLines(m_dok->Towary(), lines);
    changed(m_dok->Towary().Count() - 1);
    return true;
}
