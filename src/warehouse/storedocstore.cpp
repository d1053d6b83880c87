/*
 * Stores a warehouse document as database rows in one transaction and writes the results back into
 * the object only after the commit. Store first checks the document, then locks the warehouse, and
 * only under that lock counts documents, takes the number and reads lots. A receipt creates one
 * lot per line; an issue draws its quantity from existing lots, lowest `storeprod_id` first, and
 * may write several item rows for one line. Errors are thrown as KvError before the commit, so the
 * steps must keep their order.
 */
#include "warehouse/storedocstore.h"

#include <QSqlQuery>
#include <QVariant>

#include "document/kverror.h"
#include "document/podmiot.h"
#include "document/towar.h"
#include "storage/dbdialect.h"
#include "storage/dbtransaction.h"
#include "storage/sqlquery.h"
#include "warehouse/dokmagazynowy.h"
#include "warehouse/storagesql.h"
#include "warehouse/warehouse.h"

namespace {

const QString kStoreError = QStringLiteral("Nie udało się zapisać dokumentu magazynowego. %1");

// Binds a typed NULL for an empty text, so that the column does not mix NULL with ''.
QVariant nullIfEmpty(const QString& s)
{
    return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}

// Record numbers start at 1 here: 0 and the -1 of an unset counterparty are stored as NULL.
QVariant nullIfBelow1(int v)
{
    return v < 1 ? QVariant(QMetaType(QMetaType::Int)) : QVariant(v);
}

// NULL for an invalid date and also for 30 December 1899 or any day before it.
QVariant nullDate(const QDate& d)
{
    return d.isValid() && d > QDate(1899, 12, 30) ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
}

// Text with a dot as separator, whatever the locale, so the amount does not pass through a binary
// floating-point value on its way to the column.
QString amount(Money v)
{
    return v.toString(4, QLatin1Char('.'));
}

// A quantity as the tables keep it: four decimals.
Money quantity4(double q)
{
    return Money::fromReal(q);
}

} // namespace

// Thrown by Store for a BO in a warehouse that already has documents; together with
// EmptyWarehouseRefusal it makes the opening balance the first document of a warehouse and only
// the first.
QString OpeningBalanceRefusal()
{
    return QStringLiteral("Bieżący magazyn miał już wprowadzone dokumenty. Nie można wystawić Bilansu otwarcia.\r\n"
                          "Należy zmienić magazyn lub anulować ten dokument.");
}

QString EmptyWarehouseRefusal()
{
    return QStringLiteral("Bieżący magazyn jest pusty. Nie można wystawić tego dokumentu.\r\n"
                          "Należy zmienić magazyn lub anulować ten dokument i wystawić najpierw Bilans otwarcia.");
}

// Returns the first reason against storing the document, or an empty text when there is none. It
// looks only at the object, not at the database; the kind and the existence of the warehouse are
// checked by Store.
QString CheckStorDok(const TDokMagazynowy& dok)
{
    if (dok.Towary().Count() == 0)
        return QStringLiteral("Dokument nie zawiera żadnych pozycji i nie może być wystawiony.");
    if (dok.Magazyn().ID() <= 0)
        return QStringLiteral("Nie wybrano magazynu. Dokument nie może być wystawiony.");
    // Only PZ and WZ need a counterparty. A missing NIP is accepted, a missing country is not.
    if (HasCounterparty(dok.MagDokTyp())) {
        const TKontrahent& k = dok.Kontrahent();
        if (k.ID <= 0)
            return QStringLiteral("Nie wybrano kontrahenta. Dokument nie może być wystawiony.");
        if (k.Address().trimmed().isEmpty() || k.Name().trimmed().isEmpty())
            return QStringLiteral("Nie podano danych kontrahenta. Dokument nie może być wystawiony.");
        if (k.CountryCode().isEmpty())
            return QStringLiteral("Nie podano kraju kontrahenta. Dokument nie może być wystawiony.");
    }
    for (int i = 0; i < dok.Towary().Count(); ++i) {
        const TTowar* t = dok.Towary().Item(i);
        // A lot belongs to a goods record, and a movement of nothing moves nothing.
        if (t->TowID() <= 0)
            return QStringLiteral("Pozycja %1 nie wskazuje towaru z katalogu. Dokument nie może być wystawiony.").arg(i + 1);
        // Tested after the conversion to the stored precision: 0.00001 is above zero as a double
        // but would be stored as nothing. Messages count positions from 1, hence i + 1.
        if (quantity4(t->Ilosc()) <= Money())
            return QStringLiteral("Ilość w pozycji %1 musi być większa od zera. Dokument nie może być wystawiony.").arg(i + 1);
    }
    return {};
}

