/*
 * Builds the goods table as CSV text in memory. Goods are read in pages, and the list of price
 * descriptions grows as new ones turn up, so the header can be put together only after the last
 * record. A description's position in that list fixes its column group for every record.
 */
#include "output/goodsexport.h"

#include <QStringEncoder>

#include "document/textutils.h"
#include "masterdata/goods.h"

namespace {

QString field(const QString& text)
{
    return CsvQuote(text, QStringLiteral(";"), QStringLiteral("\r\n"), true);
}

// A missing value gives an empty cell, not 0; 1.5 gives 1,5.
QString number(const std::optional<double>& v)
{
    // Numbers as the database layer renders them: the Polish decimal comma.
    return v ? QString::number(*v, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(',')) : QString();
}

QString amount(Money v)
{
    return v.toString(4, QLatin1Char(','));
}

} // namespace

QByteArray ExportGoodsCsv(QSqlDatabase& db)
{
    QStringList descriptions; // D: the price groups of the whole file
    QStringList records;
    int offset = 0;
    for (;;) {
        // Hidden records belong to the table too.
        const QList<TGoods> page = ReadAllGoods(db, offset, 500);
        QList<int> ids;
        for (const TGoods& g : page)
            ids << g.id;
        const QHash<int, QList<TGoodsPrice>> prices = LoadGoodsPrices(db, ids);
        for (const TGoods& g : page) {
            QStringList groups;
            for (const TGoodsPrice& p : prices.value(g.id)) {
                const QString d = p.opis.trimmed();
                int pos = descriptions.indexOf(d);
                // A record may have several prices with the same description. Each needs its own
                // group, so an occupied one is passed over: with descriptions [A] and two A
                // prices, the first takes group 0, the second finds no other A and adds a second A
                // as group 1.
                while (pos >= 0 && pos < groups.size() && !groups.at(pos).isNull())
                    pos = descriptions.indexOf(d, pos + 1);
                if (pos < 0) {
                    descriptions << d;
                    pos = int(descriptions.size()) - 1;
                }
                // Null strings mark groups this record has no price for. A filled group is never
                // null, as it contains its separators.
                while (groups.size() <= pos)
                    groups << QString();
                groups[pos] = field(amount(p.Brutto())) + QLatin1Char(';') + field(amount(p.Netto())) + QLatin1Char(';') +
                             field(p.waluta);
            }
            QString line = QStringList{field(QString::number(g.id)), field(g.symbol), field(g.nazwa), field(g.pkwiu),
                                       field(number(g.ilosc)), field(number(g.limit)), field(g.jm),
                                       field(g.data.isValid() ? g.data.toString(QStringLiteral("yyyy-MM-dd")) : QString())}
                               .join(QLatin1Char(';'));
            // A gap still takes three empty cells, so later groups stay under their headings.
            for (const QString& s : groups)
                line += QLatin1Char(';') + (s.isNull() ? QStringLiteral(";;") : s);
            records << line;
        }
        // A short page is the last one. With exactly 500 goods a second, empty page is read before
        // the loop ends.
        if (page.size() < 500)
            break;
        offset += 500;
    }
    QString header = QStringLiteral("ID;Symbol;Nazwa;PKWIU;Ilość;Limit;Jednostka miary;Data");
    // The description heads the gross column; the two separators leave the net and currency
    // headings blank.
    for (const QString& d : descriptions)
        header += QLatin1Char(';') + field(d.isEmpty() ? QStringLiteral("brak opisu ceny") : d) + QStringLiteral(";;");
    QString text = header + QStringLiteral("\r\n");
    for (const QString& r : records)
        text += r + QStringLiteral("\r\n");
    // The byte-order mark has to be asked for, as the encoder writes none by default.
    QStringEncoder enc(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
    return enc.encode(text);
}
