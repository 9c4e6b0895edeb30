#include "skin.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "resourceids.h"

namespace {

// The description of top-down 32-bit pixels, a row after another from the top.
BITMAPINFO TopDown32(int width, int height) {
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    return format;
}

// A top-down 32-bit copy of a bitmap's pixels.
std::vector<std::uint32_t> Pixels(HBITMAP bitmap, int& width, int& height) {
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    width = info.bmWidth;
    height = info.bmHeight;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    BITMAPINFO format = TopDown32(width, height);
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), &format, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// A premultiplied 32-bit section from colours and their alpha (0xAARRGGBB, any alpha byte
// already in them is replaced).
TSkin::Picture MakePicture(int width, int height, const std::vector<std::uint32_t>& colours,
                           const std::vector<std::uint32_t>* alpha) {
    BITMAPINFO format = TopDown32(width, height);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section)
        return {};
    auto* out = static_cast<std::uint32_t*>(bits);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const std::uint32_t a = alpha ? ((*alpha)[i] & 0xff) : 0xff;  // blue of a grey = its level
        const std::uint32_t c = colours[i];
        const auto scaled = [a](std::uint32_t channel) { return channel * a / 255; };
        out[i] = (a << 24) | (scaled((c >> 16) & 0xff) << 16) | (scaled((c >> 8) & 0xff) << 8) |
                 scaled(c & 0xff);
    }
    return {section, width, height};
}

// The picture skin.ini names, with the alpha the build took out of it beside it; the resources
// are named by the file's name without ".png" (win32/pictures.cmake).
TSkin::Picture LoadPicture(HINSTANCE instance, const std::string& fileName) {
    const std::size_t stem = fileName.size() - std::min<std::size_t>(fileName.size(), 4);
    if (stem == 0 || lstrcmpiA(fileName.c_str() + stem, ".png") != 0)
        return {};
    const std::string name = fileName.substr(0, stem);
    const auto load = [instance](const std::string& resource) {
        return static_cast<HBITMAP>(
            LoadImageA(instance, resource.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    };
    HBITMAP colour = load(name);
    if (!colour)
        return {};
    int width = 0;
    int height = 0;
    const std::vector<std::uint32_t> colours = Pixels(colour, width, height);
    DeleteObject(colour);
    std::vector<std::uint32_t> alpha;
    if (HBITMAP mask = load(name + "_alpha")) {
        int maskWidth = 0;
        int maskHeight = 0;
        alpha = Pixels(mask, maskWidth, maskHeight);
        DeleteObject(mask);
        if (maskWidth != width || maskHeight != height)
            alpha.clear();
    }
    return MakePicture(width, height, colours, alpha.empty() ? nullptr : &alpha);
}

TSkin::Picture PlainCaption(const TSkin::BorderColors& colors, int height) {
    // The fill, a shade lighter at the top, with the inner border colour as the last row.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(height));
    const auto rgb = [](int red, int green, int blue) {
        return static_cast<std::uint32_t>(red << 16 | green << 8 | blue);
    };
    for (int y = 0; y < height; ++y) {
        const int lift = 30 * (height - 1 - y) / std::max(1, height - 1);
        const TSkinColor fill = colors.Fill;
        pixels[static_cast<std::size_t>(y)] =
            rgb(std::min(255, fill.Red + lift), std::min(255, fill.Green + lift),
                std::min(255, fill.Blue + lift));
    }
    pixels.back() = rgb(colors.Inner.Red, colors.Inner.Green, colors.Inner.Blue);
    return MakePicture(1, height, pixels, nullptr);
}

// Without a usable strip the buttons show plain marks, so a broken skin still leaves a frame
// that can be read and used.
TSkin::Picture PlainButtonStrip(const TSkin& skin) {
    const int width = skin.ButtonWidth * TSkin::ButtonStateCount;
    const int height = skin.ButtonHeight * TSkin::GlyphCount;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0);
    const auto put = [&](int x, int y, std::uint32_t colour) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels[static_cast<std::size_t>(y) * width + x] = colour;
    };
    for (int glyph = 1; glyph < TSkin::GlyphCount; ++glyph) {
        for (int state = 0; state < TSkin::ButtonStateCount; ++state) {
            const int cx = state * skin.ButtonWidth + skin.ButtonWidth / 2;
            const int cy = glyph * skin.ButtonHeight + skin.ButtonHeight / 2;
            const std::uint32_t ink = state == TSkin::Disabled ? 0xff808080 : 0xff202020;
            for (int d = -4; d <= 4; ++d) {
                switch (glyph) {
                    case TSkin::Minimize:
                        put(cx + d, cy + 4, ink);
                        break;
                    case TSkin::Maximize:
                    case TSkin::Restore:
                        put(cx + d, cy - 4, ink), put(cx + d, cy + 4, ink);
                        put(cx - 4, cy + d, ink), put(cx + 4, cy + d, ink);
                        break;
                    case TSkin::RollUp:
                        put(cx + d, cy - (4 - (d < 0 ? -d : d)), ink);
                        break;
                    case TSkin::RollDown:
                        put(cx + d, cy + (4 - (d < 0 ? -d : d)), ink);
                        break;
                    default:
                        put(cx + d, cy + d, ink), put(cx + d, cy - d, ink);
                        break;
                }
            }
        }
    }
    std::vector<std::uint32_t> alpha(pixels.size());
    std::transform(pixels.begin(), pixels.end(), alpha.begin(),
                   [](std::uint32_t p) { return p >> 24; });
    return MakePicture(width, height, pixels, &alpha);
}