// Announces a step just before it is done; `line` is the index of the document line, or -1 for a
// step of the whole document. An exception thrown by the callback leaves Store before the commit.
void TStorDokStore::step(TStoreStep s, int line)
{
    if (BeforeStep)
        BeforeStep(s, line);
}

// Finds the counterparty's address row equal to the document's data, or adds one, and returns its
// number. Existing rows are never updated, so after a change of address older documents still
// point at the data they were issued with.
int TStorDokStore::counterpartyAddress(const TDokMagazynowy& dok)
{
    const TKontrahent& k = dok.Kontrahent();
    // A stored null and an empty text are the same: a counterparty without a NIP keeps one
    // address record instead of gaining a new one with every document.
    QSqlQuery q = ExecBound(m_db,
                            QStringLiteral("SELECT `kontradr_id`, `nazwa`, `adres`, `kraj`, `nip` FROM `kontr_adr` "
                                           "WHERE `kontr_id` = ? ORDER BY `kontradr_id`"),
                            {k.ID}, kStoreError);
    // The comparison is exact, case and spaces included, and the lowest matching `kontradr_id`
    // wins.
    while (q.next()) {
        if (q.value(1).toString() == k.Name() && q.value(2).toString() == k.Address() &&
            q.value(3).toString() == k.CountryCode() && q.value(4).toString() == k.NIP())
            return q.value(0).toInt();
    }
    step(TStoreStep::CounterpartyAddress, -1);
    QSqlQuery ins = ExecBound(m_db,
                              QStringLiteral("INSERT INTO `kontr_adr` (`kontr_id`, `nazwa`, `adres`, `kraj`, `nip`, `ukryty`) "
                                             "VALUES (?, ?, ?, ?, ?, ?)"),
                              {k.ID, k.Name(), k.Address(), nullIfEmpty(k.CountryCode()), nullIfEmpty(k.NIP()), 0},
                              kStoreError);
    return InsertedId(m_db, ins);
}

