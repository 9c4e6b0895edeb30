#include "skinlook.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <vector>

namespace {

constexpr std::array<std::string_view, TSkinLook::GlyphCount> GlyphNames{
    "blank", "minimize", "maximize", "restore", "rollup", "rolldown", "close"};
constexpr std::array<std::string_view, TSkinLook::ButtonStateCount> StateNames{
    "normal", "hover", "pressed", "disabled"};

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool SameIgnoringCase(std::string_view text, std::string_view lowerCase) {
    return std::equal(
        text.begin(), text.end(), lowerCase.begin(), lowerCase.end(), [](char c, char lower) {
            return (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == lower;
        });
}

// The INI text as "Section/Key" -> value. A comment is a line of its own starting with ';' or
// '#', as in Windows' own INI files, so a ';' inside a value stays part of it; a value in double
// quotes loses them; a key before the first section belongs to none and is left out.
class IniValues {
  public:
    explicit IniValues(std::string_view text) {
        if (text.starts_with("\xEF\xBB\xBF"))  // a UTF-8 byte order mark from an editor
            text.remove_prefix(3);
        std::string section;
        while (!text.empty()) {
            const auto end = std::min(text.find('\n'), text.size());
            const std::string_view line = Trimmed(text.substr(0, end));
            text.remove_prefix(std::min(end + 1, text.size()));
            if (line.empty() || line.front() == ';' || line.front() == '#')
                continue;
            if (line.front() == '[' && line.back() == ']') {
                section = Trimmed(line.substr(1, line.size() - 2));
                continue;
            }
            const auto equals = line.find('=');
            const std::string_view key = Trimmed(line.substr(0, equals));
            if (equals == std::string_view::npos || section.empty() || key.empty())
                continue;
            std::string_view value = Trimmed(line.substr(equals + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            values_[section + "/" + std::string(key)] = value;
        }
    }

    bool Empty() const { return values_.empty(); }

    // A value out of range would break the layout; the skin author gets the nearest sane one,
    // also for a number too long for any metric.
    int Metric(std::string_view key, int fallback, int lowest, int highest) const {
        std::string_view digits = Value(key);
        const bool negative = digits.starts_with('-');
        if (negative || digits.starts_with('+'))
            digits.remove_prefix(1);
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
            return fallback;
        constexpr long long beyondAnyMetric = 1LL << 40;
        long long number = 0;
        for (const char digit : digits)
            number = std::min(number * 10 + (digit - '0'), beyondAnyMetric);
        return static_cast<int>(
            std::clamp<long long>(negative ? -number : number, lowest, highest));
    }

    // Only the #rrggbb that skin.ini's own comment describes.
    TSkinColor Color(std::string_view key, TSkinColor fallback) const {
        const std::string_view value = Value(key);
        if (value.size() != 7 || value.front() != '#')
            return fallback;
        unsigned rgb = 0;
        const auto [end, error] = std::from_chars(value.data() + 1, value.data() + 7, rgb, 16);
        if (error != std::errc{} || end != value.data() + 7)
            return fallback;
        return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                static_cast<std::uint8_t>(rgb)};
    }

    bool Flag(std::string_view key, bool fallback) const {
        const std::string_view value = Value(key);
        if (SameIgnoringCase(value, "true") || value == "1")
            return true;
        if (SameIgnoringCase(value, "false") || value == "0")
            return false;
        return fallback;
    }

    std::string Text(std::string_view key, std::string_view fallback) const {
        const std::string_view value = Value(key);
        return std::string(value.empty() ? fallback : value);
    }

    // Where each of `names` stands in the comma-separated list; false when one is missing.
    template <std::size_t Count>
    bool Order(std::string_view key, const std::array<std::string_view, Count>& names,
               std::array<int, Count>& order) const {
        std::vector<std::string_view> listed;
        std::string_view rest = Value(key);
        while (!rest.empty()) {
            const auto comma = std::min(rest.find(','), rest.size());
            listed.push_back(Trimmed(rest.substr(0, comma)));
            rest.remove_prefix(std::min(comma + 1, rest.size()));
        }
        std::array<int, Count> found{};
        for (std::size_t i = 0; i < Count; ++i) {
            const auto at = std::find(listed.begin(), listed.end(), names[i]);
            if (at == listed.end())
                return false;
            found[i] = static_cast<int>(at - listed.begin());
        }
        order = found;
        return true;
    }

  private:
    std::string_view Value(std::string_view key) const {
        const auto at = values_.find(key);
        return at == values_.end() ? std::string_view() : std::string_view(at->second);
    }

    std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace

TSkinLook TSkinLook::Parse(std::string_view iniText) {
    TSkinLook skin;
    const IniValues ini(iniText);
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
    skin.ActiveCaptionPicture = ini.Text("Caption/ActiveBitmap", "");
    skin.InactiveCaptionPicture = ini.Text("Caption/InactiveBitmap", "");

    skin.ButtonWidth = ini.Metric("Buttons/Width", skin.ButtonWidth, 8, 64);
    skin.ButtonHeight = ini.Metric("Buttons/Height", skin.ButtonHeight, 8, 64);
    skin.ButtonSpacing = ini.Metric("Buttons/Spacing", skin.ButtonSpacing, 0, 32);
    skin.ButtonMargin = ini.Metric("Buttons/Margin", skin.ButtonMargin, 0, 32);
    skin.ButtonsPicture = ini.Text("Buttons/Bitmap", "");
    // A strip whose cells cannot all be found is of no use, however well it is drawn.
    if (!ini.Order("Buttons/Rows", GlyphNames, skin.GlyphRows) ||
        !ini.Order("Buttons/Columns", StateNames, skin.StateColumns)) {
        skin.UsePlainButtons();
    }
    return skin;
}

TSkinRect TSkinLook::ButtonSource(Glyph glyph, ButtonState state) const {
    return {StateColumns[state] * ButtonWidth, GlyphRows[glyph] * ButtonHeight, ButtonWidth,
            ButtonHeight};
}

bool TSkinLook::StripFits(int width, int height) const {
    const int rows = *std::max_element(GlyphRows.begin(), GlyphRows.end()) + 1;
    const int columns = *std::max_element(StateColumns.begin(), StateColumns.end()) + 1;
    return width >= columns * ButtonWidth && height >= rows * ButtonHeight;
}

void TSkinLook::UsePlainButtons() {
    const TSkinLook plain;
    ButtonsPicture.clear();
    GlyphRows = plain.GlyphRows;
    StateColumns = plain.StateColumns;
}
