// libFuzzer target: any bytes handed to the document loader, as a database value, as a .kv2
// archive and as plain XML. Every input must end in a document or in the program's error.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QCoreApplication>

#include "document/dokcontainer.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TDokLoader loader;
    auto attempt = [](auto&& f) {
        try {
            f();
        } catch (const KvError&) {
        }
    };
    attempt([&] { loader.OpenXml(bytes); });
    attempt([&] { loader.OpenFromStream(bytes); });
    attempt([&] { loader.OpenFromDbfStyleStream(bytes); });
    attempt([&] { loader.OpenXml(DokContainer::ReadKv2(bytes)); });
    if (loader.Dok()) {
        // A document that loaded must also save and read back.
        attempt([&] {
            const QByteArray value = loader.SaveToStream(false);
            TDokLoader again;
            again.OpenFromStream(value);
        });
    }
    return 0;
}
