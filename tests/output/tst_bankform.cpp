/*
 * Checks the binary bank form made from an invoice: its field order and encoding, its title, and
 * how it is saved to a folder. Each test builds a fresh document with invoice(), changes it where
 * needed and passes it to BankFormBytes, BankFormTitle or WriteBankForm. Reader walks the bytes
 * with one forward cursor, so fields() has to ask for the fields in exactly the order they lie in
 * the file.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "document/podmiot.h"
#include "document/towar.h"
#include "output/bankform.h"
#include "support/layoutsupport.h"

namespace {

// Reads the file back field by field.
class Reader {
public:
    explicit Reader(const QByteArray& b) : m_b(b) {}
    template <typename T>
    T integer()
    {
        // Checked before every read, so a form that ends early raises KvError instead of being
        // read past its end.
        if (m_pos + qsizetype(sizeof(T)) > m_b.size())
            throw KvError(QStringLiteral("short"));
        const T v = qFromLittleEndian<T>(m_b.constData() + m_pos);
        m_pos += sizeof(T);
        return v;
    }
    QString text()
    {
        // A text is a 32-bit count of UTF-16 units, then the units. A count of zero or less gives
        // an empty string, and too large a count ends in KvError from integer().
        const qint32 n = integer<qint32>();
        QString s;
        for (qint32 i = 0; i < n; ++i)
            s += QChar(integer<quint16>());
        return s;
    }
    bool atEnd() const { return m_pos == m_b.size(); }

private:
    QByteArray m_b;
    qsizetype m_pos = 0;
};

std::unique_ptr<TDokLoader> invoice()
{
    auto l = std::make_unique<TDokLoader>();
    l->OpenNew(30);
    TDokSprzedazy& d = *l->Dok();
    d.SetOdCenBrutto(true);
    d.Towary().NewTowar(QString(), QStringLiteral("Usługa"), QString(), QString(), QStringLiteral("szt."), QString(),
                        QString(), -1, 1, Money::parse(QStringLiteral("123.45")), true, true, 0,
                        Money::parse(QStringLiteral("0.23")), Money(), 0, Money(), QString(), QString(), QDate(),
                        Money(), false);
    // The tab, the run of spaces and the trailing space have to be squeezed: fields() expects
    // "Firma Jana Nowaka".
    d.Sprzedawca().SetName(QStringLiteral("Firma\tJana   Nowaka "));
    d.Sprzedawca().SetAddress(QStringLiteral("ul. Długa 1\r\n00-001 Warszawa"));
    d.Nabywca().SetName(QStringLiteral("Klient"));
    d.Nabywca().SetAddress(QStringLiteral("Rynek 5\r\n30-001 Kraków"));
    d.SetKontoBankowe(QStringLiteral("12 1020 3541 0000 5502 0123 4567"));
    d.SetNumer(QStringLiteral("FV/7/2026"));
    d.SetIDHard(7);
    return l;
}

} // namespace

class TestBankForm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InitLayoutTests(); }

    void fields()
    {
        auto l = invoice();
        const QByteArray bytes = BankFormBytes(*l->Dok());
        Reader r(bytes);
        QCOMPARE(r.integer<quint16>(), quint16(5));
        QCOMPARE(r.integer<quint16>(), quint16(7));
        QCOMPARE(r.integer<qint64>(), qint64(1234500)); // 123.45 in 1/10000
        QCOMPARE(r.integer<quint8>(), quint8(0));
        QCOMPARE(r.integer<quint8>(), quint8(1));
        // The joined field keeps the name on its own line and turns the break inside the address
        // into a space, while the fields that hold an address alone keep its CR LF. The text has 6
        // + 2 + 21 = 29 units, the 1d in the byte dump at the end.
        QCOMPARE(r.text(), QStringLiteral("Klient\r\nRynek 5 30-001 Kraków"));
        QCOMPARE(r.text(), QString());
        QCOMPARE(r.text(), QString());
        QCOMPARE(r.text(), QStringLiteral("Firma Jana Nowaka\r\nul. Długa 1 00-001 Warszawa"));
        QCOMPARE(r.text(), QStringLiteral("12 1020 3541 0000 5502 0123 4567"));
        QCOMPARE(r.text(), QStringLiteral("Faktura FV/7/2026"));
        QCOMPARE(r.text(), QString());
        QCOMPARE(r.text(), QStringLiteral("ul. Długa 1\r\n00-001 Warszawa"));
        QCOMPARE(r.text(), QString());
        QCOMPARE(r.text(), QString());
        QCOMPARE(r.text(), QStringLiteral("Rynek 5\r\n30-001 Kraków"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(r.text(), QString());
        QCOMPARE(r.integer<quint16>(), quint16(0));
        QCOMPARE(r.integer<quint8>(), quint8(0));
        QCOMPARE(r.integer<quint16>(), quint16(0));
        QCOMPARE(r.text(), QString());
        QCOMPARE(r.text(), QString());
        QCOMPARE(r.integer<qint32>(), 0);
        QCOMPARE(r.integer<qint32>(), 22762);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(r.text(), QString());
        // Catches extra bytes after the last field, which the reads above would not notice.
        QVERIFY(r.atEnd());
        // The start of the file byte for byte: 5, 7, the amount, 0, 1, the buyer's text length.
        QCOMPARE(bytes.left(18).toHex(' '),
                 QByteArray("05 00 07 00 44 d6 12 00 00 00 00 00 00 01 1d 00 00 00"));
    }

    void titleOfUnissued()
    {
        auto l = invoice();
        // An id of -1 marks the invoice as not issued, so its number FV/7/2026 does not show in
        // the title. Once a file name is set, its last part is used without the folders.
        l->Dok()->SetIDHard(-1);
        QCOMPARE(BankFormTitle(*l->Dok()), QStringLiteral("Nowa faktura"));
        l->Dok()->ChangeFileName(QStringLiteral("/home/jan/dokumenty/faktura-marzec.kv2"));
        QCOMPARE(BankFormTitle(*l->Dok()), QStringLiteral("faktura-marzec.kv2"));
    }

    void writesSafeUniqueNames()
    {
        QTemporaryDir dir;
        auto l = invoice();
        const QString first = WriteBankForm(*l->Dok(), dir.path());
        QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("FV-7-2026.bnk"));
        // The same invoice goes to the same folder again. The first file must survive under its
        // own name, and its contents are compared after this second write.
        const QString second = WriteBankForm(*l->Dok(), dir.path());
        QVERIFY(second != first);
        QCOMPARE(QFileInfo(second).dir(), QDir(dir.path()));
        QFile f(first);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), BankFormBytes(*l->Dok()));
        // A number that looks like a path stays inside the folder.
        l->Dok()->SetNumer(QStringLiteral("../../etc/x"));
        const QString third = WriteBankForm(*l->Dok(), dir.path());
        QCOMPARE(QFileInfo(third).dir(), QDir(dir.path()));
    }

    void unwritableFolder()
    {
        auto l = invoice();
        try {
            WriteBankForm(*l->Dok(), QStringLiteral("/nonexistent-folder-kv"));
            QFAIL("no error");
        } catch (const KvError& e) {
            // Only the start is compared, up to the slash after the folder, so the generated file
            // name is left open.
            QVERIFY(e.message().startsWith(QStringLiteral("Nie możma zapisać pliku: /nonexistent-folder-kv/")));
        }
    }
};

QTEST_MAIN(TestBankForm)
#include "tst_bankform.moc"
