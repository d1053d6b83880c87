#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

class Money;
class QDate;

// Appending the document file's values straight to its UTF-8 bytes: the same text the QString
// forms of xmlvalues.h give, encoded as QString::toUtf8 encodes it, without building strings.
namespace XmlOut {

// The text in UTF-8, as it stands.
void Text(QByteArray& out, QStringView text);
// & < > and " as entities (XmlEscape).
void Escaped(QByteArray& out, QStringView text);
// & < > as entities (XmlEscapeNoQuotes).
void EscapedNoQuotes(QByteArray& out, QStringView text);

inline void Bool(QByteArray& out, bool v)
{
    out += v ? '1' : '0';
}
void Int(QByteArray& out, long long v);
// MoneyToXml, DoubleToXml and DateToXml.
void MoneyValue(QByteArray& out, const Money& v, int decimals = 4);
void Double(QByteArray& out, double v, int decimals = 4);
void Date(QByteArray& out, const QDate& d);

// `<name>`, `</name>\r\n`.
inline void Open(QByteArray& out, QByteArrayView indent, QByteArrayView name)
{
    out += indent;
    out += '<';
    out += name;
    out += '>';
}
inline void Close(QByteArray& out, QByteArrayView name)
{
    out += "</";
    out += name;
    out += ">\r\n";
}

} // namespace XmlOut
