/*
 * Copies a folder of dBASE tables into the SQL database within one transaction. Run opens the
 * source files first, then calls one method per target; each hands walk the lambdas that name and
 * copy a row. walk puts a savepoint around each copy, so a KvError costs that row alone, while a
 * cancel or an error outside the copy reaches Run and undoes the transfer. Contractor keys may all
 * move up by one, and the methods that write such a key share that shift. Documents come last, in
 * two passes over the same file that share the set of rows already stored.
 */
#include "import/legacyimport.h"

#include <cmath>
#include <map>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>

#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "document/money.h"
#include "document/podmiot.h"
#include "import/dbftable.h"
#include "storage/dbdialect.h"
#include "storage/dbtransaction.h"
#include "storage/numbering.h"
#include "storage/sqlquery.h"

namespace {

const QString kTransfer = QStringLiteral("Transfer danych");
// Joins a row's failure label to the error text, as in "kontr_id:12. Błąd: ...".
const QString kFailure = QStringLiteral(". Błąd: ");
const QString kTableDone = QStringLiteral("Tabela zaimportowana.");

// A null variant that still carries its type, so a NULL is bound as an integer and not as an
// untyped value.
QVariant nullInt()
{
    return QVariant(QMetaType(QMetaType::Int));
}

// Typed as text because the amount it stands in for is otherwise bound as a decimal string.
QVariant nullText()
{
    return QVariant(QMetaType(QMetaType::QString));
}

QVariant nullDate()
{
    return QVariant(QMetaType(QMetaType::QDate));
}

// The comparison is strict: 1899-12-30 itself becomes NULL and 1899-12-31 is the first date kept.
QVariant dateOrNull(const QDate& d)
{
    // The zero date 1899-12-30 and anything before it mean "none".
    return d.isValid() && d > QDate(1899, 12, 30) ? QVariant(d) : nullDate();
}

// Numbers are bound as text with a fixed count of places, so the database does not receive the
// binary tail of a double: fixed(23, 4) gives "23.0000". QString::number writes a decimal point
// whatever the locale.
QVariant fixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

// A legacy text bound to a column that takes no NULL.
QVariant text(const QString& s)
{
    // A null QString would be bound as NULL, while an empty but non-null one is bound as ''.
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

// Rows of a detail table by their parent key, in file order.
using TDetailIndex = QHash<int, QList<int>>;

} // namespace

// The names must stay in lower case, since openFolder looks them up among lowered directory
// entries and the copying methods use them as keys. The order is that of opening, so it decides
// which missing file is reported first; the order of copying is set in Run.
const QStringList& LegacyTableFiles()
{
    static const QStringList files{
        QStringLiteral("bank.dbf"),      QStringLiteral("uwaga.dbf"),     QStringLiteral("vat.dbf"),
        QStringLiteral("waluta.dbf"),    QStringLiteral("jml.dbf"),       QStringLiteral("jm.dbf"),
        QStringLiteral("platnoscl.dbf"), QStringLiteral("platnosc.dbf"),  QStringLiteral("numer.dbf"),
        QStringLiteral("tow_cena.dbf"),  QStringLiteral("tow_nazwa.dbf"), QStringLiteral("towar.dbf"),
        QStringLiteral("kontrahent.dbf"), QStringLiteral("grupa.dbf"),    QStringLiteral("kontr_gr.dbf"),
        QStringLiteral("dokument.dbf")};
    return files;
}

QString LegacyDbFolderProposal(const QString& storedDbPath, const QString& roamingAppData)
{
    // A stored path is returned unchanged, with no test that it exists.
    if (!storedDbPath.isEmpty())
        return storedDbPath;
    QString base = roamingAppData;
    // An empty base gets no slash, which would turn the proposal into a path from the root; the
    // result is then the relative "BazaDanych". A base of "C:/App" gives "C:/App/BazaDanych".
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + QStringLiteral("BazaDanych");
}

// Tests for the document table alone; the other tables are looked for when openFolder runs. The
// directory is listed and compared name by name because a file system may tell letter cases apart.
bool LegacyDbFolderExists(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    const QStringList names = QDir(folder).entryList(QDir::Files);
    for (const QString& n : names)
        if (n.compare(QLatin1String("dokument.dbf"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Holds what the table methods share during a transfer. The constructor fills the database,
// services, events and user; Run sets the remaining state anew each time, so one object can run
// more than once.
struct TLegacyImport::Impl {
    QSqlDatabase db;
    std::shared_ptr<TDokServices> services;
    TLegacyImportEvents ev;
    // Zero or less means no user, and storeDok then writes NULL.
    int userId = 0;
    // Keyed by the lower-case names of LegacyTableFiles. It is filled before the first row is
    // copied and not changed until the run ends, because the methods and their lambdas hold
    // references into it.
    std::map<QString, TDbfTable> tables;
    TLegacyImportResult result;
    // Either 0 or 1. It must be added wherever a contractor key is written (contractors, group
    // links, document buyers), or the links would point at a neighbour: with a shift of 1, keys 0,
    // 1, 2 become 1, 2, 3.
    int shiftKontrId = 0;
    // One loader serves all document rows: dokumentRow opens a blob through it and storeDok saves
    // through it, so a document must be stored before the next one is opened.
    std::unique_ptr<TDokLoader> loader;
    // Rows whose document the first pass stored: the second would find it under its own GUID
    // and number and leave it, so it does not read them again.
    QSet<int> storedFirstPass;
    // The key the next document row will most likely get; 0: not known yet.
    int nextDokId = 0;
    bool preparesSavepoints = false;

    void log(const QString& caption, const QString& line)
    {
        // Each callback may be left unset, so it is tested before the call.
        if (ev.Log)
            ev.Log(caption, line);
    }

    // A name that was not opened makes at() throw std::out_of_range. That is no KvError, so walk
    // does not take it for a bad row.
    const TDbfTable& table(const QString& file) const { return tables.at(file); }

    void openFolder(const QString& folder);
    // Walks the rows of a table: progress, the cancel test and each row in its own savepoint.
    // `copy` returns whether it wrote the row.
    void walk(const TDbfTable& t, const QString& file, const QString& caption, const QString& progressText,
              const std::function<QString(int)>& label, const std::function<QString(int)>& failureLabel,
              const std::function<bool(int)>& copy, bool logDone = true,
              const std::function<bool(int)>& alreadyDone = {});
    void beforeRow(const QString& status, int position, int maximum);
    // Kept prepared where the dialect allows it; otherwise run as it is.
    void savepoint(const QString& sql)
    {
        // The constructor runs the statement; the object itself is not needed afterwards.
        if (preparesSavepoints)
            TCachedQuery q(db, sql);
        else
            ExecSql(db, sql);
    }

    void kontrahenci();
    void grupy();
    void kontrGr();
    void numeracja();
    void banki();
    void waluty();
    void stawkiVat();
    void uwagi();
    void jednostki();
    void platnosci();
    void towary();
    void dokumenty();
    bool dokumentRow(int r, bool secondPass);
    // Inserts the document now held by the loader and saves it into the same row. It changes the
    // document on the way (buyer key, own key), so it is to be called once per opening of a blob.
    void storeDok(TDokSprzedazy& dok, const QString& rowGuid, const QVariant& rowPozDoZapl);
};

TLegacyImport::TLegacyImport(QSqlDatabase db, std::shared_ptr<TDokServices> services, TLegacyImportEvents events,
                             int userId)
    : d(std::make_unique<Impl>())
{
    d->db = db;
    // Without services from the caller a default set is made, so the loader built in Run has an
    // object to work with.
    d->services = services ? std::move(services) : std::make_shared<TDokServices>();
    d->ev = std::move(events);
    d->userId = userId;
}

// Defined here, where Impl is a complete type, as its deletion requires.
TLegacyImport::~TLegacyImport() = default;

// Loads the whole set or nothing: the first file that is missing or does not open empties the map
// and ends the transfer, before any row has been written.
void TLegacyImport::Impl::openFolder(const QString& folder)
{
    tables.clear();
    // Windows kept the names in any letter case.
    QHash<QString, QString> present;
    const QDir dir(folder);
    if (!QFileInfo(folder).isDir())
        throw KvError(QStringLiteral("Folder bazy danych nie istnieje: %1").arg(QDir::toNativeSeparators(folder)));
    // Lowered names lead back to the real ones, which are needed to open files where letter case
    // counts. If two names differ only in case, the one listed later is used.
    for (const QString& n : dir.entryList(QDir::Files | QDir::Hidden))
        present.insert(n.toLower(), n);
    for (const QString& file : LegacyTableFiles()) {
        // The error for a missing file is thrown inside the try on purpose: it then gets the same
        // prefix with the file name as an error raised while reading the table.
        try {
            const QString actual = present.value(file);
            if (actual.isEmpty())
                throw KvError(QStringLiteral("Plik nie istnieje."));
            TDbfTable t;
            t.Open(dir.filePath(actual));
            // Moved, because a table holds the complete bytes of its file.
            tables.emplace(file, std::move(t));
        } catch (const KvError& e) {
            tables.clear();
            throw KvError(QStringLiteral("Wystąpił błąd w czasie otwierania pliku: ") + file +
                              QStringLiteral(" Treść błędu:\r\n") + e.message(),
                          e.detail());
        }
    }
}

// Called before the savepoint is set and outside walk's try block. The exception for a cancel
// therefore is not counted as a failed row but travels up to Run, which rolls back everything
// copied so far.
void TLegacyImport::Impl::beforeRow(const QString& status, int position, int maximum)
{
    if (ev.Status)
        ev.Status(status);
    if (ev.Progress)
        ev.Progress(position, maximum);
    if (ev.Cancelled && ev.Cancelled())
        throw KvError(QStringLiteral("Zadanie anulowane przez użytkownika."));
}

// Rows counts the records not marked as deleted, Stored those for which `copy` returned true,
// Failed those that raised KvError. A row left out on purpose is in neither of the last two: 10
// rows with 7 stored and 1 failed mean 2 skipped. `label` is called exactly once for each counted
// row, which kontrGr relies on for its numbering.
void TLegacyImport::Impl::walk(const TDbfTable& t, const QString& file, const QString& caption,
                               const QString& progressText, const std::function<QString(int)>& label,
                               const std::function<QString(int)>& failureLabel,
                               const std::function<bool(int)>& copy, bool logDone,
                               const std::function<bool(int)>& alreadyDone)
{
    TLegacyTableCount count;
    count.File = file;
    count.Caption = caption;
    const int n = t.RecordCount();
    // A label that cannot be read is named by its place in the file.
    auto safe = [&t](const std::function<QString(int)>& f, int r) {
        try {
            return f(r);
        } catch (const KvError&) {
            return QStringLiteral("rekord %1").arg(r + 1);
        }
    };
    for (int r = 0; r < n; ++r) {
        if (t.IsDeleted(r))
            continue;
        // The position is the record's place in the file and the maximum includes deleted records,
        // so progress jumps over them but keeps its scale.
        beforeRow(progressText + safe(label, r), r + 1, n);
        ++count.Rows;
        // A row an earlier pass stored needs no savepoint: nothing is written for it.
        if (alreadyDone && alreadyDone(r))
            continue;
        // Everything `copy` writes, detail rows included, stands or falls with this savepoint.
        savepoint(QStringLiteral("SAVEPOINT kv_legacy_row"));
        try {
            if (copy(r))
                ++count.Stored;
            savepoint(QStringLiteral("RELEASE SAVEPOINT kv_legacy_row"));
        } catch (const KvError& e) {
            // ROLLBACK TO undoes the row's writes but leaves the savepoint itself in place, so it
            // is released as well before the next row sets one of the same name.
            savepoint(QStringLiteral("ROLLBACK TO SAVEPOINT kv_legacy_row"));
            savepoint(QStringLiteral("RELEASE SAVEPOINT kv_legacy_row"));
            ++count.Failed;
            // The failure label reads the same record that has just failed and may raise an error
            // too; the wrapper then falls back to the record number.
            log(caption, safe(failureLabel, r) + kFailure + e.message());
        }
    }
    // Documents pass false here, because their two walks share one closing line.
    if (logDone)
        log(caption, kTableDone);
    // Reached only when the walk has run to its end, so a table interrupted by a cancel does not
    // appear in the result.
    result.Tables.push_back(count);
}

// ---------------------------------------------------------------------------------------------
// The tables

void TLegacyImport::Impl::kontrahenci()
{
    // Contractors keep their legacy keys, apart from the shift, so group links and documents can
    // be written later without looking up a new key.
    const TDbfTable& t = table(QStringLiteral("kontrahent.dbf"));
    walk(t, QStringLiteral("kontrahent.dbf"), QStringLiteral("Kontrahent"),
         QStringLiteral("Transferowanie kontrahentów. Pozycja: "), [&](int r) { return t.Text(r, "SYMBOL"); },
         [&](int r) { return QStringLiteral("kontr_id:") + QString::number(t.Int(r, "ID")); },
         [&](int r) {
             // A blank is kept apart from a zero: a blank RABAT is stored as NULL, a 0 as
             // "0.0000". TERMIN is treated the same way below.
             const QVariant rabat = t.IsBlank(r, "RABAT") ? QVariant(QMetaType(QMetaType::QString))
                                                          : fixed(t.Number(r, "RABAT"), 4);
             const QVariant termin = t.IsBlank(r, "TERMIN") ? nullInt() : QVariant(t.Int(r, "TERMIN"));
             TCachedQuery q(db,
                            QStringLiteral("INSERT INTO `kontrahent` (`kontr_id`, `symbol`, `nazwa`, `adres`, `nip`, "
                                           "`osoba`, `telefon`, `fax`, `email`, `data`, `rabat`, `konto`, `stronawww`, "
                                           "`uwagi`, `termin`) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                            {t.Int(r, "ID") + shiftKontrId, t.Text(r, "SYMBOL"), t.Text(r, "NAZWA"), t.Text(r, "ADRES"),
                             t.Text(r, "NIP"), t.Text(r, "OSOBA"), t.Text(r, "TELEFON"), t.Text(r, "FAX"),
                             t.Text(r, "EMAIL"), dateOrNull(t.Date(r, "DATA")), rabat, t.Text(r, "KONTO"),
                             t.Text(r, "STRONAWWW"), t.Text(r, "UWAGI"), termin});
             return true;
         });
}

// Group keys are written as they stand, with no shift, and kontrGr writes its GRUP_ID in the same
// way.
void TLegacyImport::Impl::grupy()
{
    const TDbfTable& t = table(QStringLiteral("grupa.dbf"));
    walk(t, QStringLiteral("grupa.dbf"), QStringLiteral("Grupa kontrahentów"),
         QStringLiteral("Transferowanie grup kontrahentów. Pozycja: "), [&](int r) { return t.Text(r, "NAZWA"); },
         [&](int r) { return QStringLiteral("grup__id:") + QString::number(t.Int(r, "ID")); },
         [&](int r) {
             // The column takes no empty date: a group without one is dated by the transfer.
             const QDate data = t.Date(r, "DATA");
             TCachedQuery q(db,
                            QStringLiteral("INSERT INTO `grupa` (`grupa_id`, `nazwa`, `uwagi`, `data`) VALUES (?, ?, ?, ?)"),
                            {t.Int(r, "ID"), t.Text(r, "NAZWA"), t.Text(r, "UWAGI"),
                             data.isValid() ? data : QDate::currentDate()});
             return true;
         });
}

void TLegacyImport::Impl::kontrGr()
{
    const TDbfTable& t = table(QStringLiteral("kontr_gr.dbf"));
    // Numbers the links shown to the user, not the records: if record 2 of 3 is deleted, the
    // remaining ones are shown as 1 and 2.
    int ordinal = 0;
    walk(t, QStringLiteral("kontr_gr.dbf"), QStringLiteral("Powiązanie kontrahenta z grupą"),
         QStringLiteral("Transferowanie grup kontrahentów. Powiązanie: "),
         [&](int) { return QString::number(++ordinal); },
         [&](int r) {
             return QStringLiteral("grup__id:") + QString::number(t.Int(r, "GRUP_ID")) + QStringLiteral(", kontr__id:") +
                    QString::number(t.Int(r, "KONTR_ID"));
         },
         [&](int r) {
             // Only the contractor half of the pair is shifted, matching what kontrahenci and
             // grupy wrote.
             TCachedQuery q(db, QStringLiteral("INSERT INTO `kontr_gr` (`grup_id`, `kontr_id`) VALUES (?, ?)"),
                            {t.Int(r, "GRUP_ID"), t.Int(r, "KONTR_ID") + shiftKontrId});
             return true;
         });
}

// Sets the counters of document types. A type that already has a row in the database gets that row
// overwritten, any other gets a new one.
void TLegacyImport::Impl::numeracja()
{
    const TDbfTable& t = table(QStringLiteral("numer.dbf"));
    // Older files have no key of their own: such rows are counted 0, 1, 2, ... in file order.
    QHash<int, int> ids;
    int next = 0;
    for (int r = 0; r < t.RecordCount(); ++r) {
        if (t.IsDeleted(r))
            continue;
        try {
            // These numbers serve the labels alone and are not written to the database. The
            // counter moves only for rows without a readable key: blank, 7, blank are shown as 0,
            // 7, 1.
            ids.insert(r, t.IsBlank(r, "ID") ? next++ : t.Int(r, "ID"));
        } catch (const KvError&) {
            ids.insert(r, next++);
        }
    }
    walk(t, QStringLiteral("numer.dbf"), QStringLiteral("Numeracja"), QStringLiteral("Transferowanie numeracji. ID: "),
         [&](int r) { return QString::number(ids.value(r)); },
         [&](int r) { return QStringLiteral("ID: ") + QString::number(ids.value(r)); },
         [&](int r) {
             const int typ = t.Int(r, "DOK_TYP");
             // The order must match the placeholders of both statements below: UPDATE takes these
             // nine values and then the row's key, INSERT takes the document type first and then
             // the same nine.
             QVariantList values{t.Int(r, "NUMER"),          t.Int(r, "SIZE"),
                                 t.Bool(r, "RESET_MONTH"),   t.Bool(r, "RESET_YEAR"),
                                 t.IsBlank(r, "LAST_MONTH") ? nullInt() : QVariant(t.Int(r, "LAST_MONTH")),
                                 t.IsBlank(r, "LAST_YEAR") ? nullInt() : QVariant(t.Int(r, "LAST_YEAR")),
                                 t.IsBlank(r, "LAST_MONTH_NUM") ? nullInt() : QVariant(t.Int(r, "LAST_MONTH_NUM")),
                                 t.Text(r, "PREFIX"),        t.Text(r, "SUFIX")};
             int existing = -1;
             // A type of 0 or less is not looked up and so is always inserted. For a positive type
             // the row with the lowest key is taken. The query also sees rows added by this walk,
             // so of two legacy rows with the same type the later one overwrites the earlier.
             if (typ > 0) {
                 TCachedQuery q(db, QStringLiteral("SELECT `num_id` FROM `numer` WHERE `dok_typ` = ? ORDER BY `num_id`"),
                                {typ});
                 if (q->next())
                     existing = q->value(0).toInt();
             }
             if (existing >= 0) {
                 values << existing;
                 TCachedQuery q(db,
                                QStringLiteral("UPDATE `numer` SET `numer` = ?, `size` = ?, `reset_month` = ?, "
                                               "`reset_year` = ?, `last_month` = ?, `last_year` = ?, `last_month_num` = ?, "
                                               "`prefix` = ?, `sufix` = ? WHERE `num_id` = ?"),
                                values);
             } else {
                 values.prepend(typ);
                 TCachedQuery q(db,
                                QStringLiteral("INSERT INTO `numer` (`dok_typ`, `numer`, `size`, `reset_month`, "
                                               "`reset_year`, `last_month`, `last_year`, `last_month_num`, `prefix`, "
                                               "`sufix`) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                values);
             }
             return true;
         });
    // Runs after the walk, outside the row savepoints, so an exception from here ends the whole
    // transfer and not a single row.
    TNumbering::AutoUpdateEmptySymbolsInTableNumer(db);
}

// Accounts are inserted without a search for an equal one, unlike currencies and VAT rates, and
// without their legacy key.
void TLegacyImport::Impl::banki()
{
    const TDbfTable& t = table(QStringLiteral("bank.dbf"));
    walk(t, QStringLiteral("bank.dbf"), QStringLiteral("Konto"), QStringLiteral("Transferowanie kont bankowych. Pozycja: "),
         [&](int r) { return t.Text(r, "NAZWA"); }, [&](int r) { return t.Text(r, "NAZWA"); },
         [&](int r) {
             TCachedQuery q(db, QStringLiteral("INSERT INTO `bank` (`nazwa`, `bank`, `konto`) VALUES (?, ?, ?)"),
                            {t.Text(r, "NAZWA"), t.Text(r, "BANK"), t.Text(r, "KONTO")});
             return true;
         });
}

void TLegacyImport::Impl::waluty()
{
    const TDbfTable& t = table(QStringLiteral("waluta.dbf"));
    walk(t, QStringLiteral("waluta.dbf"), QStringLiteral("Waluta"), QStringLiteral("Transferowanie walut. Pozycja: "),
         [&](int r) { return t.Text(r, "OZNACZENIE"); }, [&](int r) { return t.Text(r, "OZNACZENIE"); },
         [&](int r) {
             const QString code = t.Text(r, "OZNACZENIE");
             {
                 // A currency already present keeps its settings: the row is left out and counts
                 // neither as stored nor as failed.
                 TCachedQuery q(db, QStringLiteral("SELECT 1 FROM `waluta` WHERE `oznaczenie` = ?"), {code});
                 if (q->next())
                     return false;
             }
             // A one-character text field cannot tell a blank from nothing; the blank is the
             // separator such a field held.
             QString thousands = t.Text(r, "THOUSANDSEP");
             if (thousands.isEmpty())
                 thousands = QStringLiteral(" ");
             QString decimal = t.Text(r, "DECIMALSEP");
             if (decimal.isEmpty())
                 decimal = QStringLiteral(",");
             // The code fills both `oznaczenie` and `nazwa`.
             TCachedQuery q(db,
                            QStringLiteral("INSERT INTO `waluta` (`oznaczenie`, `nazwa`, `symbol`, `format`, `negformat`, "
                                           "`thousandsep`, `decimalsep`) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                            {code, code, t.Text(r, "SYMBOL"), t.Int(r, "FORMAT"), t.Int(r, "NEGFORMAT"), thousands, decimal});
             return true;
         });
}

void TLegacyImport::Impl::stawkiVat()
{
    const TDbfTable& t = table(QStringLiteral("vat.dbf"));
    walk(t, QStringLiteral("vat.dbf"), QStringLiteral("Stawka VAT"), QStringLiteral("Transferowanie stawek vat. Pozycja: "),
         [&](int r) { return t.Text(r, "SKROT"); }, [&](int r) { return t.Text(r, "OPIS"); },
         [&](int r) {
             // A blank STAWKA reads as 0 and is then compared and stored as the rate 0.
             const double rate = t.Number(r, "STAWKA");
             {
                 // Rates are stored as floats: equal to four places is the same rate.
                 TCachedQuery q(db, QStringLiteral("SELECT `stawka` FROM `vat`"));
                 // The table is read again for each row, so a rate inserted a moment ago is seen
                 // too and repeats within the file collapse into the first. A stored 0.23000001
                 // matches 0.23, while 0.2301 is 0.0001 away and counts as a new rate.
                 while (q->next())
                     if (std::fabs(q->value(0).toDouble() - rate) < 0.00005)
                         return false;
             }
             TCachedQuery q(db, QStringLiteral("INSERT INTO `vat` (`stawka`, `skrot`, `opis`, `enabled`) VALUES (?, ?, ?, ?)"),
                            {fixed(rate, 4), t.Text(r, "SKROT"), t.Text(r, "OPIS"), true});
             return true;
         });
}

void TLegacyImport::Impl::uwagi()
{
    const TDbfTable& t = table(QStringLiteral("uwaga.dbf"));
    walk(t, QStringLiteral("uwaga.dbf"), QStringLiteral("Uwaga"), QStringLiteral("Transferowanie uwag. Pozycja: "),
         [&](int r) { return t.Text(r, "TEKST").left(30) + QStringLiteral("..."); },
         [&](int r) {
             const QString s = t.Text(r, "TEKST");
             return s.isEmpty() ? QStringLiteral("<Bez treści>") : s.left(50);
         },
         [&](int r) {
             const QString s = t.Text(r, "TEKST");
             // The symbol is built from the text, and the dots are added even when nothing was
             // cut: "abc" becomes "abc...".
             TCachedQuery q(db, QStringLiteral("INSERT INTO `uwaga` (`typ`, `tekst`, `symbol`) VALUES (?, ?, ?)"),
                            {t.Int(r, "TYP"), s, s.left(30) + QStringLiteral("...")});
             return true;
         });
}

namespace {

// Groups the record numbers of a detail table by parent key in one pass, so that the file is not
// searched again for each parent. Deleted records are left out here, since the loops over the
// index do not test for them.
TDetailIndex indexBy(const TDbfTable& t, const char* key)
{
    TDetailIndex index;
    for (int r = 0; r < t.RecordCount(); ++r) {
        if (t.IsDeleted(r))
            continue;
        try {
            // A blank key is filed under -1 and not under 0, which can be a real key.
            index[t.Int(r, QLatin1String(key), -1)].append(r);
        } catch (const KvError&) {
            // A detail row whose key cannot be read belongs to no parent.
        }
    }
    return index;
}

// The row of `table` whose `column` equals `text` exactly (a server compares without regard to
// case), or -1.
int findExact(QSqlDatabase& db, const QString& sql, const QString& textValue)
{
    // The statement must select the key first and the text second. All candidates are gone
    // through, because the server may offer "KG" before the "kg" that was asked for.
    TCachedQuery q(db, sql, {textValue});
    while (q->next())
        if (q->value(1).toString() == textValue)
            return q->value(0).toInt();
    return -1;
}

} // namespace

// Copies units together with their translations. The legacy ID serves only to find the
// translations; the unit itself gets a new key from the database.
void TLegacyImport::Impl::jednostki()
{
    const TDbfTable& t = table(QStringLiteral("jm.dbf"));
    const TDbfTable& l = table(QStringLiteral("jml.dbf"));
    const TDetailIndex translations = indexBy(l, "ID");
    walk(t, QStringLiteral("jm.dbf"), QStringLiteral("Jednostka miary"),
         QStringLiteral("Transferowanie jednostek miar. Pozycja: "), [&](int r) { return t.Text(r, "TEKST"); },
         [&](int r) { return t.Text(r, "TEKST"); },
         [&](int r) {
             const QString s = t.Text(r, "TEKST");
             // For a unit that is already there the translations are not copied either.
             if (findExact(db, QStringLiteral("SELECT `jm_id`, `tekst` FROM `jm` WHERE `tekst` = ?"), s) >= 0)
                 return false;
             int id = -1;
             {
                 TCachedQuery q(db, QStringLiteral("INSERT INTO `jm` (`tekst`) VALUES (?)"), {s});
                 id = InsertedId(db, *q);
             }
             if (id < 0)
                 throw KvError(QStringLiteral("Nie udało się dodać jednostki miary."));
             // Looked up by the legacy key, written with the new one: translations of legacy unit
             // 3, inserted as 8, get `jm_id` 8. An error in one of them undoes the unit as well,
             // as both share the row's savepoint.
             for (int lr : translations.value(t.Int(r, "ID", -1))) {
                 TCachedQuery q(db, QStringLiteral("INSERT INTO `jml` (`jm_id`, `jezyk`, `tekst`) VALUES (?, ?, ?)"),
                                {id, l.Text(lr, "JEZYK"), l.Text(lr, "TEKST")});
             }
             return true;
         });
}

// Follows the same steps as jednostki: an equal text is left alone, otherwise a new key is taken
// and the translations are attached to it.
void TLegacyImport::Impl::platnosci()
{
    const TDbfTable& t = table(QStringLiteral("platnosc.dbf"));
    const TDbfTable& l = table(QStringLiteral("platnoscl.dbf"));
    const TDetailIndex translations = indexBy(l, "ID");
    walk(t, QStringLiteral("platnosc.dbf"), QStringLiteral("Forma płatności"),
         QStringLiteral("Transferowanie form płatności. Pozycja: "), [&](int r) { return t.Text(r, "TEKST"); },
         [&](int r) { return t.Text(r, "TEKST"); },
         [&](int r) {
             const QString s = t.Text(r, "TEKST");
             if (findExact(db, QStringLiteral("SELECT `forma_id`, `tekst` FROM `formaplatn` WHERE `tekst` = ?"), s) >= 0)
                 return false;
             int id = -1;
             {
                 TCachedQuery q(db, QStringLiteral("INSERT INTO `formaplatn` (`tekst`) VALUES (?)"), {s});
                 id = InsertedId(db, *q);
             }
             if (id < 0)
                 throw KvError(QStringLiteral("Nie udało się dodać formy płatności."));
             for (int lr : translations.value(t.Int(r, "ID", -1))) {
                 TCachedQuery q(db,
                                QStringLiteral("INSERT INTO `formatplatnl` (`forma_id`, `jezyk`, `tekst`) VALUES (?, ?, ?)"),
                                {id, l.Text(lr, "JEZYK"), l.Text(lr, "TEKST")});
             }
             return true;
         });
}

void TLegacyImport::Impl::towary()
{
    const TDbfTable& t = table(QStringLiteral("towar.dbf"));
    const TDbfTable& names = table(QStringLiteral("tow_nazwa.dbf"));
    const TDbfTable& prices = table(QStringLiteral("tow_cena.dbf"));
    const TDetailIndex nameRows = indexBy(names, "TOWID");
    const TDetailIndex priceRows = indexBy(prices, "TOWID");
    const QString unnamed = QStringLiteral("<bez nazwy>");
    walk(t, QStringLiteral("towar.dbf"), QStringLiteral("Towar"), QStringLiteral("Transferowanie towarów. Pozycja: "),
         [&](int r) { return t.Text(r, "SYMBOL"); }, [&](int r) { return t.Text(r, "SYMBOL"); },
         [&](int r) {
             // Here -1 stands for a missing key; the insert below then binds NULL in place of a
             // key.
             const int legacyId = t.Int(r, "ID", -1);
             QString nazwa = t.Text(r, "NAZWA");
             if (nazwa.isEmpty())
                 nazwa = unnamed;
             const QVariant nullReal{QMetaType(QMetaType::Double)};
             int id = -1;
             {
                 TCachedQuery q(db,
                                QStringLiteral("INSERT INTO `towar` (`towar_id`, `symbol`, `nazwa`, `pkwiu`, `jm`, `ilosc`, "
                                               "`limit`, `data`) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                                {legacyId >= 0 ? QVariant(legacyId) : nullInt(), t.Text(r, "SYMBOL"), nazwa,
                                 t.Text(r, "PKWIU"), t.Text(r, "JM"),
                                 t.IsBlank(r, "ILOSC") ? nullReal : QVariant(t.Number(r, "ILOSC")),
                                 t.IsBlank(r, "LIMIT") ? nullReal : QVariant(t.Number(r, "LIMIT")),
                                 dateOrNull(t.Date(r, "DATA"))});
                 // The details below use the key reported by the database, whether it was given by
                 // the file or assigned.
                 id = InsertedId(db, *q);
             }
             if (id < 0)
                 throw KvError(QStringLiteral("Nie udało się dodać towaru do tabeli towarów."));
             // An error in a name or a price leaves through the row's savepoint, so a product is
             // stored with all its details or not at all.
             for (int nr : nameRows.value(legacyId)) {
                 QString n = names.Text(nr, "NAZWA");
                 if (n.isEmpty())
                     n = unnamed;
                 TCachedQuery q(db, QStringLiteral("INSERT INTO `tow_nazwa` (`towar_id`, `jezyk`, `nazwa`) VALUES (?, ?, ?)"),
                                {id, names.Text(nr, "JEZYK"), n});
             }
             for (int pr : priceRows.value(legacyId)) {
                 const double cena = prices.Number(pr, "CENA");
                 // The price is turned into whole ten-thousandths: 12.3456 becomes 123456.
                 // Rounding is needed because the product of doubles may fall just short of the
                 // integer, and the cast below would cut it to 123455.
                 const double scaled = std::round(cena * 10000.0);
                 // Must come before the cast, since converting NaN, infinity or a double beyond
                 // the range of int64 is undefined behaviour. The limit of 1e16 stands for a price
                 // of 1e12 and lies well within that range.
                 if (!std::isfinite(scaled) || std::fabs(scaled) >= 1e16)
                     throw KvError(prices.Where(pr, QStringLiteral("CENA")) + QStringLiteral("cena poza zakresem."));
                 const Money m = Money::fromRaw(static_cast<std::int64_t>(scaled));
                 TCachedQuery q(db,
                                QStringLiteral("INSERT INTO `tow_cena` (`towar_id`, `cena`, `jestbrutto`, `waluta`, "
                                               "`stawkavat`, `opis`) VALUES (?, ?, ?, ?, ?, ?)"),
                                {id, m.toString(4, QLatin1Char('.')), prices.Bool(pr, "JESTBRUTTO"),
                                 prices.Text(pr, "WALUTA"), fixed(prices.Number(pr, "STAWKAVAT"), 4),
                                 prices.Text(pr, "OPIS")});
             }
             return true;
         });
}

// ---------------------------------------------------------------------------------------------
// Documents

void TLegacyImport::Impl::storeDok(TDokSprzedazy& dok, const QString& rowGuid, const QVariant& rowPozDoZapl)
{
    try {
        TKontrahent& buyer = dok.Nabywca();
        QVariant kontr = nullInt();
        if (buyer.ID >= 0) {
            // `buyer` is a reference into the document, so the shifted key goes into the saved
            // document as well as into the column. A negative ID means no key and gives NULL.
            buyer.ID += shiftKontrId;
            kontr = buyer.ID;
        }
        const QDate wyst = dok.DataWyst();
        const QVariant termin = dok.TerminPl().isValid() && dok.TerminPl() > QDate(1899, 12, 30)
                                    ? QVariant(dok.TerminPl())
                                    : nullDate();
        // The outstanding amount of the row is used only while the document still bears the row's
        // GUID. With another GUID, for instance one newly given in the second pass, the amount is
        // taken from the document itself.
        const QVariant pozDoZapl = dok.GUID() == rowGuid ? rowPozDoZapl
                                                         : QVariant(dok.PozostaloDoZapl().toString(2, QLatin1Char('.')));
        // The stored document carries its row's key. Keys follow one another, so the document
        // is written with the key the row will most likely get and goes in with the row; when
        // the database gives another key it is written again with that one.
        QVariant blob{QMetaType(QMetaType::QByteArray)};
        // For the first document of a run no key can be foreseen: the row goes in with a NULL
        // `fileblob` and the update below fills it. Later on the key has to be set before saving,
        // because it is part of what is saved.
        if (nextDokId > 0) {
            dok.SetIDHard(nextDokId);
            blob = loader->SaveToStream(false);
        }
        int id = -1;
        {
            // `num_rok_mies` joins year and month into one number: July 2023 gives 2023 * 100 + 7
            // = 202307, and a document without a valid issue date gets 0.
            TCachedQuery q(db,
                           QStringLiteral("INSERT INTO `dokument` (`user_id`, `dok_typ`, `datasprz`, `datawyst`, `termin`, "
                                          "`kontr_id`, `jezyk`, `dozaplaty`, `pozdozapl`, `guid`, `waluta`, `numer`, "
                                          "`num_rok_mies`, `num_num`, `fileblob`) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           {userId > 0 ? QVariant(userId) : nullInt(), dok.DokTyp(), dateOrNull(dok.DataSprz()),
                            dateOrNull(wyst), termin, kontr, dok.Jezyk(), dok.DoZaplaty().toString(2, QLatin1Char('.')),
                            pozDoZapl, dok.GUID(), dok.Waluta(), text(dok.Numer()),
                            wyst.isValid() ? wyst.year() * 100 + wyst.month() : 0,
                            dok.Num_num >= 0 ? QVariant(dok.Num_num) : nullInt(), blob});
            id = InsertedId(db, *q);
        }
        if (id < 0)
            throw KvError(QStringLiteral("Nie udało się dodać wiersza dokumentu."));
        // If 41 was foreseen and the database gave 45, the document is saved once more with 45 and
        // the next guess is 46.
        if (id != nextDokId) {
            dok.SetIDHard(id);
            TCachedQuery q(db, QStringLiteral("UPDATE `dokument` SET `fileblob` = ? WHERE `dok_id` = ?"),
                           {loader->SaveToStream(false), id});
        }
        // Set after both writes have succeeded; an exception on the way leaves the earlier guess
        // in place, and a wrong guess costs just one more update.
        nextDokId = id + 1;
    } catch (const KvError& e) {
        throw KvError(QStringLiteral("Wystąpił błąd podczas wprowadzania dokumentu do tabeli. Treść błędu: ") + e.message(),
                      e.detail());
    }
}

// The first pass takes only rows whose document agrees with them in GUID and number and whose GUID
// is still free. The second returns to the rest with looser rules: a mismatch no longer matters,
// and a taken GUID is replaced if the numbers differ. A row whose blob cannot be opened fails, and
// is logged, in both passes.
bool TLegacyImport::Impl::dokumentRow(int r, bool secondPass)
{
    const TDbfTable& t = table(QStringLiteral("dokument.dbf"));
    if (secondPass && storedFirstPass.contains(r))
        return false;
    const QByteArray blob = t.Blob(r, QStringLiteral("FILEBLOB"));
    try {
        loader->OpenFromDbfStyleStream(blob);
    } catch (const KvError& e) {
        // Puts the file, record and field in front of the loader's message, which knows nothing of
        // them.
        throw KvError(t.Where(r, QStringLiteral("FILEBLOB")) + e.message(), e.detail());
    }
    // This is the loader's own document, so changes made through the reference are part of what
    // storeDok saves.
    TDokSprzedazy& dok = *loader->Dok();
    const QString rowGuid = t.Text(r, "GUID").trimmed();
    const QVariant rowPoz = t.IsBlank(r, "POZDOZAPL") ? nullText() : fixed(t.Number(r, "POZDOZAPL"), 2);
    QString storedNumer;
    bool held = false;
    {
        // The search uses the GUID inside the document, not the one in the row, because the former
        // is what gets stored.
        TCachedQuery q(db, QStringLiteral("SELECT `numer` FROM `dokument` WHERE `guid` = ?"), {dok.GUID()});
        if (q->next()) {
            held = true;
            storedNumer = q->value(0).toString();
        }
    }
    if (!secondPass) {
        // These refusals are ordinary row failures: walk logs and counts them, and the row comes
        // up again in the second pass.
        if (dok.GUID() != rowGuid)
            throw KvError(QStringLiteral("Nieprawidłowa pozycja. GUID niezgodny."));
        if (dok.Numer().trimmed() != t.Text(r, "NUMER").trimmed())
            throw KvError(QStringLiteral("Nieprawidłowa pozycja. Numer niezgodny."));
        if (held)
            throw KvError(QStringLiteral("Dokument o takim GUID już jest w bazie. Pomijam."));
        storeDok(dok, rowGuid, rowPoz);
        // Noted only once storeDok has returned, so a row that failed there is tried again.
        storedFirstPass.insert(r);
        return true;
    }
    if (held) {
        // The same GUID with the same number is taken as the same document and left out. With
        // another number it is a different document that needs a GUID of its own, set before
        // storeDok so that the row and the saved document carry it.
        if (storedNumer == dok.Numer())
            return false;
        dok.SetGUID(TDokument::NewGUID());
    }
    storeDok(dok, rowGuid, rowPoz);
    return true;
}

void TLegacyImport::Impl::dokumenty()
{
    const TDbfTable& t = table(QStringLiteral("dokument.dbf"));
    const QString caption = QStringLiteral("Dokument");
    auto label = [&](int r) { return t.Text(r, "NUMER"); };
    auto failure = [&](int r) {
        return QString::number(t.Int(r, "ID")) + QStringLiteral(": Dokument [") + t.Text(r, "NUMER") + QStringLiteral("]: ");
    };
    const QString progress = QStringLiteral("Transferowanie dokumentów. Pozycja: ");
    const QString app = QStringLiteral("AppDataModule");
    // A failing document is logged under the data module's caption, as the program always did.
    auto pass = [&](bool second) {
        // Each pass leaves its own entry in the result, told apart by the suffix of the file name.
        // The last lambda lets walk skip stored rows before it sets a savepoint for them.
        walk(t, second ? QStringLiteral("dokument.dbf (przebieg II)") : QStringLiteral("dokument.dbf (przebieg I)"), app,
             progress, label, failure, [&](int r) { return dokumentRow(r, second); }, false,
             [&](int r) { return second && storedFirstPass.contains(r); });
        // walk has just added its entry, so back() is the one for this pass. The log caption and
        // the caption in the result differ on purpose.
        result.Tables.back().Caption = caption;
    };
    log(caption, QStringLiteral("Przebieg I."));
    // Has to finish before the second pass starts: rows that agree with their documents claim
    // their GUIDs first, and a doubtful row cannot take one away from them.
    pass(false);
    log(caption, QStringLiteral("Przebieg II."));
    pass(true);
    log(caption, kTableDone);
}

// ---------------------------------------------------------------------------------------------

TLegacyImportResult TLegacyImport::Run(const QString& folder)
{
    // Everything kept from an earlier run is reset before work begins, so counts, stored rows and
    // the foreseen key do not carry over.
    d->result = TLegacyImportResult();
    d->log(kTransfer, QStringLiteral("Rozpoczęto."));
    d->log(kTransfer, QStringLiteral("Informacje o nieudanych operacjach zostaną podane poniżej. "));
    d->loader = std::make_unique<TDokLoader>(d->services);
    d->storedFirstPass.clear();
    d->nextDokId = 0;
    d->preparesSavepoints = TDbDialect(d->db).PreparesSavepoints();
    try {
        // Declared inside the try, so on an exception the guard is destroyed before the handler
        // below runs. Opening the files comes next, while nothing has been written yet.
        TDbTransaction tr(d->db, true);
        d->openFolder(folder);
        const TDbfTable& k = d->table(QStringLiteral("kontrahent.dbf"));
        d->shiftKontrId = 0;
        // The first record that is not deleted alone decides the shift, and the loop ends there. A
        // blank key gives no shift. An error in reading the key ends the transfer, as this loop
        // runs outside walk.
        for (int r = 0; r < k.RecordCount(); ++r) {
            if (k.IsDeleted(r))
                continue;
            // A first key of 0 would be taken by the server as "give me a new key".
            d->shiftKontrId = !k.IsBlank(r, "ID") && k.Int(r, "ID", -1) == 0 ? 1 : 0;
            break;
        }
        // The shift must be known by now. Groups and contractors precede the links between them,
        // and the documents, which refer to contractors, close the list.
        d->kontrahenci();
        d->grupy();
        d->kontrGr();
        d->numeracja();
        d->banki();
        d->waluty();
        d->stawkiVat();
        d->uwagi();
        d->jednostki();
        d->platnosci();
        d->towary();
        d->dokumenty();
        tr.Commit();
        // Set after the commit has succeeded. It says that the transfer was completed, not that
        // each row went in: single failures are found in the counts of the tables.
        d->result.Ok = true;
        if (d->ev.Progress)
            d->ev.Progress(1, 1);
        if (d->ev.Status)
            d->ev.Status(QStringLiteral("Transferowanie danych zakończone."));
    } catch (const std::exception& e) {
        // The guard has rolled back: nothing of the transfer stays in the database.
        const auto* kv = dynamic_cast<const KvError*>(&e);
        // The table counts gathered so far stay in the result, although their rows are no longer
        // in the database.
        d->result.Ok = false;
        // KvError brings its text as a QString; for other exceptions what() is read in the local
        // 8-bit encoding.
        d->result.Error = kv ? kv->message() : QString::fromLocal8Bit(e.what());
        if (d->ev.Status)
            d->ev.Status(QStringLiteral("Transferowanie danych nie zostało wykonane."));
        d->log(kTransfer, QStringLiteral("Błąd: ") + d->result.Error);
    }
    d->log(kTransfer, QStringLiteral("Zakończono."));
    // Done after success and failure alike, to release the file contents held in memory and the
    // last document opened.
    d->tables.clear();
    d->loader.reset();
    return d->result;
}
