/*
 * Fills a database with made-up customers, documents and payments, and opens benchmark databases
 * that stay on disk between runs. OpenBenchDb opens the file for a name and document count, and
 * has GenerateDocuments fill it only when the file did not exist before. Each document's XML is
 * the template's text with a few strings replaced, while the table columns get generated values.
 * Random choices come from one generator seeded by the options; the GUIDs do not, so they differ
 * from one generation to the next.
 */
#include "docgen.h"

#include <random>

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "storage/conndef.h"
#include "storage/connection.h"
#include "storage/dbtransaction.h"
#include "storage/documentlist.h"
#include "storage/payments.h"
#include "storage/sqlquery.h"

// Customers and documents get explicit ids counted from 1, so the tables must not hold those ids
// yet. A failed customer, document or payment insert throws KvError before the commit is reached.
void GenerateDocuments(QSqlDatabase& db, const TDocGenOptions& o)
{
    static const char* const cities[] = {"Łódź", "Lublin", "Kraków", "Gdańsk", "Wrocław", "Poznań", "Zabrze", "Żory",
                                         "Śrem", "Opole", "Białystok", "Elbląg", "Świdnica", "Zielona Góra", "Toruń"};
    static const char* const kinds[] = {"Piekarnia", "Hurtownia", "Apteka", "Zakład Stolarski", "Sklep \"Pod Lipą\"",
                                        "Biuro Rachunkowe", "Usługi Remontowe", "Kwiaciarnia", "Warsztat & Serwis",
                                        "Drukarnia 50%"};
    struct TypeDef {
        int typ;
        const char* prefix;
        int weight;
    };
    // The weights add up to 100, so each one reads as a percentage of the documents.
    static const TypeDef types[] = {{30, "F", 70}, {20, "R", 10}, {40, "PF", 10}, {31, "FUE", 5}, {32, "FM", 5}};

    TDokLoader loader;
    loader.OpenFromFile(o.templateFile);
    const QString templ = QString::fromUtf8(loader.XmlBytes(false));
    // These four strings are searched for in the template's text for every document. They must
    // match its spelling exactly, since a replace that finds nothing changes nothing and reports
    // nothing.
    const QString oldGuid = loader.Dok()->GUID();
    const QString oldNumber = loader.Dok()->Numer();
    const QString oldType = QStringLiteral("typ=\"%1\"").arg(loader.Dok()->DokTyp());
    const QString oldTypeEl = QStringLiteral("<DokTyp numer=\"%1\">").arg(loader.Dok()->DokTyp());

    std::mt19937 rnd(o.seed);
    // Gives 0 to n - 1; n must be above zero. All draws share one sequence, so adding or removing
    // a draw changes everything generated after it.
    auto pick = [&rnd](int n) { return int(rnd() % unsigned(n)); };

    // Generated data: a crash may lose it, so the file system need not confirm every page.
    if (db.driverName().startsWith(QLatin1String("QSQLITE"))) {
        // Set before the transaction opens, because SQLite does not change this setting inside
        // one. The negative cache size below is in KiB: 262144 KiB is 256 MiB.
        ExecSql(db, QStringLiteral("PRAGMA synchronous = OFF"));
        ExecSql(db, QStringLiteral("PRAGMA cache_size = -262144"));
    }
    TDbTransaction tx(db);
    const int form = AddPaymentForm(db, QStringLiteral("przelew"), -1, -1, QString(), false, 0, true);
    // Without a given number there is one customer per 20 documents but at least 10: 10,000
    // documents get 500, and 100 documents get 10.
    const int nCustomers = o.customers > 0 ? o.customers : std::max(10, o.count / 20);
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO `kontrahent` (`kontr_id`, `symbol`, `nazwa`, `adres`, `kraj`, `nip`, `rabat`) "
                                 "VALUES (?, ?, ?, ?, 'PL', ?, 0)"));
        for (int i = 1; i <= nCustomers; ++i) {
            q.bindValue(0, i);
            q.bindValue(1, QStringLiteral("K%1").arg(i, 5, 10, QLatin1Char('0')));
            q.bindValue(2, QStringLiteral("%1 %2 %3")
                               .arg(QString::fromUtf8(kinds[pick(std::size(kinds))]),
                                    QString::fromUtf8(cities[pick(std::size(cities))]))
                               .arg(i));
            q.bindValue(3, QStringLiteral("ul. Długa %1\n00-001 %2").arg(i).arg(QString::fromUtf8(cities[pick(std::size(cities))])));
            q.bindValue(4, QString::number(1000000000LL + rnd() % 8999999999LL));
            if (!q.exec())
                throw KvError(QStringLiteral("Nie można dodać kontrahenta."), QString());
        }
    }
    const QDate start = o.end.addYears(-o.years);
    const int span = int(start.daysTo(o.end));
    std::vector<QDate> dates(size_t(o.count));
    for (QDate& d : dates)
        d = start.addDays(pick(span + 1));
    // Sorted so that ids and the running numbers within a month rise with the issue date.
    std::sort(dates.begin(), dates.end());
    int totalWeight = 0;
    for (const TypeDef& t : types)
        totalWeight += t.weight;
    // Last number used per type and month. The key for type 30 in January 2026 is 30 * 1000000 +
    // 202601 = 30202601; the period stays below 1000000, so types cannot collide.
    QHash<qint64, int> counters;
    QSqlQuery doc(db);
    doc.prepare(QStringLiteral("INSERT INTO `dokument` (`dok_id`, `user_id`, `guid`, `dok_typ`, `numer`, `num_num`, "
                               "`num_rok_mies`, `datasprz`, `datawyst`, `data_dost_dok`, `termin`, `kontr_id`, `jezyk`, "
                               "`waluta`, `dozaplaty`, `pozdozapl`, `fileblob`) "
                               "VALUES (?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 'PLN', ?, ?, ?)"));
    QSqlQuery pay(db);
    pay.prepare(QStringLiteral("INSERT INTO `payment` (`paymenttype_id`, `user_id`, `doc_id`, `kontr_id`, `added`, `amount`, "
                               "`currency`, `confirmed`, `confirmed_by`, `comments`) VALUES (?, 1, ?, ?, ?, ?, 'PLN', ?, ?, ?)"));
    const QString comment = QStringLiteral("Dodano w chwili zapisania dokumentu");
    for (int i = 1; i <= o.count; ++i) {
        const QDate issued = dates[size_t(i - 1)];
        // Weighted choice: w = 85 is not below 70, leaving 15; not below 10, leaving 5; that is
        // below 10, so the type is 40. As w is less than the total, the loop always finds a type.
        int w = pick(totalWeight);
        const TypeDef* t = &types[0];
        for (const TypeDef& c : types) {
            if (w < c.weight) {
                t = &c;
                break;
            }
            w -= c.weight;
        }
        const int period = issued.year() * 100 + issued.month();
        // A missing key starts at 0, so the first document of a type in a month gets 1, as in
        // F0001/01/26.
        const int num = ++counters[qint64(t->typ) * 1000000 + period];
        const QString number = QStringLiteral("%1%2/%3/%4")
                                   .arg(QString::fromLatin1(t->prefix))
                                   .arg(num, 4, 10, QLatin1Char('0'))
                                   .arg(issued.month(), 2, 10, QLatin1Char('0'))
                                   .arg(issued.year() % 100, 2, 10, QLatin1Char('0'));
        const QString guid = QUuid::createUuid().toString().toUpper();
        const int terms[] = {0, 7, 14, 30};
        const QDate due = issued.addDays(terms[pick(4)]);
        const Money amount = Money::fromRaw((1000 + qint64(rnd() % 2000000)) * 100);
        // 0 to 6 is paid in full, 7 and 8 not at all, 9 by half. The raw amount is a multiple of
        // 100 but its half need not be (100100 gives 50050), hence the rounding. `left` is the
        // difference, so both parts always add up to the amount.
        const int state = pick(10);
        const Money paid = state < 7 ? amount : (state < 9 ? Money() : RoundToGrosz(Money::fromRaw(amount.raw() / 2)));
        const Money left = amount - paid;
        const int kontr = 1 + pick(nCustomers);
        // Only the GUID, number and type change in the copy. Dates, customer and amounts inside
        // the XML remain the template's and do not follow the columns.
        QString xml = templ;
        xml.replace(oldGuid, guid).replace(oldNumber, number);
        xml.replace(oldType, QStringLiteral("typ=\"%1\"").arg(t->typ));
        xml.replace(oldTypeEl, QStringLiteral("<DokTyp numer=\"%1\">").arg(t->typ));
        // The order must follow the question marks of the insert above; the user, language and
        // currency are literals there and have no entry here.
        const QVariantList values{i, guid, t->typ, number, num, period, issued, issued, issued, due, kontr,
                                  amount.toString(2, QLatin1Char('.')), left.toString(2, QLatin1Char('.')),
                                  loader.SaveToStream(false, xml)};
        for (int v = 0; v < values.size(); ++v)
            doc.bindValue(v, values.at(v));
        if (!doc.exec())
            throw KvError(QStringLiteral("Nie można dodać dokumentu."), QString());
        const QDateTime when(issued, QTime(0, 0));
        auto addPayment = [&](Money m, bool confirmed) {
            const QVariantList p{form, i, kontr, when, m.toString(4, QLatin1Char('.')),
                                 confirmed ? QVariant(when) : QVariant(QMetaType(QMetaType::QDateTime)),
                                 confirmed ? QVariant(1) : QVariant(QMetaType(QMetaType::Int)), comment};
            for (int v = 0; v < p.size(); ++v)
                pay.bindValue(v, p.at(v));
            if (!pay.exec())
                throw KvError(QStringLiteral("Nie można dodać płatności."), QString());
        };
        // A half-paid document gets two rows, one confirmed and one not; the others get a single
        // row for the whole amount.
        if (paid > Money())
            addPayment(paid, true);
        if (!left.isZero())
            addPayment(left, false);
    }
    tx.Commit();
    // Gathers planner statistics once all rows are in. Full synchronisation returns only after the
    // commit, so later work on this connection is flushed to disk again.
    ExecSql(db, QStringLiteral("ANALYZE"));
    if (db.driverName().startsWith(QLatin1String("QSQLITE")))
        ExecSql(db, QStringLiteral("PRAGMA synchronous = FULL"));
}

