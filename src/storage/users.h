#pragma once

#include <functional>

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class TVariableList;

// Passwords of user accounts. The column `pass` holds only a salted, slow digest:
// "$p5$<iterations>$<salt>$<digest>" (PBKDF2-HMAC-SHA256, 12 random salt bytes, 24 digest
// bytes, both base64url), at most 64 characters so that it fits the server column. A value in
// another form is a password typed into the table by hand: it is accepted once and replaced by
// its digest at that login.
namespace UserPassword {
QString Hash(const QString& password);
bool IsHash(const QString& stored);
// Compares in constant time; an empty stored value matches only an empty password.
bool Verify(const QString& stored, const QString& password);
} // namespace UserPassword

// The logged-in user of the main connection: its number is stamped on the rows it creates, its
// roles decide HasPermission.
//
// A password-protected account is never entered without its password: AutoLogin takes only an
// account without one, and Login asks for the password of an account that has one.
class TUser {
public:
    // Asks the user for the password of `userName`; `error` is the reason of a repeated
    // question (empty the first time). False when the user gives up.
    using TPasswordPrompt =
        std::function<bool(const QString& userName, const QString& error, QString& password)>;

    TUser() = default;

    // The main connection and its database settings list (LastUserId, LastUserLoginDate,
    // AutoLoginIfNoPass); both must outlive their use here. A closed connection counts as none.
    void SetConnection(const QSqlDatabase& db, TVariableList* dbSettings);
    void ClearConnection();

    // The last user again, when automatic login is allowed and the account has no password.
    // Throws KvError for a disabled account.
    void AutoLogin();
    // Logs AUserId in. A missing account changes nothing. Throws KvError without a connection,
    // for a disabled account and for a missing or wrong password of a protected account.
    void Login(int AUserId, const QString& password = QString());
    void Logout() { FUserId = 0; }
    // Reads the logged-in account's names again (after they were edited); the login stays.
    void Refresh();
    bool IsLogged() const { return FUserId > 0; }
    bool HasPermission(int PermId) const;

    // Login when a database opens for work: AutoLogin, else user 1; a password-protected user 1
    // is asked for through `prompt` (nobody is logged in without one). Errors are not raised:
    // their messages (a blocked last user, a blocked or wrongly answered user 1) go to
    // `refused` when given. Returns IsLogged().
    bool LoginOnOpen(const TPasswordPrompt& prompt = nullptr, QString* refused = nullptr);

    // Stores a new password (an empty one removes it) for an account; throws KvError.
    static void SetPassword(QSqlDatabase& db, int userId, const QString& password);
    // Whether the account has a password; false for a missing account.
    static bool HasPassword(QSqlDatabase& db, int userId);

    int UserId() const { return FUserId; }
    // The value for the user columns of new rows: the user's number, NULL when nobody is in.
    QVariant UserStamp() const;
    const QString& FirstName() const { return FFirstName; }
    const QString& LastName() const { return FLastName; }
    const QString& UserName() const { return FUserName; }
    const QDateTime& LoggedIn() const { return FLoggedIn; }
    const QString& EmailBox() const { return FEmailBox; }
    const QDateTime& Created() const { return FCreated; }
    const QString& Signature() const { return FSignature; }
    // The status line: "Użytkownik: " and the name, or "Niezalogowany".
    QString StatusText() const;

    static QString DisabledMessage(int userId);
    static QString WrongPasswordMessage();
    static QString NoConnectionMessage() { return QStringLiteral("Brak połączenia z bazą danych."); }

private:
    struct Account;
    bool readAccount(int userId, Account& out) const;
    void take(int userId, const Account& a);

    QSqlDatabase m_db;
    TVariableList* m_settings = nullptr;

    int FUserId = 0;
    QString FFirstName;
    QString FLastName;
    QString FUserName;
    QDateTime FLoggedIn;
    QString FEmailBox;
    QDateTime FCreated;
    QString FSignature;
};
