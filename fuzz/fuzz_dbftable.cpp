// libFuzzer target: the dBASE reader of the legacy transfer. The input is a table and its memo
// file: four bytes (little-endian) give the length of the table's bytes, the rest is the memo
// file. Every input must end in values or in the program's error.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <QByteArray>

#include "document/kverror.h"
#include "import/dbftable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    quint32 dbfLength = 0;
    std::memcpy(&dbfLength, data, 4);
    const size_t rest = size - 4;
    const size_t n = dbfLength < rest ? dbfLength : rest;
    const QByteArray dbf(reinterpret_cast<const char*>(data + 4), qsizetype(n));
    const QByteArray memo(reinterpret_cast<const char*>(data + 4 + n), qsizetype(rest - n));
    TDbfTable t;
    try {
        t.OpenBytes(dbf, memo, QStringLiteral("fuzz.dbf"));
    } catch (const KvError&) {
        return 0;
    }
    for (int r = 0; r < t.RecordCount(); ++r) {
        (void)t.IsDeleted(r);
        for (const TDbfField& f : t.Fields()) {
            try {
                (void)t.Text(r, f.Name);
                (void)t.Number(r, f.Name);
                (void)t.Int(r, f.Name);
                (void)t.Bool(r, f.Name);
                (void)t.Date(r, f.Name);
                (void)t.Blob(r, f.Name);
            } catch (const KvError&) {
            }
        }
    }
    return 0;
}
