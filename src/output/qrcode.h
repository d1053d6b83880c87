#pragma once

#include <QByteArray>
#include <QImage>

// A QR code (error correction level M, byte mode) as a black-on-white image of `scale` pixels
// per module with the standard quiet zone of four modules. Throws KvError when the text does
// not fit in a QR code.
QImage QrCodeImage(const QByteArray& text, int scale = 4);
