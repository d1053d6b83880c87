// kalvero2-cli stock: warehouses, warehouse documents, stock and history over the warehouse
// library the program uses.
#include <algorithm>

#include <QSqlDatabase>

#include "cli/commands.h"
#include "cli/jsonwriter.h"
#include "document/kverror.h"
#include "document/podmiot.h"
#include "document/towar.h"
#include "masterdata/customers.h"
#include "masterdata/goods.h"
#include "warehouse/dokmagazynowy.h"
#include "warehouse/storedocstore.h"
#include "warehouse/warehouse.h"

namespace {

// The user ID handed to SaveWarehouse and TStorDokStore for everything this command writes.
constexpr int kCliUser = 1;

// Fixes the decimal sign to a point because the text goes unquoted into JSON, where a comma would
// break the number: 2.5 becomes 2.5000.
QString m4(Money v)
{
    return v.toString(4, QLatin1Char('.'));
}

// A missing date becomes an empty string, so the key stays in the output instead of disappearing.
QString dateText(const QDate& d)
{
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

// Turns an unknown symbol into an error here, so callers can use the result without testing it.
TWarehouse warehouseArg(QSqlDatabase& db, const QString& symbol)
{
    const std::optional<TWarehouse> w = FindWarehouseBySymbol(db, symbol);
    if (!w)
        throw KvError(QStringLiteral("Nie ma magazynu o symbolu %1.").arg(symbol));
    return *w;
}

// Accepts whole numbers from 1 up. toInt clears ok for empty text, for "12a" and for a value too
// large for int, so these end in the same usage error as 0 or -3. The option name is passed only
// for the message.
int idArg(const QString& option, const QString& text)
{
    bool ok = false;
    const int id = text.toInt(&ok);
    if (!ok || id < 1)
        throw CliUsageError{QStringLiteral("Nieprawidłowe ID w opcji %1: %2").arg(option, text)};
    return id;
}

// --line options may repeat; CliArgs keeps one value per option, so they are taken out first.
QStringList takeRepeated(QStringList& args, const QString& option)
{
    QStringList values;
    for (int i = 0; i < args.size();) {
        if (args.at(i) == option) {
            // Only a missing argument is caught. Whatever follows the option is taken as its
            // value, even if it looks like another option.
            if (i + 1 >= args.size())
                throw CliUsageError{QStringLiteral("Opcja %1 wymaga wartości.").arg(option)};
            values << args.at(i + 1);
            args.remove(i, 2);
        } else {
            ++i;
        }
    }
    return values;
}

CliResult stockWarehouse(const QStringList& argv)
{
    CliArgs args(argv, {QStringLiteral("--symbol"), QStringLiteral("--name"), QStringLiteral("--currency"),
                        QStringLiteral("--description"), QStringLiteral("--address")},
                 {});
    if (args.positional().size() != 1 || !args.has(QStringLiteral("--symbol")) || !args.has(QStringLiteral("--name")))
        throw CliUsageError{QStringLiteral("Podaj bazę danych, --symbol i --name.")};
    // The lambda borrows args by reference, so it has to run before this function returns. The
    // CliResult it gives is handed back as the result of the command.
    return WithDatabase(args.positional().first(), [&](QSqlDatabase& db, TBasicConnSettings&) {
        TWarehouse w;
        w.symbol = args.value(QStringLiteral("--symbol"));
        w.name = args.value(QStringLiteral("--name"));
        w.currency = args.value(QStringLiteral("--currency"), QStringLiteral("PLN"));
        w.description = args.value(QStringLiteral("--description"));
        w.address = args.value(QStringLiteral("--address"));
        // Must come before the JSON is built, because w.id is read from the same object after the
        // save.
        SaveWarehouse(db, w, kCliUser);
        JsonWriter j;
        j.beginObject().key(QStringLiteral("id")).raw(QString::number(w.id));
        j.field(QStringLiteral("symbol"), w.symbol).field(QStringLiteral("name"), w.name);
        j.field(QStringLiteral("currency"), w.currency).endObject();
        return CliResult{j.text() + QLatin1Char('\n'), 0};
    });
}

// Compares the text with the code of each listed kind, ignoring case, so "pz" gives mdPZ. A kind
// outside this list is refused even if StorDokTypCode has a code for it; a new one must be added
// to the loop and to the message.
int kindArg(const QString& text)
{
    for (int k : {int(mdPZ), int(mdWZ), int(mdPW), int(mdRW), int(mdBO), int(mdBZ)})
        if (StorDokTypCode(k).compare(text, Qt::CaseInsensitive) == 0)
            return k;
    throw CliUsageError{QStringLiteral("Nieznany rodzaj dokumentu: %1 (PZ, WZ, PW, RW, BO lub BZ).").arg(text)};
}

// Reads the kind, date and lines before opening the database, so a mistyped line is reported
// without touching it. The document is then filled in memory and written by a single Store call at
// the end, so an unknown customer or goods ID stops the command before anything is stored.
CliResult stockDoc(const QStringList& argvIn)
{
    // A copy, since takeRepeated removes what it finds. The CliArgs below does not list --line, so
    // the pairs must be gone by then.
    QStringList argv = argvIn;
    const QStringList lineSpecs = takeRepeated(argv, QStringLiteral("--line"));
    CliArgs args(argv,
                 {QStringLiteral("--warehouse"), QStringLiteral("--date"), QStringLiteral("--customer"),
                  QStringLiteral("--comment"), QStringLiteral("--related")},
                 {});
    if (args.positional().size() != 2 || !args.has(QStringLiteral("--warehouse")))
        throw CliUsageError{QStringLiteral("Podaj bazę danych, rodzaj dokumentu i --warehouse.")};
    if (lineSpecs.isEmpty())
        throw CliUsageError{QStringLiteral("Podaj co najmniej jedną pozycję: --line ID_TOWARU:ILOŚĆ[:CENA].")};
    const int kind = kindArg(args.positional().at(1));
    // One date serves as both the issue date and the date of the operation; without --date it is
    // today.
    QDate date = QDate::currentDate();
    if (args.has(QStringLiteral("--date"))) {
        date = QDate::fromString(args.value(QStringLiteral("--date")), Qt::ISODate);
        if (!date.isValid())
            throw CliUsageError{QStringLiteral("Nieprawidłowa data: %1 (RRRR-MM-DD).").arg(args.value(QStringLiteral("--date")))};
    }
    struct LineSpec {
        int towarId;
        double qty;
        // Left empty when no price was typed, which differs from a typed price of 0: only the
        // empty one falls back to the price list.
        std::optional<Money> price;
    };
    QList<LineSpec> specs;
    for (const QString& s : lineSpecs) {
        // "12:2,5:9.99" splits into goods 12, quantity 2.5 and price 9.99, and "12:2,5" into the
        // same without a price. A bare "12" has one part and is refused, as is a fourth part.
        const QStringList parts = s.split(QLatin1Char(':'));
        if (parts.size() < 2 || parts.size() > 3)
            throw CliUsageError{QStringLiteral("Nieprawidłowa pozycja: %1 (ID_TOWARU:ILOŚĆ[:CENA]).").arg(s)};
        LineSpec l{idArg(QStringLiteral("--line"), parts.at(0)), 0, std::nullopt};
        bool ok = false;
        l.qty = QString(parts.at(1)).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok || l.qty <= 0)
            throw CliUsageError{QStringLiteral("Nieprawidłowa ilość w pozycji: %1").arg(s)};
        if (parts.size() == 3) {
            const Money p = Money::fromInput(parts.at(2), &ok);
            if (!ok)
                throw CliUsageError{QStringLiteral("Nieprawidłowa cena w pozycji: %1").arg(s)};
            l.price = p;
        }
        specs << l;
    }
    return WithDatabase(args.positional().first(), [&](QSqlDatabase& db, TBasicConnSettings&) {
        const TWarehouse w = warehouseArg(db, args.value(QStringLiteral("--warehouse")));
        TDokMagazynowy dok;
        dok.SetMagDokTyp(kind);
        dok.Magazyn().SetID(w.id);
        dok.SetDataWyst(date);
        dok.SetDataCzynnosci(date);
        dok.SetUwagi(args.value(QStringLiteral("--comment")));
        dok.SetDokumentPotw(args.value(QStringLiteral("--related")));
        // Comes after SetID, because the warehouse reaches this call only through the ID set on
        // the document. It also stands ahead of the lines, which compare a price's currency with
        // dok.Waluta().
        ReadStorageData(db, dok);
        if (args.has(QStringLiteral("--customer"))) {
            const int kontrId = idArg(QStringLiteral("--customer"), args.value(QStringLiteral("--customer")));
            const std::optional<TCustomer> c = LoadCustomer(db, kontrId);
            if (!c)
                throw KvError(QStringLiteral("Nie ma kontrahenta o ID %1.").arg(kontrId));
            TKontrahent& k = dok.Kontrahent();
            k.ID = kontrId;
            k.SetName(c->nazwa);
            k.SetAddress(c->adres);
            k.SetNIP(c->nip);
            // A customer stored without a country is entered on the document as Polish.
            k.SetCountryCode(c->kraj.isEmpty() ? QStringLiteral("PL") : c->kraj);
        }
        for (const LineSpec& l : specs) {
            const std::optional<TGoods> g = LoadGoods(db, l.towarId);
            if (!g)
                throw KvError(QStringLiteral("Nie ma towaru o ID %1.").arg(l.towarId));
            TTowarMag* t = dok.AddLine();
            t->SetSymbol(g->symbol);
            t->SetNazwa(1, g->nazwa);
            t->SetJM(1, g->jm);
            t->SetTowID(g->id);
            t->SetIlosc(l.qty);
            // Only the first price of the goods is used. Its VAT rate is taken even when its
            // amount is not, whether because a price was typed or because the currencies differ.
            const QList<TGoodsPrice> prices = LoadGoodsPrices(db, g->id);
            if (!prices.isEmpty())
                t->SetStawkaVat(prices.first().stawkaVat);
            // A typed price wins and counts as net. Otherwise the first list price is used with
            // its own net or gross flag, but only in the document's currency: for a document in
            // PLN and a list price in EUR no price is set, since nothing here converts amounts.
            if (l.price) {
                t->SetCena(*l.price);
                t->SetIsCenaBrutto(false);
            } else if (!prices.isEmpty() && prices.first().waluta == dok.Waluta()) {
                t->SetCena(prices.first().cena);
                t->SetIsCenaBrutto(prices.first().jestBrutto);
            }
        }
        TStorDokStore store(db, kCliUser);
        const TStoreResult r = store.Store(dok);
        JsonWriter j;
        j.beginObject().key(QStringLiteral("id")).raw(QString::number(r.docId));
        j.field(QStringLiteral("number"), r.numer).field(QStringLiteral("kind"), StorDokTypCode(kind));
        j.key(QStringLiteral("lines")).beginArray();
        // Result lines are matched to specs by position, which works because the lines were added
        // in the order of specs. Skipping or sorting lines above would put the wrong goods ID
        // beside the lots.
        for (int i = 0; i < r.lines.size(); ++i) {
            j.beginObject().key(QStringLiteral("goods")).raw(QString::number(specs.at(i).towarId));
            j.key(QStringLiteral("lots")).beginArray();
            // One document line may be spread over several lots, so each is listed with its own
            // quantity.
            for (const TLotUse& u : r.lines.at(i)) {
                j.beginObject().key(QStringLiteral("id")).raw(QString::number(u.lotId));
                j.key(QStringLiteral("quantity")).raw(m4(u.quantity));
                j.key(QStringLiteral("created")).raw(u.created ? QStringLiteral("true") : QStringLiteral("false"));
                j.endObject();
            }
            j.endArray().endObject();
        }
        j.endArray().endObject();
        return CliResult{j.text() + QLatin1Char('\n'), 0};
    });
}

CliResult stockList(const QStringList& argv)
{
    CliArgs args(argv, {QStringLiteral("--warehouse"), QStringLiteral("--goods")}, {});
    if (args.positional().size() != 1)
        throw CliUsageError{QStringLiteral("Podaj bazę danych.")};
    // 0 stands for "all goods"; idArg refuses anything below 1, so a typed ID cannot be mistaken
    // for it.
    const int goodsId = args.has(QStringLiteral("--goods")) ? idArg(QStringLiteral("--goods"), args.value(QStringLiteral("--goods"))) : 0;
    return WithDatabase(args.positional().first(), [&](QSqlDatabase& db, TBasicConnSettings&) {
        QList<TWarehouse> stores;
        if (args.has(QStringLiteral("--warehouse")))
            stores << warehouseArg(db, args.value(QStringLiteral("--warehouse")));
        else
            stores = LoadWarehouses(db);
        JsonWriter j;
        j.beginArray();
        for (const TWarehouse& w : stores) {
            QList<TStockRow> rows;
            if (goodsId > 0) {
                // A warehouse that has no row for these goods adds nothing to the output.
                if (const auto row = ReadStockRow(db, w.id, goodsId))
                    rows << *row;
            } else {
                TStockQuery q;
                q.storId = w.id;
                q.normal = q.low = q.shortage = q.hidden = false;
                // Reads pages until one comes back short. With 1200 rows the offsets are 0, 500
                // and 1000 and the last page has 200; with exactly 1000 a third, empty page ends
                // the loop. The step, the limit and the test must keep the same number, or rows
                // are skipped, repeated or left out.
                for (int offset = 0;; offset += 500) {
                    const QList<TStockRow> page = ReadStock(db, q, offset, 500);
                    rows << page;
                    if (page.size() < 500)
                        break;
                }
            }
            for (const TStockRow& row : rows) {
                j.beginObject().field(QStringLiteral("warehouse"), w.symbol);
                j.key(QStringLiteral("goods")).raw(QString::number(row.goods.id));
                j.field(QStringLiteral("symbol"), row.goods.symbol).field(QStringLiteral("name"), row.goods.nazwa);
                Money total;
                QList<TLot> lots = ReadLots(db, w.id, row.goods.id);
                // The lots are printed in the opposite order to the one ReadLots returns.
                std::reverse(lots.begin(), lots.end());
                // The total is added up from the very lots listed below, so the quantity and the
                // list in the output agree.
                for (const TLot& l : lots)
                    total = total + l.quantity;
                j.key(QStringLiteral("quantity")).raw(m4(total));
                j.key(QStringLiteral("lots")).beginArray();
                for (const TLot& l : lots) {
                    j.beginObject().key(QStringLiteral("id")).raw(QString::number(l.id));
                    j.key(QStringLiteral("quantity")).raw(m4(l.quantity));
                    j.field(QStringLiteral("date"), l.added.isValid() ? l.added.date().toString(Qt::ISODate) : QString());
                    j.field(QStringLiteral("made"), dateText(l.made)).field(QStringLiteral("expiry"), dateText(l.expiry));
                    j.endObject();
                }
                j.endArray().endObject();
            }
        }
        j.endArray();
        return CliResult{j.text() + QLatin1Char('\n'), 0};
    });
}

// Lists the documents of one goods item, warehouse by warehouse. --goods is required here, unlike
// in stockList, because both queries below are made for a single goods ID.
CliResult stockHistory(const QStringList& argv)
{
    CliArgs args(argv, {QStringLiteral("--warehouse"), QStringLiteral("--goods")}, {});
    if (args.positional().size() != 1 || !args.has(QStringLiteral("--goods")))
        throw CliUsageError{QStringLiteral("Podaj bazę danych i --goods.")};
    const int goodsId = idArg(QStringLiteral("--goods"), args.value(QStringLiteral("--goods")));
    return WithDatabase(args.positional().first(), [&](QSqlDatabase& db, TBasicConnSettings&) {
        QList<TWarehouse> stores;
        if (args.has(QStringLiteral("--warehouse")))
            stores << warehouseArg(db, args.value(QStringLiteral("--warehouse")));
        else
            stores = LoadWarehouses(db);
        JsonWriter j;
        j.beginArray();
        for (const TWarehouse& w : stores) {
            THistoryQuery q;
            q.storId = w.id;
            // The mode tells the query that slaveId is a goods ID. ReadStorDocItems below gets the
            // same mode and ID, and the two must change together, or the lines would no longer
            // match the documents found.
            q.mode = TStorHistShowMode::shTowar;
            q.slaveId = goodsId;
            for (const TStorDocRow& d : ReadStorDocs(db, q)) {
                j.beginObject().key(QStringLiteral("id")).raw(QString::number(d.id));
                j.field(QStringLiteral("warehouse"), w.symbol).field(QStringLiteral("number"), d.numer);
                j.field(QStringLiteral("kind"), StorDokTypCode(d.kind)).field(QStringLiteral("date"), dateText(d.datawyst));
                j.field(QStringLiteral("customer"), d.nazwa);
                j.key(QStringLiteral("lines")).beginArray();
                for (const TStorDocItem& it : ReadStorDocItems(db, d.id, TStorHistShowMode::shTowar, goodsId)) {
                    j.beginObject().key(QStringLiteral("lot")).raw(QString::number(it.lotId));
                    j.key(QStringLiteral("quantity")).raw(m4(it.quantity));
                    j.key(QStringLiteral("net_price")).raw(m4(it.CenaNetto()));
                    j.endObject();
                }
                j.endArray().endObject();
            }
        }
        j.endArray();
        return CliResult{j.text() + QLatin1Char('\n'), 0};
    });
}

} // namespace

// The first argument picks the subcommand and must match exactly, in lower case. The subcommand
// gets only what follows it and does its own checking.
CliResult StockCommand(const QStringList& argv)
{
    if (argv.isEmpty())
        throw CliUsageError{QStringLiteral("Podaj polecenie magazynu: warehouse, doc, list, history.")};
    const QString sub = argv.first();
    // Empty when nothing follows the subcommand, which then fails its own count of arguments with
    // a usage error.
    const QStringList rest = argv.mid(1);
    if (sub == QLatin1String("warehouse"))
        return stockWarehouse(rest);
    if (sub == QLatin1String("doc"))
        return stockDoc(rest);
    if (sub == QLatin1String("list"))
        return stockList(rest);
    if (sub == QLatin1String("history"))
        return stockHistory(rest);
    throw CliUsageError{QStringLiteral("Nieznane polecenie magazynu: %1").arg(sub)};
}
