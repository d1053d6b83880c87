/*
 * Moves a document between a file on disk and a TDokLoader. On reading, the file is loaded whole
 * and its bytes, not its extension, choose the loader call, unless the caller asks for the legacy
 * form. On writing, the extension chooses the container, and the finished bytes are handed over in
 * one piece. Failures to open or write reach the caller as KvError.
 */
#include "cli/documentio.h"

#include <QFile>
#include <QFileInfo>

#include "document/dokcontainer.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"

QByteArray ReadWholeFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw KvError(QStringLiteral("Nie można otworzyć pliku \"%1\".").arg(path), f.errorString());
    // The size is checked before readAll, so an oversized file is refused without being loaded.
    if (f.size() > DokContainer::MaxXmlSize * 2)
        throw KvError(QStringLiteral("Plik \"%1\" jest za duży.").arg(path));
    return f.readAll();
}

void OpenDocumentFile(TDokLoader& loader, const QString& path, bool legacy)
{
    const QByteArray bytes = ReadWholeFile(path);
    if (legacy) {
        loader.OpenFromDbfStyleStream(bytes);
        return;
    }
    // A stored database value keeps no file name, as when it is read from the database.
    if (DokContainer::Detect(bytes) == DokContainer::Kind::DbValue)
        loader.OpenFromStream(bytes);
    else
        loader.OpenXml(DokContainer::XmlOfFile(bytes), path);
}

void WriteDocumentFile(TDokLoader& loader, const QString& path, bool includeDtd)
{
    // The lower-cased suffix makes "A.XML" plain XML. For "a.b.kv2" the inner entry is named
    // "a.b.xml", and an extension other than these two, or none, falls to SaveToStream.
    const QString ext = QFileInfo(path).suffix().toLower();
    QByteArray bytes;
    if (ext == QLatin1String("xml"))
        bytes = loader.XmlBytes(includeDtd);
    else if (ext == QLatin1String("kv2"))
        bytes = DokContainer::MakeKv2(loader.XmlBytes(includeDtd), QFileInfo(path).completeBaseName() + QStringLiteral(".xml"));
    else
        bytes = loader.SaveToStream(includeDtd);
    try {
        DokContainer::WriteFileAtomically(path, bytes);
    } catch (const KvError& e) {
        throw KvError(QStringLiteral("Wystąpił błąd podczas zapisywania pliku. Treść błędu:\r\n") + e.message());
    }
}
