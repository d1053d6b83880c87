/*
 * Stores and checks user passwords and keeps the identity of the logged-in user. UserPassword
 * writes a salted PBKDF2 digest as text and also accepts plain text found in the table, which
 * Login replaces with a digest. TUser needs SetConnection first; AutoLogin, Login and LoginOnOpen
 * then read the account row and copy it into the object through take(). HasPermission asks the
 * database each time, so changed grants take effect without a new login.
 */
#include "storage/users.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include "document/kverror.h"
#include "document/settingnames.h"
#include "document/variablelist.h"
#include "storage/sqlquery.h"

// --- passwords ---

namespace {

// Used for new digests only. Each stored text carries its own count, so raising this leaves
// existing passwords valid.
constexpr int kIterations = 600000;
constexpr int kSaltSize = 12;
// parseHash demands exactly this length. With another value, digests already stored would no
// longer parse, and Verify would compare them as plain text.
constexpr int kDigestSize = 24;
const QString kTag = QStringLiteral("$p5$");
// The URL-safe alphabet contains no "$", so the separator cannot occur inside the salt or digest.
constexpr auto kB64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray pbkdf2(const QString& password, const QByteArray& salt, int iterations)
{
    const QByteArray pw = password.toUtf8();
    QByteArray out(kDigestSize, '\0');
    if (PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()),
                          iterations, EVP_sha256(), kDigestSize,
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw KvError(QStringLiteral("Nie można zabezpieczyć hasła użytkownika."),
                      QStringLiteral("PKCS5_PBKDF2_HMAC"));
    return out;
}

bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    // Sizes are compared first because CRYPTO_memcmp reads the same length from both sides. Its
    // running time does not depend on where the bytes differ.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

struct ParsedHash {
    int iterations = 0;
    QByteArray salt;
    QByteArray digest;
};

// Expects the tag, then iterations, salt and digest separated by "$", as Hash writes them: a
// 12-byte salt takes 16 characters and a 24-byte digest 32. On false, `out` may be partly filled
// and must not be used.
bool parseHash(const QString& stored, ParsedHash& out)
{
    if (!stored.startsWith(kTag))
        return false;
    const QStringList parts = stored.mid(kTag.size()).split(QLatin1Char('$'));
    if (parts.size() != 3)
        return false;
    bool ok = false;
    out.iterations = parts[0].toInt(&ok);
    if (!ok || out.iterations < 1)
        return false;
    const auto salt =
        QByteArray::fromBase64Encoding(parts[1].toLatin1(), kB64 | QByteArray::AbortOnBase64DecodingErrors);
    // Strict decoding rejects a damaged text, where the lenient mode would skip bad characters and
    // yield other bytes.
    const auto digest =
        QByteArray::fromBase64Encoding(parts[2].toLatin1(), kB64 | QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !digest || salt.decoded.isEmpty() || digest.decoded.size() != kDigestSize)
        return false;
    out.salt = salt.decoded;
    out.digest = digest.decoded;
    return true;
}

} // namespace

// The salt is random, so hashing one password twice gives different texts; compare through Verify,
// not by equality.
QString UserPassword::Hash(const QString& password)
{
    QByteArray salt(kSaltSize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltSize) != 1)
        throw KvError(QStringLiteral("Nie można zabezpieczyć hasła użytkownika."),
                      QStringLiteral("RAND_bytes"));
    return kTag + QString::number(kIterations) + QLatin1Char('$') + QString::fromLatin1(salt.toBase64(kB64)) +
           QLatin1Char('$') + QString::fromLatin1(pbkdf2(password, salt, kIterations).toBase64(kB64));
}

bool UserPassword::IsHash(const QString& stored)
{
    ParsedHash h;
    return parseHash(stored, h);
}

bool UserPassword::Verify(const QString& stored, const QString& password)
{
    // An account without a stored password accepts only an empty one.
    if (stored.isEmpty())
        return password.isEmpty();
    ParsedHash h;
    if (parseHash(stored, h))
        return sameBytes(pbkdf2(password, h.salt, h.iterations), h.digest);
    // Typed into the table by hand.
    return sameBytes(stored.toUtf8(), password.toUtf8());
}

// --- user ---

struct TUser::Account {
    QString pass;
    bool enabled = false;
    QString firstName;
    QString lastName;
    QDateTime loggedIn;
    QString emailBox;
    QDateTime created;
    QString signature;
};

