#include "skin.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "resourceids.h"

namespace {

constexpr std::array<const char*, TSkin::GlyphCount> GlyphNames{
    "blank", "minimize", "maximize", "restore", "rollup", "rolldown", "close"};
constexpr std::array<const char*, TSkin::ButtonStateCount> StateNames{"normal", "hover", "pressed",
                                                                      "disabled"};

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The INI text as "Section/Key" -> value, the way the Linux window's settings reader sees it.
class IniValues {
  public:
    explicit IniValues(const std::string& text) {
        std::istringstream lines(text);
        std::string line;
        std::string section;
        while (std::getline(lines, line)) {
            line = Trimmed(line);
            if (line.empty() || line[0] == ';' || line[0] == '#')
                continue;
            if (line.front() == '[' && line.back() == ']') {
                section = Trimmed(line.substr(1, line.size() - 2));
                continue;
            }
            const auto equals = line.find('=');
            if (equals == std::string::npos || section.empty())
                continue;
            values_[section + "/" + Trimmed(line.substr(0, equals))] =
                Trimmed(line.substr(equals + 1));
        }
    }

    bool Empty() const { return values_.empty(); }

    const std::string* Find(const char* key) const {
        const auto at = values_.find(key);
        return at == values_.end() ? nullptr : &at->second;
    }

    // A value out of range would break the layout; the skin author gets the nearest sane one.
    int Metric(const char* key, int fallback, int lowest, int highest) const {
        const std::string* value = Find(key);
        if (!value || value->empty())
            return fallback;
        char* end = nullptr;
        const long number = std::strtol(value->c_str(), &end, 10);
        if (*end != '\0')
            return fallback;
        return static_cast<int>(std::clamp<long>(number, lowest, highest));
    }

