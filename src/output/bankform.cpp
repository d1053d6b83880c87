/*
 * Serialises a sales document into the fixed record of a transfer-form program and stores it under
 * a free name. BankFormBytes passes each field through Writer, whose appended bytes are the whole
 * file. Fields carry no tag, so the order and width of the calls are the format itself.
 * WriteBankForm picks the path and removes the file again when writing fails.
 */
#include "output/bankform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include "document/doksprzedazy.h"
#include "document/doktypes.h"
#include "document/kverror.h"
#include "document/podmiot.h"
#include "document/textutils.h"

namespace {

class Writer {
public:
    template <typename T>
    void integer(T v)
    {
        char buf[sizeof(T)];
        qToLittleEndian(v, buf);
        m_bytes.append(buf, sizeof(T));
    }

    void text(const QString& s)
    {
        // "ab" takes eight bytes: 02 00 00 00 61 00 62 00. An empty text still takes its four
        // count bytes.
        integer<qint32>(qint32(s.size()));
        for (QChar c : s)
            integer<quint16>(c.unicode());
    }

    void empty(int count)
    {
        for (int i = 0; i < count; ++i)
            text(QString());
    }

    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

QString party(const TPodmiot& p)
{
    return NormalizeSpaces(p.Name()) + QStringLiteral("\r\n") + NormalizeSpaces(p.Address());
}

} // namespace

QString BankFormTitle(const TDokSprzedazy& dok)
{
    return DokCaption(dok);
}

QByteArray BankFormBytes(const TDokSprzedazy& dok)
{
    Writer w;
    w.integer<quint16>(5);
    w.integer<quint16>(7);
    // The amount goes out in ten-thousandths: 123.45 is written as 1234500.
    w.integer<qint64>(dok.DoZaplaty().raw());
    w.integer<quint8>(0);
    w.integer<quint8>(1);
    w.text(party(dok.Nabywca()));
    w.empty(2);
    w.text(party(dok.Sprzedawca()));
    w.text(dok.KontoBankowe());
    w.text(BankFormTitle(dok));
    w.empty(1);
    w.text(dok.Sprzedawca().Address());
    w.empty(2);
    w.text(dok.Nabywca().Address());
    w.empty(3);
    // Three fields no reader of this file uses; zero rather than whatever memory held.
    w.integer<quint16>(0);
    w.integer<quint8>(0);
    w.integer<quint16>(0);
    w.empty(2);
    w.integer<qint32>(0);
    w.integer<qint32>(22762);
    w.empty(3);
    return w.bytes();
}

QString WriteBankForm(const TDokSprzedazy& dok, const QString& folder)
{
    QString base = SafeFileName(dok.Numer());
    if (base.isEmpty())
        base = QStringLiteral("dokument");
    const QDir dir(folder);
    QString path = dir.filePath(base + QStringLiteral(".bnk"));
    // The first name taken leads to "_2", then "_3" and so on.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1_%2.bnk").arg(base).arg(n));
    QFile f(path);
    // NewOnly makes the open fail if the file appeared after the check above, so nothing is
    // overwritten.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw KvError(QStringLiteral("Nie możma zapisać pliku: ") + path, f.errorString());
    const QByteArray bytes = BankFormBytes(dok);
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        // Read before close(), which resets the error.
        const QString detail = f.errorString();
        f.close();
        f.remove();
        throw KvError(QStringLiteral("Wystąpił błąd podczas zapisywania pliku: ") + path, detail);
    }
    f.close();
    return path;
}
