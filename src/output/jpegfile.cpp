/*
 * Saves a picture as JPEG through libjpeg. WriteJpegFile brings the image to a pixel layout the
 * encoder can read, opens the file and hands both to encode, which feeds the rows one at a time. A
 * library error jumps back into encode and returns as false with a message; WriteJpegFile then
 * deletes the partial file and throws.
 */
#include "output/jpegfile.h"

#include <csetjmp>
#include <cstdio>

#include <QFile>
#include <QImage>
#include <QSysInfo>

#include <jpeglib.h>

#include "document/kverror.h"
#include "output/pdfwriter.h"

namespace {

struct ErrorMgr {
    // Must stay the first member: the library knows only the address of `pub`, and errorExit casts
    // it back to ErrorMgr.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg does not expect this handler to return, and its default one ends the process. The text
// is formatted before the jump, while the library's error state is still at hand.
void errorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorMgr*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Replaces the default, which prints messages to stderr.
void noOutput(j_common_ptr) {}

// The part between setjmp and the end touches only plain data, so a jump out of the library
// leaves nothing to destroy. On failure returns false with the library's message in `message`.
bool encode(const QImage& img, std::FILE* out, int quality, char* message)
{
    jpeg_compress_struct cinfo;
    ErrorMgr err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.output_message = noOutput;
    err.message[0] = 0;
    // Armed before jpeg_create_compress, since that call can already raise an error.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = JDIMENSION(img.width());
    cinfo.image_height = JDIMENSION(img.height());
    const bool gray = img.format() == QImage::Format_Grayscale8;
    cinfo.input_components = gray ? 1 : 4;
    // QImage keeps 32-bit pixels as 0xAARRGGBB words: B, G, R, A in memory on this platform.
    cinfo.in_color_space = gray ? JCS_GRAYSCALE
                                : (QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB);
    // Needs in_color_space to be set already. It also resets quality, coding and density, so those
    // settings must follow it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.optimize_coding = TRUE;
    cinfo.density_unit = 1; // dots per inch
    // Dots per metre to dots per inch, rounded: 11811 * 0.0254 + 0.5 is about 300.5, giving 300.
    // The field has 16 bits, and an unset resolution of 0 becomes 1.
    cinfo.X_density = UINT16(qBound(1, int(img.dotsPerMeterX() * 0.0254 + 0.5), 65535));
    cinfo.Y_density = UINT16(qBound(1, int(img.dotsPerMeterY() * 0.0254 + 0.5), 65535));
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // constScanLine does not detach the image, which could copy all of it. The cast only
        // satisfies the library's signature; the compressor does not write to the row.
        JSAMPROW row = const_cast<JSAMPROW>(img.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

void WriteJpegFile(const QImage& image, const QString& path, int quality)
{
    const QImage::Format f = image.format();
    const bool direct = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_Grayscale8;
    const QImage img = direct ? image : image.convertToFormat(QImage::Format_RGB32);
    // A failed conversion gives a null image, and so does a null input.
    if (img.isNull())
        throw KvError(TPdfWriter::ErrorPrefix() + QStringLiteral("za mało pamięci na obraz strony."));
    std::FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!out)
        throw KvError(TPdfWriter::ErrorPrefix() + QStringLiteral("nie można zapisać obrazu strony."), path);
    char message[JMSG_LENGTH_MAX] = {};
    const bool ok = encode(img, out, quality, message);
    // Flushed before closing so that a write error still held in the buffer, such as a full disk,
    // is noticed.
    const bool written = std::fflush(out) == 0 && !std::ferror(out);
    std::fclose(out);
    if (!ok || !written) {
        QFile::remove(path);
        throw KvError(TPdfWriter::ErrorPrefix() + QStringLiteral("nie można zapisać obrazu strony."),
                      path + QLatin1Char(' ') + QString::fromLocal8Bit(message));
    }
}
