/*
 * Loads a skin description and its three pictures, and paints replacements for those that cannot
 * be used. Load parses the ini file first, because the picture names and the sizes of the
 * replacements come from it. Captions are replaced when they fail to load, the button strip also
 * when its size does not fit. Pixmaps are used throughout, so the application object must exist
 * first.
 */
#include "skindata.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace {

// One pixel wide, since the colours vary only from top to bottom; the last row is a line in the
// inner border colour.
QPixmap PlainCaption(const TSkinData::BorderColors& colors, int height) {
    QPixmap caption(1, height);
    QPainter painter(&caption);
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, ToQColor(colors.Fill).lighter(112));
    gradient.setColorAt(1, ToQColor(colors.Fill));
    painter.fillRect(caption.rect(), gradient);
    painter.fillRect(0, height - 1, 1, 1, ToQColor(colors.Inner));
    return caption;
}

// Without a usable strip the buttons show the style's own title-bar pictures, so a broken skin
// still leaves a frame that can be read and used.
QPixmap PlainButtonStrip(const TSkinData& skin) {
    // Looked up by glyph number, so the order must match the Glyph enumeration; the modes below
    // depend on the button states in the same way.
    const std::array<QStyle::StandardPixmap, TSkinData::GlyphCount> pictures{
        QStyle::SP_CustomBase,          QStyle::SP_TitleBarMinButton,
        QStyle::SP_TitleBarMaxButton,   QStyle::SP_TitleBarNormalButton,
        QStyle::SP_TitleBarShadeButton, QStyle::SP_TitleBarUnshadeButton,
        QStyle::SP_TitleBarCloseButton};
    const std::array<QIcon::Mode, TSkinData::ButtonStateCount> modes{
        QIcon::Normal, QIcon::Active, QIcon::Selected, QIcon::Disabled};
    const QPalette palette = QApplication::palette();
    // At most 16 pixels, and less where the button is smaller: a 12 x 20 button gets a 12-pixel
    // picture.
    const int side = std::min({16, skin.ButtonWidth, skin.ButtonHeight});

    QPixmap strip(skin.ButtonWidth * TSkinData::ButtonStateCount,
                  skin.ButtonHeight * TSkinData::GlyphCount);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    for (int glyph = 0; glyph < TSkinData::GlyphCount; ++glyph) {
        for (int state = 0; state < TSkinData::ButtonStateCount; ++state) {
            // States run across and glyphs down: with 20 x 18 buttons, state 2 of glyph 3 starts
            // at (40, 54).
            const QRect cell(state * skin.ButtonWidth, glyph * skin.ButtonHeight, skin.ButtonWidth,
                             skin.ButtonHeight);
            if (state == TSkinData::Hover)
                painter.fillRect(cell, palette.color(QPalette::Midlight));
            if (state == TSkinData::Pressed)
                painter.fillRect(cell, palette.color(QPalette::Mid));
            // The blank glyph keeps its hover and pressed backgrounds but gets no picture.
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
    QFile ini(iniPath);
    if (ini.open(QIODevice::ReadOnly)) {
        const QByteArray text = ini.readAll();
        // Only the description part is assigned; the pixmaps are filled in below. If the file
        // cannot be opened, the defaults stand.
        static_cast<TSkinLook&>(skin) = Parse(std::string_view(text.constData(), text.size()));
    }
    const QDir folder = QFileInfo(iniPath).dir();
    const auto picture = [&folder](const std::string& name) {
        // A missing name and a picture that fails to load both end as a null pixmap, so the
        // callers need one test for either.
        return name.empty() ? QPixmap() : QPixmap(folder.filePath(QString::fromStdString(name)));
    };
    skin.ActiveCaption = picture(skin.ActiveCaptionPicture);
    if (skin.ActiveCaption.isNull())
        skin.ActiveCaption = PlainCaption(skin.ActiveBorder, skin.CaptionHeight);
    skin.InactiveCaption = picture(skin.InactiveCaptionPicture);
    if (skin.InactiveCaption.isNull())
        skin.InactiveCaption = PlainCaption(skin.InactiveBorder, skin.CaptionHeight);
    skin.Buttons = picture(skin.ButtonsPicture);
    // A strip that failed to load measures 0 x 0 and goes through the same size check.
    if (!skin.StripFits(skin.Buttons.width(), skin.Buttons.height())) {
        // Comes before the drawing, which takes its cell size from the skin.
        skin.UsePlainButtons();
        skin.Buttons = PlainButtonStrip(skin);
    }
    return skin;
}

QIcon TSkinData::GlyphIcon(Glyph glyph) const {
    const QRect cell = ToQRect(ButtonSource(glyph, Normal));
    QRect square(0, 0, 16, 16);
    square.moveCenter(cell.center());
    // Clipped to the cell so that a small button does not pick up its neighbours' pixels: a 20 x
    // 12 cell gives a 16 x 12 icon.
    return QIcon(Buttons.copy(square.intersected(cell)));
}

QColor ToQColor(TSkinColor color) {
    return QColor(color.Red, color.Green, color.Blue);
}

QRect ToQRect(TSkinRect rect) {
    return QRect(rect.Left, rect.Top, rect.Width, rect.Height);
}
