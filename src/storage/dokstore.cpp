/*
 * Checks sales documents, issues new ones into the `dokument` table and saves changes to those
 * already there. Issue is the entry point: after CheckForIssue and the user's consent it hands an
 * unissued document to AddDok and an issued one to UpdateDok. AddDok draws the number and runs
 * storeIssued in one transaction, where master data comes first, then the row, then the payments,
 * because later steps use keys that earlier ones give. The document object is changed on the way,
 * so AddDok puts its keys back when it fails. The payment form, the units already seen and the
 * next expected key are kept in the store between steps.
 */
#include "storage/dokstore.h"

#include "document/settingnames.h"
#include "storage/documentlist.h"

#include <algorithm>
#include <limits>

#include <QSqlQuery>
#include <QVariant>

#include "document/dokcontainer.h"
#include "document/dokkorekta.h"
#include "document/dokleaves.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/countries.h"
#include "document/doktypes.h"
#include "document/kverror.h"
#include "document/lang.h"
#include "document/notaksiegowa.h"
#include "document/podmiot.h"
#include "document/towar.h"
#include "document/variablelist.h"
#include "document/xmlvalues.h"
#include "storage/dbdialect.h"
#include "storage/dbtransaction.h"
#include "storage/masterdatawriter.h"
#include "storage/permissions.h"
#include "storage/numbering.h"
#include "storage/payments.h"
#include "storage/serveranswer.h"
#include "storage/sqlquery.h"

namespace {

const QString kPaymentFormError = QStringLiteral("Nie udało się zapisać w bazie danych rodzaju płatności.");

// Columns of amounts: documents hold grosze, prices and payments four places.
QVariant amount2(Money v)
{
    return NumericValue(v, 12, 2);
}

QVariant amount4(Money v)
{
    return NumericValue(v, 12, 4);
}

// A currency code as the tables hold it: three capital letters.
bool isCurrencyCode(const QString& code)
{
    if (code.size() != 3)
        return false;
    // Compared with ASCII A to Z and not by QChar::isUpper, which would accept capitals such as Ł.
    // Both "pln" and "ZŁO" fail here.
    for (const QChar c : code)
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            return false;
    return true;
}

// Every currency a stored document writes: the document's own (a goods issue note stores none).
void requireCurrencyCode(const TDokSprzedazy& dok)
{
    if (IsDokTyp(dok.DokTyp(), DokTyp::TymWZ) || isCurrencyCode(dok.Waluta()))
        return;
    // The message shows at most ten characters and an ellipsis, so a long text in the currency
    // field cannot flood the dialog; the error detail keeps up to a hundred.
    const QString shown = dok.Waluta().size() > 10 ? dok.Waluta().left(10) + QStringLiteral("…") : dok.Waluta();
    throw KvError(QStringLiteral("Nieprawidłowy kod waluty dokumentu: \"%1\". Kod waluty to trzy wielkie litery, "
                                 "np. PLN lub EUR. Dokument nie może być zapisany.")
                      .arg(shown),
                  QStringLiteral("currency code: ") + dok.Waluta().left(100));
}

// A zero date becomes a null that still carries the date type, so the column receives NULL and not
// a made-up day.
QVariant dateOrNull(const QDate& d)
{
    return IsZeroDate(d) ? QVariant(QMetaType(QMetaType::QDate)) : QVariant(d);
}

QVariant nullInt()
{
    return QVariant(QMetaType(QMetaType::Int));
}

// The term a payment form records: none (-1) when the buyer has its own term, else the days to the
// due date, else 0.
int paymentTerm(const TDokSprzedazy& dok)
{
    if (dok.Nabywca().Termin >= 1)
        return -1;
    // A document issued on 1 March and due on 15 March gives 14.
    if (dok.HasTerminPl())
        return static_cast<int>(dok.DataWyst().daysTo(dok.TerminPl()));
    return 0;
}

// What master data writes back into the document, kept to undo it when issuing fails.
struct DocIds {
    // Held by position: entry i belongs to goods line i of the document.
    std::vector<int> towIds;
    int buyer = -1;
    int recipient = -1;

    static DocIds take(TDokSprzedazy& d)
    {
        DocIds ids;
        for (int i = 0; i < d.Towary().Count(); ++i)
            ids.towIds.push_back(d.Towary().Item(i)->TowID());
        ids.buyer = d.Nabywca().ID;
        ids.recipient = d.Odbiorca().ID;
        return ids;
    }
    void restore(TDokSprzedazy& d) const
    {
        // Both counts bound the loop, so a line list that changed length since take() restores
        // just the positions present in both.
        for (int i = 0; i < d.Towary().Count() && i < static_cast<int>(towIds.size()); ++i)
            d.Towary().Item(i)->SetTowID(towIds[static_cast<size_t>(i)]);
        d.Nabywca().ID = buyer;
        d.Odbiorca().ID = recipient;
    }
};

} // namespace

TDokStore::TDokStore(QSqlDatabase db, TNumbering& numbering, const TDokServices& settings, int userId,
                     TIssueOptions options)
    : m_db(std::move(db)), m_numbering(numbering), m_settings(settings), m_userId(userId), m_options(options)
{
}

TDokStore::~TDokStore() = default;

// Either pointer may be null, and WriteRemembered then skips that list. The lists are held as
// plain pointers and must still exist whenever a document is issued.
void TDokStore::SetRememberIn(TVariableList* dbMain, TVariableList* regMain)
{
    m_rememberDb = dbMain;
    m_rememberReg = regMain;
}

