#pragma once

#include <windows.h>

#include <array>
#include <string>

// The frame's look, from the same skin.ini and pictures as the Linux window: metrics, colours
// and bitmaps. Every value has a built-in default, so a skin that leaves a key out still gives
// a complete frame.
struct TSkin {
    enum ButtonState { Normal, Hover, Pressed, Disabled, ButtonStateCount };
    enum Glyph { Blank, Minimize, Maximize, Restore, RollUp, RollDown, Close, GlyphCount };

    struct BorderColors {
        COLORREF Outer;
        COLORREF Fill;
        COLORREF Inner;
    };

    // A picture with its alpha, premultiplied, ready for AlphaBlend.
    struct Picture {
        HBITMAP Bitmap = nullptr;
        int Width = 0;
        int Height = 0;
        explicit operator bool() const { return Bitmap != nullptr; }
    };

    // Reads the skin's description and pictures from the program's resources.
    static TSkin Load(HINSTANCE instance);
    // Reads the description from the text of an INI file; pictures come from instance.
    static TSkin Parse(const std::string& ini, HINSTANCE instance);

    TSkin() = default;
    TSkin(TSkin&& other) noexcept;
    TSkin& operator=(TSkin&& other) noexcept;
    TSkin(const TSkin&) = delete;
    TSkin& operator=(const TSkin&) = delete;
    ~TSkin();

    // Where a button's picture for this glyph and state lies in Buttons.
    RECT ButtonSource(Glyph glyph, ButtonState state) const;

    bool Loaded = false;  // false: the description was missing and the built-in look is in use

    int BorderWidth = 4;
    int CornerGrip = 16;
    BorderColors ActiveBorder{RGB(0x3f, 0x66, 0x45), RGB(0xc6, 0xd8, 0xc2), RGB(0x8f, 0xab, 0x8a)};
    BorderColors InactiveBorder{RGB(0x9e, 0xa5, 0x9d), RGB(0xdc, 0xdf, 0xdb),
                                RGB(0xbc, 0xc1, 0xbb)};

    int CaptionHeight = 28;
    int TextIndent = 6;
    std::string FontFamily = "Arial";
    int FontPixelSize = 14;
    bool FontBold = true;
    Picture ActiveCaption;
    Picture InactiveCaption;

    Picture Buttons;
    int ButtonWidth = 26;
    int ButtonHeight = 20;
    int ButtonSpacing = 2;
    int ButtonMargin = 4;
    std::array<int, GlyphCount> GlyphRows{0, 1, 2, 3, 4, 5, 6};
    std::array<int, ButtonStateCount> StateColumns{0, 1, 2, 3};
};

// Draws part of a picture, stretched into target, with its alpha.
void DrawPicture(HDC dc, const TSkin::Picture& picture, const RECT& source, const RECT& target);
