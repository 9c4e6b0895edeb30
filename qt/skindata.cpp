#include "skindata.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QSettings>
#include <QStyle>

#include <algorithm>

namespace {

constexpr std::array<const char*, TSkinData::GlyphCount> GlyphNames{
    "blank", "minimize", "maximize", "restore", "rollup", "rolldown", "close"};
constexpr std::array<const char*, TSkinData::ButtonStateCount> StateNames{"normal", "hover",
                                                                          "pressed", "disabled"};

int ReadMetric(const QSettings& ini, const char* key, int fallback, int lowest, int highest) {
    bool ok = false;
    const int value = ini.value(QLatin1String(key)).toInt(&ok);
    // A value out of range would break the layout; the skin author gets the nearest sane one.
    return ok ? std::clamp(value, lowest, highest) : fallback;
}

QColor ReadColor(const QSettings& ini, const char* key, const QColor& fallback) {
    const QColor color = QColor::fromString(ini.value(QLatin1String(key)).toString());
    return color.isValid() ? color : fallback;
}

QPixmap ReadBitmap(const QSettings& ini, const char* key, const QDir& skinFolder) {
    const QString name = ini.value(QLatin1String(key)).toString();
    return name.isEmpty() ? QPixmap() : QPixmap(skinFolder.filePath(name));
}

// Where each name of `names` stands in the skin's list; false when one is missing.
template <std::size_t Count>
bool ReadOrder(const QSettings& ini, const char* key, const std::array<const char*, Count>& names,
               std::array<int, Count>& order) {
    const QStringList listed = ini.value(QLatin1String(key)).toStringList();
    for (std::size_t i = 0; i < Count; ++i) {
        order[i] = static_cast<int>(listed.indexOf(QLatin1String(names[i])));
        if (order[i] < 0)
            return false;
    }
    return true;
}

QPixmap PlainCaption(const TSkinData::BorderColors& colors, int height) {
    QPixmap caption(1, height);
    QPainter painter(&caption);
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, colors.Fill.lighter(112));
    gradient.setColorAt(1, colors.Fill);
    painter.fillRect(caption.rect(), gradient);
    painter.fillRect(0, height - 1, 1, 1, colors.Inner);
    return caption;
}

// Without a usable strip the buttons show the style's own title-bar pictures, so a broken skin
// still leaves a frame that can be read and used.
QPixmap PlainButtonStrip(const TSkinData& skin) {
    const std::array<QStyle::StandardPixmap, TSkinData::GlyphCount> pictures{
        QStyle::SP_CustomBase,          QStyle::SP_TitleBarMinButton,
        QStyle::SP_TitleBarMaxButton,   QStyle::SP_TitleBarNormalButton,
        QStyle::SP_TitleBarShadeButton, QStyle::SP_TitleBarUnshadeButton,
        QStyle::SP_TitleBarCloseButton};
    const std::array<QIcon::Mode, TSkinData::ButtonStateCount> modes{
        QIcon::Normal, QIcon::Active, QIcon::Selected, QIcon::Disabled};
    const QPalette palette = QApplication::palette();
    const int side = std::min({16, skin.ButtonWidth, skin.ButtonHeight});

    QPixmap strip(skin.ButtonWidth * TSkinData::ButtonStateCount,
                  skin.ButtonHeight * TSkinData::GlyphCount);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    for (int glyph = 0; glyph < TSkinData::GlyphCount; ++glyph) {
        for (int state = 0; state < TSkinData::ButtonStateCount; ++state) {
            const QRect cell(state * skin.ButtonWidth, glyph * skin.ButtonHeight, skin.ButtonWidth,
                             skin.ButtonHeight);
            if (state == TSkinData::Hover)
                painter.fillRect(cell, palette.color(QPalette::Midlight));
            if (state == TSkinData::Pressed)
                painter.fillRect(cell, palette.color(QPalette::Mid));
            if (glyph == TSkinData::Blank)
                continue;
            const QIcon icon = QApplication::style()->standardIcon(pictures[glyph]);
            QRect square(0, 0, side, side);
            square.moveCenter(cell.center());
            icon.paint(&painter, square, Qt::AlignCenter, modes[state]);
        }
    }
    return strip;
}

}  // namespace