std::string ResourceText(HINSTANCE instance, const char* name) {
    HRSRC found = FindResourceA(instance, name, MAKEINTRESOURCEA(10));  // RT_RCDATA
    if (!found)
        return {};
    HGLOBAL loaded = LoadResource(instance, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    return bytes ? std::string(static_cast<const char*>(bytes), SizeofResource(instance, found))
                 : std::string();
}

}  // namespace

TSkin TSkin::Load(HINSTANCE instance) {
    TSkin skin;
    static_cast<TSkinLook&>(skin) = Parse(ResourceText(instance, MOSSGRAB_SKIN_INI));
    skin.ActiveCaption = LoadPicture(instance, skin.ActiveCaptionPicture);
    if (!skin.ActiveCaption)
        skin.ActiveCaption = PlainCaption(skin.ActiveBorder, skin.CaptionHeight);
    skin.InactiveCaption = LoadPicture(instance, skin.InactiveCaptionPicture);
    if (!skin.InactiveCaption)
        skin.InactiveCaption = PlainCaption(skin.InactiveBorder, skin.CaptionHeight);
    skin.Buttons = LoadPicture(instance, skin.ButtonsPicture);
    if (!skin.StripFits(skin.Buttons.Width, skin.Buttons.Height)) {
        if (skin.Buttons)
            DeleteObject(skin.Buttons.Bitmap);
        skin.UsePlainButtons();
        skin.Buttons = PlainButtonStrip(skin);
    }
    return skin;
}

TSkin::TSkin(TSkin&& other) noexcept {
    *this = std::move(other);
}

TSkin& TSkin::operator=(TSkin&& other) noexcept {
    if (this == &other)
        return *this;
    ReleasePictures();
    TSkinLook::operator=(std::move(other));
    ActiveCaption = std::exchange(other.ActiveCaption, {});
    InactiveCaption = std::exchange(other.InactiveCaption, {});
    Buttons = std::exchange(other.Buttons, {});
    return *this;
}

TSkin::~TSkin() {
    ReleasePictures();
}

void TSkin::ReleasePictures() {
    for (Picture* picture : {&ActiveCaption, &InactiveCaption, &Buttons}) {
        if (picture->Bitmap)
            DeleteObject(picture->Bitmap);
        *picture = {};
    }
}

COLORREF ToColorRef(TSkinColor color) {
    return RGB(color.Red, color.Green, color.Blue);
}

RECT ToRect(TSkinRect rect) {
    return {rect.Left, rect.Top, rect.Left + rect.Width, rect.Top + rect.Height};
}

void DrawPicture(HDC dc, const TSkin::Picture& picture, const RECT& source, const RECT& target) {
    if (!picture)
        return;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, picture.Bitmap);
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, target.left, target.top, target.right - target.left, target.bottom - target.top,
               memory, source.left, source.top, source.right - source.left,
               source.bottom - source.top, blend);
    SelectObject(memory, old);
    DeleteDC(memory);
}
