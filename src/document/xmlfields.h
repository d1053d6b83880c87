#pragma once

#include <optional>
#include <span>
#include <type_traits>
#include <variant>

#include <QDate>
#include <QString>
#include <QStringView>

#include "document/money.h"
#include "document/xmlout.h"
#include "document/xmlparser.h"
#include "document/xmlvalues.h"

// How an element's character data is read: text as it stands or trimmed; a number or date
// as written, or with blank text as zero (the zero date).
enum class XmlRead { Raw, Trimmed, BlankIsZero };

// One simple element of a class's part of the document file, named once: the table of a class
// lists its elements in file order and drives both the writer and the reader. Elements with
// attributes, children or their own reading rules stay with the class's code.
template <class T>
struct XmlField {
    using Member = std::variant<QString T::*, bool T::*, int T::*, double T::*, Money T::*, QDate T::*>;

    const char* element;
    Member member;
    int places = 4;                       // decimals written for money and double
    XmlRead read = XmlRead::Raw;
    bool (*written)(const T&) = nullptr;  // null: always written
    bool named = false;                   // also a named value of GetValue: the text as it stands
};

template <class T>
using XmlFields = std::span<const XmlField<T>>;

template <class T>
const XmlField<T>* FindXmlField(XmlFields<T> fields, QStringView element)
{
    for (const XmlField<T>& f : fields)
        if (element == QLatin1String(f.element))
            return &f;
    return nullptr;
}

// The named value `name` of a text field flagged `named`; none when the table has no such field.
// Names match as GetValue's own do, case and all.
template <class T>
std::optional<QString> XmlFieldsNamedValue(const T& obj, XmlFields<T> fields, QStringView name)
{
    const XmlField<T>* f = FindXmlField(fields, name);
    if (!f || !f->named)
        return std::nullopt;
    const auto* member = std::get_if<QString T::*>(&f->member);
    if (!member)
        return std::nullopt;
    return obj.**member;
}

// The field's value in its file form, escaped, appended to the file's UTF-8 bytes.
template <class T>
void XmlFieldPut(QByteArray& out, const T& obj, const XmlField<T>& f)
{
    std::visit(
        [&](auto member) {
            const auto& v = obj.*member;
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, QString>)
                XmlOut::Escaped(out, v);
            else if constexpr (std::is_same_v<V, bool>)
                XmlOut::Bool(out, v);
            else if constexpr (std::is_same_v<V, int>)
                XmlOut::Int(out, v);
            else if constexpr (std::is_same_v<V, double>)
                XmlOut::Double(out, v, f.places);
            else if constexpr (std::is_same_v<V, Money>)
                XmlOut::MoneyValue(out, v, f.places);
            else
                XmlOut::Date(out, v);
        },
        f.member);
}

template <class V>
V blankValue()
{
    if constexpr (std::is_same_v<V, QDate>)
        return ZeroDate();
    else
        return V{};
}

// Stores the element's character data in the field; throws KvError on a malformed value.
template <class T>
void XmlFieldRead(T& obj, const XmlField<T>& f, const QString& text)
{
    std::visit(
        [&](auto member) {
            auto& v = obj.*member;
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, QString>)
                v = f.read == XmlRead::Trimmed ? text.trimmed() : text;
            else if (f.read == XmlRead::BlankIsZero && text.trimmed().isEmpty())
                v = blankValue<V>();
            else if constexpr (std::is_same_v<V, bool>)
                v = XmlToBool(text);
            else if constexpr (std::is_same_v<V, int>)
                v = XmlToInt(text);
            else if constexpr (std::is_same_v<V, double>)
                v = XmlToDouble(text);
            else if constexpr (std::is_same_v<V, Money>)
                v = XmlToMoney(text);
            else
                v = XmlToDate(text);
        },
        f.member);
}

// Reads `text` into the field the element names; false when the table has none.
template <class T>
bool XmlFieldsRead(T& obj, XmlFields<T> fields, QStringView element, const QString& text)
{
    const XmlField<T>* f = FindXmlField(fields, element);
    if (!f)
        return false;
    XmlFieldRead(obj, *f, text);
    return true;
}

// Every field the object writes, in table order, as `<element>value</element>` lines under
// `indent`.
template <class T>
void XmlFieldsWrite(QByteArray& out, const T& obj, XmlFields<T> fields, QByteArrayView indent)
{
    for (const XmlField<T>& f : fields) {
        if (f.written && !f.written(obj))
            continue;
        const QByteArrayView name(f.element);
        XmlOut::Open(out, indent, name);
        XmlFieldPut(out, obj, f);
        XmlOut::Close(out, name);
    }
}
