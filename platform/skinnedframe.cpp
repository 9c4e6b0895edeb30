#include "skinnedframe.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSettings>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// The system menu's Move and Size step, as the arrow keys move a classic window; Ctrl gives 1.
constexpr int KeyboardStep = 8;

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

// Neither minimised, maximised nor full screen; windowState() also carries Qt::WindowActive.
bool IsNormalState(const QWidget* window) {
    return !(window->windowState() &
             (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

void PaintBorder(QPainter& painter, const TSkinData& skin, const QRect& frame, bool active) {
    const TSkinData::BorderColors& colors = active ? skin.ActiveBorder : skin.InactiveBorder;
    const int width = skin.BorderWidth;
    painter.fillRect(frame, colors.Fill);
    painter.setPen(colors.Inner);
    painter.drawRect(frame.adjusted(width - 1, width - 1, -width, -width));
    painter.setPen(colors.Outer);
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
}

}  // namespace

// ---------------------------------------------------------------------------------------------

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

// ---------------------------------------------------------------------------------------------

// A border icon painted from the skin's strip; the system-menu button adds the window icon.
class TSkinnedFrame::FrameButton : public QAbstractButton {
  public:
    FrameButton(TSkinnedFrame* frame, TSkinData::Glyph glyph, QWidget* parent)
        : QAbstractButton(parent), frame_(frame), glyph_(glyph) {
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(frame->skin_.ButtonWidth, frame->skin_.ButtonHeight);
    }

    void SetGlyph(TSkinData::Glyph glyph, const QString& toolTip) {
        glyph_ = glyph;
        setToolTip(toolTip);
        update();
    }
    void SetPicture(const QIcon& picture) {
        setIcon(picture);
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!frame_)
            return;
        const TSkinData& skin = frame_->skin_;
        TSkinData::ButtonState state = TSkinData::Normal;
        if (!isEnabled())
            state = TSkinData::Disabled;
        else if (isDown())
            state = TSkinData::Pressed;
        else if (underMouse())
            state = TSkinData::Hover;
        QPainter painter(this);
        painter.drawPixmap(rect(), skin.Buttons, skin.ButtonSource(glyph_, state));
        if (!icon().isNull()) {
            QRect square(0, 0, 16, 16);
            square.moveCenter(rect().center());
            icon().paint(&painter, square, Qt::AlignCenter,
                         isEnabled() ? QIcon::Normal : QIcon::Disabled);
        }
    }

  private:
    QPointer<TSkinnedFrame> frame_;
    TSkinData::Glyph glyph_;
};

// The caption bar: background bitmap, title, and the moves and clicks of a title bar.
class TSkinnedFrame::Caption : public QWidget {
  public:
    Caption(TSkinnedFrame* frame, QWidget* parent) : QWidget(parent), frame_(frame) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // The title is written between these two buttons.
    void SetTitleBounds(QWidget* left, QWidget* right) {
        titleLeft_ = left;
        titleRight_ = right;
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!frame_)
            return;
        const TSkinData& skin = frame_->skin_;
        const bool active = frame_->IsWindowActive();
        QPainter painter(this);
        painter.drawPixmap(rect(), active ? skin.ActiveCaption : skin.InactiveCaption);

        const int left = titleLeft_->geometry().right() + 1 + skin.TextIndent;
        const int right = titleRight_->geometry().left() - skin.TextIndent;
        if (right <= left)
            return;
        const QRect titleArea(left, 0, right - left, height());
        const QString title = fontMetrics().elidedText(frame_->window_->windowTitle(),
                                                       Qt::ElideRight, titleArea.width());
        painter.setFont(font());
        painter.setPen(frame_->CaptionTextColor(active));
        painter.drawText(titleArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            pressPos_ = event->globalPosition().toPoint();
            pressed_ = true;
        }
    }

    // The move starts only once the mouse travels, so that a double click still reaches us.
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!frame_)
            return;
        const QPoint position = event->globalPosition().toPoint();
        if (frame_->IsDragging()) {
            frame_->ContinueDrag(position);
        } else if (pressed_ && (event->buttons() & Qt::LeftButton) &&
                   (position - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
            pressed_ = false;
            frame_->StartMove(pressPos_);
            if (frame_->IsDragging())
                frame_->ContinueDrag(position);
        }
    }

    void mouseReleaseEvent(QMouseEvent*) override {
        pressed_ = false;
        if (frame_)
            frame_->EndDrag();
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || !frame_)
            return;
        pressed_ = false;
        frame_->ToggleMaximized();
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        if (frame_)
            frame_->SystemMenu()->popup(event->globalPos());
    }

  private:
    QPointer<TSkinnedFrame> frame_;
    QPointer<QWidget> titleLeft_;
    QPointer<QWidget> titleRight_;
    QPoint pressPos_;
    bool pressed_ = false;
};