// Destroying the module needs the full definition of TAnyDacModule, which this file includes.
TBenchDb::~TBenchDb() = default;

// Valid only once `module` has been set, as OpenBenchDb does.
QSqlDatabase& TBenchDb::db()
{
    return module->MainADConnection().Db();
}

void OpenBenchDb(TBenchDb& b, const QString& name, const TDocGenOptions& options)
{
    const QString folder = QDir::currentPath() + QStringLiteral("/bench-data");
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/%1-%2.sqlite").arg(name).arg(options.count);
    // Checked before OpenDatabase, since opening creates the file. The file name holds only the
    // name and count, so changing another option, such as the seed, needs a new name or the old
    // file deleted.
    const bool fresh = !QFile::exists(file);
    b.module = std::make_unique<TAnyDacModule>(b.dir.path() + QLatin1Char('/'), &b.settings);
    UseApplicationSchema(*b.module);
    TConnDef def;
    def.SetParam(QStringLiteral("DriverID"), QStringLiteral("LocSQLiteDriver"));
    def.SetParam(QStringLiteral("Database"), file);
    def.SetParam(QStringLiteral("OpenMode"), QStringLiteral("CreateUTF16"));
    def.SetParam(QStringLiteral("DateTimeFormat"), QStringLiteral("String"));
    def.SetName(b.module->MakeConnDefName(def));
    b.module->ConnDefs().Add(def);
    b.module->OpenDatabase(b.module->MainADConnection(), def.Name(), fresh);
    // Runs for reused files too. For a fresh one it comes before the rows, so the ANALYZE that
    // ends the generation also covers these indexes.
    EnsureDocumentListIndexes(b.db());
    if (fresh)
        GenerateDocuments(b.db(), options);
}
