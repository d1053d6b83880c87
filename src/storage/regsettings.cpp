/*
 * Keeps typed settings in one INI file, with the kind of a value written as a prefix in front of
 * its text. A lookup first turns the key path and value name into the spelling the file already
 * uses, then reads the text and cuts the prefix; a write goes the same way back, so both meet at
 * one entry. Changes may wait inside QSettings until Flush syncs them and reports a failure.
 * TRegSettings builds on this: Load turns the values of its key into list items, Save writes the
 * changed items and flushes. Values are looked up under the key last given to OpenKey.
 */
#include "storage/regsettings.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include "document/kverror.h"
#include "storage/pathtool.h"

namespace {

const QLatin1String kSz("sz:");
const QLatin1String kExpandSz("expand_sz:");
const QLatin1String kDword("dword:");
const QLatin1String kHex("hex:");

// The first match wins when a hand-edited file holds two spellings of one name. Callers take an
// empty result as "not there".
QString findIgnoringCase(const QStringList& names, const QString& name)
{
    for (const QString& n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    return {};
}

KvError kindError(const QString& name)
{
    return KvError(QStringLiteral("Nieprawidłowy typ wartości w rejestrze: \"%1\"").arg(name));
}

} // namespace

namespace {

// The file holds the user's connections and preferences: it and its folder are the user's alone.
// A file that exists keeps its mode through the settings' atomic writes, so it is made 0600
// before the first write, and one an older version left readable is narrowed when opened.
const QString& privateIni(const QString& file, bool create)
{
    if (file.isEmpty())
        return file;
    if (create) {
        MakePrivateFolder(QFileInfo(file).absolutePath());
        try {
            CreatePrivateFile(file);
        } catch (const KvError&) {
            // Reported by the write itself, which fails the same way.
        }
    }
    if (QFileInfo::exists(file))
        MakeFilePrivate(file);
    return file;
}

} // namespace

// privateIni runs inside the initialiser, so an existing file is narrowed before QSettings opens
// it. Passing false means that merely reading settings creates neither folder nor file.
TRegistry::TRegistry(const QString& iniFile)
    : m_file(iniFile), m_settings(std::make_unique<QSettings>(privateIni(iniFile, false), QSettings::IniFormat))
{
}

TRegistry::~TRegistry() = default;

QString TRegistry::DefaultFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Orvelt/kalvero2.ini");
}

QString TRegistry::groupPath(const QString& keyPath, bool) const
{
    // Walk the path, taking the spelling of groups that exist already.
    const QStringList parts = QString(keyPath).replace(QLatin1Char('/'), QLatin1Char('\\')).split(
        QLatin1Char('\\'), Qt::SkipEmptyParts);
    // With the group "Software/Orvelt" stored, the path "software\orvelt\Main" gives
    // "Software/Orvelt/Main": two parts take the stored spelling, the third has no match and stays
    // as given.
    QString path;
    bool existing = true;
    for (const QString& p : parts) {
        QString part = p;
        // Below the first part without a match no group can exist, so the remaining parts are
        // appended as they are.
        if (existing) {
            m_settings->beginGroup(path);
            const QString found = findIgnoringCase(m_settings->childGroups(), p);
            m_settings->endGroup();
            if (found.isEmpty())
                existing = false;
            else
                part = found;
        }
        path += (path.isEmpty() ? QString() : QStringLiteral("/")) + part;
    }
    return path;
}

void TRegistry::OpenKey(const QString& keyPath)
{
    m_key = keyPath;
}

bool TRegistry::KeyExists(const QString& keyPath) const
{
    const QString g = groupPath(keyPath, false);
    m_settings->beginGroup(g);
    // allKeys also lists values of deeper groups, so a key that holds nothing but sub-keys exists,
    // while one without any value below it does not.
    const bool any = !m_settings->allKeys().isEmpty();
    m_settings->endGroup();
    return any;
}

QStringList TRegistry::GetKeyNames() const
{
    m_settings->beginGroup(groupPath(m_key, false));
    const QStringList r = m_settings->childGroups();
    m_settings->endGroup();
    return r;
}

void TRegistry::DeleteKey(const QString& keyPath)
{
    // QSettings removes the group with everything under it. A path without any parts becomes the
    // empty key, which clears the whole file.
    m_settings->remove(groupPath(keyPath, true));
}