// One side of the border. Each strip paints its share of the whole frame's border and resizes
// the window, from the corners too, with the cursor showing which way.
class TSkinnedFrame::BorderStrip : public QWidget {
  public:
    BorderStrip(TSkinnedFrame* frame, QWidget* parent) : QWidget(parent), frame_(frame) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!frame_)
            return;
        QPainter painter(this);
        painter.translate(-pos());
        PaintBorder(painter, frame_->skin_, parentWidget()->rect(), frame_->IsWindowActive());
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        if (!frame_)
            return;
        if (frame_->IsDragging()) {
            frame_->ContinueDrag(event->globalPosition().toPoint());
            return;
        }
        const Qt::Edges edges = EdgesAt(event->position().toPoint());
        if (edges)
            setCursor(TSkinnedFrame::CursorForEdges(edges));
        else
            unsetCursor();
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (!frame_ || event->button() != Qt::LeftButton)
            return;
        const Qt::Edges edges = EdgesAt(event->position().toPoint());
        if (edges)
            frame_->StartResize(edges, event->globalPosition().toPoint());
    }

    void mouseReleaseEvent(QMouseEvent*) override {
        if (frame_)
            frame_->EndDrag();
    }

  private:
    Qt::Edges EdgesAt(QPoint local) const {
        return frame_->ResizeEdgesAt(mapTo(parentWidget(), local));
    }

    QPointer<TSkinnedFrame> frame_;
};

// ---------------------------------------------------------------------------------------------

TSkinnedFrame::TSkinnedFrame(QWidget* window, QVBoxLayout* frameLayout, const QString& skinPath)
    : QObject(window), window_(window), layout_(frameLayout), skin_(TSkinData::Load(skinPath)) {
    if (QLayoutItem* item = layout_->count() > 0 ? layout_->itemAt(0) : nullptr)
        client_ = item->widget();
    const QSize clientSize = client_ ? client_->size() : window_->size();

    const bool wasVisible = window_->isVisible();
    window_->setWindowFlag(Qt::FramelessWindowHint, true);

    BuildSystemMenu();
    BuildCaption();
    BuildBorders();

    const int border = skin_.BorderWidth;
    layout_->setContentsMargins(border, border, border, border);
    layout_->setSpacing(0);
    layout_->insertWidget(0, caption_);
    // The layout would otherwise hold the window at its contents' minimum, and roll-up and the
    // user may both make it smaller than that.
    layout_->setSizeConstraint(QLayout::SetNoConstraint);
    window_->setMinimumSize(0, 0);
    window_->resize(clientSize.width() + 2 * border,
                    clientSize.height() + skin_.CaptionHeight + 2 * border);

    window_->installEventFilter(this);
    SyncWithWindowState();
    PlaceBorders();
    if (wasVisible)
        window_->show();
}

