/*
 * Builds the caption bar, its buttons and the four border strips, and paints them from the frame's
 * skin. The buttons call the frame's actions, while the caption and the strips turn mouse events
 * into StartMove, StartResize, ContinueDrag and EndDrag. IsDragging() tells them whether the frame
 * follows the mouse itself or the platform has taken the drag over. The widgets belong to the
 * window or the caption, not to the frame, so they hold it by a QPointer and check that before
 * they use it.
 */
#include "skinnedframewidgets.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Fills the whole frame, then draws a one-pixel line along the border's inner and outer edges.
// drawRect reaches one pixel past the given size, hence the extra 1 on the right and bottom: in a
// frame 100 wide with a border of 4, the inner line falls on columns 3 and 96, the outer on 0 and
// 99. With a border of 1 the two coincide and the outer colour, drawn last, wins.
void PaintBorder(QPainter& painter, const TSkinData& skin, const QRect& frame, bool active) {
    const TSkinData::BorderColors& colors = active ? skin.ActiveBorder : skin.InactiveBorder;
    const int width = skin.BorderWidth;
    painter.fillRect(frame, ToQColor(colors.Fill));
    painter.setPen(ToQColor(colors.Inner));
    painter.drawRect(frame.adjusted(width - 1, width - 1, -width, -width));
    painter.setPen(ToQColor(colors.Outer));
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
}

}  // namespace

// --- The frame's widgets, made and placed ------------------------------------------------------

void TSkinnedFrame::BuildCaption() {
    caption_ = new Caption(this, window_);
    caption_->setObjectName(QStringLiteral("captionBar"));
    caption_->setFixedHeight(skin_.CaptionHeight);
    caption_->setFont(CaptionFont());

    const auto makeButton = [this](const char* name, TSkinData::Glyph glyph, const char* tip) {
        auto* button = new FrameButton(this, glyph, caption_);
        button->setObjectName(QLatin1String(name));
        button->setToolTip(QLatin1String(tip));
        // What a screen reader announces: the button's action, as its tip shows it.
        button->setAccessibleName(QLatin1String(tip));
        return button;
    };
    systemButton_ = makeButton("systemMenuButton", TSkinData::Blank, "Window menu");
    minimizeButton_ = makeButton("minimizeButton", TSkinData::Minimize, "Minimise");
    maximizeButton_ = makeButton("maximizeButton", TSkinData::Maximize, "Maximise");
    rollButton_ = makeButton("rollUpButton", TSkinData::RollUp, "Roll up");
    closeButton_ = makeButton("closeButton", TSkinData::Close, "Close");
    // Takes the icon the window has at this moment, so the window should have its icon before the
    // caption is built.
    systemButton_->SetPicture(window_->windowIcon());

    auto* row = new QHBoxLayout(caption_);
    row->setContentsMargins(skin_.ButtonMargin, 0, skin_.ButtonMargin, 0);
    row->setSpacing(skin_.ButtonSpacing);
    row->addWidget(systemButton_, 0, Qt::AlignVCenter);
    // The stretch pushes the other buttons to the right and leaves the gap in which the caption
    // paints the title.
    row->addStretch(1);
    row->addWidget(minimizeButton_, 0, Qt::AlignVCenter);
    row->addWidget(maximizeButton_, 0, Qt::AlignVCenter);
    row->addWidget(rollButton_, 0, Qt::AlignVCenter);
    // Close stands a little apart, so that it is not hit by a near miss.
    row->addSpacing(2 * skin_.ButtonSpacing);
    row->addWidget(closeButton_, 0, Qt::AlignVCenter);
    // These are the buttons on either side of the stretch; if the row's order changes, this call
    // must change with it.
    caption_->SetTitleBounds(systemButton_, minimizeButton_);

    connect(systemButton_, &QAbstractButton::clicked, this, [this] { ShowSystemMenu(); });
    connect(minimizeButton_, &QAbstractButton::clicked, this, [this] { Minimize(); });
    connect(maximizeButton_, &QAbstractButton::clicked, this, [this] { ToggleMaximized(); });
    connect(rollButton_, &QAbstractButton::clicked, this, [this] { ToggleRolledUp(); });
    // Goes to the window's own close(), so its closeEvent can still refuse.
    connect(closeButton_, &QAbstractButton::clicked, window_, &QWidget::close);
}

void TSkinnedFrame::BuildBorders() {
    // The order left, top, right, bottom is the one PlaceBorders relies on when it indexes
    // borders_.
    const std::array<const char*, 4> names{"leftBorder", "topBorder", "rightBorder",
                                           "bottomBorder"};
    for (std::size_t side = 0; side < borders_.size(); ++side) {
        borders_[side] = new BorderStrip(this, window_);
        borders_[side]->setObjectName(QLatin1String(names[side]));
    }
}

