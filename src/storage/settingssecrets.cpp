/*
 * Seals short texts with OpenSSL's AES-256-GCM and keeps them, Base64-coded and filed by id, in a
 * JSON file that is rewritten whole on each change. Reading and writing meet in readEntries and
 * writeEntries; the sealed bytes pass between them untouched, and only the entry being read or set
 * goes through open or seal. The key is fetched on first need, from the keyring or the key file,
 * and then cached with a flag saying which one supplied it. The public methods read the entries
 * before they ask for the key, so a damaged entries file raises an error before any key is
 * created.
 */
#include "storage/settingssecrets.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include "document/kverror.h"
#include "storage/keyring.h"
#include "storage/pathtool.h"

namespace {

// Sizes in bytes. They fix the layout of a sealed entry, so changing one makes entries already
// stored unreadable.
constexpr int kKeySize = 32;
constexpr int kIvSize = 12;
constexpr int kTagSize = 16;

// Gives every failure the same message for the user; the technical cause goes into the detail.
KvError storeError(const QString& detail)
{
    return KvError(QStringLiteral("Nie można odczytać ani zapisać zaszyfrowanych haseł użytkownika."), detail);
}

// Reads errno, so it must run straight after the failed call, before a close or unlink can
// overwrite the value.
QString sysError(const char* call, const QString& path)
{
    return QStringLiteral("%1 %2: %3").arg(QLatin1String(call), path, QString::fromLocal8Bit(std::strerror(errno)));
}

// Writes the bytes to a temporary file of mode 0600 beside `path` and renames it over `path`.
void writePrivateFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo fi(path);
    // The folder is the user's alone too (the program's data folder when it is the first file there).
    if (!MakePrivateFolder(fi.absolutePath()))
        throw storeError(QStringLiteral("mkpath %1").arg(fi.absolutePath()));
    // A file left by an interrupted run is unlinked first, because O_EXCL below refuses a name
    // that exists, symbolic links included.
    const QByteArray tmp = QFile::encodeName(path + QStringLiteral(".new"));
    ::unlink(tmp.constData());
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw storeError(sysError("open", path));
    // The umask can take bits away from the mode given to open; fchmod sets exactly 0600.
    bool ok = ::fchmod(fd, 0600) == 0;
    qsizetype done = 0;
    // write may take only part of the bytes, so the loop continues from `done`. An interrupted
    // call is repeated; a return of 0 counts as failure and ends the loop.
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += n;
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    ok = ok && ::fsync(fd) == 0;
    // The text is built before close, which may change errno.
    const QString err = ok ? QString() : sysError("write", path);
    ::close(fd);
    // After a failed write the rename is skipped, so the previous file stays as it was and only
    // the temporary one is deleted.
    if (!ok || ::rename(tmp.constData(), QFile::encodeName(path).constData()) != 0) {
        const QString why = ok ? sysError("rename", path) : err;
        ::unlink(tmp.constData());
        throw storeError(why);
    }
}

// Frees the context on every way out, exceptions included. A failed allocation leaves `ctx` null,
// which the callers test first in their chain of calls.
struct CipherCtx {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

// Returns IV, ciphertext and tag in one array. GCM keeps the length of the text, so a 5-byte
// password gives 12 + 5 + 16 = 33 bytes. The IV is drawn anew for each call, because GCM loses its
// protection when an IV repeats under one key.
QByteArray seal(const QByteArray& key, const QString& id, const QByteArray& plain)
{
    QByteArray iv(kIvSize, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(iv.data()), kIvSize) != 1)
        throw storeError(QStringLiteral("RAND_bytes"));
    const QByteArray aad = id.toUtf8();
    CipherCtx c;
    QByteArray out(plain.size() + 16, Qt::Uninitialized);
    int len = 0;
    int total = 0;
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    const auto* v = reinterpret_cast<const unsigned char*>(iv.constData());
    // The order matters: cipher, IV length, key and IV, associated data, then text. The call with
    // a null output feeds in the id, which is authenticated but not stored in the result; `len` is
    // then overwritten by the text call.
    bool ok = c.ctx && EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kIvSize, nullptr) == 1 &&
              EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, k, v) == 1 &&
              EVP_EncryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(aad.constData()),
                                static_cast<int>(aad.size())) == 1 &&
              EVP_EncryptUpdate(c.ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                                reinterpret_cast<const unsigned char*>(plain.constData()),
                                static_cast<int>(plain.size())) == 1;
    total = len;
    ok = ok && EVP_EncryptFinal_ex(c.ctx, reinterpret_cast<unsigned char*>(out.data()) + total, &len) == 1;
    total += len;
    QByteArray tag(kTagSize, Qt::Uninitialized);
    ok = ok && EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) == 1;
    if (!ok)
        throw storeError(QStringLiteral("AES-GCM encryption failed"));
    out.truncate(total);
    return iv + out + tag;
}

