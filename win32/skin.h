#pragma once

#include <windows.h>

#include "skinlook.h"

// The skin for the native window: the shared description of the frame's look, with the
// pictures it names as premultiplied GDI bitmaps from the program's resources. A picture that is
// missing or unusable is drawn here instead, so the frame is always complete.
struct TSkin : TSkinLook {
    // A picture with its alpha, premultiplied, ready for AlphaBlend.
    struct Picture {
        HBITMAP Bitmap = nullptr;
        int Width = 0;
        int Height = 0;
        explicit operator bool() const { return Bitmap != nullptr; }
    };

    // Reads the skin's description and pictures from the program's resources.
    static TSkin Load(HINSTANCE instance);

    TSkin() = default;
    TSkin(TSkin&& other) noexcept;
    TSkin& operator=(TSkin&& other) noexcept;
    TSkin(const TSkin&) = delete;
    TSkin& operator=(const TSkin&) = delete;
    ~TSkin();

    Picture ActiveCaption;
    Picture InactiveCaption;
    Picture Buttons;

  private:
    void ReleasePictures();
};

COLORREF ToColorRef(TSkinColor color);
RECT ToRect(TSkinRect rect);

// Draws part of a picture, stretched into target, with its alpha.
void DrawPicture(HDC dc, const TSkin::Picture& picture, const RECT& source, const RECT& target);