// Issue calls this after the document is committed, so a failure to store a setting must not
// surface as a failure to issue. Each value is written on its own, and a KvError from one does not
// keep the next from being tried.
void TDokStore::WriteRemembered(const TRemembered& r)
{
    auto quietly = [](auto&& f) {
        try {
            f();
        } catch (const KvError&) {
        }
    };
    if (m_rememberDb) {
        quietly([&] { m_rememberDb->SetStr(Stng::DokMiejsceWyst, r.MiejsceWyst); });
        quietly([&] { m_rememberDb->SetStr(Stng::SprzedWystawil, r.Wystawil); });
    }
    if (m_rememberReg) {
        if (r.HasReverseCharge)
            quietly([&] { m_rememberReg->SetBool(QStringLiteral("ReverseCharge"), r.ReverseCharge); });
        if (r.LastNumerId >= 0)
            quietly([&] { m_rememberReg->SetInt(Stng::LastNumerId, r.LastNumerId); });
    }
}

// Reads the key from the statement that did the insert, so that query object must still be alive.
// Answers -1 when the driver reports no key, which insertRow turns into an error.
int TDokStore::insertedKey(const QSqlQuery& insert)
{
    const QVariant id = insert.lastInsertId();
    return id.isValid() ? id.toInt() : -1;
}

// --- checks ---

bool TDokStore::CheckForIssue(TDokSprzedazy& dok, const TIssueUi& ui)
{
    auto refuse = [&](const QString& msg) {
        if (ui.Warn)
            ui.Warn(msg);
        return false;
    };
    // Without an Ask callback each question counts as answered no, so a caller that cannot ask
    // gets the cautious outcome.
    auto ask = [&](const QString& q) { return ui.Ask ? ui.Ask(q) : false; };
    const int typ = dok.DokTyp();
    TKontrahent& buyer = dok.Nabywca();
    TSprzedawca& seller = dok.Sprzedawca();

    // Has to come before the country checks below, which refuse an empty code; a tax number with a
    // country prefix is enough to pass them.
    if (buyer.CountryCode().isEmpty())
        buyer.SetCountryCode(buyer.NipCountryCode());

    auto sellerComplete = [&] {
        return !seller.Name().trimmed().isEmpty() && !seller.Address().trimmed().isEmpty() &&
               !seller.CountryCode().trimmed().isEmpty();
    };
    if (!sellerComplete()) {
        if (dok.Wystawiony() &&
            ask(QStringLiteral("Nie określono danych sprzedawcy: nazwy, adresu lub kraju. Czy pobrać brakujące dane z "
                               "ustawień programu? "))) {
            // Just the blank fields are taken from the settings; what the document already states
            // about the seller is kept.
            if (seller.Name().trimmed().isEmpty())
                seller.SetName(m_settings.DbString(Stng::SprzedNazwa, QString()));
            if (seller.Address().trimmed().isEmpty())
                seller.SetAddress(m_settings.DbString(Stng::SprzedAdres, QString()));
            if (seller.CountryCode().trimmed().isEmpty())
                seller.SetCountryCode(m_settings.DbString(Stng::SprzedKodKraju, QString()));
        }
        // Tested again because the settings may lack the same data, or the user may have declined
        // to use them.
        if (!sellerComplete())
            return refuse(QStringLiteral("Nie podano danych sprzedawcy: nazwy, adresu lub kraju. Proszę uzupełnić "
                                         "ustawienia (wybierz Plik → Ustawienia)."));
    }
    if (TraitsOf(typ).needsBuyer && (buyer.Name().trimmed().isEmpty() || buyer.Address().trimmed().isEmpty()))
        return refuse(QStringLiteral("Nie podano danych kontrahenta. Dokument nie może być wystawiony."));
    if (buyer.CountryCode().isEmpty())
        return refuse(QStringLiteral("Nie podano kraju kontrahenta. Dokument nie może być wystawiony."));
    const QString euMessage = QStringLiteral("Kod kraju nabywcy spoza Unii Europejskiej lub taki sam jak kod kraju "
                                             "sprzedawcy. Dokument nie może być wystawiony.");
    if (TraitsOf(typ).moss) {
        if (!IsEuMember(buyer.CountryCode(), true) || buyer.CountryCode() == seller.CountryCode())
            return refuse(euMessage);
    }
    // An intra-EU sale needs a buyer in another member state, a VAT number with a matching prefix
    // and no VAT charged. A number without a prefix first gets the buyer's country code: country
    // DE and number 123456789 give DE123456789.
    if (TraitsOf(typ).intraEu) {
        if (buyer.NipCountryCode().isEmpty())
            buyer.SetNIP(buyer.CountryCode() + buyer.NipNumber());
        if (!IsEuMember(buyer.CountryCode(), true) || !IsEuMember(buyer.NipCountryCode(), false) ||
            buyer.CountryCode() == seller.CountryCode())
            return refuse(euMessage);
        if (dok.KwotaVat(VatCode::AllRates) > Money())
            return refuse(QStringLiteral("Faktura UE (WDT) nie powinna naliczać podatku VAT."));
        // Greek VAT numbers start with EL while the country code is GR, so the prefix is
        // translated before the two are compared. Without this each Greek buyer would be refused.
        QString prefix = buyer.NipCountryCode();
        if (prefix == QLatin1String("EL"))
            prefix = QStringLiteral("GR");
        if (prefix != buyer.CountryCode())
            return refuse(QStringLiteral("Kod kraju nabywcy nie odpowiada krajowi numeru VAT. Dokument nie może być "
                                         "wystawiony."));
    }
    // An accounting note keeps its entries in Pozycje and not among the goods lines, so emptiness
    // is judged on a different list for it.
    const auto* nota = dynamic_cast<const TDokNotaKsiegowa*>(&dok);
    if ((nota && nota->Pozycje().Count() == 0) || (!nota && dok.Towary().Count() == 0))
        return refuse(QStringLiteral("Dokument nie zawiera żadnych pozycji i nie może być wystawiony."));
    if (TraitsOf(typ).hasPayments && dok.FormaPl1().trimmed().isEmpty())
        return refuse(QStringLiteral("Nie podano formy płatności. Dokument nie może być wystawiony."));
    const QString badNumber = QStringLiteral("Nie podano poprawnego numeru. Dokument nie może być wystawiony.");
    // A number drawn from a scheme is tried out here, before the user is asked to confirm, with
    // the schemes read afresh. When no scheme is found the check passes: AddDok makes one later.
    if (!dok.Wystawiony() && dok.NumerId >= 0 && !dok.ManualNum) {
        m_numbering.Refresh();
        if (const TNumerRow* row = m_numbering.SchemeFor(dok.NumerId, typ))
            if (row->CalcNumer(dok.DataWyst()) < 0)
                return refuse(badNumber);
    }
    if (dok.Wystawiony() && dok.ManualNum && dok.Numer().trimmed().isEmpty())
        return refuse(badNumber);
    // A repeated number is allowed if the user agrees, so this is a question and not a refusal. It
    // looks at the number the document shows now; the final one is drawn later, inside the issuing
    // transaction.
    if (!dok.Wystawiony() && TNumbering::NumberExists(m_db, dok.Numer(), typ) &&
        !ask(QStringLiteral("Dokument o takim samym numerze był już wystawiony. Czy chcesz mimo tego dodać dokument do "
                            "bazy danych z jednakowym numerem?")))
        return false;
    // The reverse charge note and the "OO" lines are expected together. A mismatch either way is
    // put to the user, and a document that has both or neither goes through without a question.
    const bool hasOO = dok.Towary().AnyReverseCharge();
    if (dok.ReverseCharge() && !hasOO &&
        !ask(QStringLiteral("Dokument ma włączoną informację \"Odwrotne obciążenie\", lecz nie zawiera żadnej pozycji "
                            "towarowej ze stawką \"OO\". Czy chcesz mimo tego dodać dokument do bazy danych?")))
        return false;
    if (!dok.ReverseCharge() && hasOO &&
        !ask(QStringLiteral("Dokument zawiera pozycje towarowe ze stawką \"OO\" lecz nie ma włączonej informacji "
                            "\"Odwrotne obciążenie\". Czy chcesz mimo tego dodać dokument do bazy danych?")))
        return false;
    return true;
}

