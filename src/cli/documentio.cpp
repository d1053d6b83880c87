#include "cli/documentio.h"

#include <QFile>
#include <QFileInfo>

#include "document/dokcontainer.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"

DocContainerKind DetectContainer(const QByteArray& bytes)
{
    if (bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06"))
        return DocContainerKind::Kv2;
    QByteArray head = bytes.left(64);
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    if (head.trimmed().startsWith('<'))
        return DocContainerKind::Xml;
    return DocContainerKind::DbValue;
}

QByteArray ReadWholeFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw KvError(QStringLiteral("Nie można otworzyć pliku \"%1\".").arg(path), f.errorString());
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
    switch (DetectContainer(bytes)) {
    case DocContainerKind::Kv2:
        loader.OpenXml(DokContainer::ReadKv2(bytes), path);
        break;
    case DocContainerKind::Xml:
        loader.OpenXml(bytes, path);
        break;
    default:
        loader.OpenFromStream(bytes);
        break;
    }
}

void WriteDocumentFile(TDokLoader& loader, const QString& path, bool includeDtd)
{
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
