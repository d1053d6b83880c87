/*
 * Turns the label files of the seven language indexes into key=value tables and fills the caption
 * set of a document from them. LoadLanguageFiles picks the folder and hands it to
 * TLangTables::load, which decodes and parses each file and lays the user's lines on top;
 * TLabels::LoadLabels then copies the texts out under fixed key lists. The chosen folder and the
 * program's tables are single shared objects created on first use. Files have to be loaded before
 * labels are filled, otherwise the captions come out empty, and a label set keeps its copied texts
 * until it is filled again.
 */
#include "document/lang.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

// Both arrays are indexed by language index and have to stay in step. Document codes repeat:
// indexes 1 and 2 both give "DE", so a document code alone does not tell a bilingual document from
// a single-language one.
const char* const fileCodes[LangCount] = {"PL", "DEPL", "DE", "ENPL", "EN", "FRPL", "FR"};
const char* const docCodes[LangCount] = {"PL", "DE", "DE", "EN", "EN", "FR", "FR"};

bool validIndex(int index)
{
    return index >= 0 && index < LangCount;
}

// A static inside the function exists from the first call on, whatever order other globals are
// built in. The reference lets SetLanguageFolder assign through it.
QString& folderOverride()
{
    static QString folder;
    return folder;
}

// Label files are small; anything far larger is not a label file and is not read whole.
constexpr qint64 MaxLabelFileSize = 4 * 1024 * 1024;

bool readFile(const QString& path, QByteArray* bytes)
{
    QFile f(path);
    // The size is tested before anything is read, so an oversized file costs no memory; exactly 4
    // MiB still passes. On failure *bytes keeps its old content.
    if (!f.open(QIODevice::ReadOnly) || f.size() > MaxLabelFileSize)
        return false;
    *bytes = f.readAll();
    return true;
}

} // namespace

bool IsBilingual(int index)
{
    return index > 0 && index < LangCount && index % 2 == 1;
}

QString LangCode(int index)
{
    return validIndex(index) ? QString::fromLatin1(docCodes[index]) : QString();
}

QString LangFileCode(int index)
{
    return validIndex(index) ? QString::fromLatin1(fileCodes[index]) : QString();
}

int SingleLanguage(int index)
{
    // 3 gives 4, while 4 stays 4. An index out of range comes back unchanged, which leaves its
    // handling to the table lookup.
    return IsBilingual(index) ? index + 1 : index;
}

// ---- TLangTable -------------------------------------------------------------------------------

QString TLangTable::decode(const QByteArray& bytes)
{
    // The three marks differ in their first byte, so one cannot be taken for another. The mark
    // itself is cut off; left in, it would become part of the first key and that key would not be
    // found.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d.decode(QByteArrayView(bytes).sliced(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringDecoder::Utf16BE);
        return d.decode(QByteArrayView(bytes).sliced(2));
    }
    // Whether this decoder exists depends on the Qt build and the platform. With the Latin-1
    // fallback ASCII keys still match, but Polish letters change: byte 0xB9, "ą" in Windows-1250,
    // reads as "¹".
    QStringDecoder d("windows-1250");
    if (d.isValid())
        return d.decode(bytes);
    return QString::fromLatin1(bytes);
}

TLangTable TLangTable::parse(const QByteArray& bytes)
{
    TLangTable t;
    const QString text = decode(bytes);
    // The lines are views into `text`, so it has to live as long as the loop; what is stored in
    // the table is copied with toString.
    const auto lines = QStringView(text).split(QLatin1Char('\n'));
    for (QStringView line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed().toString();
        if (key.isEmpty())
            continue;
        const QString folded = key.toCaseFolded();
        // QMap::insert would overwrite, so this test is what makes the first of repeated keys win:
        // "Nip=a" followed by "NIP=b" keeps "a".
        if (t.m_items.contains(folded))
            continue;
        t.m_items.insert(folded, Item{key, line.mid(eq + 1).trimmed().toString()});
    }
    return t;
}

// For a key already present only the value changes, so keys() goes on giving the spelling it was
// first stored with.
void TLangTable::setValue(const QString& key, const QString& value)
{
    const QString folded = key.toCaseFolded();
    auto it = m_items.find(folded);
    if (it == m_items.end())
        m_items.insert(folded, Item{key, value});
    else
        it->value = value;
}

QString TLangTable::value(const QString& key) const
{
    const auto it = m_items.constFind(key.toCaseFolded());
    return it == m_items.constEnd() ? QString() : it->value;
}

bool TLangTable::contains(const QString& key) const
{
    return m_items.contains(key.toCaseFolded());
}