// --- master data ---

void TDokStore::addJM(const QString& text)
{
    // A blank unit is never stored, and with AutoAddOther off the units table is left alone.
    if (!m_options.AutoAddOther || text.trimmed().isEmpty())
        return;
    // Lines of one document mostly share their unit: each is looked up once.
    if (m_unitsDone.contains(text))
        return;
    // The set is cleared at the start of each AddDok. Keeping it across attempts would skip a unit
    // whose insert was rolled back with a failed one.
    m_unitsDone.insert(text);
    masterWriter().AddIssuedUnit(text);
}

// Made on first use and kept for later documents, so a store that writes no master data never
// creates a writer.
TMasterDataWriter& TDokStore::masterWriter()
{
    if (!m_master)
        m_master = NewMasterDataWriter(m_db);
    return *m_master;
}

// Lowers stock and stores goods, units, parties and the payment form as the options allow. The
// keys it writes into the document must be there before storeIssued makes the content and the row,
// since the row's `kontr_id` is taken from the buyer's ID.
void TDokStore::masterData(TDokSprzedazy& dok)
{
    const int typ = dok.DokTyp();
    const bool reducesStock = TraitsOf(typ).reducesStock;
    const auto* kor = dynamic_cast<const TDokKorekta*>(&dok);
    for (int i = 0; i < dok.Towary().Count(); ++i) {
        TTowar& t = *dok.Towary().Item(i);
        // A line already tied to stored goods only moves their stock; one with no key is added to
        // the goods when the option allows it.
        if (t.TowID() >= 0) {
            if (reducesStock) {
                double qty = t.Ilosc();
                // A correction moves stock by the difference between its lines after and before,
                // matched by position. Correcting 10 pieces to 8 passes 8 - 10 = -2, a reduction
                // by minus two. A line beyond the end of the earlier list counts with its full
                // quantity.
                if (IsKorektaTyp(typ) && kor && i < kor->TowaryBylo().Count())
                    qty = t.Ilosc() - kor->TowaryBylo().Item(i)->Ilosc();
                masterWriter().ReduceStock(t.TowID(), qty);
            }
        } else if (m_options.AutoAddTowar) {
            if (t.TowID() < 0)
                masterWriter().AddIssuedGoods(t, dok.Waluta(), dok.Jezyk());
        }
        addJM(t.JM1());
    }
    // GrupID of 0 or more marks a pattern for a group of parties, which has no single buyer to
    // store.
    if (m_options.AutoAddKontrahent && dok.GrupID() < 0) {
        const int owner = m_userId > 0 ? m_userId : 0;
        dok.Nabywca().ID = masterWriter().StoreIssuedParty(dok.Nabywca(), dok.Nabywca().ID, dok.Nabywca().Rabat(), owner);
        dok.Odbiorca().ID = masterWriter().StoreIssuedParty(dok.Odbiorca(), dok.Odbiorca().ID, dok.Odbiorca().Rabat(), owner);
    }
    if (m_options.AutoAddOther && TraitsOf(typ).hasPayments) {
        // Kept for paymentRows, which then need not look the form up again.
        m_issueForm = AddPlatnosc(dok.FormaPl1(), dok.KontoBankoweId, dok.Jezyk(), dok.FormaPl2(), dok.ZaplaconoCalosc(),
                    paymentTerm(dok));
    }
}

