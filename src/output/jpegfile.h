#pragma once

class QImage;
class QString;

// Writes `image` (RGB32, ARGB32 or Grayscale8; other formats are converted) to `path` as a
// baseline JPEG with optimised Huffman tables, the image's resolution in the JFIF header.
// The encoder reads the 32-bit pixels as they are, with no copy of the picture or its rows.
// Throws KvError with a Polish message.
void WriteJpegFile(const QImage& image, const QString& path, int quality);