QStringList TLangTable::keys() const
{
    QStringList out;
    out.reserve(m_items.size());
    // The map is sorted by folded key, hence the order; it follows character codes, not the Polish
    // alphabet.
    for (const Item& i : m_items)
        out << i.key;
    return out;
}

// ---- TLangTables ------------------------------------------------------------------------------

QStringList TLangTables::load(const QString& folder)
{
    QStringList messages;
    // Counted even if no file can be read, because the old tables are replaced in that case too.
    ++m_generation;
    const QDir dir(folder);
    for (int i = 0; i < LangCount; ++i) {
        const QString name = LangFileCode(i) + QStringLiteral(".lang.txt");

        TLangTable overrides;
        QByteArray bytes;
        const QString userPath = dir.filePath(QStringLiteral("user.") + name);
        // The override file is optional: if it is absent or unreadable, `overrides` stays empty
        // and no message is added.
        if (QFileInfo::exists(userPath) && readFile(userPath, &bytes))
            overrides = TLangTable::parse(bytes);

        const QString path = QDir::toNativeSeparators(QFileInfo(dir.filePath(name)).absoluteFilePath());
        bytes.clear();
        if (readFile(path, &bytes)) {
            m_tables[i] = TLangTable::parse(bytes);
        } else {
            // Texts of an earlier load must go, or the table would mix two folders.
            m_tables[i].clear();
            messages << LanguageFileMissingMessage(path);
        }
        // Runs after the main file on purpose, since parse replaces the whole table. It also runs
        // when the main file was missing, so such a table can still hold the user's keys.
        for (const QString& key : overrides.keys())
            m_tables[i].setValue(key, overrides.value(key));
    }
    return messages;
}

const TLangTable& TLangTables::table(int index) const
{
    return validIndex(index) ? m_tables[index] : m_none;
}

TLangTable& TLangTables::table(int index)
{
    // Counted when the reference is handed out, not when it is written through. On a non-const
    // object even a plain read picks this overload and raises the generation; readers should go
    // through a const reference.
    ++m_generation;
    if (!validIndex(index)) {
        // Emptied first, so that what an earlier caller wrote into this spare table does not reach
        // the next one.
        m_none.clear();
        return m_none;
    }
    return m_tables[index];
}

QString TLangTables::label(int index, const QString& key) const
{
    // label(5, key) reads table 6. An index out of range ends at the empty table and gives an
    // empty text.
    return table(SingleLanguage(index)).value(key);
}

QString LanguageFileMissingMessage(const QString& path)
{
    return QStringLiteral("Nie można załadować pliku językowego: \r\n") + path;
}

TLangTables& LangTables()
{
    static TLangTables tables;
    return tables;
}

QString LanguageFolder()
{
    // The order matters: an explicit folder wins, then the program's folder if it holds the Polish
    // file, then the installed tree. Only PL.lang.txt is probed. If neither place has it, the
    // program's folder is returned, and the messages about missing files name that folder.
    if (!folderOverride().isEmpty())
        return folderOverride();
    const QString appDir = QCoreApplication::applicationDirPath();
    if (QFileInfo::exists(QDir(appDir).filePath(QStringLiteral("PL.lang.txt"))))
        return appDir;
    // With the program in /usr/bin this becomes /usr/share/kalvero2/lang.
    const QString installed = QDir::cleanPath(appDir + QStringLiteral("/../share/kalvero2/lang"));
    if (QFileInfo::exists(QDir(installed).filePath(QStringLiteral("PL.lang.txt"))))
        return installed;
    return appDir;
}

void SetLanguageFolder(const QString& folder)
{
    // Takes effect at the next LoadLanguageFiles; tables already loaded stay as they are.
    folderOverride() = folder;
}

QStringList LoadLanguageFiles()
{
    return LangTables().load(LanguageFolder());
}

// ---- TLabels ----------------------------------------------------------------------------------