int TDokStore::FindPaymentForm(const QString& text)
{
    // The leading :: reaches the free function; without it name lookup would stop at this member
    // of the same name.
    return ::FindPaymentForm(m_db, text);
}

int TDokStore::AddPlatnosc(const QString& text, int bankId, int language, const QString& translated, bool paidInFull,
                           int term)
{
    // AutoAddOther is passed along, so the same option that governs units also reaches the storing
    // of payment forms.
    return AddPaymentForm(m_db, text, bankId, language, translated, paidInFull, term, m_options.AutoAddOther);
}

// --- the row ---

namespace {

// The columns of a document row beside its key, number and content, as both the insert and the
// update write them.
struct RowValues {
    // Each value is either the document's own or a null. An accounting note stores no sale date,
    // due date or amounts; a goods issue note stores no due date, currency or amounts.
    QVariant sprz, termin, waluta, doZapl, pozDoZapl, walutaB, doZaplB, pozB, kontr;

    explicit RowValues(const TDokSprzedazy& dok)
    {
        const int typ = dok.DokTyp();
        const bool note = IsDokTyp(typ, DokTyp::NotaKsiegowa);
        const bool wz = IsDokTyp(typ, DokTyp::TymWZ);
        const bool noAmounts = note || wz;
        const bool two = dok.DwieWaluty();
        // The null for an amount is typed as a string.
        const QVariant nullMoney{QMetaType(QMetaType::QString)};
        sprz = note ? QVariant(QMetaType(QMetaType::QDate)) : dateOrNull(dok.DataSprz());
        termin = (note || wz) ? QVariant(QMetaType(QMetaType::QDate)) : dateOrNull(dok.TerminPl());
        waluta = wz ? QVariant(QMetaType(QMetaType::QString)) : QVariant(dok.Waluta());
        doZapl = noAmounts ? nullMoney : amount2(dok.DoZaplaty());
        pozDoZapl = noAmounts ? nullMoney : amount2(dok.PozostaloDoZapl());
        // The second currency is PLN whenever the document is kept in two, and the `_b` amounts
        // are filled under that same condition, except that a note stores none.
        walutaB = (two && !wz) ? QVariant(QStringLiteral("PLN")) : QVariant(QMetaType(QMetaType::QString));
        doZaplB = (two && !noAmounts) ? amount2(dok.DoZaplatyB()) : nullMoney;
        pozB = (two && !noAmounts) ? amount2(dok.PozostaloDoZaplB()) : nullMoney;
        // A buyer without a key gives NULL, not -1, so the row never points at a party that does
        // not exist.
        kontr = dok.Nabywca().ID >= 0 ? QVariant(dok.Nabywca().ID) : nullInt();
    }
};

const QString kDamaged = QStringLiteral("Błąd. Dokument nieprawidłowo zapisany. ");

} // namespace

// Writes the whole row, content included, in one statement and returns its key. The caller must
// have made the content already, and the surrounding transaction is the caller's too.
int TDokStore::insertRow(TDokSprzedazy& dok, const TIssuedNumber& num, const QByteArray& value)
{
    const RowValues v(dok);
    // Declared outside the try because the key and the server's answer are read from this same
    // statement after it has run.
    std::optional<TCachedQuery> insert;
    try {
        insert.emplace(m_db,
             QStringLiteral("INSERT INTO `dokument` (`user_id`, `guid`, `dok_typ`, `numer`, `num_num`, `num_rok_mies`, "
                            "`datasprz`, `datawyst`, `data_dost_dok`, `termin`, `kontr_id`, `jezyk`, `waluta`, "
                            "`dozaplaty`, `pozdozapl`, `waluta_b`, `dozaplaty_b`, `pozdozapl_b`, `fileblob`) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             QVariantList{m_userId > 0 ? QVariant(m_userId) : nullInt(), dok.GUID(), dok.DokTyp(), num.numer,
                          num.num_num, num.num_rok_mies, v.sprz, dok.DataWyst(), dok.DataWyst(), v.termin, v.kontr,
                          dok.Jezyk(), v.waluta, v.doZapl, v.pozDoZapl, v.walutaB, v.doZaplB, v.pozB, value});
    } catch (const KvError&) {
        // The GUID column is unique, so a document already stored under this GUID fails the
        // insert; only then is it asked which failure it was.
        bool stored = false;
        {
            TCachedQuery g(m_db, QStringLiteral("SELECT COUNT(*) FROM `dokument` WHERE `guid` = ?"), {dok.GUID()});
            stored = g->next() && g->value(0).toInt() > 0;
        }
        if (stored)
            throw KvError(QStringLiteral("Dokument o takim GUID już istnieje w bazie danych."));
        // Not a repeated GUID: the first error goes on unchanged, with its own message and detail.
        throw;
    }
    const int key = insertedKey(**insert);
    if (key < 0)
        throw KvError(QStringLiteral("Dostęp do rekordu został utracony."));
    checkStored(**insert, key, value);
    return key;
}

