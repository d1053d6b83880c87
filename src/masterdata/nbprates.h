#pragma once

#include <functional>
#include <optional>

#include <QDate>
#include <QObject>
#include <QString>
#include <QUrl>

#include "document/money.h"
#include "masterdata/servicehttp.h"

class QSqlDatabase;

// One exchange rate of the national bank's table A: the mid rate, the table's number and the
// day the table was published.
struct TKursNbp {
    Money Kurs;
    QString Tabela;
    QDate DataTabeli;
};

// The outcome of a lookup. Without a rate, `message` says why in Polish; `unavailable` marks a
// service that could not be reached or did not answer (as opposed to a rate that does not exist).
struct TKursResult {
    std::optional<TKursNbp> rate;
    bool unavailable = false;
    QString message;
    QString detail;
};

// A currency code fit for an address, a file name or SQL: three capital letters.
bool IsCurrencyCode(const QString& code);

// Rates once fetched, kept in the database so that the same question needs no network again.
// The table is created on first use. Keyed by the currency and the date the rate was asked for.
std::optional<TKursNbp> FindCachedRate(QSqlDatabase& db, const QString& code, const QDate& asked);
void StoreCachedRate(QSqlDatabase& db, const QString& code, const QDate& asked, const TKursNbp& rate);

// The mid rate of table A of the last working day before a date, stepping back over days
// without a table (at most seven working days). The answer comes through the event loop.
class TNbpRates : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxAttempts = 7;

    // `base` is the scheme and host of the rates service (a setting); a bad one raises KvError.
    explicit TNbpRates(const QString& base, QObject* parent = nullptr);

    TServiceClient& client() { return m_client; }
    // The cache; without one every lookup asks the service.
    void setCache(QSqlDatabase* db) { m_cache = db; }

    using Done = std::function<void(const TKursResult&)>;
    // A date that is not valid means today. The code is checked before anything is asked.
    void fetch(const QString& code, const QDate& date, Done done);

    // The address asked for one day.
    QUrl rateUrl(const QString& code, const QDate& day) const;

private:
    void attempt(const QString& code, const QDate& asked, QDate day, int left, Done done);

    QUrl m_base;
    TServiceClient m_client;
    QSqlDatabase* m_cache = nullptr;
};

// The same lookup waiting for its answer (the command-line tool). A missing rate raises KvError.
TKursNbp PobierzKurs(TNbpRates& rates, const QString& code, const QDate& date);

// Reads the service's JSON answer for one day; nullopt when it holds no positive rate.
std::optional<TKursNbp> ParseNbpRate(const QByteArray& json);
