/*
 * Unpacks a colour stored as one integer into a QColor.
 */
#include "output/layoutsettings.h"

QColor TLayoutSettings::toColor(int stored)
{
    // For example, 12511194 gives red 218, green 231, blue 190; the top byte is ignored.
    const auto v = static_cast<quint32>(stored);
    return QColor(int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff));
}