QStringList TRegistry::GetValueNames() const
{
    m_settings->beginGroup(groupPath(m_key, false));
    const QStringList r = m_settings->childKeys();
    m_settings->endGroup();
    return r;
}

QString TRegistry::valueKey(const QString& name) const
{
    const QString found = findIgnoringCase(GetValueNames(), name);
    const QString g = groupPath(m_key, false);
    return (g.isEmpty() ? QString() : g + QLatin1Char('/')) + (found.isEmpty() ? name : found);
}

bool TRegistry::ValueExists(const QString& name) const
{
    return !findIgnoringCase(GetValueNames(), name).isEmpty();
}

QString TRegistry::raw(const QString& name) const
{
    const QVariant v = m_settings->value(valueKey(name));
    // An unquoted value with commas, typed by hand, comes back as a list.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

TRegistry::Kind TRegistry::GetDataType(const QString& name) const
{
    // raw gives an empty text for a missing value, and the last return would call that rkString,
    // so existence is settled first.
    if (!ValueExists(name))
        return rkNone;
    const QString r = raw(name);
    if (r.startsWith(kSz))
        return rkString;
    if (r.startsWith(kExpandSz))
        return rkExpandString;
    if (r.startsWith(kDword))
        return rkDword;
    if (r.startsWith(kHex))
        return rkBinary;
    // The other registry kinds, as a hand-edited file may hold them; anything else is text.
    static const QRegularExpression other(
        QStringLiteral("^(qword|multi_sz|dword_big_endian|link|none|resource_list|hex\\([0-9a-f]+\\)):"));
    if (other.match(r).hasMatch())
        return rkOther;
    return rkString;
}

// A value without a prefix comes back whole. Variables inside an expandable text are returned as
// stored, not replaced.
QString TRegistry::ReadString(const QString& name) const
{
    const QString r = raw(name);
    switch (GetDataType(name)) {
    case rkString: return r.startsWith(kSz) ? r.mid(kSz.size()) : r;
    case rkExpandString: return r.mid(kExpandSz.size());
    default: throw kindError(name);
    }
}

qint32 TRegistry::ReadInteger(const QString& name) const
{
    if (GetDataType(name) != rkDword)
        throw kindError(name);
    bool ok = false;
    // "dword:ffffffff" parses as 4294967295 and the cast below returns -1, the reverse of
    // WriteInteger. More than 32 bits or a character that is no hex digit clears `ok`.
    const quint32 v = raw(name).mid(kDword.size()).toUInt(&ok, 16);
    if (!ok)
        throw kindError(name);
    return static_cast<qint32>(v);
}

QByteArray TRegistry::ReadBinaryData(const QString& name) const
{
    if (GetDataType(name) != rkBinary)
        throw kindError(name);
    const QString hex = raw(name).mid(kHex.size());
    for (const QChar c : hex)
        if (!isxdigit(c.unicode()) || c.unicode() > 127)
            throw kindError(name);
    // Two digits make one byte. A bare "hex:" passes and gives an empty array, which Load treats
    // as an empty item.
    if (hex.size() % 2 != 0)
        throw kindError(name);
    return QByteArray::fromHex(hex.toLatin1());
}

void TRegistry::writeRaw(const QString& name, const QString& value)
{
    const QString g = groupPath(m_key, true);
    // Reusing the stored spelling makes a write of "Width" replace an existing "width" instead of
    // adding a second entry.
    const QString found = findIgnoringCase(GetValueNames(), name);
    m_settings->setValue((g.isEmpty() ? QString() : g + QLatin1Char('/')) + (found.isEmpty() ? name : found), value);
}

void TRegistry::WriteString(const QString& name, const QString& value) { writeRaw(name, kSz + value); }
void TRegistry::WriteExpandString(const QString& name, const QString& value) { writeRaw(name, kExpandSz + value); }

void TRegistry::WriteInteger(const QString& name, qint32 value)
{
    // The unsigned cast keeps a minus sign out of the text: 1 becomes "dword:00000001" and -1
    // becomes "dword:ffffffff".
    writeRaw(name, kDword + QStringLiteral("%1").arg(static_cast<quint32>(value), 8, 16, QLatin1Char('0')));
}

void TRegistry::WriteBinaryData(const QString& name, const QByteArray& value)
{
    writeRaw(name, kHex + QString::fromLatin1(value.toHex()));
}

bool TRegistry::DeleteValue(const QString& name)
{
    if (!ValueExists(name))
        return false;
    m_settings->remove(valueKey(name));
    return true;
}

void TRegistry::Flush()
{
    privateIni(m_file, true);
    m_settings->sync();
    // QSettings delays its file access and does not throw, so the status means something only
    // after sync.
    if (m_settings->status() != QSettings::NoError)
        throw KvError(QStringLiteral("Nie można zapisać ustawień użytkownika w pliku %1.").arg(m_file),
                      QStringLiteral("QSettings status %1").arg(int(m_settings->status())));
}

bool TRegistry::IsReadable() const
{
    return m_settings->status() == QSettings::NoError;
}

// ---------------------------------------------------------------------------------------------

TRegSettings::TRegSettings(const QString& key, bool oldStyleLoading, const QString& iniFile)
    : FOldStyleLoading(oldStyleLoading), m_reg(iniFile)
{
    m_reg.OpenKey(key);
}

TRegSettings::~TRegSettings()
{
    // Done here rather than left to the base class: m_reg is still alive and virtual calls still
    // reach this class's Save.
    SaveOnDestroy();
}

void TRegSettings::DeleteStored(const QString& name)
{
    if (m_reg.DeleteValue(name))
        m_reg.Flush();
}

void TRegSettings::Save()
{
    if (!NeedSave())
        return;
    for (int i = 0; i < Count(); ++i) {
        TData* d = Item(i);
        if (!d->SChanged())
            continue;
        switch (d->SType()) {
        case stString: m_reg.WriteString(d->SName(), d->GetAsString()); break;
        case stInteger:
        case stBool: m_reg.WriteInteger(d->SName(), d->GetAsInteger()); break;
        default: {
            // The leading type byte is what Load needs to rebuild the item through SetFromBytes.
            QByteArray b(1, static_cast<char>(d->SType()));
            b += d->SData();
            m_reg.WriteBinaryData(d->SName(), b);
        }
        }
    }
    try {
        m_reg.Flush();
    } catch (...) {
        FList.FChanged = true; // nothing was written: try again at the next save
        throw;
    }
    // The flags are cleared only after a successful flush, so a save repeated after a failure
    // writes the same items again.
    for (int i = 0; i < Count(); ++i)
        Item(i)->SetChanged(false);
}

void TRegSettings::Load()
{
    try {
        for (const QString& name : m_reg.GetValueNames()) {
            if (FValueMustExists && !Exists(name))
                continue;
            TData* d = nullptr;
            switch (m_reg.GetDataType(name)) {
            case TRegistry::rkString:
            case TRegistry::rkExpandString:
                d = AddItemIfDoesntExists(name);
                d->SetString(m_reg.ReadString(name));
                break;
            case TRegistry::rkDword: {
                // Read before the item is added, so a malformed number leaves no new item behind
                // in the list.
                const qint32 v = m_reg.ReadInteger(name);
                d = AddItemIfDoesntExists(name);
                // The file knows only a 32-bit number; an item already declared as boolean keeps
                // its type, and any value but 0 is true.
                if (d->SType() == stBool)
                    d->SetBoolean(v != 0);
                else
                    d->SetInteger(v);
                break;
            }
            case TRegistry::rkBinary: {
                const QByteArray b = m_reg.ReadBinaryData(name);
                d = AddItemIfDoesntExists(name);
                // Old-style data has no type byte, so the whole array is the value. Otherwise the
                // first byte is the type and the rest the data.
                if (FOldStyleLoading)
                    d->SetBinary(b);
                else if (b.isEmpty())
                    d->SetEmpty();
                else if (static_cast<unsigned char>(b.at(0)) > stDateTime)
                    throw KvError(QStringLiteral("TData.SetFromStream: Nieprawidłowy typ zmiennej: \"%1\"").arg(name));
                else
                    d->SetFromBytes(static_cast<TDataType>(b.at(0)), b.mid(1));
                break;
            }
            default:
                break;
            }
            // `d` stays null for kinds the list cannot hold; those values are skipped without an
            // error. A freshly loaded item must not count as changed, or the next Save would write
            // it back.
            if (d)
                d->SetChanged(false);
        }
    } catch (const KvError& e) {
        throw KvError(QStringLiteral("TRegSettings.Load: Błąd w trakcie ładowania ustawień z rejestru systemu. "
                                     "Treść błędu:\r\n") +
                          e.message(),
                      e.detail());
    }
}
