/*
 * Holds the user's named database connections and moves them between memory and disk. Load reads
 * the INI text into definitions and then adds passwords decrypted from a second file; Save splits
 * them apart again, writing both files through WriteOwnerOnly. The encryption key lives in a third
 * file in the same folder, and UserKey creates it when Save first meets a non-empty password. The
 * driver table at the top ties a definition's DriverID to a Qt driver and a dialect. Add, Update
 * and Remove change only the list in memory, so a change lasts only once Save has run.
 */
#include "storage/conndef.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "document/kverror.h"

const std::vector<TDriverLink>& DriverLinks()
{
    // Built on the first call and kept until the program ends, so the pointers into it that
    // GetDriverLink and GetDriverObjects hand out stay valid.
    static const std::vector<TDriverLink> links = {
        {"LocSQLiteDriver", "SQLite", "Lokalna baza SQLite", "libsqlite3.so.0", "QSQLITE"},
        {"SrvMySQLDriver", "MySQL", "Serwer MySQL", "libmariadb.so.3", "QMYSQL"},
        {"SrvMariaDbDriver", "MySQL", "Serwer MariaDB", "libmariadb.so.3", "QMYSQL"},
    };
    return links;
}

const TDriverLink* GetDriverLink(const QString& driverId)
{
    // Exact ids are tried over the whole table before base ids. "SrvMariaDbDriver" therefore finds
    // its own row, while the plain "MySQL" finds the first row with that base id, SrvMySQLDriver.
    // The order of the table thus decides what a base id means.
    for (const TDriverLink& d : DriverLinks())
        if (d.id.compare(driverId, Qt::CaseInsensitive) == 0)
            return &d;
    for (const TDriverLink& d : DriverLinks())
        if (d.baseId.compare(driverId, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

QString GetHumanDriverName(const TDriverLink* d)
{
    // A null driver gives an empty name, so the result of GetDriverLink can be passed in
    // unchecked, as MakeConnDefName does.
    return d ? d->displayName : QString();
}

QList<QPair<QString, const TDriverLink*>> GetDriverObjects()
{
    QList<QPair<QString, const TDriverLink*>> out;
    for (const TDriverLink& d : DriverLinks())
        out.append({d.displayName, &d});
    return out;
}

// ---------------------------------------------------------------------------------------------

QString TConnDef::Param(const QString& key) const
{
    // An absent parameter and one set to an empty text both give an empty string; HasParam tells
    // them apart.
    for (const auto& p : m_params)
        if (p.first.compare(key, Qt::CaseInsensitive) == 0)
            return p.second;
    return {};
}

bool TConnDef::HasParam(const QString& key) const
{
    for (const auto& p : m_params)
        if (p.first.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TConnDef::SetParam(const QString& key, const QString& value)
{
    for (auto& p : m_params) {
        // Keys match without regard to case, and an existing entry keeps its place and its
        // spelling. Setting "tls" when "TLS" is there changes the value of "TLS" and adds nothing,
        // so a key occurs once in the list. RemoveParam relies on this when it stops at the first
        // match.
        if (p.first.compare(key, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    }
    m_params.append({key, value});
}

void TConnDef::RemoveParam(const QString& key)
{
    for (int i = 0; i < m_params.size(); ++i) {
        if (m_params[i].first.compare(key, Qt::CaseInsensitive) == 0) {
            m_params.removeAt(i);
            return;
        }
    }
}

TTlsMode TConnDef::TlsMode() const
{
    const QString v = Param(QStringLiteral("TLS")).trimmed();
    if (v.compare(QLatin1String("Off"), Qt::CaseInsensitive) == 0)
        return TTlsMode::Off;
    if (v.compare(QLatin1String("VerifyCA"), Qt::CaseInsensitive) == 0)
        return TTlsMode::VerifyCA;
    return TTlsMode::Required;
}

void TConnDef::SetTlsMode(TTlsMode mode)
{
    // Indexed by the numeric value of the mode, so the names must stand in the order of TTlsMode:
    // VerifyCA is 2 and picks the third. TlsMode reads the same spellings back.
    static const char* const names[] = {"Off", "Required", "VerifyCA"};
    SetParam(QStringLiteral("TLS"), QString::fromLatin1(names[static_cast<int>(mode)]));
}

// ---------------------------------------------------------------------------------------------
// Passwords: AES-256-GCM with a random per-user key kept in its own file of mode 0600.

namespace {

const QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

void WriteOwnerOnly(const QString& fileName, const QByteArray& data)
{
    // QSaveFile writes to a temporary file and renames it over the target in commit(), so a failed
    // write leaves the earlier file whole. The mode is set before the data goes in, so the content
    // does not sit in a file others can read. A failed write() needs no check of its own, because
    // commit() then fails too.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw KvError(QStringLiteral("Nie można zapisać pliku %1.").arg(fileName), f.errorString());
    f.setPermissions(kOwnerOnly);
    f.write(data);
    if (!f.commit())
        throw KvError(QStringLiteral("Nie można zapisać pliku %1.").arg(fileName), f.errorString());
    QFile::setPermissions(fileName, kOwnerOnly);
}

QByteArray UserKey(const QString& folder, bool create)
{
    const QString name = QDir(folder).filePath(QStringLiteral("ADConnDef.key"));
    QFile f(name);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray key = f.readAll();
        // AES-256 takes a key of 32 bytes. A file of another length counts as no key: with
        // `create` false the result is empty, otherwise a new key replaces it, and passwords
        // sealed under the old one can no longer be decrypted.
        if (key.size() == 32)
            return key;
    }
    if (!create)
        return {};
    QByteArray key(32, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), 32) != 1)
        throw KvError(QStringLiteral("Nie można utworzyć klucza haseł."));
    WriteOwnerOnly(name, key);
    return key;
}

QByteArray Encrypt(const QByteArray& key, const QByteArray& plain)
{
    QByteArray iv(12, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(iv.data()), 12);
    QByteArray out(plain.size() + 16, '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0, total = 0;
    bool ok = EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                                 reinterpret_cast<const unsigned char*>(iv.data())) == 1 &&
              EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                                reinterpret_cast<const unsigned char*>(plain.data()), int(plain.size())) == 1;
    total = len;
    ok = ok && EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + total, &len) == 1;
    total += len;
    QByteArray tag(16, '\0');
    // The tag exists only after EncryptFinal has succeeded, so it is fetched last.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag.data()) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        throw KvError(QStringLiteral("Nie można zaszyfrować hasła."));
    out.truncate(total);
    // The layout is 12 bytes of IV, 16 of tag, then the ciphertext, which in GCM is as long as the
    // plain text. A password of 8 bytes gives 12 + 16 + 8 = 36 bytes. Decrypt cuts at the same
    // offsets, so both must change together.
    return iv + tag + out;
}

QByteArray Decrypt(const QByteArray& key, const QByteArray& blob, bool* ok)
{
    *ok = false;
    // 28 is IV plus tag; a blob of exactly that size is an encrypted empty text.
    if (blob.size() < 28)
        return {};
    const QByteArray iv = blob.left(12), tag = blob.mid(12, 16), data = blob.mid(28);
    QByteArray out(data.size() + 16, '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0, total = 0;
    bool good = EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                                   reinterpret_cast<const unsigned char*>(iv.data())) == 1 &&
                EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                                  reinterpret_cast<const unsigned char*>(data.data()), int(data.size())) == 1;
    total = len;
    // The expected tag must be set before DecryptFinal, which compares it. With another key or a
    // changed byte the comparison fails, and the bytes already decrypted are dropped instead of
    // returned.
    good = good && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, const_cast<char*>(tag.data())) == 1 &&
           EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + total, &len) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!good)
        return {};
    total += len;
    out.truncate(total);
    *ok = true;
    return out;
}