    COLORREF Color(const char* key, COLORREF fallback) const {
        const std::string* value = Find(key);
        if (!value || value->size() != 7 || (*value)[0] != '#')
            return fallback;
        char* end = nullptr;
        const unsigned long rgb = std::strtoul(value->c_str() + 1, &end, 16);
        if (*end != '\0')
            return fallback;
        return RGB((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
    }

    bool Flag(const char* key, bool fallback) const {
        const std::string* value = Find(key);
        if (!value)
            return fallback;
        const std::string text = Lower(*value);
        if (text == "true" || text == "1")
            return true;
        if (text == "false" || text == "0")
            return false;
        return fallback;
    }

    std::string Text(const char* key, const std::string& fallback) const {
        const std::string* value = Find(key);
        return value && !value->empty() ? *value : fallback;
    }

    std::vector<std::string> List(const char* key) const {
        std::vector<std::string> items;
        const std::string* value = Find(key);
        if (!value)
            return items;
        std::istringstream parts(*value);
        std::string item;
        while (std::getline(parts, item, ','))
            items.push_back(Trimmed(item));
        return items;
    }

  private:
    std::map<std::string, std::string> values_;
};

// Where each name of `names` stands in the skin's list; false when one is missing.
template <std::size_t Count>
bool ReadOrder(const IniValues& ini, const char* key, const std::array<const char*, Count>& names,
               std::array<int, Count>& order) {
    const std::vector<std::string> listed = ini.List(key);
    for (std::size_t i = 0; i < Count; ++i) {
        const auto at = std::find(listed.begin(), listed.end(), names[i]);
        if (at == listed.end())
            return false;
        order[i] = static_cast<int>(at - listed.begin());
    }
    return true;
}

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
    const std::string extension = ".png";
    if (fileName.size() <= extension.size() ||
        Lower(fileName.substr(fileName.size() - extension.size())) != extension)
        return {};
    const std::string name = fileName.substr(0, fileName.size() - extension.size());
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
    const auto rgb = [](COLORREF c) {
        return (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
               (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
    };
    for (int y = 0; y < height; ++y) {
        const int lift = 30 * (height - 1 - y) / std::max(1, height - 1);
        const COLORREF fill = colors.Fill;
        pixels[static_cast<std::size_t>(y)] =
            rgb(RGB(std::min(255, GetRValue(fill) + lift), std::min(255, GetGValue(fill) + lift),
                    std::min(255, GetBValue(fill) + lift)));
    }
    pixels.back() = rgb(colors.Inner);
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
    return Parse(ResourceText(instance, MOSSGRAB_SKIN_INI), instance);
}

TSkin TSkin::Parse(const std::string& text, HINSTANCE instance) {
    TSkin skin;
    const IniValues ini(text);
    skin.Loaded = !ini.Empty();
    skin.BorderWidth = ini.Metric("Border/Width", skin.BorderWidth, 1, 16);
    skin.CornerGrip = ini.Metric("Border/CornerGrip", skin.CornerGrip, 1, 64);
    skin.ActiveBorder.Outer = ini.Color("Border/ActiveOuter", skin.ActiveBorder.Outer);
    skin.ActiveBorder.Fill = ini.Color("Border/ActiveFill", skin.ActiveBorder.Fill);
    skin.ActiveBorder.Inner = ini.Color("Border/ActiveInner", skin.ActiveBorder.Inner);
    skin.InactiveBorder.Outer = ini.Color("Border/InactiveOuter", skin.InactiveBorder.Outer);
    skin.InactiveBorder.Fill = ini.Color("Border/InactiveFill", skin.InactiveBorder.Fill);
    skin.InactiveBorder.Inner = ini.Color("Border/InactiveInner", skin.InactiveBorder.Inner);

    skin.CaptionHeight = ini.Metric("Caption/Height", skin.CaptionHeight, 16, 64);
    skin.TextIndent = ini.Metric("Caption/TextIndent", skin.TextIndent, 0, 64);
    skin.FontFamily = ini.Text("Caption/FontFamily", skin.FontFamily);
    skin.FontPixelSize = ini.Metric("Caption/FontPixelSize", skin.FontPixelSize, 6, 48);
    skin.FontBold = ini.Flag("Caption/FontBold", skin.FontBold);
    skin.ActiveCaption = LoadPicture(instance, ini.Text("Caption/ActiveBitmap", ""));
    skin.InactiveCaption = LoadPicture(instance, ini.Text("Caption/InactiveBitmap", ""));

    skin.ButtonWidth = ini.Metric("Buttons/Width", skin.ButtonWidth, 8, 64);
    skin.ButtonHeight = ini.Metric("Buttons/Height", skin.ButtonHeight, 8, 64);
    skin.ButtonSpacing = ini.Metric("Buttons/Spacing", skin.ButtonSpacing, 0, 32);
    skin.ButtonMargin = ini.Metric("Buttons/Margin", skin.ButtonMargin, 0, 32);
    skin.Buttons = LoadPicture(instance, ini.Text("Buttons/Bitmap", ""));
    const bool ordered = ReadOrder(ini, "Buttons/Rows", GlyphNames, skin.GlyphRows) &&
                         ReadOrder(ini, "Buttons/Columns", StateNames, skin.StateColumns);
    const int rows = *std::max_element(skin.GlyphRows.begin(), skin.GlyphRows.end()) + 1;
    const int columns = *std::max_element(skin.StateColumns.begin(), skin.StateColumns.end()) + 1;
    if (!ordered || skin.Buttons.Width < columns * skin.ButtonWidth ||
        skin.Buttons.Height < rows * skin.ButtonHeight) {
        if (skin.Buttons)
            DeleteObject(skin.Buttons.Bitmap);
        skin.Buttons = {};
    }

    if (!skin.ActiveCaption)
        skin.ActiveCaption = PlainCaption(skin.ActiveBorder, skin.CaptionHeight);
    if (!skin.InactiveCaption)
        skin.InactiveCaption = PlainCaption(skin.InactiveBorder, skin.CaptionHeight);
    if (!skin.Buttons) {
        skin.GlyphRows = {0, 1, 2, 3, 4, 5, 6};
        skin.StateColumns = {0, 1, 2, 3};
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
    this->~TSkin();
    Loaded = other.Loaded;
    BorderWidth = other.BorderWidth;
    CornerGrip = other.CornerGrip;
    ActiveBorder = other.ActiveBorder;
    InactiveBorder = other.InactiveBorder;
    CaptionHeight = other.CaptionHeight;
    TextIndent = other.TextIndent;
    FontFamily = std::move(other.FontFamily);
    FontPixelSize = other.FontPixelSize;
    FontBold = other.FontBold;
    ActiveCaption = std::exchange(other.ActiveCaption, {});
    InactiveCaption = std::exchange(other.InactiveCaption, {});
    Buttons = std::exchange(other.Buttons, {});
    ButtonWidth = other.ButtonWidth;
    ButtonHeight = other.ButtonHeight;
    ButtonSpacing = other.ButtonSpacing;
    ButtonMargin = other.ButtonMargin;
    GlyphRows = other.GlyphRows;
    StateColumns = other.StateColumns;
    return *this;
}

TSkin::~TSkin() {
    for (Picture* picture : {&ActiveCaption, &InactiveCaption, &Buttons}) {
        if (picture->Bitmap)
            DeleteObject(picture->Bitmap);
        *picture = {};
    }
}

RECT TSkin::ButtonSource(Glyph glyph, ButtonState state) const {
    const int left = StateColumns[state] * ButtonWidth;
    const int top = GlyphRows[glyph] * ButtonHeight;
    return {left, top, left + ButtonWidth, top + ButtonHeight};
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
