#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <array>

// The frame's look: metrics, colours and bitmaps. Every value has a built-in default, so a
// skin.ini that is missing or leaves a key out still gives a complete, usable frame.
struct TSkinData {
    enum ButtonState { Normal, Hover, Pressed, Disabled, ButtonStateCount };
    enum Glyph { Blank, Minimize, Maximize, Restore, RollUp, RollDown, Close, GlyphCount };

    struct BorderColors {
        QColor Outer;
        QColor Fill;
        QColor Inner;
    };

    // Reads skin.ini (QSettings INI format) and the bitmaps it names beside it.
    static TSkinData Load(const QString& iniPath);

    // Where a button's picture for this glyph and state lies in Buttons.
    QRect ButtonSource(Glyph glyph, ButtonState state) const;
    // The glyph alone, 16 x 16, for menu items.
    QIcon GlyphIcon(Glyph glyph) const;

    bool Loaded = false;  // false: skin.ini was unreadable and the built-in look is in use

    int BorderWidth = 4;
    int CornerGrip = 16;
    BorderColors ActiveBorder{QColor(0x3f, 0x66, 0x45), QColor(0xc6, 0xd8, 0xc2),
                              QColor(0x8f, 0xab, 0x8a)};
    BorderColors InactiveBorder{QColor(0x9e, 0xa5, 0x9d), QColor(0xdc, 0xdf, 0xdb),
                                QColor(0xbc, 0xc1, 0xbb)};

    int CaptionHeight = 28;
    int TextIndent = 6;
    QString FontFamily = QStringLiteral("Arial");
    int FontPixelSize = 14;
    bool FontBold = true;
    QPixmap ActiveCaption;
    QPixmap InactiveCaption;

    QPixmap Buttons;
    int ButtonWidth = 26;
    int ButtonHeight = 20;
    int ButtonSpacing = 2;
    int ButtonMargin = 4;
    std::array<int, GlyphCount> GlyphRows{0, 1, 2, 3, 4, 5, 6};
    std::array<int, ButtonStateCount> StateColumns{0, 1, 2, 3};
};
