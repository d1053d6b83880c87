#pragma once

#include <functional>

#include <QObject>
#include <QString>
#include <QUrl>

#include "masterdata/servicehttp.h"

// Result of checking an EU VAT number. Codes 0..2 are the ones the dialogs show; a service that
// is down is never taken for an invalid number.
enum class TViesStatus {
    Valid = 0,        // confirmed by the service
    Invalid = 1,      // the service does not know the number
    NotCheckable = 2, // empty or malformed number, prefix differs from the country, not an EU member
    Unavailable = 3,  // the service or the member state's register did not answer
};

struct TViesResult {
    TViesStatus status = TViesStatus::NotCheckable;
    QString message; // Polish, for Unavailable and NotCheckable
    QString detail;
};

// What would be asked: the country prefix and the number, or nothing when the number cannot be
// checked. `country` is the customer's country code ("GR" is taken as "EL").
struct TViesQuery {
    bool checkable = false;
    bool countryUsable = false; // the prefix is the country and an EU member (the number may still be malformed)
    QString country;
    QString number;
    QString reason; // Polish, why the number cannot be checked
};
TViesQuery PrepareVatCheck(const QString& nip, const QString& country);
// The two-letter prefix of a typed VAT number ("DE 123…" gives "DE"), or empty.
QString VatNumberPrefix(const QString& nip);

// The country code of a country list item ("PL  Polska") or the first two characters of a code;
// the index of the item with that code in `items`, or -1.
int CountryIndex(const QString& code, const QStringList& items);

// The EU checkVat service. The answer comes through the event loop.
class TViesClient : public QObject {
    Q_OBJECT
public:
    // `base` is the scheme and host of the service (a setting); a bad one raises KvError.
    explicit TViesClient(const QString& base, QObject* parent = nullptr);

    TServiceClient& client() { return m_client; }
    QUrl serviceUrl() const;

    using Done = std::function<void(const TViesResult&)>;
    void check(const QString& nip, const QString& country, Done done);

private:
    QUrl m_base;
    TServiceClient m_client;
};

// The same check waiting for its answer (the command-line tool).
TViesResult CheckVatNumber(TViesClient& client, const QString& nip, const QString& country);

// Reads the service's SOAP answer.
TViesResult ParseViesResponse(const QByteArray& xml);