// Writes the searchable columns but not the content, which writeBlob handles. Without a new number
// the row keeps the three number columns it has.
void TDokStore::updateRowColumns(TDokSprzedazy& dok, const std::optional<TIssuedNumber>& number)
{
    const RowValues v(dok);
    const int dokId = dok.ID();
    ExecBound(m_db,
         QStringLiteral("UPDATE `dokument` SET `dok_typ` = ?, `datasprz` = ?, `datawyst` = ?, `termin` = ?, "
                        "`kontr_id` = ?, `waluta` = ?, `jezyk` = ?, `dozaplaty` = ?, `pozdozapl` = ?, `guid` = ? "
                        "WHERE `dok_id` = ?"),
         {dok.DokTyp(), v.sprz, dok.DataWyst(), v.termin, v.kontr, v.waluta, dok.Jezyk(), v.doZapl, v.pozDoZapl,
          dok.GUID(), dokId});
    if (number)
        ExecBound(m_db, QStringLiteral("UPDATE `dokument` SET `numer` = ?, `num_num` = ?, `num_rok_mies` = ? WHERE `dok_id` = ?"),
             {number->numer, number->num_num, number->num_rok_mies, dokId});
}

// Stores the compressed content but returns the XML before compression, because verify inflates
// what the row holds and compares it with that.
QByteArray TDokStore::writeBlob(TDokLoader& loader, int dokId)
{
    const QByteArray xml = loader.XmlBytes(false);
    const QByteArray value = DokContainer::CompressDbValue(xml);
    if (value.isEmpty())
        throw KvError(QStringLiteral("Nie udało się zapisać dokumentu do bazy danych. Utworzono pusty łańcuch."));
    TCachedQuery update(m_db, QStringLiteral("UPDATE `dokument` SET `fileblob` = ? WHERE `dok_id` = ?"), {value, dokId});
    return xml;
}

void TDokStore::verifyBlob(const QVariant& stored, const QByteArray& written)
{
    // What the row holds, inflated, must be exactly what was written.
    const QByteArray blob = stored.toByteArray();
    if (blob.isEmpty())
        throw KvError(QStringLiteral("Nie udało się zapisać dokumentu do bazy danych. Utworzono pusty łańcuch."));
    QByteArray inflated;
    try {
        inflated = DokContainer::DecompressDbValue(blob);
    } catch (const KvError& e) {
        throw KvError(QStringLiteral("Błąd. Dokument nieprawidłowo zapisany. Nie można odczytać zapisanej treści."),
                      e.detail());
    }
    if (inflated != written)
        throw KvError(QStringLiteral("Błąd. Dokument nieprawidłowo zapisany. Zapisana treść różni się od dokumentu."));
}

// Reads the row back through the database. UpdateDok calls it before Commit, so a mismatch throws
// while the change is not yet final.
void TDokStore::verify(TDokLoader& loader, const QByteArray& written)
{
    TCachedQuery q(m_db, QStringLiteral("SELECT `fileblob`, `guid` FROM `dokument` WHERE `dok_id` = ?"),
                   {loader.Dok()->ID()});
    if (!q->next())
        throw KvError(QStringLiteral("Błąd. Dokument nieprawidłowo zapisany. Nie odnaleziono dokumentu."));
    if (q->value(1).toString() != loader.Dok()->GUID())
        throw KvError(QStringLiteral("Błąd. Dokument nieprawidłowo zapisany. Niewłaściwy GUID."));
    verifyBlob(q->value(0), written);
}

// Predicts the key the next insert will get, so the content can name it in advance. The answer is
// only a guess on a server: a wrong one costs storeIssued a second write and does no other harm.
int TDokStore::expectedKey()
{
    if (TDbDialect(m_db).IsSqlite()) {
        // Under the write lock taken as the transaction began nothing else adds a row, and the
        // reading stays in the process. A key is never given twice, so after the last row was
        // removed the row gets the next one and its content is made again.
        TCachedQuery q(m_db, QStringLiteral("SELECT MAX(`dok_id`) FROM `dokument`"));
        // On an empty table MAX is NULL, which reads as 0 and gives key 1.
        return q->next() ? q->value(0).toInt() + 1 : 1;
    }
    // Set by storeIssued from the last key given, which spares the query below for each further
    // document.
    if (m_nextKey > 0)
        return m_nextKey;
    // The table's own counter where the server tells it (it runs ahead of the highest key once a
    // row was rolled back or removed), and the step and offset of the server's keys.
    TCachedQuery q(m_db, QStringLiteral("SELECT COALESCE(MAX(`dok_id`), 0), (SELECT `AUTO_INCREMENT` FROM "
                                        "`information_schema`.`TABLES` WHERE `TABLE_SCHEMA` = DATABASE() AND "
                                        "`TABLE_NAME` = 'dokument'), @@auto_increment_increment, "
                                        "@@auto_increment_offset FROM `dokument`"));
    if (!q->next())
        return 1;
    // At least 1, since it is the divisor in the remainder below.
    const qint64 step = std::max<qint64>(1, q->value(2).toLongLong());
    qint64 offset = q->value(3).toLongLong();
    // An offset beyond the step is ignored by the server, so it is replaced by 1 here as well.
    if (offset < 1 || offset > step)
        offset = 1;
    qint64 next = std::max(q->value(0).toLongLong() + 1, q->value(1).isNull() ? 1 : q->value(1).toLongLong());
    // The server gives the first key from there on that lies on its step.
    if (const qint64 off = (next - offset) % step; off != 0)
        next += off > 0 ? step - off : -off;
    m_keyStep = static_cast<int>(std::min<qint64>(step, 65535));
    // A value outside the int range falls back to 1. The insert then returns the real key and the
    // content is made again for it.
    return next > 0 && next < std::numeric_limits<int>::max() ? static_cast<int>(next) : 1;
}