// Reverses seal by cutting from both ends: of 33 bytes, the first 12 are the IV, the last 16 the
// tag and the 5 between them the body. Exactly 28 bytes is accepted as an empty text.
QByteArray open(const QByteArray& key, const QString& id, const QByteArray& sealed)
{
    if (sealed.size() < kIvSize + kTagSize)
        throw storeError(QStringLiteral("sealed entry too short"));
    const QByteArray iv = sealed.left(kIvSize);
    const QByteArray tag = sealed.right(kTagSize);
    const QByteArray body = sealed.mid(kIvSize, sealed.size() - kIvSize - kTagSize);
    const QByteArray aad = id.toUtf8();
    CipherCtx c;
    QByteArray out(body.size() + 16, Qt::Uninitialized);
    int len = 0;
    int total = 0;
    bool ok = c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kIvSize, nullptr) == 1 &&
              EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                                 reinterpret_cast<const unsigned char*>(iv.constData())) == 1 &&
              EVP_DecryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(aad.constData()),
                                static_cast<int>(aad.size())) == 1 &&
              EVP_DecryptUpdate(c.ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                                reinterpret_cast<const unsigned char*>(body.constData()),
                                static_cast<int>(body.size())) == 1;
    total = len;
    QByteArray t = tag;
    // The tag has to be set before the final call, which compares it. Another key, another id or a
    // changed byte all fail here, and the decrypted bytes are dropped unreturned.
    ok = ok && EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, t.data()) == 1 &&
         EVP_DecryptFinal_ex(c.ctx, reinterpret_cast<unsigned char*>(out.data()) + total, &len) == 1;
    if (!ok)
        throw storeError(QStringLiteral("entry %1 failed authentication").arg(id));
    total += len;
    out.truncate(total);
    return out;
}

} // namespace

TSecretStore::TSecretStore() : TSecretStore(DefaultKeyFile(), DefaultDataFile(), SessionKeyring()) {}

TSecretStore::TSecretStore(const QString& keyFile, const QString& dataFile, std::shared_ptr<TKeyring> keyring)
    : m_keyFile(keyFile), m_dataFile(dataFile), m_keyring(std::move(keyring))
{
}

TSecretStore::~TSecretStore() = default;

QString TSecretStore::DefaultKeyFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Orvelt/kalvero2-secrets.key");
}

// This path is also the name under which the keyring holds the key, so a change here loses sight
// of both the entries and that key.
QString TSecretStore::DefaultDataFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Orvelt/kalVERO 2/secrets.dat");
}

// Finds the key once and caches it for the life of the object. An available keyring is preferred;
// otherwise the key file is used, or created when the entries do not point to a keyring.
QByteArray TSecretStore::key() const
{
    if (!m_key.isEmpty())
        return m_key;
    if (m_keyring && m_keyring->Available()) {
        if (const std::optional<QByteArray> k = m_keyring->Lookup(m_dataFile)) {
            if (k->size() != kKeySize)
                throw storeError(QStringLiteral("the keyring's key of %1 is not a key").arg(m_dataFile));
            m_key = *k;
        } else {
            // A key file of an earlier run (or a new key) goes into the keyring, not beside the secrets.
            const QByteArray k2 = fileKey(true);
            // Stored before the key file is removed below, since that file may hold the only copy
            // of the key.
            m_keyring->Store(m_dataFile, QStringLiteral("kalVERO 2: klucz zaszyfrowanych haseł"), k2);
            m_key = k2;
        }
        // writeEntries reads this flag to decide whether to mark the entries file.
        m_keyInKeyring = true;
        QFile::remove(m_keyFile);
        return m_key;
    }
    // Without this stop, fileKey would create a fresh key that cannot open the existing entries. A
    // key file that is present is used without looking at the marker.
    if (!QFileInfo::exists(m_keyFile) && entriesNameKeyring())
        throw KvError(QStringLiteral("Klucz zaszyfrowanych haseł jest w pęku kluczy pulpitu, który nie działa w tej sesji. "
                                     "Uruchom program w sesji pulpitu z działającym pękiem kluczy."),
                      m_dataFile);
    m_key = fileKey(false);
    return m_key;
}

