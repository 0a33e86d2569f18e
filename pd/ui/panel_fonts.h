#pragma once
// The face of the message grid and the analysis tree: Cambria 15 px, or the closest face the
// system has (a metric twin first, then narrow serif faces, so the designed column widths still
// hold their texts).
#include <QFont>

namespace tq {

inline QFont CambriaFont(int pixelSize) {
    QFont font;
    font.setFamilies({QStringLiteral("Cambria"), QStringLiteral("Caladea"),
                      QStringLiteral("Liberation Serif"), QStringLiteral("Times New Roman"),
                      QStringLiteral("Nimbus Roman"), QStringLiteral("DejaVu Serif Condensed")});
    font.setPixelSize(pixelSize);
    return font;
}

}  // namespace tq
