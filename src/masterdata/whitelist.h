#pragma once

#include <functional>
#include <optional>

#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "masterdata/servicehttp.h"

// The Ministry of Finance's public list of VAT payers ("biała lista"): a NIP's VAT status and
// whether a bank account is one of the NIP's accounts, both as of a day. Answers carry the
// service's request identifier, which users keep as proof of the check.

enum class TWlStatus {
    Active,        // "Czynny"
    Exempt,        // "Zwolniony"
    NotRegistered, // "Niezarejestrowany" or no subject at all
    Invalid,       // the input was refused: a bad NIP or account, or an error code of the service
    Unavailable,   // the service could not be asked, was too slow or failed (5xx); never "not registered"
    Checked,       // an account check was answered (AccountAssigned); it tells no status
};

struct TWlSubject {
    QString Name;
    QString Nip;
    QString StatusVat;
    QString Regon;
    QString WorkingAddress;
    QString ResidenceAddress;
    QStringList AccountNumbers;
};

struct TWlResult {
    TWlStatus Status = TWlStatus::Unavailable;
    std::optional<TWlSubject> Subject;   // a search that found the NIP
    std::optional<bool> AccountAssigned; // an account check that was answered
    QString RequestId;
    QString RequestDateTime;
    QString ErrorCode; // "WL-1xx" of a refused request
    QString Message;   // Polish, for Invalid and Unavailable
    QString Detail;
    bool FromCache = false;

    // The service gave an answer about the NIP (a status, and the account when asked).
    bool Answered() const { return Status != TWlStatus::Invalid && Status != TWlStatus::Unavailable; }
};

// Ten digits of a Polish NIP written with spaces, dashes or a "PL" prefix; empty when the text
// is not one or its check digit is wrong.
QString NormaliseWlNip(const QString& text);
// The 26 digits of a Polish account number written with spaces, dashes or a "PL" prefix;
// empty when it is not one.
QString NormaliseWlAccount(const QString& text);
// "active", "exempt", "not registered" and the Polish captions of a status.
QString WlStatusName(TWlStatus status);
QString WlStatusCaption(TWlStatus status);

// An address of the list ("UL. DŁUGA 2/4, 00-950 WARSZAWA") in parts; a part it cannot find
// stays empty, and `Street` holds the whole first part when it cannot be split.
struct TWlAddress {
    QString Street;
    QString House;
    QString Flat;
    QString PostCode;
    QString City;
};
TWlAddress SplitWlAddress(const QString& text);

// The service's answers to the two questions; `httpStatus` is the answer's status code.
TWlResult ParseWlSearch(const QByteArray& json, int httpStatus);
TWlResult ParseWlCheck(const QByteArray& json, int httpStatus);

// The client. Each answer is kept for its NIP (and account) and day, in memory and, when a
// cache file is set, in that per-user file, so that the same question asked again the same day
// costs none of the service's daily limit.
class TWhiteListClient : public QObject {
    Q_OBJECT
public:
    // `base` is the scheme and host of the service (the per-user setting WhiteListUrl); a bad
    // one raises KvError.
    explicit TWhiteListClient(const QString& base, QObject* parent = nullptr);

    TServiceClient& client() { return m_client; }
    void setCacheFile(const QString& path) { m_cacheFile = path; }

    QUrl searchUrl(const QString& nip, const QDate& date) const;
    QUrl checkUrl(const QString& nip, const QString& account, const QDate& date) const;

    using Done = std::function<void(const TWlResult&)>;
    // A date that is not valid means today. A NIP failing its check digit, or an account that
    // is not 26 digits, is answered Invalid without any request.
    void search(const QString& nip, const QDate& date, Done done);
    void checkAccount(const QString& nip, const QString& account, const QDate& date, Done done);

private:
    void ask(const QString& key, const QUrl& url, bool check, Done done);
    std::optional<TWlResult> cached(const QString& key) const;
    void store(const QString& key, const QByteArray& body, bool check);

    QUrl m_base;
    TServiceClient m_client;
    QString m_cacheFile;
    QHash<QString, QByteArray> m_memory;
};

// The same questions waiting for their answers (callers without their own event loop).
TWlResult WlSearch(TWhiteListClient& client, const QString& nip, const QDate& date);
TWlResult WlCheckAccount(TWhiteListClient& client, const QString& nip, const QString& account,
                         const QDate& date);
