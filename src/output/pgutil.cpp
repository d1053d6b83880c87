/*
 * Keeps a report's list of named variables and turns millimetres, page-list text and design fonts
 * into what printing needs. Variables are looked up by a linear, case-insensitive search, which
 * Add uses to refuse duplicates and Find uses to reach an item. For fonts, TpgFont::physical first
 * asks physicalFamily for a substitute name, then has requireFamily prove that the name resolves
 * to an installed family, and only then builds the QFont. The font helpers remember their lookups
 * in function-level static tables that last as long as the process.
 */
#include "output/pgutil.h"

#include <cmath>

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHash>

#include "document/kverror.h"

TpgVariable* TpgVariables::Add(const QString& Name, const QString& aDSetName, const QString& aField)
{
    if (Name.isEmpty())
        return nullptr;
    if (IndexOf(Name) >= 0)
        throw KvError(QStringLiteral("Variable already exists: \"%1\"").arg(Name));
    auto v = std::make_unique<TpgVariable>();
    v->Name = Name;
    if (!aDSetName.isEmpty()) {
        v->Typ = vtDBField;
        v->DSetName = aDSetName;
        // A dataset variable without a field name reads the field called like itself: Add("Total",
        // "Orders") asks Orders for Total. A user variable keeps aField as given, even when empty.
        v->Field = aField.isEmpty() ? Name : aField;
    } else {
        v->Typ = vtUser;
        v->Field = aField;
    }
    m_items.push_back(std::move(v));
    // The list keeps ownership. Each variable is allocated separately, so this pointer survives
    // growth of the vector and ends only with Delete, Clear or the list itself.
    return m_items.back().get();
}

int TpgVariables::IndexOf(const QString& Name) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (QString::compare(m_items[i]->Name, Name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

TpgVariable* TpgVariables::Find(const QString& Name) const
{
    const int i = IndexOf(Name);
    return i < 0 ? nullptr : m_items[size_t(i)].get();
}

void TpgVariables::Delete(int Index)
{
    // An index out of range, such as the -1 IndexOf gives for an unknown name, is ignored. Later
    // items move down by one, so stored indexes go stale.
    if (Index >= 0 && Index < Count())
        m_items.erase(m_items.begin() + Index);
}

namespace pgutil {

namespace {

const QString kFallbackFamily = QStringLiteral("DejaVu Sans");

bool familyInstalled(const QString& family)
{
    static QHash<QString, bool> cache;
    const QString key = family.toLower();
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    // The font list is searched once per lower-cased name; both outcomes are cached, so a family
    // installed while the program runs is not noticed after a failed lookup.
    const QStringList families = QFontDatabase::families();
    bool found = false;
    for (const QString& f : families) {
        if (QString::compare(f, family, Qt::CaseInsensitive) == 0) {
            found = true;
            break;
        }
    }
    cache.insert(key, found);
    return found;
}

} // namespace

QString physicalFamily(const QString& family)
{
    static const QHash<QString, QString> map = {
        {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("helvetica"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("tahoma"), kFallbackFamily},
        {QStringLiteral("verdana"), kFallbackFamily},
        {QStringLiteral("ms sans serif"), kFallbackFamily},
    };
    if (!qGuiApp)
        throw KvError(QStringLiteral("Nie można przygotować czcionek wydruku."),
                      QStringLiteral("font lookup needs a QGuiApplication"));
    // Keys of the map are lower case, so the name is trimmed and lowered first: " Arial " finds
    // "arial" and gives Liberation Sans, even where Arial itself is installed.
    const QString key = family.trimmed().toLower();
    auto it = map.constFind(key);
    if (it != map.constEnd())
        return *it;
    if (!key.isEmpty() && familyInstalled(family.trimmed()))
        return family.trimmed();
    return kFallbackFamily;
}

void requireFamily(const QString& family)
{
    static QHash<QString, bool> checked;
    if (checked.value(family))
        return;
    bool ok = familyInstalled(family);
    if (ok) {
        QFont f(family);
        f.setStyleStrategy(QFont::NoFontMerging);
        // Being listed is not enough: QFontInfo tells which family the request really matched, and
        // a substitute counts as missing.
        ok = QString::compare(QFontInfo(f).family(), family, Qt::CaseInsensitive) == 0;
    }
    if (!ok)
        throw KvError(QStringLiteral("Brak czcionki \"%1\" potrzebnej do wydruku. Zainstaluj pakiety "
                                     "fonts-liberation2 i fonts-dejavu-core.")
                          .arg(family),
                      QStringLiteral("font family not installed: %1").arg(family));
    // Only a success is recorded, so a missing family throws again on each call.
    checked.insert(family, true);
}

// 10 mm at 300 dpi is 3000 / 25.4 = 118.11, which gives 118.
int mmToDevice(double mm, double dpi)
{
    // nearbyint rounds in the current mode, which is to nearest with ties to even.
    return int(std::nearbyint(mm * dpi / 25.4));
}

QList<int> parsePageList(const QString& text, int lastPage, bool* named)
{
    if (named)
        *named = false;
    QString s = text;
    s.remove(QLatin1Char(' '));
    QList<int> pages;
    auto toInt = [](const QString& item) {
        bool ok = false;
        const int v = item.toInt(&ok);
        if (!ok)
            throw KvError(QStringLiteral("\"%1\" nie jest poprawnym numerem strony.").arg(item));
        return v;
    };
    const QStringList items = s.split(QLatin1Char(','));
    for (const QString& item : items) {
        if (item.isEmpty())
            continue;
        // The first dash splits the item, and both sides must be numbers: "-3", "3-" and "1-2-3"
        // all throw.
        const int dash = item.indexOf(QLatin1Char('-'));
        if (dash < 0) {
            const int p = toInt(item);
            if (named)
                *named = true;
            if (p >= 1 && p <= lastPage)
                pages << p;
            continue;
        }
        const int first = toInt(item.left(dash));
        const int last = toInt(item.mid(dash + 1));
        if (named && first <= last)
            *named = true;
        // Clamping both ends before the loop bounds the work: "3-9" with lastPage 5 adds 3, 4 and
        // 5. Repeated pages are kept, so "1,1" gives page 1 twice.
        for (int p = std::max(first, 1); p <= std::min(last, lastPage); ++p)
            pages << p;
    }
    return pages;
}

} // namespace pgutil

QFont TpgFont::physical() const
{
    const QString family = pgutil::physicalFamily(Name);
    pgutil::requireFamily(family);
    QFont f(family);
    // QFont accepts only point sizes above zero, so a zero or negative Size becomes 1. Color is
    // not carried over, because a QFont has none.
    f.setPointSizeF(Size > 0 ? Size : 1);
    f.setBold(Bold);
    f.setItalic(Italic);
    f.setUnderline(Underline);
    f.setStrikeOut(StrikeOut);
    // Unhinted outlines scale linearly, so widths measured at the printer's resolution
    // convert cleanly to any other resolution.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}