void TSkinnedFrame::BuildCaption() {
    caption_ = new Caption(this, window_);
    caption_->setObjectName(QStringLiteral("captionBar"));
    caption_->setFixedHeight(skin_.CaptionHeight);
    caption_->setFont(CaptionFont());

    const auto makeButton = [this](const char* name, TSkinData::Glyph glyph, const char* tip) {
        auto* button = new FrameButton(this, glyph, caption_);
        button->setObjectName(QLatin1String(name));
        button->setToolTip(QLatin1String(tip));
        return button;
    };
    systemButton_ = makeButton("systemMenuButton", TSkinData::Blank, "Window menu");
    minimizeButton_ = makeButton("minimizeButton", TSkinData::Minimize, "Minimise");
    maximizeButton_ = makeButton("maximizeButton", TSkinData::Maximize, "Maximise");
    rollButton_ = makeButton("rollUpButton", TSkinData::RollUp, "Roll up");
    closeButton_ = makeButton("closeButton", TSkinData::Close, "Close");
    systemButton_->SetPicture(window_->windowIcon());

    auto* row = new QHBoxLayout(caption_);
    row->setContentsMargins(skin_.ButtonMargin, 0, skin_.ButtonMargin, 0);
    row->setSpacing(skin_.ButtonSpacing);
    row->addWidget(systemButton_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(minimizeButton_, 0, Qt::AlignVCenter);
    row->addWidget(maximizeButton_, 0, Qt::AlignVCenter);
    row->addWidget(rollButton_, 0, Qt::AlignVCenter);
    // Close stands a little apart, so that it is not hit by a near miss.
    row->addSpacing(2 * skin_.ButtonSpacing);
    row->addWidget(closeButton_, 0, Qt::AlignVCenter);
    caption_->SetTitleBounds(systemButton_, minimizeButton_);

    connect(systemButton_, &QAbstractButton::clicked, this, [this] {
        systemMenu_->popup(systemButton_->mapToGlobal(QPoint(0, systemButton_->height())));
    });
    connect(minimizeButton_, &QAbstractButton::clicked, this, [this] { Minimize(); });
    connect(maximizeButton_, &QAbstractButton::clicked, this, [this] { ToggleMaximized(); });
    connect(rollButton_, &QAbstractButton::clicked, this, [this] { ToggleRolledUp(); });
    connect(closeButton_, &QAbstractButton::clicked, window_, &QWidget::close);
}

void TSkinnedFrame::BuildBorders() {
    const std::array<const char*, 4> names{"leftBorder", "topBorder", "rightBorder",
                                           "bottomBorder"};
    for (std::size_t side = 0; side < borders_.size(); ++side) {
        borders_[side] = new BorderStrip(this, window_);
        borders_[side]->setObjectName(QLatin1String(names[side]));
    }
}

void TSkinnedFrame::BuildSystemMenu() {
    systemMenu_ = new QMenu(window_);
    systemMenu_->setObjectName(QStringLiteral("systemMenu"));
    const auto addItem = [this](const char* name, const QIcon& icon, const char* text,
                                auto handler) {
        QAction* action = systemMenu_->addAction(icon, QLatin1String(text));
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    restoreAction_ = addItem("restoreAction", skin_.GlyphIcon(TSkinData::Restore), "&Restore",
                             [this] { Restore(); });
    moveAction_ = addItem("moveAction", QIcon(), "&Move", [this] { BeginKeyboardMove(); });
    sizeAction_ = addItem("sizeAction", QIcon(), "&Size", [this] { BeginKeyboardSize(); });
    minimizeAction_ = addItem("minimizeAction", skin_.GlyphIcon(TSkinData::Minimize), "Mi&nimise",
                              [this] { Minimize(); });
    maximizeAction_ = addItem("maximizeAction", skin_.GlyphIcon(TSkinData::Maximize), "Ma&ximise",
                              [this] { Maximize(); });
    systemMenu_->addSeparator();
    closeAction_ = addItem("closeAction", skin_.GlyphIcon(TSkinData::Close), "&Close\tAlt+F4",
                           [this] { window_->close(); });
    connect(systemMenu_, &QMenu::aboutToShow, this, [this] { SyncWithWindowState(); });
}

void TSkinnedFrame::PlaceBorders() {
    const int width = window_->width();
    const int height = window_->height();
    const int border = skin_.BorderWidth;
    borders_[0]->setGeometry(0, 0, border, height);
    borders_[1]->setGeometry(0, 0, width, border);
    borders_[2]->setGeometry(width - border, 0, border, height);
    borders_[3]->setGeometry(0, height - border, width, border);
    for (BorderStrip* strip : borders_)
        strip->raise();
}

void TSkinnedFrame::SyncWithWindowState() {
    const Qt::WindowStates state = window_->windowState();
    const bool minimized = state & Qt::WindowMinimized;
    const bool maximized = state & (Qt::WindowMaximized | Qt::WindowFullScreen);
    // Maximised by the system (a keyboard shortcut, a snap) while rolled up: nothing to unroll.
    if (rolledUp_ && maximized) {
        rolledUp_ = false;
        if (client_)
            client_->show();
    }

    maximizeButton_->SetGlyph(maximized ? TSkinData::Restore : TSkinData::Maximize,
                              maximized ? QStringLiteral("Restore") : QStringLiteral("Maximise"));
    rollButton_->SetGlyph(rolledUp_ ? TSkinData::RollDown : TSkinData::RollUp,
                          rolledUp_ ? QStringLiteral("Roll down") : QStringLiteral("Roll up"));
    rollButton_->setEnabled(!maximized && !minimized);

    restoreAction_->setEnabled(maximized || minimized || rolledUp_);
    moveAction_->setEnabled(!maximized && !minimized);
    sizeAction_->setEnabled(!maximized && !minimized && !rolledUp_);
    minimizeAction_->setEnabled(!minimized);
    maximizeAction_->setEnabled(!maximized);
    closeAction_->setEnabled(true);
    RepaintFrame();
}

void TSkinnedFrame::RepaintFrame() {
    caption_->update();
    for (BorderStrip* strip : borders_)
        strip->update();
}

bool TSkinnedFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_)
        return QObject::eventFilter(watched, event);
    if (IsKeyboardTracking() && HandleKeyboardTrackEvent(event))
        return true;
    switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
            PlaceBorders();
            break;
        case QEvent::ActivationChange:
        case QEvent::PaletteChange:
        case QEvent::WindowTitleChange:
            RepaintFrame();
            break;
        case QEvent::WindowIconChange:
            systemButton_->SetPicture(window_->windowIcon());
            break;
        case QEvent::WindowStateChange:
            SyncWithWindowState();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------

void TSkinnedFrame::RollUp() {
    if (rolledUp_ || !IsNormalState(window_))
        return;
    unrolledGeometry_ = window_->geometry();
    rolledUp_ = true;
    if (client_)
        client_->hide();
    window_->resize(window_->width(), skin_.CaptionHeight + 2 * skin_.BorderWidth);
    SyncWithWindowState();
}

void TSkinnedFrame::RollDown() {
    if (!rolledUp_)
        return;
    rolledUp_ = false;
    if (client_)
        client_->show();
    // Unrolled where the caption now stands: the user may have moved it while rolled up.
    window_->setGeometry(QRect(window_->geometry().topLeft(), unrolledGeometry_.size()));
    SyncWithWindowState();
}

void TSkinnedFrame::ToggleRolledUp() {
    if (rolledUp_)
        RollDown();
    else
        RollUp();
}

void TSkinnedFrame::Minimize() {
    window_->showMinimized();
}

void TSkinnedFrame::Maximize() {
    RollDown();
    window_->showMaximized();
}

void TSkinnedFrame::Restore() {
    if (window_->isMinimized()) {
        // Back to what it was before: maximised stays maximised.
        window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
        window_->activateWindow();
    } else if (rolledUp_) {
        RollDown();
    } else {
        window_->showNormal();
    }
}

void TSkinnedFrame::ToggleMaximized() {
    if (window_->isMaximized())
        Restore();
    else
        Maximize();
}

QWidget* TSkinnedFrame::CaptionBar() const {
    return caption_;
}

QFont TSkinnedFrame::CaptionFont() const {
    QFont font(skin_.FontFamily);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(skin_.FontPixelSize);
    font.setBold(skin_.FontBold);
    return font;
}

QColor TSkinnedFrame::CaptionTextColor(bool active) const {
    // The system's button text and button shadow colours, as a classic caption uses them.
    const QPalette& palette = window_->palette();
    return palette.color(QPalette::Active, active ? QPalette::ButtonText : QPalette::Dark);
}

bool TSkinnedFrame::IsWindowActive() const {
    return window_->isActiveWindow();
}

// ---------------------------------------------------------------------------------------------

Qt::Edges TSkinnedFrame::ResizeEdgesAt(QPoint windowPos) const {
    const QRect frame = window_->rect();
    const int border = skin_.BorderWidth;
    if (!IsNormalState(window_) || !frame.contains(windowPos) ||
        frame.adjusted(border, border, -border, -border).contains(windowPos)) {
        return {};
    }
    // Near a corner a press takes both edges, so the grip is wider than the thin border.
    const int grip = std::max(border, skin_.CornerGrip);
    Qt::Edges edges;
    if (windowPos.x() < grip)
        edges |= Qt::LeftEdge;
    else if (windowPos.x() >= frame.width() - grip)
        edges |= Qt::RightEdge;
    if (windowPos.y() < grip)
        edges |= Qt::TopEdge;
    else if (windowPos.y() >= frame.height() - grip)
        edges |= Qt::BottomEdge;
    // Rolled up, the height is the caption's: only the width may change.
    if (rolledUp_)
        edges &= Qt::LeftEdge | Qt::RightEdge;
    return edges;
}

Qt::CursorShape TSkinnedFrame::CursorForEdges(Qt::Edges edges) {
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        const bool mainDiagonal =
            edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
        return mainDiagonal ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    if (horizontal)
        return Qt::SizeHorCursor;
    if (vertical)
        return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}

void TSkinnedFrame::StartMove(QPoint globalPos) {
    if (!IsNormalState(window_))
        return;
    QWindow* handle = window_->windowHandle();
    if (handle && handle->startSystemMove())
        return;
    drag_ = Drag{true, {}, globalPos, window_->geometry()};
}

void TSkinnedFrame::StartResize(Qt::Edges edges, QPoint globalPos) {
    if (!edges)
        return;
    QWindow* handle = window_->windowHandle();
    if (handle && handle->startSystemResize(edges))
        return;
    drag_ = Drag{true, edges, globalPos, window_->geometry()};
}

void TSkinnedFrame::ContinueDrag(QPoint globalPos) {
    if (!drag_.Active)
        return;
    const QPoint delta = globalPos - drag_.PressPos;
    const QRect start = drag_.StartGeometry;
    QRect geometry = start;
    if (!drag_.Edges) {
        geometry.translate(delta);
    } else {
        // No minimum size, but an edge never passes the opposite one.
        if (drag_.Edges & Qt::LeftEdge)
            geometry.setLeft(std::min(start.left() + delta.x(), start.right()));
        if (drag_.Edges & Qt::RightEdge)
            geometry.setRight(std::max(start.right() + delta.x(), start.left()));
        if (drag_.Edges & Qt::TopEdge)
            geometry.setTop(std::min(start.top() + delta.y(), start.bottom()));
        if (drag_.Edges & Qt::BottomEdge)
            geometry.setBottom(std::max(start.bottom() + delta.y(), start.top()));
    }
    window_->setGeometry(geometry);
}

void TSkinnedFrame::EndDrag() {
    drag_.Active = false;
}

// ---------------------------------------------------------------------------------------------

void TSkinnedFrame::BeginKeyboardMove() {
    BeginKeyboardTrack(KeyboardTrack::Move);
}

void TSkinnedFrame::BeginKeyboardSize() {
    BeginKeyboardTrack(KeyboardTrack::Size);
}

void TSkinnedFrame::BeginKeyboardTrack(KeyboardTrack track) {
    const bool allowed =
        track == KeyboardTrack::Move ? moveAction_->isEnabled() : sizeAction_->isEnabled();
    if (!allowed || IsKeyboardTracking())
        return;
    keyboardTrack_ = track;
    trackStartGeometry_ = window_->geometry();
    trackOffset_ = QPoint();
    // The pointer goes where a mouse would hold the window, so that it can take over smoothly.
    trackAnchor_ = track == KeyboardTrack::Move
                       ? caption_->mapToGlobal(caption_->rect().center())
                       : window_->mapToGlobal(window_->rect().bottomRight());
    QCursor::setPos(trackAnchor_);
    window_->grabMouse(track == KeyboardTrack::Move ? Qt::SizeAllCursor : Qt::SizeFDiagCursor);
    window_->grabKeyboard();
}

void TSkinnedFrame::ApplyKeyboardTrack() {
    QRect geometry = trackStartGeometry_;
    if (keyboardTrack_ == KeyboardTrack::Move) {
        geometry.translate(trackOffset_);
    } else {
        geometry.setSize(QSize(std::max(1, geometry.width() + trackOffset_.x()),
                               std::max(1, geometry.height() + trackOffset_.y())));
    }
    window_->setGeometry(geometry);
}

void TSkinnedFrame::EndKeyboardTrack(bool keep) {
    if (!keep)
        window_->setGeometry(trackStartGeometry_);
    keyboardTrack_ = KeyboardTrack::None;
    window_->releaseKeyboard();
    window_->releaseMouse();
}

bool TSkinnedFrame::HandleKeyboardTrackEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            const int step = key->modifiers() & Qt::ControlModifier ? 1 : KeyboardStep;
            switch (key->key()) {
                case Qt::Key_Left:
                    trackOffset_.rx() -= step;
                    break;
                case Qt::Key_Right:
                    trackOffset_.rx() += step;
                    break;
                case Qt::Key_Up:
                    trackOffset_.ry() -= step;
                    break;
                case Qt::Key_Down:
                    trackOffset_.ry() += step;
                    break;
                case Qt::Key_Return:
                case Qt::Key_Enter:
                    EndKeyboardTrack(true);
                    return true;
                case Qt::Key_Escape:
                    EndKeyboardTrack(false);
                    return true;
                default:
                    return true;
            }
            QCursor::setPos(trackAnchor_ + trackOffset_);
            ApplyKeyboardTrack();
            return true;
        }
        case QEvent::KeyRelease:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::MouseMove:
            trackOffset_ =
                static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - trackAnchor_;
            ApplyKeyboardTrack();
            return true;
        case QEvent::MouseButtonPress:
            EndKeyboardTrack(true);
            return true;
        case QEvent::ActivationChange:
            if (!window_->isActiveWindow())
                EndKeyboardTrack(true);
            return false;
        default:
            return false;
    }
}
