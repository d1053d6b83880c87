/*
 * Keeps the program's settings record in step with its registry key. One list of name and field
 * pairs drives resetting, reading and writing, and each of the three passes it a visitor that
 * picks the conversion by the field's C++ type. Loading starts from the catalogue defaults, lays
 * the stored values over them, collects values kept under older names into m_legacy, and finally
 * counts the start. Saving depends on the m_keyOpen flag that loading sets, so Load has to run
 * before Save.
 */
#include "storage/settings.h"

#include <cstring>
#include <type_traits>

#include <QtEndian>

#include "document/kverror.h"
#include "document/settingnames.h"
#include "storage/settingscatalogue.h"

namespace {

// The byte order is little-endian on every host, so bytesToDouble reads the values back the same
// way on another machine. The result is 8 * n bytes: the four page margins give 32, a single
// date-time 8.
QByteArray doublesToBytes(const double* v, int n)
{
    // The buffer may start uninitialised because the loop writes all of its n * 8 bytes.
    QByteArray b(n * 8, Qt::Uninitialized);
    for (int i = 0; i < n; ++i) {
        quint64 bits;
        // Copying the bits avoids reading a double through an integer pointer, which C++ aliasing
        // rules forbid.
        std::memcpy(&bits, &v[i], 8);
        qToLittleEndian(bits, b.data() + i * 8);
    }
    return b;
}

// Needs 8 readable bytes at p and does not check for them; the callers compare the size of the
// value first. p may be unaligned, as it can point into the middle of a byte array.
double bytesToDouble(const char* p)
{
    const quint64 bits = qFromLittleEndian<quint64>(p);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

} // namespace

// Only defaults are in place after construction. m_keyOpen is still false, so a Save before the
// first Load writes nothing.
TSettings::TSettings(const QString& iniFile, const QString& key) : m_reg(iniFile)
{
    m_reg.OpenKey(key);
    ResetToDefaults();
}

// The visitor is called with QString, qint32, bool, QDateTime and std::array fields, so it has to
// be a generic callable that handles all five. A live field missing from this list is neither
// reset, loaded nor saved, and a name without a catalogue entry has no default other than the zero
// value of its type.
template <typename F>
void TSettings::forEachField(F&& f)
{
    f("LogoFileName", LogoFileName);
    f("LogoWidth", LogoWidth);
    f("BGFileName", BGFileName);
    f("SignFileName", SignFileName);
    f("AutoAddTowar", AutoAddTowar);
    f("AutoAddKontrahent", AutoAddKontrahent);
    f(Stng::AutoAddOther, AutoAddOther);
    f("DbfRestrInterval", DbfRestrInterval);
    f("DoNotAskForDbfRestructure", DoNotAskForDbfRestructure);
    f("AutoCreateDB", AutoCreateDB);
    f("NotifyIncorrectDBPath", NotifyIncorrectDBPath);
    f("DocTemplate", DocTemplate);
    f("ElementsDist", ElementsDist);
    f("EnvelopePrint", EnvelopePrint);
    f("TranslationLayout", TranslationLayout);
    f("PageNumbering", PageNumbering);
    f("PageHeaderOnFirst", PageHeaderOnFirst);
    f("LinesColor", LinesColor);
    f("HdrFillColor", HdrFillColor);
    f("HdrTextColor", HdrTextColor);
    f("ShowShadows", ShowShadows);
    f("ShadowColor", ShadowColor);
    f("FontName", FontName);
    f("FontCharset", FontCharset);
    f("FontSize", FontSize);
    f("PageMargin", PageMargin);
    f("FrameOverLogo", FrameOverLogo);
    f("RowAlignment", RowAlignment);
    f("SellerOnRight", SellerOnRight);
    f("ReverseCharge", ReverseCharge);
    f("ProceduraMarzy", ProceduraMarzy);
    f("IloscUruchomien", IloscUruchomien);
    f("PierwszeUruchomienie", PierwszeUruchomienie);
    f("DefaultDokPath", DefaultDokPath);
    f("DefaultHtmlPath", DefaultHtmlPath);
    f(Stng::LastNumerId, LastNumerId);
    f("ZamowDoZaplCenaBrutto", ZamowDoZaplCenaBrutto);
    f("DisableCurrencyConvertOneSheet", DisableCurrencyConvertOneSheet);
    f("DisableReports", DisableReports);
    f("DisableDokDelete", DisableDokDelete);
    f("DisableFullDokList", DisableFullDokList);
    f("EnableKZBV_VDZI_XML_Export", EnableKZBV_VDZI_XML_Export);
    f("ReplaceVATUEwithZaliczkowa", ReplaceVATUEwithZaliczkowa);
}

void TSettings::ResetToDefaults()
{
    // A missing entry or one without a default leaves an invalid QVariant, which converts to an
    // empty text, 0 or false. LogoWidth, for example, becomes 50, and the single 15.0 of
    // PageMargin fills all four margins. Date-times ignore the catalogue and become invalid, which
    // Load relies on to notice a first start.
    auto reset = [](const char* name, auto& field) {
        using T = std::decay_t<decltype(field)>;
        const TSettingDef* d = FindSetting(TSettingStore::Program, QLatin1String(name));
        const QVariant v = d && d->HasDefault ? d->Default : QVariant();
        if constexpr (std::is_same_v<T, QString>)
            field = v.toString();
        else if constexpr (std::is_same_v<T, qint32>)
            field = v.toInt();
        else if constexpr (std::is_same_v<T, bool>)
            field = v.toBool();
        else if constexpr (std::is_same_v<T, QDateTime>)
            field = QDateTime();
        else
            field.fill(v.toDouble());
    };
    forEachField(reset);
    // This field is not in forEachField because it must not be written back, so its default is set
    // by hand. The catalogue entry has to stay, as the pointer is used without a null test.
    const TSettingDef* www = FindSetting(TSettingStore::Program, QStringLiteral("ColumnWWWName"));
    ColumnWWWName = www->Default.toString();
    // Without this a repeated Load would keep older values that have since gone from the key.
    m_legacy.Clear();
}

void TSettings::Load()
{
    // Defaults go in first because the reading below leaves a field alone when its value is absent
    // or of the wrong kind or size.
    ResetToDefaults();
    // With an unreadable key the fields stay at their defaults, and the flag stops Save from
    // writing those defaults over the stored values.
    m_keyOpen = m_reg.IsReadable();
    if (m_keyOpen) {
        auto read = [this](const char* n, auto& field) {
            using T = std::decay_t<decltype(field)>;
            const QString name = QLatin1String(n);
            if (!m_reg.ValueExists(name))
                return;
            // A value of an unexpected kind keeps the default.
            try {
                if constexpr (std::is_same_v<T, QString>) {
                    field = m_reg.ReadString(name);
                } else if constexpr (std::is_same_v<T, qint32>) {
                    field = m_reg.ReadInteger(name);
                } else if constexpr (std::is_same_v<T, bool>) {
                    field = m_reg.ReadInteger(name) != 0;
                } else if constexpr (std::is_same_v<T, QDateTime>) {
                    const QByteArray b = m_reg.ReadBinaryData(name);
                    if (b.size() == 8)
                        field = DaysToDateTime(bytesToDouble(b.constData()));
                } else {
                    const QByteArray b = m_reg.ReadBinaryData(name);
                    // The margins are taken all together or not at all: with four fields the value
                    // must have exactly 32 bytes, and 24 bytes would leave all four at their
                    // defaults.
                    if (b.size() == static_cast<qsizetype>(field.size() * 8))
                        for (size_t i = 0; i < field.size(); ++i)
                            field[i] = bytesToDouble(b.constData() + i * 8);
                }
            } catch (const KvError&) {
            }
        };
        forEachField(read);
        if (m_reg.ValueExists(QStringLiteral("ColumnWWWName"))) {
            try {
                ColumnWWWName = m_reg.ReadString(QStringLiteral("ColumnWWWName"));
            } catch (const KvError&) {
            }
        }

        // Values of earlier versions, typed like the database settings they seed.
        for (const TSettingDef& d : SettingsCatalogue()) {
            // Only database settings that name an older registry value are of interest here, such
            // as the one seeded from SellerName.
            if (d.Store != TSettingStore::DbMain || d.From.isEmpty() || !m_reg.ValueExists(d.From))
                continue;
            // The try block covers one value at a time, so a value that cannot be read is skipped
            // and the rest still load.
            try {
                const TRegistry::Kind kind = m_reg.GetDataType(d.From);
                switch (d.Type) {
                case stString:
                    // A number found where a text is expected becomes its decimal digits, 5 giving
                    // "5". The value is filed under its old name, d.From, since
                    // DefineApplicationDbDefaults looks it up by that name.
                    m_legacy.SetStr(d.From, kind == TRegistry::rkDword ? QString::number(m_reg.ReadInteger(d.From))
                                                                       : m_reg.ReadString(d.From));
                    break;
                case stBool: m_legacy.SetBool(d.From, m_reg.ReadInteger(d.From) != 0); break;
                case stInteger: m_legacy.SetInt(d.From, m_reg.ReadInteger(d.From)); break;
                case stDouble: {
                    const QByteArray b = m_reg.ReadBinaryData(d.From);
                    if (b.size() == 8)
                        m_legacy.SetDouble(d.From, bytesToDouble(b.constData()));
                    break;
                }
                default: break;
                }
            } catch (const KvError&) {
            }
        }
        // The oldest versions kept the conversion switch as a number under another name.
        const QString enable = QStringLiteral("EnableCurrencyConvert");
        const QString old = QStringLiteral("CurrencyConvert");
        // This runs after the loop so that a value stored under the newer name wins. A
        // CurrencyConvert of 0 becomes false, any other number true.
        if (!m_legacy.Exists(enable) && m_reg.GetDataType(old) == TRegistry::rkDword)
            m_legacy.SetBool(enable, m_reg.ReadInteger(old) != 0);
    }
    // The date is still invalid when none was stored or the key was unreadable, and the current
    // moment then counts as the first start.
    if (!PierwszeUruchomienie.isValid())
        PierwszeUruchomienie = QDateTime::currentDateTime();
    // The increase reaches the registry only through Save. With 7 stored, Load gives 8, and a
    // second Load without a Save between them gives 8 again.
    ++IloscUruchomien;
}

void TSettings::Save()
{
    if (!m_keyOpen)
        return;
    auto write = [this](const char* n, auto& field) {
        using T = std::decay_t<decltype(field)>;
        const QString name = QLatin1String(n);
        if constexpr (std::is_same_v<T, QString>)
            m_reg.WriteString(name, field);
        else if constexpr (std::is_same_v<T, qint32>)
            m_reg.WriteInteger(name, field);
        else if constexpr (std::is_same_v<T, bool>)
            m_reg.WriteInteger(name, field ? 1 : 0);
        else if constexpr (std::is_same_v<T, QDateTime>) {
            // Converted to a day count first, the same form that Load passes to DaysToDateTime.
            const double days = DateTimeToDays(field);
            m_reg.WriteBinaryData(name, doublesToBytes(&days, 1));
        } else
            m_reg.WriteBinaryData(name, doublesToBytes(field.data(), static_cast<int>(field.size())));
    };
    forEachField(write);
    m_reg.Flush();
}
