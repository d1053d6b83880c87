#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

// Document languages, the language tables read from the label files and the label set of a
// document.
//
// Language index (the document's `Jezyk`): 0 Polish; 1 German with Polish, 2 German; 3 English
// with Polish, 4 English; 5 French with Polish, 6 French. Each index has its own label file
// "<code>.lang.txt" (PL, DEPL, DE, ENPL, EN, FRPL, FR) beside the program, and may have a user
// override file "user.<code>.lang.txt" whose lines replace or add keys.

inline constexpr int LangCount = 7;

// True for the bilingual indexes 1, 3 and 5.
bool IsBilingual(int index);
// "PL", "DE", "DE", "EN", "EN", "FR", "FR" (the code in document files and translation rows);
// empty for any other index.
QString LangCode(int index);
// The label file code: "PL", "DEPL", "DE", "ENPL", "EN", "FRPL", "FR"; empty for any other index.
QString LangFileCode(int index);
// The single-language index of an index: index + 1 for a bilingual one, else the index itself.
int SingleLanguage(int index);

// One language table: key=value texts. Keys are compared without regard to letter case.
class TLangTable {
public:
    // Text of a label file: UTF-8 or UTF-16 (either byte order) with a byte-order mark,
    // otherwise Windows-1250.
    static QString decode(const QByteArray& bytes);
    // key=value lines of a label file. The key is what stands before the first "=", the value
    // the rest; both are trimmed. Lines without "=" or with an empty key are skipped; of
    // repeated keys the first counts.
    static TLangTable parse(const QByteArray& bytes);

    // Adds the key or replaces its value.
    void setValue(const QString& key, const QString& value);
    // The value, empty when the key is absent.
    QString value(const QString& key) const;
    bool contains(const QString& key) const;
    qsizetype count() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    // Keys as written in the file, ordered without regard to case.
    QStringList keys() const;
    void clear() { m_items.clear(); }

private:
    struct Item {
        QString key;
        QString value;
    };
    QMap<QString, Item> m_items; // by case-folded key
};

// The seven language tables, loaded once at start.
class TLangTables {
public:
    // Reads the label files of every language from `folder`, replacing what was loaded. Each
    // table gets the lines of its user override file on top. Returns one user message per label
    // file that could not be read (that table stays empty, loading goes on).
    QStringList load(const QString& folder);

    // The table of an index; an empty table for an index outside 0..6.
    const TLangTable& table(int index) const;
    TLangTable& table(int index);

    // A key looked up directly in the table of the single language of `index` (index 0 for
    // Polish labels), without the transformations of the label set.
    QString label(int index, const QString& key) const;

    // Grows whenever the tables may have changed (a load, a table handed out for changing):
    // label sets built from the tables know when to build again.
    quint64 generation() const { return m_generation; }

private:
    quint64 m_generation = 0;
    TLangTable m_tables[LangCount];
    TLangTable m_none;
};

// "Nie można załadować pliku językowego: \r\n" and the full path.
QString LanguageFileMissingMessage(const QString& path);

// The program's language tables.
TLangTables& LangTables();

// The folder the label files are read from: the one set by SetLanguageFolder, otherwise the
// program's own folder, or "../share/kalvero2/lang" beside it in an installed tree.
QString LanguageFolder();
// Points the program (or a test) at another folder; an empty text restores the default.
void SetLanguageFolder(const QString& folder);

// Loads the program's language tables from LanguageFolder(). Returns the messages to show,
// one per missing label file, in an error box titled with the program title.
QStringList LoadLanguageFiles();

// The label set of a document: one text per label key for the language in force.
// General captions (titles, parties, dates, signatures...) come from the table of the index
// itself, so a bilingual document gets bilingual captions; table captions (column headings,
// summaries, payment block) come from the table of the single language. A key that is absent
// gives an empty text.
class TLabels {
public:
    TLabels() = default;

    // Fills the set for a language index from the program's tables, or from the given ones.
    // An index outside 0..6 counts as 0.
    void LoadLabels(int index);
    void LoadLabels(int index, const TLangTables& tables);

    // The language the set was last loaded for.
    int language() const { return m_language; }
    // The caption of a key; empty for a key that is not a label key or not in the file.
    QString get(const QString& key) const { return m_texts.value(key); }
    QString operator[](const QString& key) const { return get(key); }

    static const QStringList& GeneralKeys(); // 54 keys
    static const QStringList& TableKeys();   // 45 keys

private:
    int m_language = 0;
    QHash<QString, QString> m_texts;
};
