#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// A colour as skin.ini writes it (#rrggbb); each window turns it into its toolkit's own.
struct TSkinColor {
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;
    bool operator==(const TSkinColor&) const = default;
};

// A part of a picture, in pixels from its top left corner.
struct TSkinRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const TSkinRect&) const = default;
};

// The frame's look as skin.ini describes it: metrics, colours and the file names of its
// pictures, for both windows, which load the pictures their own way. Every value has a built-in
// default, so a skin.ini that is missing or leaves a key out still gives a complete frame.
struct TSkinLook {
    enum ButtonState { Normal, Hover, Pressed, Disabled, ButtonStateCount };
    enum Glyph { Blank, Minimize, Maximize, Restore, RollUp, RollDown, Close, GlyphCount };

    struct BorderColors {
        TSkinColor Outer;
        TSkinColor Fill;
        TSkinColor Inner;
        bool operator==(const BorderColors&) const = default;
    };

    // Reads the text of skin.ini; a window that finds no skin.ini passes an empty text.
    // Values that cannot be read keep their defaults, metrics out of range are brought into it.
    static TSkinLook Parse(std::string_view iniText);

    // Where a button's picture for this glyph and state lies in the button strip.
    TSkinRect ButtonSource(Glyph glyph, ButtonState state) const;
    // Whether a strip of this size holds every cell that the rows and columns place.
    bool StripFits(int width, int height) const;
    // The order of a window's own strip, drawn when the skin's cannot be used; forgets the skin's.
    void UsePlainButtons();

    bool Loaded = false;  // false: no description was read and the built-in look is in use

    int BorderWidth = 4;
    int CornerGrip = 16;
    BorderColors ActiveBorder{{0x3f, 0x66, 0x45}, {0xc6, 0xd8, 0xc2}, {0x8f, 0xab, 0x8a}};
    BorderColors InactiveBorder{{0x9e, 0xa5, 0x9d}, {0xdc, 0xdf, 0xdb}, {0xbc, 0xc1, 0xbb}};

    int CaptionHeight = 28;
    int TextIndent = 6;
    std::string FontFamily = "Arial";
    int FontPixelSize = 14;
    bool FontBold = true;
    // The pictures' file names, relative to skin.ini; empty when the skin names none.
    std::string ActiveCaptionPicture;
    std::string InactiveCaptionPicture;

    std::string ButtonsPicture;
    int ButtonWidth = 26;
    int ButtonHeight = 20;
    int ButtonSpacing = 2;
    int ButtonMargin = 4;
    std::array<int, GlyphCount> GlyphRows{0, 1, 2, 3, 4, 5, 6};
    std::array<int, ButtonStateCount> StateColumns{0, 1, 2, 3};
};
