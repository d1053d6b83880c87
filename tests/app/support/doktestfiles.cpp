/*
 * Opens a fixture in a new loader; an unreadable file yields a loader with nothing loaded, not
 * null.
 */
#include "support/doktestfiles.h"

#include <QFile>

std::unique_ptr<TDokLoader> OpenTestDocument(const char* name)
{
    auto l = std::make_unique<TDokLoader>();
    QFile f(QStringLiteral(KV_TEST_DATA "/documents/") + QLatin1String(name));
    if (f.open(QIODevice::ReadOnly))
        l->OpenXml(f.readAll(), QString());
    return l;
}