TSkinData TSkinData::Load(const QString& iniPath) {
    TSkinData skin;
    if (QFileInfo::exists(iniPath)) {
        const QSettings ini(iniPath, QSettings::IniFormat);
        const QDir folder = QFileInfo(iniPath).dir();
        skin.Loaded = ini.status() == QSettings::NoError && !ini.childGroups().isEmpty();

        skin.BorderWidth = ReadMetric(ini, "Border/Width", skin.BorderWidth, 1, 16);
        skin.CornerGrip = ReadMetric(ini, "Border/CornerGrip", skin.CornerGrip, 1, 64);
        skin.ActiveBorder.Outer = ReadColor(ini, "Border/ActiveOuter", skin.ActiveBorder.Outer);
        skin.ActiveBorder.Fill = ReadColor(ini, "Border/ActiveFill", skin.ActiveBorder.Fill);
        skin.ActiveBorder.Inner = ReadColor(ini, "Border/ActiveInner", skin.ActiveBorder.Inner);
        skin.InactiveBorder.Outer =
            ReadColor(ini, "Border/InactiveOuter", skin.InactiveBorder.Outer);
        skin.InactiveBorder.Fill = ReadColor(ini, "Border/InactiveFill", skin.InactiveBorder.Fill);
        skin.InactiveBorder.Inner =
            ReadColor(ini, "Border/InactiveInner", skin.InactiveBorder.Inner);

        skin.CaptionHeight = ReadMetric(ini, "Caption/Height", skin.CaptionHeight, 16, 64);
        skin.TextIndent = ReadMetric(ini, "Caption/TextIndent", skin.TextIndent, 0, 64);
        skin.FontFamily =
            ini.value(QStringLiteral("Caption/FontFamily"), skin.FontFamily).toString();
        skin.FontPixelSize = ReadMetric(ini, "Caption/FontPixelSize", skin.FontPixelSize, 6, 48);
        skin.FontBold = ini.value(QStringLiteral("Caption/FontBold"), skin.FontBold).toBool();
        skin.ActiveCaption = ReadBitmap(ini, "Caption/ActiveBitmap", folder);
        skin.InactiveCaption = ReadBitmap(ini, "Caption/InactiveBitmap", folder);

        skin.ButtonWidth = ReadMetric(ini, "Buttons/Width", skin.ButtonWidth, 8, 64);
        skin.ButtonHeight = ReadMetric(ini, "Buttons/Height", skin.ButtonHeight, 8, 64);
        skin.ButtonSpacing = ReadMetric(ini, "Buttons/Spacing", skin.ButtonSpacing, 0, 32);
        skin.ButtonMargin = ReadMetric(ini, "Buttons/Margin", skin.ButtonMargin, 0, 32);
        skin.Buttons = ReadBitmap(ini, "Buttons/Bitmap", folder);
        const bool ordered = ReadOrder(ini, "Buttons/Rows", GlyphNames, skin.GlyphRows) &&
                             ReadOrder(ini, "Buttons/Columns", StateNames, skin.StateColumns);
        const int rows = *std::max_element(skin.GlyphRows.begin(), skin.GlyphRows.end()) + 1;
        const int columns =
            *std::max_element(skin.StateColumns.begin(), skin.StateColumns.end()) + 1;
        if (!ordered || skin.Buttons.width() < columns * skin.ButtonWidth ||
            skin.Buttons.height() < rows * skin.ButtonHeight) {
            skin.Buttons = QPixmap();
        }
    }
    if (skin.ActiveCaption.isNull())
        skin.ActiveCaption = PlainCaption(skin.ActiveBorder, skin.CaptionHeight);
    if (skin.InactiveCaption.isNull())
        skin.InactiveCaption = PlainCaption(skin.InactiveBorder, skin.CaptionHeight);
    if (skin.Buttons.isNull()) {
        skin.GlyphRows = {0, 1, 2, 3, 4, 5, 6};
        skin.StateColumns = {0, 1, 2, 3};
        skin.Buttons = PlainButtonStrip(skin);
    }
    return skin;
}

QRect TSkinData::ButtonSource(Glyph glyph, ButtonState state) const {
    return QRect(StateColumns[state] * ButtonWidth, GlyphRows[glyph] * ButtonHeight, ButtonWidth,
                 ButtonHeight);
}

QIcon TSkinData::GlyphIcon(Glyph glyph) const {
    const QRect cell = ButtonSource(glyph, Normal);
    QRect square(0, 0, 16, 16);
    square.moveCenter(cell.center());
    return QIcon(Buttons.copy(square.intersected(cell)));
}
