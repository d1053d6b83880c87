/*
 * Encodes bytes as a QR symbol with libqrencode and paints its modules as pixel squares into a
 * one-bit image.
 */
#include "output/qrcode.h"

#include <memory>

#include <qrencode.h>

#include "document/kverror.h"

QImage QrCodeImage(const QByteArray& text, int scale)
{
    // Version 0 lets the library pick the smallest symbol that holds the data.
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(
        QRcode_encodeData(int(text.size()), reinterpret_cast<const unsigned char*>(text.constData()), 0, QR_ECLEVEL_M),
        QRcode_free);
    if (!code)
        throw KvError(QStringLiteral("Nie udało się utworzyć kodu QR."));
    constexpr int kQuiet = 4;
    scale = std::max(scale, 1);
    // A 21-module symbol at scale 4 gives (21 + 8) * 4 = 116 pixels a side.
    const int modules = code->width + 2 * kQuiet;
    QImage img(modules * scale, modules * scale, QImage::Format_Mono);
    img.setColor(0, qRgb(255, 255, 255));
    img.setColor(1, qRgb(0, 0, 0));
    img.fill(0);
    // Only bit 0 of a module byte is its colour.
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        img.setPixel((x + kQuiet) * scale + dx, (y + kQuiet) * scale + dy, 1);
    return img;
}