const QStringList& TLabels::GeneralKeys()
{
    // The list a key stands in decides its source table: for index 1 "Faktura" is taken from DEPL,
    // but "Razem" from DE. Moving a key to the other list changes the captions of bilingual
    // documents.
    static const QStringList keys = {
        QStringLiteral("Dokument"), QStringLiteral("Kosztorys"), QStringLiteral("Zamowienie"),
        QStringLiteral("Paragon"), QStringLiteral("Faktura"), QStringLiteral("FakturaPF"),
        QStringLiteral("FakturaPFMar"), QStringLiteral("FakturaVat"), QStringLiteral("FakturaMP"),
        QStringLiteral("FakturaMarza"), QStringLiteral("FakturaMarzaMP"), QStringLiteral("FakturaWewn"),
        QStringLiteral("FakturaWewnMP"), QStringLiteral("Rachunek"), QStringLiteral("FakturaKor"),
        QStringLiteral("FakturaKorMP"), QStringLiteral("RachunekKor"), QStringLiteral("NotaKsiegowa"),
        QStringLiteral("NotaKor"), QStringLiteral("UmowaKS"), QStringLiteral("Miejsce"),
        QStringLiteral("DataWyst"), QStringLiteral("DataSprz"), QStringLiteral("DataZakDostawy"),
        QStringLiteral("Waluta"), QStringLiteral("Kurs"), QStringLiteral("TabelaWalut"),
        QStringLiteral("Oryginal"), QStringLiteral("Kopia"), QStringLiteral("Dotyczy"),
        QStringLiteral("Tlumaczenie"), QStringLiteral("Sprzedawca"), QStringLiteral("Nabywca"),
        QStringLiteral("Odbiorca"), QStringLiteral("Nip"), QStringLiteral("Nadawca"),
        QStringLiteral("Adresat"), QStringLiteral("MetodaKasowa"), QStringLiteral("OdwrotneObciaz"),
        QStringLiteral("PmBiuraPodr"), QStringLiteral("PmTowaryUzyw"), QStringLiteral("PmDzielaSztuki"),
        QStringLiteral("PmPrzedmKolekc"), QStringLiteral("SprzedWysylkowa"), QStringLiteral("MechPodzielPlat"),
        QStringLiteral("PowiazNabSprz"), QStringLiteral("Wystawil"), QStringLiteral("Odebral"),
        QStringLiteral("PodpisPiecz"), QStringLiteral("Podpis"), QStringLiteral("Uwagi"),
        QStringLiteral("NumerZamow"), QStringLiteral("Strona"), QStringLiteral("Stopka"),
    };
    return keys;
}

const QStringList& TLabels::TableKeys()
{
    // A new caption has to be listed here or in GeneralKeys; a key found only in the label file is
    // not copied, and get() returns an empty text for it.
    static const QStringList keys = {
        QStringLiteral("TabelaTowarow"), QStringLiteral("Bylo"), QStringLiteral("PowinnoByc"),
        QStringLiteral("Lp"), QStringLiteral("Symbol"), QStringLiteral("Nazwa"),
        QStringLiteral("WZ"), QStringLiteral("PKWIU"), QStringLiteral("JM"),
        QStringLiteral("Ilosc"), QStringLiteral("Rabat"), QStringLiteral("CenaN"),
        QStringLiteral("WartoscN"), QStringLiteral("CenaB"), QStringLiteral("WartoscB"),
        QStringLiteral("CenaNRab"), QStringLiteral("CenaBRab"), QStringLiteral("PodatekVat"),
        QStringLiteral("StawkaVat"), QStringLiteral("KwotaVat"), QStringLiteral("CenaJ"),
        QStringLiteral("CenaJRab"), QStringLiteral("Wartosc"), QStringLiteral("KwotaObc"),
        QStringLiteral("KwotaUzn"), QStringLiteral("Tresc"), QStringLiteral("NKInfo"),
        QStringLiteral("GlownyKsiegowy"), QStringLiteral("Zwoln"), QStringLiteral("NiePodlega"),
        QStringLiteral("WedlugStawki"), QStringLiteral("ObrotNetto"), QStringLiteral("ObrotBrutto"),
        QStringLiteral("Razem"), QStringLiteral("DoZaplaty"), QStringLiteral("DoZaplCenyBrutto"),
        QStringLiteral("PozDoZapl"), QStringLiteral("Slownie"), QStringLiteral("PodsumKorekty"),
        QStringLiteral("Roznica"), QStringLiteral("FormaPl"), QStringLiteral("Zaplacono"),
        QStringLiteral("TerminPl"), QStringLiteral("KontoBankowe"), QStringLiteral("UwagaVATUE"),
        QStringLiteral("DoZwrotu"),
    };
    return keys;
}

void TLabels::LoadLabels(int index)
{
    LoadLabels(index, LangTables());
}

void TLabels::LoadLabels(int index, const TLangTables& tables)
{
    // After this fallback language() reports 0, not the index that was passed.
    if (!validIndex(index))
        index = 0;
    m_language = index;
    m_texts.clear();
    const TLangTable& own = tables.table(index);
    // For 0, 2, 4 and 6 both references are the same table; for 3 `own` is ENPL and `single` is
    // EN. `tables` is const, so these lookups do not raise the generation.
    const TLangTable& single = tables.table(SingleLanguage(index));
    for (const QString& key : GeneralKeys())
        m_texts.insert(key, own.value(key));
    for (const QString& key : TableKeys())
        m_texts.insert(key, single.value(key));
    // The delivery-date caption may be split over two lines in the file.
    m_texts[QStringLiteral("DataZakDostawy")].replace(QLatin1String("\\n"), QLatin1String("\r\n"));
}