// Inserts a new document without looking at the ID `dok` may already have, so a second call is
// handled as another document with its own number. If it throws before the commit, `dok` is still
// as the caller passed it.
TStoreResult TStorDokStore::Store(TDokMagazynowy& dok)
{
    const QString refusal = CheckStorDok(dok);
    if (!refusal.isEmpty())
        throw KvError(refusal);
    const int kind = dok.MagDokTyp();
    // CheckStorDok does not look at the kind; here 0 or 10 is refused, being neither receipt nor
    // issue.
    if (!IsReceiptKind(kind) && !IsIssueKind(kind))
        throw KvError(QStringLiteral("Nieznany rodzaj dokumentu magazynowego: %1.").arg(kind));

    TStoreResult r;
    // Has to be open before LockWarehouse, whose row lock belongs to a transaction.
    TDbTransaction tx(m_db, true);
    const int storId = dok.Magazyn().ID();
    LockWarehouse(m_db, storId);
    const std::optional<TWarehouse> w = LoadWarehouse(m_db, storId);
    if (!w)
        throw KvError(QStringLiteral("Wybrany magazyn nie istnieje (ID %1).").arg(storId));
    // Used for the document row, its item rows and, after the commit, the document itself.
    const QString waluta = w->currency.isEmpty() ? QStringLiteral("PLN") : w->currency;
    // Read under the lock, so two opening balances of one warehouse cannot both pass.
    const int docs = CountStorDocs(m_db, storId);
    // With no documents yet only a BO passes; from the first one on, everything except a BO does.
    if (kind == mdBO && docs > 0)
        throw KvError(OpeningBalanceRefusal());
    if (kind != mdBO && docs == 0)
        throw KvError(EmptyWarehouseRefusal());

    if (HasCounterparty(kind))
        r.adrId = counterpartyAddress(dok);

    // The counter is read and advanced inside this transaction: concurrent documents never
    // share a number, and a refused document leaves no gap.
    const int year = dok.DataWyst().year();
    // Numbers run separately for each warehouse, kind and year. The year is that of the issue
    // date, so a document dated last December and entered in January continues last year's
    // numbers.
    const TStorCounter counter = TakeStorCounter(m_db, storId, kind, year);
    // Rejects the -1 and 0 that an unfilled TStorCounter holds.
    if (counter.numId < 1 || counter.num < 1)
        throw KvError(QStringLiteral("Brak licznika numeracji dokumentów magazynowych."));
    r.numNum = counter.num;
    r.numer = StorDokNumber(kind, w->symbol, counter.num, dok.DataWyst());

    step(TStoreStep::DocumentRow, -1);
    const TKontrahent& k = dok.Kontrahent();
    // A kind such as RW may still carry a buyer copied from a sale by Assign; its row gets NULL in
    // both counterparty columns.
    const bool withParty = HasCounterparty(kind);
    QSqlQuery ins = ExecBound(
        m_db,
        QStringLiteral("INSERT INTO `storedoc` (`stor_id`, `kontr_id`, `kontradr_id`, `related_doc`, `numer`, `num_num`, "
                       "`num_rok_mies`, `stordoc_type`, `datawyst`, `datawyk`, `currency`, `added_by`, `comments`) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {storId, nullIfBelow1(withParty ? k.ID : 0), nullIfBelow1(withParty ? r.adrId : 0), nullIfEmpty(dok.DokumentPotw()),
         r.numer, r.numNum, year, kind, dok.DataWyst(), nullDate(dok.DataCzynnosci()), waluta, m_userId,
         nullIfEmpty(dok.Uwagi())},
        kStoreError);
    r.docId = InsertedId(m_db, ins);

    step(TStoreStep::Counter, -1);
    // The counter holds the next free number: if it read 7, this document is 7 and 8 is written.
    // The new value always differs from the old, so a server that counts only changed rows still
    // reports one, and zero means that the counter row is gone.
    QSqlQuery upd = ExecBound(m_db, QStringLiteral("UPDATE `storedocnum` SET `num` = ? WHERE `num_id` = ?"),
                              {r.numNum + 1, counter.numId}, kStoreError);
    if (upd.numRowsAffected() == 0)
        throw KvError(QStringLiteral("Brak licznika numeracji dokumentów magazynowych."));

    // Writes one item row. `qty` carries the direction: positive for a receipt, negative for an
    // issue. Name, unit, price and VAT rate are copied from the line, so later edits of the goods
    // do not alter the document. Needs r.docId, so it can run only after the document row is
    // inserted.
    auto insertLine = [&](int index, const TTowar* t, int lotId, Money qty) {
        step(TStoreStep::Line, index);
        ExecBound(m_db,
                  QStringLiteral("INSERT INTO `stordoc_item` (`stordoc_id`, `storprod_id`, `quantity`, `symbol`, `name`, "
                                 "`unit`, `currency`, `price`, `isbrutto`, `vatrate`) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {r.docId, lotId, amount(qty), nullIfEmpty(t->Symbol()), t->Nazwa1(), t->JM1(), waluta,
                   amount(t->Cena()), t->IsCenaBrutto() ? 1 : 0, amount(t->StawkaVat())},
                  kStoreError);
    };

    const QString lock = TDbDialect(m_db).ForUpdate();
    for (int i = 0; i < dok.Towary().Count(); ++i) {
        const TTowar* t = dok.Towary().Item(i);
        // Null for a plain goods line; a receipt then stores its lot with NULL dates, place,
        // package and serial number.
        const auto* mag = dynamic_cast<const TTowarMag*>(t);
        const Money qty = quantity4(t->Ilosc());
        QList<TLotUse> uses;
        if (IsReceiptKind(kind)) {
            // Every receipt line is a lot of its own.
            step(TStoreStep::Lot, i);
            QSqlQuery lot = ExecBound(
                m_db,
                QStringLiteral("INSERT INTO `storeprod` (`stor_id`, `prod_id`, `added_by`, `made`, `expiry`, `quantity`, "
                               "`place`, `package`, `serialnum`, `comments`) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {storId, t->TowID(), m_userId, nullDate(mag ? mag->ProdDate : QDate()),
                 nullDate(mag ? mag->TermDate : QDate()), amount(qty), nullIfEmpty(mag ? mag->Place : QString()),
                 nullIfEmpty(mag ? mag->Package : QString()), nullIfEmpty(mag ? mag->SerialNum : QString()),
                 QVariant(QMetaType(QMetaType::QString))},
                kStoreError);
            // The lot comes before the item row, which refers to it by this number.
            const int lotId = InsertedId(m_db, lot);
            insertLine(i, t, lotId, qty);
            uses << TLotUse{lotId, qty, true};
        } else {
            // The lots are read again under the lock (the warehouse row on a server, the
            // write transaction on SQLite), so two issues never take the same units.
            QSqlQuery lots = ExecBound(m_db,
                                       QStringLiteral("SELECT `storeprod_id`, `quantity` FROM `storeprod` WHERE "
                                                      "`stor_id` = ? AND `prod_id` = ? AND `quantity` > 0 "
                                                      "ORDER BY `storeprod_id`") + lock,
                                       {storId, t->TowID()}, kStoreError);
            // Plans the withdrawal before writing anything for this line. To take 5 from lot 4
            // holding 3 and lot 9 holding 10: 3 come from lot 4, leaving 0, and 2 from lot 9,
            // leaving 8. The query runs anew for each line, so a second line of the same goods
            // sees what the first one left.
            Money left = qty;
            QList<QPair<int, Money>> walk;
            while (left > Money() && lots.next()) {
                const int lotId = lots.value(0).toInt();
                const Money have = SqlAmount(lots.value(1));
                const Money take = have < left ? have : left;
                walk << qMakePair(lotId, have - take);
                uses << TLotUse{lotId, take, false};
                left = left - take;
            }
            // The loop often stops before the last row; this closes the open result before the
            // same table is updated.
            lots.finish();
            if (left > Money())
                throw KvError(QStringLiteral("Brak odpowiedniej ilości towaru w magazynie. Towar: ") +
                              (t->Symbol().isEmpty() ? t->Nazwa1() : t->Symbol()));
            // `walk` and `uses` were filled in step, so index j means the same lot in both. The
            // remainder is written as an absolute value, which is correct only because the lots
            // were read under the lock.
            for (int j = 0; j < walk.size(); ++j) {
                step(TStoreStep::LotTaken, i);
                ExecBound(m_db, QStringLiteral("UPDATE `storeprod` SET `quantity` = ? WHERE `storeprod_id` = ?"),
                          {amount(walk[j].second), walk[j].first}, kStoreError);
                // Negated, so the lots 4 and 9 of the example get item rows of -3 and -2.
                insertLine(i, t, walk[j].first, Money() - uses[j].quantity);
            }
        }
        // One entry for each document line, in the same order; the loop after the commit relies on
        // it.
        r.lines << uses;
    }
    step(TStoreStep::Commit, -1);
    tx.Commit();

    // Only now does the document learn what was stored.
    dok.SetIDHard(r.docId);
    dok.Magazyn().SetSymbol(w->symbol);
    dok.Magazyn().SetName(w->name);
    dok.SetWaluta(waluta);
    dok.Num_num = r.numNum;
    dok.NumerId = counter.numId;
    dok.SetNumer(r.numer);
    dok.Kontrahent().AdrId = r.adrId;
    // A line has room for one lot only, so an issue spread over several keeps the last, lot 9 in
    // the example; the full list is in r.lines. Lines that are not TTowarMag are skipped.
    for (int i = 0; i < r.lines.size(); ++i)
        if (TTowarMag* m = dok.Line(i); m && !r.lines[i].isEmpty())
            m->StoreProdID = r.lines[i].last().lotId;
    // Must follow the setters above, which report changes to the document.
    dok.SetModified(false);
    return r;
}