// Must follow directly after the statement it checks, because a server's warning count describes
// the last statement run.
void TDokStore::checkStored(const QSqlQuery& statement, int dokId, const QByteArray& value)
{
    if (!TDbDialect(m_db).IsSqlite()) {
        // A server says in its answer to the statement how many rows it wrote and whether it
        // changed a value on the way (cut one to fit its column, converted one): one row
        // without a warning holds what was sent.
        if (statement.numRowsAffected() != 1)
            throw KvError(QStringLiteral("Dostęp do rekordu został utracony."),
                          QStringLiteral("rows written: %1").arg(statement.numRowsAffected()));
        // An empty answer means the count could not be had, and the check falls through to reading
        // the row back.
        if (const std::optional<unsigned> warnings = ServerWarningCount(m_db)) {
            if (*warnings == 0)
                return;
            throw KvError(kDamaged + QStringLiteral("Serwer bazy danych nie zapisał dokumentu bez zmian (treść "
                                                    "dokumentu mogła zostać obcięta)."),
                          QStringLiteral("server warnings: %1").arg(*warnings));
        }
    }
    // SQLite gives no such answer (nor does a server whose client library is not at hand): the
    // row is read back, in the process on SQLite, and must hold exactly the bytes sent.
    TCachedQuery q(m_db, QStringLiteral("SELECT `fileblob` FROM `dokument` WHERE `dok_id` = ?"), {dokId});
    if (!q->next())
        throw KvError(QStringLiteral("Dostęp do rekordu został utracony."));
    // Compares the compressed bytes as sent, with no need to inflate them, unlike verifyBlob.
    if (q->value(0).toByteArray() != value)
        throw KvError(kDamaged + QStringLiteral("Zapisana treść różni się od dokumentu."));
}

// Writes up to four rows: the paid part and the open part, in the document's currency and in PLN.
// With 123.00 due and 23.00 paid, one confirmed row of 23.00 and one unconfirmed row of 100.00 are
// written.
void TDokStore::paymentRows(TDokSprzedazy& dok, int dokId)
{
    if (!TraitsOf(dok.DokTyp()).hasPayments)
        return;
    // The form is the same for every row; master data may have just stored it.
    int forma = m_issueForm;
    auto add = [&](Money amount, const QString& currency, bool confirmed) {
        // Resolved at the first row and shared by the later ones: first the form master data
        // stored, then a lookup by text, then an attempt to add it. A document with nothing to
        // record never gets this far.
        if (forma < 0)
            forma = FindPaymentForm(dok.FormaPl1());
        if (forma < 0)
            forma = AddPlatnosc(dok.FormaPl1(), dok.KontoBankoweId, dok.Jezyk(), dok.FormaPl2(), dok.ZaplaconoCalosc(),
                                paymentTerm(dok));
        // A payment row must name a real form, so a result of 0 is refused as well as a negative
        // one. Throwing here ends the whole issue before its commit.
        if (forma < 1)
            throw KvError(kPaymentFormError);
        const QVariant when(dok.DataWyst().startOfDay());
        InsertPaymentRow(m_db, {forma, m_userId, dokId, dok.Nabywca().ID > 0 ? QVariant(dok.Nabywca().ID) : nullInt(),
                                when, amount4(amount), currency,
                                confirmed ? when : QVariant(QMetaType(QMetaType::QDateTime)),
                                confirmed ? QVariant(m_userId) : nullInt(),
                                QStringLiteral("Dodano w chwili zapisania dokumentu")});
    };
    const Money paid = dok.Zaplacono();
    const Money paidB = dok.ZaplaconoB();
    if (paid > Money())
        add(paid, dok.Waluta(), true);
    if (paidB > Money())
        add(paidB, QStringLiteral("PLN"), true);
    // Tested for difference and not for a positive rest, so a negative amount is recorded too: a
    // correction with -50.00 due and nothing paid writes an open row of -50.00.
    if (dok.DoZaplaty() != paid)
        add(dok.DoZaplaty() - paid, dok.Waluta(), false);
    if (dok.DoZaplatyB() != paidB)
        add(dok.DoZaplatyB() - paidB, QStringLiteral("PLN"), false);
}

void TDokStore::RecomputeRemaining(int dokId)
{
    ::RecomputeRemaining(m_db, dokId);
}

// --- issuing ---

