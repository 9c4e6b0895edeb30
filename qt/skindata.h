#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRect>
#include <QString>

#include "skinlook.h"

// The skin for the Qt window: the shared description of the frame's look, with the pictures it
// names as pixmaps. A picture that is missing or unusable is drawn here instead, so the frame
// is always complete.
struct TSkinData : TSkinLook {
    // Reads skin.ini (a file or one of the program's resources) and the pictures beside it.
    static TSkinData Load(const QString& iniPath);

    // The glyph alone, 16 x 16, for menu items.
    QIcon GlyphIcon(Glyph glyph) const;

    QPixmap ActiveCaption;
    QPixmap InactiveCaption;
    QPixmap Buttons;
};

QColor ToQColor(TSkinColor color);
QRect ToQRect(TSkinRect rect);