// Must run again whenever the window's size changes. In a window of 300 by 200 with a border of 4,
// the right strip starts at x 296 and the bottom one at y 196. The strips overlap in the corners,
// which does no harm: both paint the same picture there and find the same edges.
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

// The maximise and roll-up buttons show what a click on them would do now.
void TSkinnedFrame::SyncButtons(bool maximized, bool minimized) {
    maximizeButton_->SetGlyph(maximized ? TSkinData::Restore : TSkinData::Maximize,
                              maximized ? QStringLiteral("Restore") : QStringLiteral("Maximise"));
    // Reads rolledUp_, so that must be up to date before the call.
    rollButton_->SetGlyph(rolledUp_ ? TSkinData::RollDown : TSkinData::RollUp,
                          rolledUp_ ? QStringLiteral("Roll down") : QStringLiteral("Roll up"));
    rollButton_->setEnabled(!maximized && !minimized);
}

// Only queues the painting; the widgets ask for the active state and the title when they are
// painted.
void TSkinnedFrame::RepaintFrame() {
    caption_->update();
    for (BorderStrip* strip : borders_)
        strip->update();
}

QWidget* TSkinnedFrame::CaptionBar() const {
    return caption_;
}

QFont TSkinnedFrame::CaptionFont() const {
    QFont font(QString::fromStdString(skin_.FontFamily));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(skin_.FontPixelSize);
    font.setBold(skin_.FontBold);
    return font;
}

QColor TSkinnedFrame::CaptionTextColor(bool active) const {
    // The system's button text and button shadow colours, as a classic caption uses them.
    const QPalette& palette = window_->palette();
    // The inactive caption differs by its colour role, not by the palette's group, so both cases
    // read the Active group.
    return palette.color(QPalette::Active, active ? QPalette::ButtonText : QPalette::Dark);
}

bool TSkinnedFrame::IsWindowActive() const {
    return window_->isActiveWindow();
}