namespace {

const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

} // namespace

// The settings are held by pointer, so they must stay alive until ClearConnection or another
// SetConnection.
void TUser::SetConnection(const QSqlDatabase& db, TVariableList* dbSettings)
{
    m_db = db;
    m_settings = dbSettings;
}

void TUser::ClearConnection()
{
    m_db = QSqlDatabase();
    m_settings = nullptr;
}

// Returns false and leaves `out` untouched when there is no such user. The local copy of the
// connection refers to the same database and exists because ExecBound takes a non-const reference.
bool TUser::readAccount(int userId, Account& out) const
{
    QSqlDatabase db = m_db;
    QSqlQuery q =
        ExecBound(db,
            QStringLiteral("SELECT `pass`, `enabled`, `firstname`, `lastname`, `loggedin`, `emailbox`, "
                           "`created`, `signature` FROM `user` WHERE `user_id` = :p1"),
            {userId});
    if (!q.next())
        return false;
    out.pass = q.value(0).toString();
    out.enabled = SqlBool(q.value(1));
    out.firstName = q.value(2).toString();
    out.lastName = q.value(3).toString();
    out.loggedIn = SqlDateTime(q.value(4));
    out.emailBox = q.value(5).toString();
    out.created = SqlDateTime(q.value(6));
    out.signature = q.value(7).toString();
    return true;
}

void TUser::take(int userId, const Account& a)
{
    FUserId = userId;
    FFirstName = a.firstName;
    FLastName = a.lastName;
    FUserName = a.firstName + QLatin1Char(' ') + a.lastName;
    FLoggedIn = a.loggedIn;
    FEmailBox = a.emailBox;
    FCreated = a.created;
    FSignature = a.signature;
}

QString TUser::DisabledMessage(int userId)
{
    return QStringLiteral("Nie można się zalogować. Użytkownik %1 jest zablokowany.").arg(userId);
}

QString TUser::WrongPasswordMessage()
{
    return QStringLiteral("Nieprawidłowe hasło użytkownika.");
}

// Logs in the last user only if the setting allows it and the account has no password. Other
// obstacles end quietly with nobody logged in, but a blocked account throws. Unlike Login, it
// records no login time.
void TUser::AutoLogin()
{
    Logout();
    if (!m_settings || !m_db.isOpen())
        return;
    const int n = m_settings->Exists(Stng::LastUserId)
                      ? m_settings->GetInt(Stng::LastUserId)
                      : 0;
    const bool allowed = m_settings->Exists(Stng::AutoLoginIfNoPass) &&
                         m_settings->GetBool(Stng::AutoLoginIfNoPass);
    if (n <= 0 || !allowed)
        return;
    Account a;
    if (!readAccount(n, a) || !a.pass.isEmpty())
        return;
    if (!a.enabled)
        throw KvError(DisabledMessage(n));
    take(n, a);
}

// An unknown number returns without an exception and without changing who is logged in, so callers
// must check IsLogged(). The previous user is logged out only after the checks have passed.
void TUser::Login(int AUserId, const QString& password)
{
    if (!m_db.isOpen())
        throw KvError(NoConnectionMessage());
    Account a;
    if (!readAccount(AUserId, a))
        return;
    if (!a.enabled)
        throw KvError(DisabledMessage(AUserId));
    if (!a.pass.isEmpty() && (password.isEmpty() || !UserPassword::Verify(a.pass, password)))
        throw KvError(WrongPasswordMessage());
    Logout();
    // The account was read before the UPDATE below, so FLoggedIn shows the previous login, not
    // this one.
    take(AUserId, a);
    const QDateTime now = QDateTime::currentDateTime();
    QStringList sets{QStringLiteral("`loggedin` = :p1")};
    QVariantList values{now.toString(kDateTimeFormat)};
    // A password typed into the table by hand is replaced by its digest once it has proved right.
    if (!a.pass.isEmpty() && !UserPassword::IsHash(a.pass)) {
        sets << QStringLiteral("`pass` = :p2");
        values << UserPassword::Hash(password);
    }
    // The id goes last, and its placeholder number is the size of the list: :p2 when only the time
    // is written, :p3 when the digest is written too.
    values << AUserId;
    ExecBound(m_db,
        QStringLiteral("UPDATE `user` SET %1 WHERE `user_id` = :p%2")
            .arg(sets.join(QStringLiteral(", ")))
            .arg(values.size()),
        values);
    if (m_settings) {
        m_settings->SetInt(Stng::LastUserId, AUserId);
        m_settings->SetDateTime(Stng::LastUserLoginDate, now);
    }
}