// A missing, unreadable or unparsable file counts as no marker.
bool TSecretStore::entriesNameKeyring() const
{
    QFile f(m_dataFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("key")).toString() == QLatin1String("keyring");
}

// The key of the key file; a new random key when there is none (written to the file unless
// `onlyRead`, for a key that goes into the keyring).
QByteArray TSecretStore::fileKey(bool onlyRead) const
{
    const QByteArray path = QFile::encodeName(m_keyFile);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) {
        // Only a file that does not exist leads to a new key. Any other error stops here, so a key
        // that is merely out of reach is not replaced.
        if (errno != ENOENT)
            throw storeError(sysError("stat", m_keyFile));
        QByteArray k(kKeySize, Qt::Uninitialized);
        if (RAND_bytes(reinterpret_cast<unsigned char*>(k.data()), kKeySize) != 1)
            throw storeError(QStringLiteral("RAND_bytes"));
        if (!onlyRead)
            writePrivateFile(m_keyFile, k);
        return k;
    }
    if (st.st_uid != ::getuid())
        throw storeError(QStringLiteral("%1 belongs to another user").arg(m_keyFile));
    // The mask 077 picks the group and other bits: 0644 leaves 044 and is narrowed, 0600 leaves 0
    // and passes.
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0600) != 0)
        throw storeError(sysError("chmod", m_keyFile));
    QFile f(m_keyFile);
    if (!f.open(QIODevice::ReadOnly))
        throw storeError(f.errorString());
    const QByteArray k = f.readAll();
    if (k.size() != kKeySize)
        throw storeError(QStringLiteral("%1 is not a key file").arg(m_keyFile));
    return k;
}

// A missing file means an empty store, while one that is not a JSON object raises an error.
// Entries stay sealed here; a value that is not a string becomes an empty array, which open
// rejects as too short.
QHash<QString, QByteArray> TSecretStore::readEntries() const
{
    QHash<QString, QByteArray> out;
    QFile f(m_dataFile);
    if (!f.exists())
        return out;
    if ((QFileInfo(f).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)))
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!f.open(QIODevice::ReadOnly))
        throw storeError(f.errorString());
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    if (!doc.isObject())
        throw storeError(QStringLiteral("%1 is damaged").arg(m_dataFile));
    const QJsonObject entries = doc.object().value(QStringLiteral("entries")).toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it)
        out.insert(it.key(), QByteArray::fromBase64(it.value().toString().toLatin1()));
    return out;
}

void TSecretStore::writeEntries(const QHash<QString, QByteArray>& entries) const
{
    QJsonObject e;
    for (auto it = entries.begin(); it != entries.end(); ++it)
        e.insert(it.key(), QString::fromLatin1(it.value().toBase64()));
    QJsonObject root;
    root.insert(QStringLiteral("version"), 1);
    if (!entries.isEmpty()) {
        // Called for its effect on m_keyInKeyring: Remove gets here without having needed the key.
        // With no entries left it is skipped, so the last entry can be removed even when the
        // keyring is out of reach.
        key();
        if (m_keyInKeyring)
            root.insert(QStringLiteral("key"), QStringLiteral("keyring"));
    }
    root.insert(QStringLiteral("entries"), e);
    writePrivateFile(m_dataFile, QJsonDocument(root).toJson(QJsonDocument::Indented));
}

// Needs no key and decrypts nothing, so true does not promise that Get will succeed.
bool TSecretStore::Contains(const QString& id) const
{
    return readEntries().contains(id);
}

// An unknown id gives a null string without touching the key; an entry that does not open raises
// an error.
QString TSecretStore::Get(const QString& id) const
{
    const QHash<QString, QByteArray> entries = readEntries();
    const auto it = entries.find(id);
    if (it == entries.end())
        return {};
    return QString::fromUtf8(open(key(), id, it.value()));
}

void TSecretStore::Set(const QString& id, const QString& value)
{
    if (value.isEmpty()) {
        Remove(id);
        return;
    }
    QHash<QString, QByteArray> entries = readEntries();
    // Sealing comes before the write, so a failure to get the key or to encrypt leaves the file
    // unchanged. An existing entry with this id is replaced.
    entries.insert(id, seal(key(), id, value.toUtf8()));
    writeEntries(entries);
}

void TSecretStore::Remove(const QString& id)
{
    QHash<QString, QByteArray> entries = readEntries();
    // An unknown id causes no write, so clearing a secret that was never set does not create the
    // file.
    if (entries.remove(id) > 0)
        writeEntries(entries);
}
