#pragma once

#include <memory>
#include <vector>

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

class TpgDataset;

// Named variables of a report and the small helpers the report engine shares: the one
// millimetre-to-device rounding rule, the page-list parser and the font mapping.

enum TpgVarType { vtDBField, vtInternal, vtUser };

struct TpgVariable {
    QString Name;
    TpgVarType Typ = vtUser;
    QString Value;    // the value found last
    QString Field;    // field asked of the dataset
    QString DSetName; // the dataset's name as registered with the report
    TpgDataset* DSet = nullptr; // bound by the report before every layout
};

// Variables in insertion order; names match without regard to letter case.
class TpgVariables {
public:
    // Returns nullptr for an empty name; throws KvError when the name is already registered.
    TpgVariable* Add(const QString& Name, const QString& aDSetName = {}, const QString& aField = {});
    int IndexOf(const QString& Name) const;
    TpgVariable* Find(const QString& Name) const;
    void Delete(int Index);
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    TpgVariable* operator[](int i) const { return m_items.at(size_t(i)).get(); }

private:
    std::vector<std::unique_ptr<TpgVariable>> m_items;
};

// A font as report views describe it. `Name` is the design family (the layouts are written
// for Arial, Tahoma and Verdana); `physical` maps it to an installed metric-compatible family.
struct TpgFont {
    QString Name = QStringLiteral("Arial");
    double Size = 10; // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    QColor Color = Qt::black;

    // The installed font for this design font at its point size. Throws KvError when neither
    // the mapped family nor the fallback is installed, so text is never printed as empty boxes.
    QFont physical() const;
    bool operator==(const TpgFont&) const = default;
};

namespace pgutil {

// Installed family used for a design family: Arial (and Helvetica) -> Liberation Sans,
// Times New Roman -> Liberation Serif, Courier New -> Liberation Mono, any other family that is
// installed stays, everything else (Tahoma, Verdana, ...) -> DejaVu Sans.
QString physicalFamily(const QString& family);

// Throws KvError unless `family` is installed and is what the font system actually resolves to.
void requireFamily(const QString& family);

// mm -> device units at `dpi`, rounded to nearest with ties to even.
int mmToDevice(double mm, double dpi);
// mm as an exact (unrounded) device length.
inline double mmToDeviceF(double mm, double dpi) { return mm * dpi / 25.4; }
inline double deviceToMm(double units, double dpi) { return units * 25.4 / dpi; }

// "1,3", "2-4", " 1 - 3 , 5 ": pages in the order written; a range whose end lies below its
// start adds nothing; empty items are ignored. Only pages 1..lastPage are kept, so a range
// like "1-999999999" costs no more than the report has pages; `named` tells whether the text
// named any page at all, inside the report or not. Throws KvError for an item that is not a
// number.
QList<int> parsePageList(const QString& text, int lastPage, bool* named = nullptr);

} // namespace pgutil