bool UsableName(const QString& name)
{
    // The name becomes a "[name]" line of the file, so a bracket or line break in it would be
    // misread by Load.
    return !name.trimmed().isEmpty() && !name.contains(QLatin1Char('\n')) && !name.contains(QLatin1Char('\r')) &&
           !name.contains(QLatin1Char('[')) && !name.contains(QLatin1Char(']'));
}

} // namespace

// ---------------------------------------------------------------------------------------------

TConnDefs::TConnDefs(QString folder) : m_folder(std::move(folder)) {}

QString TConnDefs::FileName() const
{
    return QDir(m_folder).filePath(QStringLiteral("ADConnDef.ini"));
}

QString TConnDefs::SecretFileName() const
{
    return QDir(m_folder).filePath(QStringLiteral("ADConnDef.pass"));
}

void TConnDefs::Load()
{
    m_defs.clear();
    QFile f(FileName());
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly))
        throw KvError(QStringLiteral("Nie można odczytać pliku %1.").arg(FileName()), f.errorString());
    // Splitting at LF leaves the CR that Save writes at the end of each line; the trimming below
    // removes it.
    const QString text = QString::fromUtf8(f.readAll());
    TConnDef* current = nullptr;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            m_defs.emplace_back(line.mid(1, line.size() - 2));
            // Taken anew after each section, because emplace_back may move the vector's elements
            // and leave an older pointer dangling.
            current = &m_defs.back();
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // Lines before the first section, without '=' or with nothing before it are skipped. Only
        // the first '=' separates, so a value may contain more of them.
        if (!current || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // A password written by hand into the file is still honoured, but never written back.
        current->SetParam(key, line.mid(eq + 1));
    }

    // The password file is optional: if it can't be opened, the definitions load without the
    // passwords it holds.
    QFile sf(SecretFileName());
    if (sf.open(QIODevice::ReadOnly)) {
        const QByteArray key = UserKey(m_folder, false);
        for (const QByteArray& raw : sf.readAll().split('\n')) {
            // Each line is base64(name), a colon and base64(sealed password). The colon is not a
            // base64 character, so the first one is the separator.
            const int eq = raw.indexOf(':');
            if (eq <= 0 || key.isEmpty())
                continue;
            const QString name = QString::fromUtf8(QByteArray::fromBase64(raw.left(eq)));
            bool ok = false;
            const QByteArray plain = Decrypt(key, QByteArray::fromBase64(raw.mid(eq + 1)), &ok);
            // An entry whose name matches no section, or that did not decrypt, is passed over
            // without an error. A match replaces a password that came from the INI file.
            for (TConnDef& d : m_defs)
                if (ok && d.Name() == name)
                    d.SetParam(QStringLiteral("Password"), QString::fromUtf8(plain));
        }
    }
}