// The issued document's rows, inside the issuing transaction once its number is given. The
// document's XML holds its row's key, and the row is written once, with its content: the content
// is made for the key the row is expected to get, and made and written again only when the
// database gave another (on a server, when another workstation added a row since this store's
// last one).
void TDokStore::storeIssued(TDokLoader& loader, const TIssuedNumber& num)
{
    TDokSprzedazy& dok = *loader.Dok();
    masterData(dok);
    // Sets the key in the document before making the XML, since the XML contains it. Calling it
    // again for another key replaces both.
    auto content = [&](int key) {
        dok.SetIDHard(key);
        QByteArray value = DokContainer::CompressDbValue(loader.XmlBytes(false));
        if (value.isEmpty())
            throw KvError(QStringLiteral("Nie udało się zapisać dokumentu do bazy danych. Utworzono pusty łańcuch."));
        return value;
    };
    const int expected = expectedKey();
    // Forgotten before the insert, so if that throws, the next attempt asks the database again and
    // does not reuse an outdated guess.
    m_nextKey = -1;
    const int dokId = insertRow(dok, num, content(expected));
    // A server's key, once given, is not given again, even when this transaction is rolled back.
    m_nextKey = dokId < std::numeric_limits<int>::max() - m_keyStep ? dokId + m_keyStep : -1;
    if (dokId != expected) {
        const QByteArray value = content(dokId);
        TCachedQuery update(m_db, QStringLiteral("UPDATE `dokument` SET `fileblob` = ? WHERE `dok_id` = ?"),
                            {value, dokId});
        // The second write is checked like the first, because it replaced the content that
        // insertRow had verified.
        checkStored(*update, dokId, value);
    }
    paymentRows(dok, dokId);
}

// Issues a document that has not been issued yet and returns quietly for one that has. On a
// KvError the document gets back the keys it came with, so the same object can be issued again.
void TDokStore::AddDok(TDokLoader& loader)
{
    TDokSprzedazy& dok = *loader.Dok();
    if (dok.Wystawiony())
        return;
    RequireOrderCreate(m_db, m_userId, dok.DokTyp());
    // Taken before the try, while the document still holds the keys it came with.
    const DocIds before = DocIds::take(dok);
    try {
        requireCurrencyCode(dok);
        // What an earlier document left behind, perhaps from an attempt that was rolled back, must
        // not be taken as already stored.
        m_unitsDone.clear();
        m_issueForm = -1;
        // The scheme is locked and read again first, so two workstations never share a counter.
        auto issueInTransaction = [&](bool schemeMade) {
            TDbTransaction tx(m_db, true);
            const std::optional<TIssuedNumber> num =
                schemeMade ? m_numbering.IssueNumber(dok) : m_numbering.IssueNumberIfScheme(dok);
            if (!num)
                return false;
            storeIssued(loader, *num);
            tx.Commit();
            return true;
        };
        if (!issueInTransaction(false)) {
            // A document opened from a file may name no scheme of its type, and opening adds
            // none: the type's scheme is made now, when the document is really issued, outside
            // the issuing transaction (which wrote nothing yet), and issuing begins again.
            m_numbering.ProvisionalNumber(dok, dok.NumerId, dok.DataWyst());
            // The scheme just made has to be read in before the second attempt looks for it.
            m_numbering.Refresh();
            issueInTransaction(true);
        }
        m_remembered.LastNumerId = dok.NumerId;
    } catch (const KvError& e) {
        // storeIssued sets the key before the insert, so a failed attempt would otherwise leave
        // the document with the key of a row that was never committed.
        dok.SetIDHard(-1);
        before.restore(dok);
        throw KvError(QStringLiteral("Wystąpił błąd podczas wprowadzania dokumentu do tabeli:\r\n") + e.message(),
                      e.detail());
    }
}

// Saves an issued document over its own row. Permission and the KSeF state are checked before the
// transaction opens; the columns, the content and the read-back all happen inside it, so an error
// leaves the row as it was. Payments and master data are not written here.
void TDokStore::UpdateDok(TDokLoader& loader)
{
    TDokSprzedazy& dok = *loader.Dok();
    const QString missing = QStringLiteral("Nie można modyfikować dokumentu. Brak takiego dokumentu w bazie.");
    if (!dok.Wystawiony())
        throw KvError(missing);
    RequireOrderAccess(m_db, m_userId, dok.ID(), true);
    RefuseIfSentToKsef(m_db, dok.ID(), QStringLiteral("zmienić"));
    try {
        requireCurrencyCode(dok);
        TDbTransaction tx(m_db, true);
        QSqlQuery row = ExecBound(m_db, QStringLiteral("SELECT `guid` FROM `dokument` WHERE `dok_id` = ?"), {dok.ID()});
        if (!row.next())
            throw KvError(missing);
        // Keys are plain counters and repeat between databases, so the same `dok_id` may belong to
        // a different document elsewhere. The GUID tells them apart before anything is
        // overwritten.
        if (row.value(0).toString() != dok.GUID())
            throw KvError(QStringLiteral("Nie można modyfikować dokumentu. Bieżący dokument pochodzi z innej bazy danych "
                                         "niż dokument w Twojej bazie."));
        updateRowColumns(dok, TNumbering::ResavedNumber(dok));
        const QByteArray written = writeBlob(loader, dok.ID());
        verify(loader, written);
        tx.Commit();
    } catch (const KvError& e) {
        throw KvError(QStringLiteral("Wystąpił błąd podczas wprowadzania dokumentu do tabeli. Treść błędu:\r\n") +
                          e.message(),
                      e.detail());
    }
}