Qt::CursorShape TSkinnedFrame::CursorForEdges(Qt::Edges edges) {
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        // Top left and bottom right share the falling diagonal; the other two corners take the
        // rising one.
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

// --- FrameButton -------------------------------------------------------------------------------

TSkinnedFrame::FrameButton::FrameButton(TSkinnedFrame* frame, TSkinData::Glyph glyph,
                                        QWidget* parent)
    : QAbstractButton(parent), frame_(frame), glyph_(glyph) {
    // Has Qt repaint the button when the pointer enters or leaves, without which the Hover picture
    // would not show in time.
    setAttribute(Qt::WA_Hover);
    // A click on a border icon leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(frame->skin_.ButtonWidth, frame->skin_.ButtonHeight);
}

void TSkinnedFrame::FrameButton::SetGlyph(TSkinData::Glyph glyph, const QString& toolTip) {
    glyph_ = glyph;
    setToolTip(toolTip);
    setAccessibleName(toolTip);
    update();
}

void TSkinnedFrame::FrameButton::SetPicture(const QIcon& picture) {
    setIcon(picture);
    update();
}

void TSkinnedFrame::FrameButton::paintEvent(QPaintEvent*) {
    if (!frame_)
        return;
    const TSkinData& skin = frame_->skin_;
    // The first match wins: a disabled button looks disabled even under the mouse, and a pressed
    // one does not look hovered.
    TSkinData::ButtonState state = TSkinData::Normal;
    if (!isEnabled())
        state = TSkinData::Disabled;
    else if (isDown())
        state = TSkinData::Pressed;
    else if (underMouse())
        state = TSkinData::Hover;
    QPainter painter(this);
    painter.drawPixmap(rect(), skin.Buttons, ToQRect(skin.ButtonSource(glyph_, state)));
    if (!icon().isNull()) {
        // The icon is centred over the skin's picture: in a button of 20 by 20 the square covers
        // pixels 2 to 17 each way.
        QRect square(0, 0, 16, 16);
        square.moveCenter(rect().center());
        icon().paint(&painter, square, Qt::AlignCenter,
                     isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }
}

// --- Caption -----------------------------------------------------------------------------------

TSkinnedFrame::Caption::Caption(TSkinnedFrame* frame, QWidget* parent)
    : QWidget(parent), frame_(frame) {
    // Tells Qt not to erase the background first, so paintEvent has to cover the whole widget; the
    // bitmap is stretched over rect() for that.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// paintEvent measures from both widgets, so set them before the caption is first painted.
void TSkinnedFrame::Caption::SetTitleBounds(QWidget* left, QWidget* right) {
    titleLeft_ = left;
    titleRight_ = right;
}

void TSkinnedFrame::Caption::paintEvent(QPaintEvent*) {
    if (!frame_)
        return;
    const TSkinData& skin = frame_->skin_;
    const bool active = frame_->IsWindowActive();
    QPainter painter(this);
    painter.drawPixmap(rect(), active ? skin.ActiveCaption : skin.InactiveCaption);

    // QRect::right() is the last column inside, hence the 1. A left button at x 4, 20 wide, ends
    // at 23; with an indent of 4 the title starts at 28.
    const int left = titleLeft_->geometry().right() + 1 + skin.TextIndent;
    const int right = titleRight_->geometry().left() - skin.TextIndent;
    // In a narrow window no room is left between the buttons, and the title is left out.
    if (right <= left)
        return;
    const QRect titleArea(left, 0, right - left, height());
    const QString title =
        fontMetrics().elidedText(frame_->window_->windowTitle(), Qt::ElideRight, titleArea.width());
    painter.setFont(font());
    painter.setPen(frame_->CaptionTextColor(active));
    painter.drawText(titleArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
}

void TSkinnedFrame::Caption::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressPos_ = event->globalPosition().toPoint();
        pressed_ = true;
    }
}

// The move starts only once the mouse travels, so that a double click still reaches us.
void TSkinnedFrame::Caption::mouseMoveEvent(QMouseEvent* event) {
    if (!frame_)
        return;
    const QPoint position = event->globalPosition().toPoint();
    if (frame_->IsDragging()) {
        frame_->ContinueDrag(position);
    } else if (pressed_ && (event->buttons() & Qt::LeftButton) &&
               (position - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared so that one press starts one move. The move starts from the press point, so the
        // distance already travelled counts: pressed at (100, 20) and now at (107, 24), the mouse
        // has gone 7 + 4 = 11, and ContinueDrag catches up with it at once.
        pressed_ = false;
        frame_->StartMove(pressPos_);
        if (frame_->IsDragging())
            frame_->ContinueDrag(position);
    }
}

// Calls EndDrag even after a plain click, when no drag is running.
void TSkinnedFrame::Caption::mouseReleaseEvent(QMouseEvent*) {
    pressed_ = false;
    if (frame_)
        frame_->EndDrag();
}

void TSkinnedFrame::Caption::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !frame_)
        return;
    // A small movement before the second release must not start a move as well.
    pressed_ = false;
    frame_->ToggleMaximized();
}

void TSkinnedFrame::Caption::contextMenuEvent(QContextMenuEvent* event) {
    if (frame_)
        frame_->SystemMenu()->popup(event->globalPos());
}

// --- BorderStrip -------------------------------------------------------------------------------

TSkinnedFrame::BorderStrip::BorderStrip(TSkinnedFrame* frame, QWidget* parent)
    : QWidget(parent), frame_(frame) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a button is down, and the cursor could not change
    // on hovering.
    setMouseTracking(true);
}

void TSkinnedFrame::BorderStrip::paintEvent(QPaintEvent*) {
    if (!frame_)
        return;
    QPainter painter(this);
    // Shifts the painter to window coordinates, so each strip draws the whole border and its own
    // bounds cut out its share; this makes the corners join.
    painter.translate(-pos());
    PaintBorder(painter, frame_->skin_, parentWidget()->rect(), frame_->IsWindowActive());
}

void TSkinnedFrame::BorderStrip::mouseMoveEvent(QMouseEvent* event) {
    if (!frame_)
        return;
    // During a drag the cursor stays as it was at the press, whatever lies under the pointer.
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

void TSkinnedFrame::BorderStrip::mousePressEvent(QMouseEvent* event) {
    if (!frame_ || event->button() != Qt::LeftButton)
        return;
    const Qt::Edges edges = EdgesAt(event->position().toPoint());
    // No edges means that the window's state forbids resizing here, and the press does nothing.
    if (edges)
        frame_->StartResize(edges, event->globalPosition().toPoint());
}

void TSkinnedFrame::BorderStrip::mouseReleaseEvent(QMouseEvent*) {
    if (frame_)
        frame_->EndDrag();
}

// The parent must be the window itself, as ResizeEdgesAt expects window coordinates: (2, 50) in a
// strip at x 296 becomes (298, 50).
Qt::Edges TSkinnedFrame::BorderStrip::EdgesAt(QPoint local) const {
    return frame_->ResizeEdgesAt(mapTo(parentWidget(), local));
}