void TConnDefs::Save() const
{
    QDir().mkpath(m_folder);
    QByteArray ini;
    QByteArray secrets;
    QByteArray key;
    for (const TConnDef& d : m_defs) {
        ini += '[' + d.Name().toUtf8() + "]\r\n";
        for (const auto& p : d.Params()) {
            if (p.first.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0) {
                if (p.second.isEmpty())
                    continue;
                // The key is fetched at the first non-empty password, so saving definitions
                // without any creates no key file.
                if (key.isEmpty())
                    key = UserKey(m_folder, true);
                secrets += d.Name().toUtf8().toBase64() + ':' + Encrypt(key, p.second.toUtf8()).toBase64() + '\n';
                continue;
            }
            ini += p.first.toUtf8() + '=' + p.second.toUtf8() + "\r\n";
        }
        ini += "\r\n";
    }
    // Server names and user names are the user's business too.
    WriteOwnerOnly(FileName(), ini);
    // With no password left the old file is removed; otherwise its entries would come back at the
    // next Load.
    if (secrets.isEmpty())
        QFile::remove(SecretFileName());
    else
        WriteOwnerOnly(SecretFileName(), secrets);
}

const TConnDef* TConnDefs::Find(const QString& name) const
{
    // Names compare case-sensitively. The pointer leads into m_defs and is good only until the
    // list changes.
    for (const TConnDef& d : m_defs)
        if (d.Name() == name)
            return &d;
    return nullptr;
}

void TConnDefs::Add(const TConnDef& def)
{
    if (Count() >= MaxDefs)
        throw KvError(QStringLiteral("Obecnie nie ma możliwości tworzenia większej liczby połączeń."));
    if (!UsableName(def.Name()) || Find(def.Name()))
        throw KvError(QStringLiteral("Nieprawidłowa nazwa połączenia: %1").arg(def.Name()));
    // Each parameter is one line of the file, so a line break in a value would turn its rest into
    // another parameter or section on Load.
    for (const auto& p : def.Params())
        if (p.second.contains(QLatin1Char('\n')) || p.second.contains(QLatin1Char('\r')))
            throw KvError(QStringLiteral("Nieprawidłowa wartość parametru %1.").arg(p.first));
    m_defs.push_back(def);
}

void TConnDefs::Update(const QString& oldName, const TConnDef& def)
{
    for (size_t i = 0; i < m_defs.size(); ++i) {
        if (m_defs[i].Name() != oldName)
            continue;
        // Keeping the old name is allowed, since the definition would otherwise collide with
        // itself; a new name must be free.
        if (!UsableName(def.Name()) || (def.Name() != oldName && Find(def.Name())))
            throw KvError(QStringLiteral("Nieprawidłowa nazwa połączenia: %1").arg(def.Name()));
        m_defs[i] = def;
        return;
    }
    throw KvError(QStringLiteral("Połączenie z bazą danych o tej nazwie nie istnieje."));
}

bool TConnDefs::Remove(const QString& name)
{
    for (size_t i = 0; i < m_defs.size(); ++i) {
        if (m_defs[i].Name() == name) {
            m_defs.erase(m_defs.begin() + static_cast<long>(i));
            return true;
        }
    }
    return false;
}

QString TConnDefs::MakeConnDefName(const TConnDef& def, const QString& ignore) const
{
    const TDriverLink* d = def.Driver();
    QString base;
    if (d && d->baseId == QLatin1String("SQLite"))
        base = QFileInfo(def.Database()).fileName() + QStringLiteral(", ") + d->displayName;
    else
        base = def.Database() + QStringLiteral(" na ") + def.Server() + QStringLiteral(", ") + GetHumanDriverName(d);
    // Brackets and line breaks would break the section line of the file.
    base.replace(QLatin1Char('['), QLatin1Char('(')).replace(QLatin1Char(']'), QLatin1Char(')'));
    base.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    auto taken = [&](const QString& n) { return n != ignore && Find(n) != nullptr; };
    QString name = base;
    // The number is added to `base`, not to the last attempt, so suffixes do not pile up: "x",
    // then "x (1)", then "x (2)".
    for (int i = 1; taken(name); ++i)
        name = base + QStringLiteral(" (%1)").arg(i);
    return name;
}
