/*
 * Holds named, typed values as raw bytes, converts them to and from C++ types and text, and writes
 * and reads them as XML. TData setters encode a value, pass it through SetData and then fire
 * FOnChange; getters decode the same bytes by the stored type. TDataList owns the items, hears
 * each one's FOnChange, repairs its name index if the item was renamed, and raises a changed flag
 * and a counter. TVariableList passes those notices on, first to its ItemChanged hook and then to
 * its own listener, and leaves storage to deriving classes. Helpers throw KvError on unreadable
 * text, before the item is touched.
 */
#include "document/variablelist.h"

#include <cmath>
#include <cstring>

#include <QIODevice>
#include <QRegularExpression>
#include <QtEndian>

#include "document/kverror.h"
#include "document/xmlout.h"
#include "document/xmlparser.h"
#include "document/xmlvalues.h"

namespace {

const qint64 kMsecsPerDay = 86400000;

QString quoted(const QString& s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// Byte order is fixed here rather than taken from the machine, so stored values can move between
// platforms: a qint32 of 258 becomes 02 01 00 00.
template <typename T>
QByteArray leBytes(T value)
{
    QByteArray b(sizeof(T), Qt::Uninitialized);
    qToLittleEndian(value, b.data());
    return b;
}

// Reads sizeof(T) bytes without looking at the array's length, so the caller has to know that many
// are there. The getters compare the size first when the item is stBinary.
template <typename T>
T fromLe(const QByteArray& b)
{
    return qFromLittleEndian<T>(b.constData());
}

// The bits pass through an integer of the same width so that leBytes can order them; memcpy is the
// well-defined way to reinterpret them, where a pointer cast would break aliasing rules.
QByteArray doubleBytes(double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    return leBytes<quint64>(bits);
}

double bytesDouble(const QByteArray& b)
{
    const quint64 bits = fromLe<quint64>(b);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Real numbers in the separator of the number format in force, 15 significant digits.
QString doubleToText(double v)
{
    // QString::number writes a point whatever the locale, so the separator has to be swapped
    // afterwards. With 15 digits the sum 0.1 + 0.2 prints as 0.3 instead of showing its binary
    // error.
    QString s = QString::number(v, 'g', 15);
    if (DecimalSeparator() != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), DecimalSeparator());
    return s;
}

// Fixed-point without trailing zeros ("12,5", "3").
QString currencyToText(Money v)
{
    QString s = v.toString(4, DecimalSeparator());
    const qsizetype sep = s.indexOf(DecimalSeparator());
    // Only zeros after the separator are cut, so 100 keeps its own: "12,5000" shrinks to "12,5",
    // while "3,0000" shrinks to "3," and then loses the separator too.
    if (sep >= 0) {
        qsizetype end = s.size();
        while (end > sep + 1 && s[end - 1] == QLatin1Char('0'))
            --end;
        if (end == sep + 1)
            end = sep;
        s.truncate(end);
    }
    return s;
}

// Date and time are handled apart from any time zone: the value is a wall-clock reading.
void splitDays(double days, QDate* date, QTime* time)
{
    // Truncation goes toward zero and the fraction is taken without its sign, matching joinDays:
    // -1.25 gives day -1 and 06:00, that is 1899-12-29 06:00.
    const double whole = std::trunc(days);
    // Most times of day have no exact binary fraction, so the product is rounded to the nearest
    // millisecond. Rounding can reach a full day: 0.999999999 gives 86400000, which is no valid
    // QTime and is carried into the day, making it day 1 at 00:00.
    qint64 ms = std::llround(std::fabs(days - whole) * kMsecsPerDay);
    qint64 dayCount = static_cast<qint64>(whole);
    if (ms >= kMsecsPerDay) { // rounding reached midnight of the next day
        ms = 0;
        dayCount += days >= 0 ? 1 : -1;
    }
    *date = ZeroDate().addDays(dayCount);
    *time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

// The inverse of splitDays: 1900-01-01 12:00 is 2.5, and 1899-12-29 06:00 is day -1 with a
// quarter, stored as -1.25 and not -0.75.
double joinDays(const QDate& date, const QTime& time)
{
    const qint64 days = ZeroDate().daysTo(date);
    const double frac = static_cast<double>(time.msecsSinceStartOfDay()) / kMsecsPerDay;
    // Before the zero date the fraction still counts forward from the day's start, as the
    // stored form has always done (the sign only belongs to the day part).
    return days >= 0 ? static_cast<double>(days) + frac : static_cast<double>(days) - frac;
}

QString dateTimeToText(double days)
{
    // Infinity and NaN have no calendar day, and converting them to an integer in splitDays would
    // be undefined, so they are written as plain number text.
    if (!std::isfinite(days))
        return QString::number(days);
    QDate date;
    QTime time;
    splitDays(days, &date, &time);
    const QString d = date.toString(QStringLiteral("yyyy-MM-dd"));
    // Midnight is written as the date alone, which textToDateTime reads back as 00:00. Other times
    // are written to the second, so milliseconds are lost in the text form.
    if (time == QTime(0, 0))
        return d;
    return d + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
}

// Accepts a date, optionally followed by a space or T and a time. Unreadable text throws, and so
// does blank text, which is why SetFromString handles blank input before calling this.
double textToDateTime(const QString& text)
{
    const QString t = text.trimmed();
    const qsizetype sep = t.indexOf(QRegularExpression(QStringLiteral("[ T]")));
    const QDate date = QDate::fromString(sep < 0 ? t : t.left(sep), QStringLiteral("yyyy-MM-dd"));
    QTime time(0, 0);
    if (sep >= 0) {
        const QString tt = t.mid(sep + 1).trimmed();
        // A pattern has to match the whole time text, so the forms are tried from the longest to
        // the shortest: "12:30" fails the first two and is taken by the last.
        time = QTime::fromString(tt, QStringLiteral("HH:mm:ss.zzz"));
        if (!time.isValid())
            time = QTime::fromString(tt, QStringLiteral("HH:mm:ss"));
        if (!time.isValid())
            time = QTime::fromString(tt, QStringLiteral("HH:mm"));
    }
    if (!date.isValid() || !time.isValid())
        throw KvError(QStringLiteral("Nieprawidłowa data i czas: %1.").arg(QuoteForMessage(text)));
    return joinDays(date, time);
}

// Numbers are tried first, with comma or point: "0,0" is false, "2" and "-1" are true. After that
// only the words true and false count, in either letter case; empty text throws.
bool textToBool(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const double n = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (ok)
        return n != 0.0;
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    throw KvError(QStringLiteral("Nieprawidłowa wartość logiczna: %1.").arg(QuoteForMessage(text)));
}

// The type is written as its enum number, for example 3 for stCurrency, so the values of TDataType
// are part of the written format and must not be renumbered.
QString typeName(TDataType t)
{
    return QString::number(static_cast<int>(t));
}

} // namespace

double DateTimeToDays(const QDateTime& dt)
{
    // An invalid date-time becomes 0.0, which cannot be told apart from midnight of the zero date.
    if (!dt.isValid())
        return 0.0;
    return joinDays(dt.date(), dt.time());
}

// A day count that is not finite gives a null QDateTime; otherwise the wall-clock reading is
// returned as local time with no shift.
QDateTime DaysToDateTime(double days)
{
    if (!std::isfinite(days))
        return {};
    QDate date;
    QTime time;
    splitDays(days, &date, &time);
    return QDateTime(date, time);
}

QString BinaryToStr(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// Collects digits in pairs, with pending holding the first digit of a pair or -1 between pairs.
// "0A FF" gives bytes 10 and 255; "0 A" throws because the blank splits a pair, as do lower-case
// digits and a lone last digit. Empty text gives no bytes.
QByteArray StrToBinary(const QString& text)
{
    QByteArray out;
    int pending = -1;
    // The lambda always throws; its return type is there so that the branches below can write
    // "return fail()" and leave no path on which v is unset.
    auto fail = [&]() -> QByteArray {
        throw KvError(QStringLiteral("StrToBinary: Incorrect string: ") + quoted(text));
    };
    for (const QChar c : text) {
        int v;
        const ushort u = c.unicode();
        if (u >= '0' && u <= '9')
            v = u - '0';
        else if (u >= 'A' && u <= 'F')
            v = u - 'A' + 10;
        else if ((u == ' ' || u == '\r' || u == '\n' || u == '\t') && pending < 0)
            continue; // separators between pairs, as the text form writes them
        else
            return fail();
        if (pending < 0) {
            pending = v;
        } else {
            out.append(static_cast<char>(pending * 16 + v));
            pending = -1;
        }
    }
    if (pending >= 0)
        return fail();
    return out;
}

int FixedSizeOf(TDataType type)
{
    switch (type) {
    case stInteger: return 4;
    case stCurrency: return 8;
    case stDouble: return 8;
    case stBool: return 1;
    case stDateTime: return 8;
    default: return -1;
    }
}

// ---------------------------------------------------------------------------------------------
// TData

TData::TData(const QString& AName) : m_name(AName) {}

// Runs after the new value is in place, so a listener reads the new state. It also runs when the
// value written equals the old one.
void TData::changed()
{
    m_changed = true;
    if (FOnChange)
        FOnChange(this);
}

// Declared noreturn, as is sizeError, which lets the getters end a switch branch with a call to it
// and return nothing there.
void TData::typeError(const char* label) const
{
    throw KvError(QStringLiteral("%1: Nieprawidłowy typ zmiennej: ").arg(QLatin1String(label)) + quoted(m_name));
}

void TData::sizeError(const char* label) const
{
    throw KvError(QStringLiteral("%1: Nieprawidłowy rozmiar zmiennej: ").arg(QLatin1String(label)) +
                  quoted(m_name));
}

// The single point where the typed setters store type and bytes together, keeping the rule that an
// item without bytes is stEmpty. The length is not compared with the type here; SetFromBytes does
// that for bytes from outside.
void TData::SetData(TDataType AType, const QByteArray& bytes)
{
    if (bytes.isEmpty() || AType == stEmpty) {
        m_type = stEmpty;
        m_data.clear();
    } else {
        m_type = AType;
        m_data = bytes;
    }
    changed();
}

// Two bytes per UTF-16 unit, low byte first: "A" is stored as 41 00. An empty string has no bytes,
// so SetData turns it into the empty value.
void TData::SetString(const QString& value)
{
    QByteArray b(value.size() * 2, Qt::Uninitialized);
    qToLittleEndian<quint16>(value.utf16(), value.size(), b.data());
    SetData(stString, b);
}

void TData::SetInteger(qint32 value) { SetData(stInteger, leBytes<qint32>(value)); }
void TData::SetCurrency(Money value) { SetData(stCurrency, leBytes<qint64>(value.raw())); }
void TData::SetDouble(double value) { SetData(stDouble, doubleBytes(value)); }
// The count-and-character constructor gives one byte even for zero. An array of length zero would
// turn false into the empty value.
void TData::SetBoolean(bool value) { SetData(stBool, QByteArray(1, value ? '\1' : '\0')); }
void TData::SetDateTime(double days) { SetData(stDateTime, doubleBytes(days)); }
void TData::SetDateTime(const QDateTime& value) { SetDateTime(DateTimeToDays(value)); }
void TData::SetBinary(const QByteArray& value) { SetData(stBinary, value); }
void TData::SetEmpty() { SetData(stEmpty, {}); }

// The text is parsed before the setter is entered, so a text that throws leaves the old value in
// place and sends no notice.
void TData::SetFromString(TDataType AType, const QString& str)
{
    switch (AType) {
    case stEmpty: SetEmpty(); break;
    case stString: SetString(str); break;
    case stInteger: SetInteger(XmlToInt(str)); break;
    case stCurrency: SetCurrency(Money::parse(str)); break;
    case stDouble: SetDouble(XmlToDouble(str)); break;
    case stBool: SetBoolean(textToBool(str)); break;
    case stBinary: SetBinary(StrToBinary(str)); break;
    // Blank text means no value for a date-time, whereas textToDateTime would refuse it.
    case stDateTime:
        if (str.trimmed().isEmpty())
            SetEmpty();
        else
            SetDateTime(textToDateTime(str));
        break;
    default:
        typeError("TData.SetFromString");
    }
}

void TData::SetFromBytes(TDataType AType, const QByteArray& bytes)
{
    // Comes before the type check, so having no bytes empties the item whatever type number goes
    // with them.
    if (bytes.isEmpty() || AType == stEmpty) {
        SetEmpty();
        return;
    }
    if (AType < stEmpty || AType > stDateTime)
        typeError("TData.SetFromStream");
    // Strings and binary values report -1 and skip the size check; an stInteger of three bytes
    // throws, because the getters later read four without checking.
    const int fixed = FixedSizeOf(AType);
    // Date-times are checked as well: an odd size cannot be a binary64.
    if (fixed > 0 && bytes.size() != fixed)
        sizeError("TData.SetFromStream");
    SetData(AType, bytes);
}

void TData::SetFromStream(TDataType AType, QIODevice* stream)
{
    // A null stream counts as one without content and so empties the item.
    SetFromBytes(AType, stream ? stream->readAll() : QByteArray());
}

// The listener is not copied, so the item still reports to its own list. The changed() call at the
// end is what lets that list notice the new name and re-index it.
void TData::Assign(const TData& source)
{
    m_name = source.m_name;
    m_type = source.m_type;
    m_data = source.m_data;
    changed();
}

void TData::Clear()
{
    if (m_type == stEmpty)
        return;
    SetEmpty();
}

bool TData::GetAsBoolean() const
{
    static const char* const label = "TData.GetAsBoolean";
    switch (m_type) {
    case stEmpty: return false;
    case stString: return textToBool(GetAsString());
    case stInteger: return fromLe<qint32>(m_data) != 0;
    case stBool: return m_data.at(0) != 0;
    // Raw bytes carry no type, so the length picks the reading: four bytes as an integer, one as a
    // boolean. Other lengths throw in sizeError, which does not return, so control cannot fall
    // into the default branch.
    case stBinary:
        if (m_data.size() == 4)
            return fromLe<qint32>(m_data) != 0;
        if (m_data.size() == 1)
            return m_data.at(0) != 0;
        sizeError(label);
    default: typeError(label);
    }
}

// Currency, double and date-time values are refused rather than rounded, so no fraction is dropped
// silently.
qint32 TData::GetAsInteger() const
{
    static const char* const label = "TData.GetAsInteger";
    switch (m_type) {
    case stEmpty: return 0;
    case stString: return XmlToInt(GetAsString());
    case stInteger: return fromLe<qint32>(m_data);
    case stBool: return m_data.at(0) != 0 ? 1 : 0;
    case stBinary:
        if (m_data.size() == 4)
            return fromLe<qint32>(m_data);
        sizeError(label);
    default: typeError(label);
    }
}

Money TData::GetAsCurrency() const
{
    static const char* const label = "TData.GetAsCurrency";
    switch (m_type) {
    case stEmpty: return {};
    case stString: return Money::parse(GetAsString());
    // An integer counts whole units, while the currency and 8-byte binary forms already hold
    // ten-thousandths, hence fromUnits here and fromRaw there: a stored 125000 means 12.5.
    case stInteger: return Money::fromUnits(fromLe<qint32>(m_data));
    case stCurrency: return Money::fromRaw(fromLe<qint64>(m_data));
    case stDouble: return Money::fromReal(bytesDouble(m_data));
    case stBinary:
        if (m_data.size() == 8)
            return Money::fromRaw(fromLe<qint64>(m_data));
        sizeError(label);
    default: typeError(label);
    }
}

double TData::GetAsDouble() const
{
    static const char* const label = "TData.GetAsDouble";
    switch (m_type) {
    case stEmpty: return 0.0;
    case stString: return XmlToDouble(GetAsString());
    case stInteger: return fromLe<qint32>(m_data);
    case stCurrency: return Money::fromRaw(fromLe<qint64>(m_data)).toDouble();
    case stDouble:
    case stDateTime: return bytesDouble(m_data);
    case stBinary:
        if (m_data.size() == 8)
            return bytesDouble(m_data);
        sizeError(label);
    default: typeError(label);
    }
}

double TData::GetAsDateTime() const
{
    static const char* const label = "TData.GetAsDateTime";
    switch (m_type) {
    case stEmpty: return 0.0;
    case stString: return textToDateTime(GetAsString());
    // An integer is taken as a whole number of days, so it means midnight of that day.
    case stInteger: return fromLe<qint32>(m_data);
    case stDouble:
    case stDateTime: return bytesDouble(m_data);
    case stBinary:
        if (m_data.size() == 8)
            return bytesDouble(m_data);
        sizeError(label);
    default: typeError(label);
    }
}

QDateTime TData::GetAsQDateTime() const
{
    return DaysToDateTime(GetAsDateTime());
}

// Gives the text that SetFromString takes for the same type. Two types lose detail on the way:
// doubles keep 15 significant digits and date-times keep whole seconds.
QString TData::GetAsString() const
{
    switch (m_type) {
    case stEmpty: return {};
    case stString: {
        // Two bytes make one character, so an odd last byte would be left out.
        QString s(m_data.size() / 2, Qt::Uninitialized);
        qFromLittleEndian<quint16>(m_data.constData(), s.size(), s.data());
        return s;
    }
    case stInteger: return QString::number(fromLe<qint32>(m_data));
    case stCurrency: return currencyToText(Money::fromRaw(fromLe<qint64>(m_data)));
    case stDouble: return doubleToText(bytesDouble(m_data));
    case stBool: return m_data.at(0) != 0 ? QStringLiteral("1") : QStringLiteral("0");
    case stBinary: return BinaryToStr(m_data);
    case stDateTime: return dateTimeToText(bytesDouble(m_data));
    default: typeError("TData.GetAsString");
    }
}

// ---------------------------------------------------------------------------------------------
// TDataList

namespace {

// The upper case of one UTF-16 unit: ASCII directly, other letters by their simple mapping.
inline char16_t upperUnit(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    // One unit maps to one unit, so folding does not change a name's length; operator== depends on
    // that when it compares sizes first.
    return QChar(c).toUpper().unicode();
}

} // namespace

bool TDataList::NameKey::operator==(const NameKey& other) const
{
    if (name.size() != other.name.size())
        return false;
    const QChar* a = name.constData();
    const QChar* b = other.name.constData();
    for (qsizetype i = 0; i < name.size(); ++i)
        if (a[i] != b[i] && upperUnit(a[i].unicode()) != upperUnit(b[i].unicode()))
            return false;
    return true;
}

// Folds letters with the same upperUnit as operator==. Keys that compare equal must hash equal, or
// "Total" and "TOTAL" would be looked up in different places; change the two functions together.
size_t qHash(const TDataList::NameKey& key, size_t seed) noexcept
{
    size_t h = seed ^ 0x9e3779b97f4a7c15ull;
    for (const QChar c : key.name)
        h = (h ^ upperUnit(c.unicode())) * 0x100000001b3ull;
    return h;
}

void TDataList::rebuildIndex()
{
    m_index.clear();
    m_index.reserve(static_cast<qsizetype>(m_items.size()));
    // QHash::insert replaces an existing entry, so if two items share a name the index points to
    // the later one.
    for (size_t i = 0; i < m_items.size(); ++i)
        m_index.insert(NameKey{m_items[i]->SName()}, static_cast<int>(i));
}

int TDataList::IndexOf(const QString& name) const
{
    return m_index.value(NameKey{name}, -1);
}

// The list keeps ownership. Items are held through unique_ptr, so the returned pointer survives
// growth of the vector and stays good until the item is removed or the list is cleared.
TData* TDataList::Find(const QString& name) const
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : m_items[static_cast<size_t>(i)].get();
}

TData* TDataList::GetItemByName(const QString& name) const
{
    if (TData* d = Find(name))
        return d;
    throw KvError(QStringLiteral("TDataList.GetItemByName: Nie ma takiej zmiennej: ") + quoted(name));
}

// Does not look for an existing item of that name; the callers in TVariableList call Find first.
TData* TDataList::Add(const QString& name)
{
    auto item = std::make_unique<TData>(name);
    // Capturing this is sound because the list cannot be copied or moved. If the item's current
    // name leads to nothing or to another item, the index is out of date and is rebuilt before
    // listeners are told.
    item->FOnChange = [this](TData* d) {
        // An item may have been renamed by Assign.
        const auto it = m_index.constFind(NameKey{d->SName()});
        if (it == m_index.constEnd() || m_items[static_cast<size_t>(*it)].get() != d)
            rebuildIndex();
        notify(d);
    };
    m_items.push_back(std::move(item));
    m_index.insert(NameKey{m_items.back()->SName()}, static_cast<int>(m_items.size() - 1));
    // Sent once vector and index agree, so a listener can already find the new item, which is
    // still empty at this point.
    notify(nullptr);
    return m_items.back().get();
}

// The index must be within range. Later items move down by one, so their stored positions would be
// wrong without the rebuild.
void TDataList::Remove(int index)
{
    m_items.erase(m_items.begin() + index);
    rebuildIndex();
    notify(nullptr);
}

void TDataList::Clear()
{
    m_items.clear();
    m_index.clear();
    notify(nullptr);
}

// The flag can be reset, as NeedSave does, while the counter only goes up, so a reader can keep an
// old count and compare. Both are set before the listener runs.
void TDataList::notify(TData* item)
{
    FChanged = true;
    ++m_changes;
    if (FOnChange)
        FOnChange(item);
}

// ---------------------------------------------------------------------------------------------
// TVariableList

TVariableList::TVariableList()
{
    // ItemChanged is virtual and is called when a change arrives, not during construction, so the
    // override of a deriving store is reached.
    FList.FOnChange = [this](TData* item) {
        ItemChanged(item);
        if (FOnChange)
            FOnChange(item);
    };
}

TVariableList::~TVariableList() = default;

void TVariableList::ItemChanged(TData*) {}

// Has to be called from the deriving store's own destructor: once the base destructor runs, the
// override of Save is gone. Exceptions are turned into warnings because one leaving a noexcept
// function ends the program.
void TVariableList::SaveOnDestroy() noexcept
{
    try {
        if (FList.FChanged)
            Save();
    } catch (const KvError& e) {
        qWarning("Settings not saved on close: %s", qPrintable(e.message()));
    } catch (const std::exception& e) {
        qWarning("Settings not saved on close: %s", e.what());
    }
}

// Works even while FValueMustExists is set, so this is the way to declare the permitted names. An
// existing item is returned with its value untouched.
TData* TVariableList::AddEmptyItem(const QString& name)
{
    if (TData* d = FList.Find(name))
        return d;
    return FList.Add(name);
}

void TVariableList::AddEmptyItems(const QString& names, QChar separator)
{
    for (const QString& n : names.trimmed().split(separator, Qt::SkipEmptyParts))
        AddEmptyItem(n);
}

// The typed setters of this class go through here, so with FValueMustExists set a misspelt name
// throws instead of creating a new item.
TData* TVariableList::AddItemIfDoesntExists(const QString& name)
{
    if (TData* d = FList.Find(name))
        return d;
    if (FValueMustExists)
        throw KvError(QStringLiteral("TVariableList.AddItemIfDoesntExists: Nie ma takiej zmiennej: ") + quoted(name));
    return FList.Add(name);
}

// Unlike Delete, this does not call DeleteStored.
void TVariableList::Clear()
{
    FList.Clear();
    FValueMustExists = false;
}

void TVariableList::Delete(const QString& name)
{
    const int i = FList.IndexOf(name);
    if (i < 0)
        return;
    // The store gets the item's own spelling, since the name asked for may differ in letter case.
    // It is called before the removal, so if it throws the item stays in the list.
    DeleteStored(FList.Item(i)->SName());
    FList.Remove(i);
}

void TVariableList::DeleteItems(const QString& names, QChar separator)
{
    for (const QString& n : names.trimmed().split(separator, Qt::SkipEmptyParts))
        Delete(n);
}

// Merges rather than replaces: items missing from the source stay as they are, and an empty source
// item empties the one here. Type and bytes are copied without conversion.
void TVariableList::Assign(const TVariableList& source)
{
    if (&source == this)
        return;
    for (int i = 0; i < source.Count(); ++i) {
        const TData* s = source.Item(i);
        TData* d = FList.Find(s->SName());
        if (!d) {
            if (FValueMustExists)
                continue;
            d = FList.Add(s->SName());
        }
        // The receiver keeps the spelling of its own name.
        d->SetData(s->SType(), s->SData());
    }
}

// The getters by name throw for an unknown name, but an empty item gives the neutral value: false,
// 0 or empty text.
bool TVariableList::GetBool(const QString& name) const { return FList.GetItemByName(name)->GetAsBoolean(); }
qint32 TVariableList::GetInt(const QString& name) const { return FList.GetItemByName(name)->GetAsInteger(); }
double TVariableList::GetDouble(const QString& name) const { return FList.GetItemByName(name)->GetAsDouble(); }
QDateTime TVariableList::GetDateTime(const QString& name) const
{
    return FList.GetItemByName(name)->GetAsQDateTime();
}
double TVariableList::GetDateTimeDays(const QString& name) const
{
    return FList.GetItemByName(name)->GetAsDateTime();
}
QString TVariableList::GetStr(const QString& name) const { return FList.GetItemByName(name)->GetAsString(); }
bool TVariableList::IsEmpty(const QString& name) const { return FList.GetItemByName(name)->IsEmpty(); }

void TVariableList::SetBool(const QString& name, bool value) { AddItemIfDoesntExists(name)->SetBoolean(value); }
void TVariableList::SetInt(const QString& name, qint32 value) { AddItemIfDoesntExists(name)->SetInteger(value); }
void TVariableList::SetDouble(const QString& name, double value) { AddItemIfDoesntExists(name)->SetDouble(value); }
void TVariableList::SetDateTime(const QString& name, const QDateTime& value)
{
    AddItemIfDoesntExists(name)->SetDateTime(value);
}
void TVariableList::SetDateTimeDays(const QString& name, double days)
{
    AddItemIfDoesntExists(name)->SetDateTime(days);
}
void TVariableList::SetStr(const QString& name, const QString& value) { AddItemIfDoesntExists(name)->SetString(value); }

// Returns the stored bytes of whatever type the item has, without conversion: an integer 258 with
// maxSize 2 gives 02 01. A negative maxSize means no limit.
QByteArray TVariableList::GetBinary(const QString& name, int maxSize) const
{
    const TData* d = FList.GetItemByName(name);
    if (d->IsEmpty())
        return {};
    if (maxSize >= 0 && d->SSize() > maxSize)
        return d->SData().left(maxSize);
    return d->SData();
}

void TVariableList::SetBinary(const QString& name, const QByteArray& value)
{
    AddItemIfDoesntExists(name)->SetBinary(value);
}

// Reading clears the mark that SaveOnDestroy also looks at, so a caller that gets true has to do
// the saving itself.
bool TVariableList::NeedSave()
{
    const bool r = FList.FChanged;
    FList.FChanged = false;
    return r;
}

// Names are written as they are, so they must be valid XML element names. Only strings are
// escaped, because the other text forms contain no markup characters.
QString TVariableList::FormatAsXml(const QString& Intend) const
{
    QString out;
    for (int i = 0; i < Count(); ++i) {
        const TData* d = Item(i);
        QString value;
        switch (d->SType()) {
        case stEmpty: break;
        case stString: value = XmlEscapeNoQuotes(d->GetAsString()); break;
        default: value = d->GetAsString(); break;
        }
        out += Intend + QLatin1Char('<') + d->SName() + QStringLiteral(" type=\"") + typeName(d->SType()) +
               QStringLiteral("\">") + value + QStringLiteral("</") + d->SName() + QStringLiteral(">\r\n");
    }
    return out;
}

// Builds the same lines as FormatAsXml without an intermediate QString, so a change of format has
// to be made in both. Existing content of out is kept.
void TVariableList::AppendXml(QByteArray& out, QByteArrayView indent) const
{
    for (int i = 0; i < Count(); ++i) {
        const TData* d = Item(i);
        out += indent;
        out += '<';
        XmlOut::Text(out, d->SName());
        out += " type=\"";
        XmlOut::Int(out, static_cast<int>(d->SType()));
        out += "\">";
        switch (d->SType()) {
        case stEmpty: break;
        case stString: XmlOut::EscapedNoQuotes(out, d->GetAsString()); break;
        default: XmlOut::Text(out, d->GetAsString()); break;
        }
        out += "</";
        XmlOut::Text(out, d->SName());
        out += ">\r\n";
    }
}

void TVariableList::WriteAsXml(QIODevice* stream, const QString& Intend) const
{
    const QString text = FormatAsXml(Intend);
    QByteArray b(text.size() * 2, Qt::Uninitialized);
    qToLittleEndian<quint16>(text.utf16(), text.size(), b.data());
    stream->write(b);
}

// The name is looked up first, so an unknown element is skipped even if its type is unreadable.
bool TVariableList::SetFromXml(const QString& name, const QString& typeAttr, const QString& text)
{
    TData* d = FList.Find(name);
    if (!d)
        return false;
    bool ok = false;
    const int t = typeAttr.trimmed().toInt(&ok);
    // A missing attribute arrives as empty text, fails the number conversion and throws. The range
    // is checked before the cast, so only declared types reach SetFromString.
    if (!ok || t < stEmpty || t > stDateTime)
        throw KvError(QStringLiteral("TData.SetFromString: Nieprawidłowy typ zmiennej: ") + quoted(name));
    d->SetFromString(static_cast<TDataType>(t), text);
    return true;
}

void TVariableList::ReadFromXml(TXmlParser& parser, const QString& endTag)
{
    // Shared by the two callbacks below: the first notes the attribute, the second uses it
    // together with the text. An element reported as empty leaves its item's present value alone.
    QString type;
    ScanElements(
        parser, {endTag},
        [&type](TXmlParser& p, const QString&) {
            type = p.Attr(QStringLiteral("type"));
            return false;
        },
        [this, &type](const QString& name, const QString& text, bool empty) {
            if (!empty)
                SetFromXml(name, type, text);
        });
}
