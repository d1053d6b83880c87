#pragma once

#include <functional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class KvError;

// A small pull parser over the UTF-8 bytes of a document file.
//
// It keeps white space, reports one part per Scan() (tags with their attributes, character
// data with entities resolved, comments, processing instructions, the DTD) and lets a reader
// save and restore the scan position, so that every class of a document can rescan the same
// span for its own elements. Malformed input raises KvError; Scan() never loops without
// consuming input.
class TXmlParser {
public:
    enum PartType {
        ptNone,
        ptXmlProlog,
        ptComment,
        ptPI,
        ptDtd,
        ptStartTag,
        ptEmptyTag,
        ptEndTag,
        ptContent,
        ptCData,
    };

    struct Attribute {
        QString name;
        QString value;
    };

    void LoadFromBuffer(const QByteArray& bytes);
    void StartScan();
    // Next part; false at the end of the input.
    bool Scan();

    PartType CurPartType() const { return m_type; }
    const QString& CurName() const { return m_name; }
    // Character data of a content or CDATA part, decoded from UTF-8 with entities resolved.
    const QString& CurContent() const { return m_content; }
    const QList<Attribute>& CurAttr() const { return m_attrs; }
    bool HasAttr(const QString& name) const;
    QString Attr(const QString& name) const;

    bool IsStartTag(const QString& name) const;
    bool IsEndTag(const QString& name) const;

    qsizetype Position() const { return m_pos; }
    void SetPosition(qsizetype pos);
    qsizetype Size() const { return m_data.size(); }
    const QByteArray& Data() const { return m_data; }

    // The next `count` characters from the current position, for error messages.
    QString TextAhead(int count = 100) const;

    // From the start tag just scanned until that element closes, every closing tag must match
    // its opening one: Scan() raises KvError at a closing tag that does not (the position left
    // at that tag). ElementClosed() then tells whether the element was closed before the end of
    // the input, so that a file cut short is not read as a shorter document.
    void CheckNesting();
    bool ElementClosed() const { return m_checkedClosed; }

private:
    [[noreturn]] void fail(const QString& what, qsizetype at);
    QString decodeText(qsizetype from, qsizetype to, bool resolveEntities);
    void parseTag(qsizetype start);
    void checkNesting(qsizetype start);

    QByteArray m_data;
    qsizetype m_pos = 0;
    PartType m_type = ptNone;
    QString m_name;
    QString m_content;
    QList<Attribute> m_attrs;
    bool m_checking = false;
    bool m_checkedClosed = false;
    QStringList m_open;
};

// "Błąd w pliku w pobliżu:" followed by the text ahead of the parser; with `withCause`, the
// underlying message after "Treść błędu:".
KvError XmlReadError(const TXmlParser& parser, const QString& cause, bool withCause);

// Raises `e` as the file-position error of a document reader; an error that already is one
// (from a nested line, party or position) goes on unchanged.
[[noreturn]] void RethrowAsReadError(const TXmlParser& parser, const KvError& e);

// The one element scan of every reader. From the parser's position, offers each start tag to
// `start` (which may read that element's whole content itself and answer true) and hands each
// other element's character data to `end` at its closing or empty tag: a null string for an
// element with no text of its own, and `empty` set for an empty tag. Returns after the closing
// (or empty) tag of one of `ends`; with no `ends`, at the end of the input. Throws KvError when
// the input ends before one of `ends`.
using XmlStartFn = std::function<bool(TXmlParser& parser, const QString& name)>;
using XmlEndFn = std::function<void(const QString& name, const QString& text, bool empty)>;
void ScanElements(TXmlParser& parser, const QStringList& ends, const XmlStartFn& start, const XmlEndFn& end);

// Scans the children of the element just opened, up to the closing (or empty) tag of one of
// `ends`, and hands each child's character data to `take` at its end: a null string for an
// element with none, so that a reader can keep its default there. Throws KvError when the
// input ends first.
void ScanChildElements(TXmlParser& parser, const QStringList& ends,
                       const std::function<void(const QString& name, const QString& text)>& take);

// One element directly under the document element: two spaces, the element, CR LF.
QString XmlLine2(const QString& name, const QString& value);
