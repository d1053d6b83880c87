/*
 * Makes text comparison and case conversion on an SQLite connection follow a locale and Unicode
 * instead of ASCII rules. RegisterNoCaseCollation installs the callbacks on the native handle;
 * SQLite then calls CompareUtf16, which passes through NoCaseCompare to one shared QCollator, so
 * sorting in memory and in the database gives the same order. The locale is a process-wide choice
 * looked up at each comparison, so changing it also changes the order that existing indexes were
 * built on, and the version string lets a caller detect that.
 */
#include "storage/sqlitecollation.h"

#include <optional>
#include <utility>

#include <QCollator>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include "document/kverror.h"

namespace {

// Empty until a locale is set, which leaves the decision to the system locale. A static inside the
// function is constructed on first use, so callers do not depend on initialisation order.
std::optional<QLocale>& ChosenLocale()
{
    static std::optional<QLocale> chosen;
    return chosen;
}

QCollator& Collator()
{
    static QCollator collator;
    static QLocale current(QLocale::C);
    // `current` starts as C, so a first request for the C locale would look unchanged; this flag
    // still forces the options below to be set.
    static bool ready = false;
    const QLocale wanted = NoCaseCollationLocale();
    if (!ready || wanted != current) {
        collator = QCollator(wanted);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // Texts that differ only in ignored characters compare as 0, so `=` or a UNIQUE index
        // under this collation takes them for one value.
        collator.setIgnorePunctuation(true);
        // Digits compare one by one, so "10" sorts before "9".
        collator.setNumericMode(false);
        current = wanted;
        ready = true;
    }
    return collator;
}

int CompareUtf16(void*, int lenA, const void* a, int lenB, const void* b)
{
    // SQLite hands over UTF-16 in the machine's byte order, lengths in bytes.
    const QStringView va(static_cast<const char16_t*>(a), lenA / 2);
    // The views borrow SQLite's buffers for this call only and need explicit lengths, because
    // collation arguments need not be terminated. "łódź" arrives as 8 bytes and gives 4 code
    // units.
    const QStringView vb(static_cast<const char16_t*>(b), lenB / 2);
    return NoCaseCompare(va, vb);
}

// upper() and lower() over UTF-16 text; NULL stays NULL, anything else is read as text.
template <bool Upper>
void ChangeCase(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = static_cast<const char16_t*>(sqlite3_value_text16(argv[0]));
    // SQL NULL was handled above, so a null pointer here means that the conversion to UTF-16 ran
    // out of memory.
    if (!text) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    // The byte count is asked for after sqlite3_value_text16, because that call converts the value
    // and so settles its length.
    const QString s(reinterpret_cast<const QChar*>(text), sqlite3_value_bytes16(argv[0]) / 2);
    const QString r = Upper ? s.toUpper() : s.toLower();
    // The length comes from the result, as case mapping can change it ("ß" becomes "SS").
    // SQLITE_TRANSIENT makes SQLite copy the text before `r` is destroyed.
    sqlite3_result_text16(ctx, r.utf16(), static_cast<int>(r.size() * 2), SQLITE_TRANSIENT);
}

// kv_contains(text, part): 1 when `text` holds `part` regardless of letter case (Polish letters
// too), every character literal; NULL text holds nothing. Searches of large tables use it in
// place of upper() and LIKE, which convert every row's text twice.
void Contains(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const auto* text = static_cast<const char16_t*>(sqlite3_value_text16(argv[0]));
    const qsizetype textLen = sqlite3_value_bytes16(argv[0]) / 2;
    const auto* part = static_cast<const char16_t*>(sqlite3_value_text16(argv[1]));
    const qsizetype partLen = sqlite3_value_bytes16(argv[1]) / 2;
    // A null pointer with zero length is just empty text; only one with a length left is a failed
    // conversion. An empty part is found in any text that is not NULL.
    if ((!text && textLen > 0) || (!part && partLen > 0)) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    sqlite3_result_int(ctx, QStringView(text, textLen).contains(QStringView(part, partLen), Qt::CaseInsensitive) ? 1 : 0);
}

} // namespace

QLocale NoCaseCollationLocale()
{
    // An explicit choice wins even when it is C; the Polish fallback applies only to the default
    // locale.
    if (ChosenLocale())
        return *ChosenLocale();
    const QLocale sys;
    if (sys.language() == QLocale::C || sys.language() == QLocale::AnyLanguage)
        return QLocale(QLocale::Polish, QLocale::Poland);
    return sys;
}

QString NoCaseCollationVersion()
{
    // Raise the first number whenever CompareUtf16 orders differently.
    return QStringLiteral("1 %1 Qt %2").arg(NoCaseCollationLocale().name(), QLatin1String(qVersion()));
}

void SetNoCaseCollationLocale(const QLocale& locale)
{
    // Takes effect at the next comparison, with no new registration, because the callback looks
    // the locale up each time.
    ChosenLocale() = locale;
}

int NoCaseCompare(QStringView a, QStringView b)
{
    const int r = Collator().compare(a, b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

void RegisterNoCaseCollation(QSqlDatabase& db)
{
    const QVariant v = db.driver()->handle();
    // The type name is checked first because the cast below reinterprets the variant's raw storage
    // as an sqlite3 pointer.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        throw KvError(QStringLiteral("Nie udało się zarejestrować porównywania UTF16NoCase."),
                      QStringLiteral("not an SQLite connection"));
    sqlite3* handle = *static_cast<sqlite3* const*>(v.data());
    if (!handle)
        throw KvError(QStringLiteral("Nie udało się zarejestrować porównywania UTF16NoCase."),
                      QStringLiteral("connection is not open"));
    // The registration belongs to this native handle, so a connection that is opened again needs
    // it again.
    const int rc = sqlite3_create_collation16(handle, u"UTF16NoCase", SQLITE_UTF16, nullptr, &CompareUtf16);
    if (rc != SQLITE_OK)
        throw KvError(QStringLiteral("Nie udało się zarejestrować porównywania UTF16NoCase."),
                      QString::fromUtf8(sqlite3_errstr(rc)));
    // SQLITE_DETERMINISTIC promises the same result for the same arguments. That holds because
    // QString's case mapping does not follow the locale.
    const int flags = SQLITE_UTF16 | SQLITE_DETERMINISTIC;
    for (const auto& [name, fn] : {std::pair{"upper", &ChangeCase<true>}, std::pair{"lower", &ChangeCase<false>}}) {
        const int frc = sqlite3_create_function_v2(handle, name, 1, flags, nullptr, fn, nullptr, nullptr, nullptr);
        if (frc != SQLITE_OK)
            throw KvError(QStringLiteral("Nie udało się zarejestrować funkcji porównywania tekstów."),
                          QString::fromUtf8(sqlite3_errstr(frc)));
    }
    const int crc = sqlite3_create_function_v2(handle, "kv_contains", 2, flags, nullptr, &Contains, nullptr, nullptr, nullptr);
    if (crc != SQLITE_OK)
        throw KvError(QStringLiteral("Nie udało się zarejestrować funkcji porównywania tekstów."),
                      QString::fromUtf8(sqlite3_errstr(crc)));
}
