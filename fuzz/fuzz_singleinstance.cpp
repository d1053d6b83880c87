// libFuzzer target: any bytes arriving on the single-instance socket. Decoding must stay within
// the input, and whatever it accepts must be exactly what Encode writes for the result.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QStringList>

#include "app/shell/singleinstance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    bool ok = false;
    const QStringList args = TSingleInstance::Decode(bytes, &ok);
    if (ok && TSingleInstance::Encode(args) != bytes)
        abort();
    return 0;
}