// Returns the number of the first correction, in key order, that refers to this document, or an
// empty text when there is none. The reference exists only inside the stored content, so each
// candidate is inflated and parsed; type and date narrow the candidates in SQL first.
QString TDokStore::LaterCorrection(const TDokSprzedazy& dok)
{
    if (!TraitsOf(dok.DokTyp()).correctable || dok.Numer().trimmed().isEmpty())
        return {};
    // A correction names the number and type of what it corrects in its file; it is issued on
    // or after the corrected document's date.
    QStringList marks;
    QVariantList values;
    for (DokTyp t : {DokTyp::RachunekKor, DokTyp::FakturaKor, DokTyp::FakturaUeKor, DokTyp::FakturaMarzaKor,
                     DokTyp::FakturaNoVatKor, DokTyp::FakturaMOSSKor}) {
        marks << QStringLiteral("?");
        values << static_cast<int>(t);
    }
    values << dok.DataWyst();
    QSqlQuery q = ExecBound(m_db,
                            QStringLiteral("SELECT `dok_id`, `numer`, `fileblob` FROM `dokument` WHERE `dok_typ` IN (") +
                                marks.join(QLatin1Char(',')) + QStringLiteral(") AND `datawyst` >= ? ORDER BY `dok_id`"),
                            values, QStringLiteral("Nie można odczytać korekt dokumentu z bazy danych."));
    while (q.next()) {
        // A correction can be among the types searched, and it must not be found as a correction
        // of itself.
        if (q.value(0).toInt() == dok.ID())
            continue;
        try {
            TDokLoader l;
            l.OpenXml(DokContainer::DecompressDbValue(q.value(2).toByteArray()));
            const auto* kor = dynamic_cast<const TDokKorekta*>(l.Dok());
            // Type and number must both match, as documents of different types may carry the same
            // number. Spaces around the number are ignored on both sides.
            if (kor && kor->DotyczyTyp() == dok.DokTyp() && kor->DotyczyNr().trimmed() == dok.Numer().trimmed())
                return q.value(1).toString().trimmed();
        } catch (const KvError&) {
            // A stored file that does not read refers to nothing here.
        }
    }
    return {};
}

// Returns Refused when a check stops the document, Cancelled when the user declines the final
// question, and otherwise Issued or Updated. Errors from storing come out as KvError, and the
// document then keeps its modified state.
TIssueResult TDokStore::Issue(TDokLoader& loader, const TIssueUi& ui)
{
    TDokSprzedazy& dok = *loader.Dok();
    if (dok.GrupID() >= 0) {
        if (ui.Warn)
            ui.Warn(QStringLiteral("Wzorzec dla grupy kontrahentów wystawia się z okna dokumentu."));
        return TIssueResult::Refused;
    }
    if (!CheckForIssue(dok, ui))
        return TIssueResult::Refused;
    auto ask = [&](const QString& q) { return ui.Ask ? ui.Ask(q) : false; };
    if (dok.Wystawiony()) {
        // A correction states what was issued: the corrected document stays as it was.
        if (const QString kor = LaterCorrection(dok); !kor.isEmpty()) {
            if (ui.Warn)
                ui.Warn(QStringLiteral("Do tej faktury wystawiono korektę %1. Zmian nie można zapisać: korekta "
                                       "dotyczy faktury w postaci, w jakiej ją wystawiono. Jeśli faktura wymaga "
                                       "zmian, wystaw kolejną korektę.")
                            .arg(kor));
            return TIssueResult::Refused;
        }
        if (!ask(QStringLiteral("Ten dokument był już wystawiony. Czy chcesz mimo tego zapisać dokument w bazie danych "
                                "pod tą samą pozycją z uwzględnieniem wszystkich zmian?")))
            return TIssueResult::Cancelled;
        UpdateDok(loader);
        dok.SetModified(false);
        return TIssueResult::Updated;
    }
    if (!ask(QStringLiteral("Czy dokument jest już na pewno przygotowany i chcesz go teraz wystawić?")))
        return TIssueResult::Cancelled;
    // What new documents take over from this one.
    m_remembered.MiejsceWyst = dok.MiejsceWyst();
    m_remembered.Wystawil = dok.Wystawil();
    m_remembered.HasReverseCharge = TraitsOf(dok.DokTyp()).reverseChargeAllowed;
    m_remembered.ReverseCharge = dok.ReverseCharge();
    // Stays -1 unless the document is of the margin type. WriteRemembered does not store it; it
    // reaches the caller through OnRemember.
    m_remembered.ProceduraMarzy = -1;
    if (const auto* mz = dynamic_cast<const TDokFakturaMarza*>(&dok))
        m_remembered.ProceduraMarzy = mz->ProceduraMarzy();
    // Each attempt to issue gets a new GUID, set before AddDok because both the row and the check
    // for an existing document use it.
    dok.SetGUID(TDokument::NewGUID());
    AddDok(loader);
    dok.SetModified(false);
    // Comes after AddDok, which fills in LastNumerId once its transaction has committed. A failed
    // issue throws before this point, so its values are not remembered.
    WriteRemembered(m_remembered);
    if (OnRemember)
        OnRemember(m_remembered);
    return TIssueResult::Issued;
}
