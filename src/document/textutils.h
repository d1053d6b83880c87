#pragma once

#include <QByteArray>
#include <QString>

#include "document/money.h"

// Small text helpers shared by the document model, the exports and the windows.

// Every character with code 1..32 becomes a space, runs of spaces shrink to one, the result is
// trimmed.
QString NormalizeSpaces(const QString& text);

// Joins a sentence to a text: CR LF between them for bilingual documents, ". " otherwise;
// nothing is put in front of the addition when the text is empty.
QString AppendSentence(const QString& text, const QString& addition, bool bilingual);

// The first `count` characters, or the whole text when it is shorter.
QString LeftChars(const QString& text, int count);

// Polish tax number check: an optional "PL" prefix, blanks, "-" and "/" allowed, ten digits with
// the check digit. A text starting with another country's two letters is never a Polish NIP.
bool IsValidNIP(const QString& text);

// "&&" is "&"; "&" with two hexadecimal digits is the character of that code (currency symbols
// kept in the currency table). Anything else is copied as it is.
QString DecodeAmpHex(const QString& text);

// One CSV field: double quotes doubled, every line break (CR LF, LF CR, CR, LF) replaced by
// `lineBreak` (CR LF when empty); with `quote` set, a field holding the separator (";" when
// empty), a double quote or a line break is put between double quotes.
QString CsvQuote(const QString& text, const QString& separator = QString(),
                 const QString& lineBreak = QString(), bool quote = true);

// "//" is "/", "/s" is ";", "/n" is a line break (CR LF); any other slash is kept.
QString DecodeSlashEscapes(const QString& text);

// A text made usable as a file name: "/", "\" and "|" become "-", the other characters that
// file systems refuse (and control characters) become "_", runs of "_" shrink to one. The names
// "." and ".." become "_", so the result never points at a folder.
QString SafeFileName(const QString& text);

// "#rrggbb" in lower case, from a stored colour setting: red in the lowest byte, green in the
// next, blue in the third; higher bits are ignored.
QString ColorToHex(qint64 storedColor);
// The same from the three bytes (each taken modulo 256).
QString ColorToHex(int red, int green, int blue);

// "N B" below 1024 bytes, whole kilobytes "N KB" below 1 MB, else whole megabytes "N MB".
QString SizeToText(qint64 bytes);

// Upper-case hexadecimal pairs separated by single spaces.
QString HexDump(const QByteArray& bytes);

// Polish letters with diacritics replaced by their base letters (both cases).
QString ToAsciiLetters(const QString& text);

// ToAsciiLetters, lower case, only a-z and 0-9 kept (for comparing tax numbers).
QString AlnumKey(const QString& text);

// NormalizeSpaces, then, when longer than `width`, cut at the last blank in the second half of
// the width (or at width - 1 without one) and "..." appended.
QString ShortenText(const QString& text, int width);

// The boolean forms of the document file: yes/true/on/tak/prawda/1 and no/false/off/nie/fałsz/0
// or empty, trimmed, any case; anything else throws KvError.
bool StrToBool(const QString& text);

enum class BoolStyle { Digit = 0, YesNo = 1, TrueFalse = 2, OnOff = 3 };
// "1"/"0", "yes"/"no", "true"/"false", "on"/"off" for styles 0..3; any other style gives digits.
QString BoolToStr(bool value, int style = 0);
inline QString BoolToStr(bool value, BoolStyle style) { return BoolToStr(value, static_cast<int>(style)); }

// A decimal typed with a full stop or a comma as separator, to four places; throws KvError
// when the text is not a number.
Money ParseDecimal(const QString& text);