bool TUser::HasPermission(int PermId) const
{
    if (!IsLogged() || !m_db.isOpen())
        return false;
    QSqlDatabase db = m_db;
    QSqlQuery q =
        ExecBound(db,
            QStringLiteral("SELECT `role_permission`.perm_id FROM `role` LEFT JOIN `user_role` ON "
                           "`role`.role_id=`user_role`.role_id LEFT JOIN `role_permission` ON "
                           "`role`.role_id=`role_permission`.role_id WHERE `user_role`.user_id=:p1 AND "
                           "`role_permission`.perm_id=:p2"),
            {FUserId, PermId});
    return q.next();
}

namespace {
QString joinMessages(const QString& first, const QString& second)
{
    return first.isEmpty() ? second : first + QLatin1Char('\n') + second;
}
} // namespace

void TUser::Refresh()
{
    Account a;
    if (!IsLogged() || !m_db.isOpen() || !readAccount(FUserId, a))
        return;
    // The row already holds this session's login time, so the earlier one shown since login is
    // kept.
    const QDateTime loggedIn = FLoggedIn;
    take(FUserId, a);
    FLoggedIn = loggedIn;
}

// Tries the last user first, then user 1, without a prompt if that account has no password.
// KvError does not leave this method; its text goes to `refused`, which may be filled even when
// the result is true, after a blocked last user.
bool TUser::LoginOnOpen(const TPasswordPrompt& prompt, QString* refused)
{
    try {
        AutoLogin();
    } catch (const KvError& e) {
        // A blocked last user is refused; the workstation still gets the first user's login, so
        // that blocking one account never locks everybody out of the database.
        if (refused)
            *refused = e.message();
    }
    if (IsLogged())
        return true;
    try {
        // A closed connection also goes this way: Login throws its no-connection message, which
        // the outer catch reports.
        if (!m_db.isOpen() || !HasPassword(m_db, 1)) {
            Login(1);
            return IsLogged();
        }
        if (!prompt)
            return false;
        Account a;
        if (!readAccount(1, a))
            return false;
        // Checked before prompting, so nobody is asked for a password that could not help.
        if (!a.enabled)
            throw KvError(DisabledMessage(1));
        const QString name = a.firstName + QLatin1Char(' ') + a.lastName;
        QString error;
        // Three tries, as a login window gives.
        for (int attempt = 0; attempt < 3; ++attempt) {
            QString password;
            // `error` is empty at first and then holds the previous try's message. A prompt
            // returning false gives up at once, adding nothing to `refused`.
            if (!prompt(name, error, password))
                return false;
            try {
                Login(1, password);
                return IsLogged();
            } catch (const KvError& e) {
                error = e.message();
            }
        }
        if (refused && !error.isEmpty())
            *refused = joinMessages(*refused, error);
    } catch (const KvError& e) {
        // Nobody is logged in; the program stays without its application tables.
        if (refused)
            *refused = joinMessages(*refused, e.message());
    }
    return IsLogged();
}

void TUser::SetPassword(QSqlDatabase& db, int userId, const QString& password)
{
    // An empty password is stored as NULL, which HasPassword and AutoLogin read as having none.
    const QVariant value =
        password.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(UserPassword::Hash(password));
    ExecBound(db, QStringLiteral("UPDATE `user` SET `pass` = :p1 WHERE `user_id` = :p2"), {value, userId});
}

bool TUser::HasPassword(QSqlDatabase& db, int userId)
{
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT `pass` FROM `user` WHERE `user_id` = :p1"), {userId});
    return q.next() && !q.value(0).toString().isEmpty();
}

QVariant TUser::UserStamp() const
{
    // With nobody logged in the value is a null of integer type, not 0, so it cannot pass for a
    // user number.
    return IsLogged() ? QVariant(FUserId) : QVariant(QMetaType(QMetaType::Int));
}

QString TUser::StatusText() const
{
    return IsLogged() ? QStringLiteral("Użytkownik: ") + FUserName : QStringLiteral("Niezalogowany");
}
