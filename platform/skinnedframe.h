#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>

#include <array>

class QAction;
class QEvent;
class QMenu;
class QVBoxLayout;
class QWidget;

// The frame's look: metrics, colours and bitmaps. Every value has a built-in default, so a
// skin.ini that is missing or leaves a key out still gives a complete, usable frame.
struct TSkinData {
    enum ButtonState { Normal, Hover, Pressed, Disabled, ButtonStateCount };
    enum Glyph { Blank, Minimize, Maximize, Restore, RollUp, RollDown, Close, GlyphCount };

    struct BorderColors {
        QColor Outer;
        QColor Fill;
        QColor Inner;
    };

    // Reads skin.ini (QSettings INI format) and the bitmaps it names beside it.
    static TSkinData Load(const QString& iniPath);

    // Where a button's picture for this glyph and state lies in Buttons.
    QRect ButtonSource(Glyph glyph, ButtonState state) const;
    // The glyph alone, 16 x 16, for menu items.
    QIcon GlyphIcon(Glyph glyph) const;

    bool Loaded = false;  // false: skin.ini was unreadable and the built-in look is in use

    int BorderWidth = 4;
    int CornerGrip = 16;
    BorderColors ActiveBorder{QColor(0x3f, 0x66, 0x45), QColor(0xc6, 0xd8, 0xc2),
                              QColor(0x8f, 0xab, 0x8a)};
    BorderColors InactiveBorder{QColor(0x9e, 0xa5, 0x9d), QColor(0xdc, 0xdf, 0xdb),
                                QColor(0xbc, 0xc1, 0xbb)};

    int CaptionHeight = 28;
    int TextIndent = 6;
    QString FontFamily = QStringLiteral("Arial");
    int FontPixelSize = 14;
    bool FontBold = true;
    QPixmap ActiveCaption;
    QPixmap InactiveCaption;

    QPixmap Buttons;
    int ButtonWidth = 26;
    int ButtonHeight = 20;
    int ButtonSpacing = 2;
    int ButtonMargin = 4;
    std::array<int, GlyphCount> GlyphRows{0, 1, 2, 3, 4, 5, 6};
    std::array<int, ButtonStateCount> StateColumns{0, 1, 2, 3};
};

// Replaces the system's window frame with a skinned one: a caption bar with the title, the
// system-menu button and the border icons, and borders that resize the window. It lives as long
// as the window, which it takes as parent.
class TSkinnedFrame : public QObject {
  public:
    static constexpr const char* DefaultSkinPath = ":/mossgrab/skin/skin.ini";

    // frameLayout is the window's outermost layout; its only item is the client area, which keeps
    // its size: the window grows by the caption and the borders.
    TSkinnedFrame(QWidget* window, QVBoxLayout* frameLayout,
                  const QString& skinPath = QString::fromLatin1(DefaultSkinPath));

    void RollUp();
    void RollDown();
    void ToggleRolledUp();
    bool IsRolledUp() const { return rolledUp_; }

    void Minimize();
    void Maximize();
    void Restore();
    void ToggleMaximized();

    // The system menu's Move and Size: the arrow keys or the mouse move or size the window,
    // Enter or a click keeps the result, Esc puts it back.
    void BeginKeyboardMove();
    void BeginKeyboardSize();
    bool IsKeyboardTracking() const { return keyboardTrack_ != KeyboardTrack::None; }

    QWidget* CaptionBar() const;
    QMenu* SystemMenu() const { return systemMenu_; }
    QWidget* ClientArea() const { return client_; }
    const TSkinData& Skin() const { return skin_; }

    QFont CaptionFont() const;
    QColor CaptionTextColor(bool active) const;
    bool IsWindowActive() const;

    // The window edges a press at this point (window coordinates) would drag: none off the
    // border, and none that the window's state forbids (maximised; rolled up: no height).
    Qt::Edges ResizeEdgesAt(QPoint windowPos) const;
    static Qt::CursorShape CursorForEdges(Qt::Edges edges);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class Caption;
    class FrameButton;
    class BorderStrip;
    enum class KeyboardTrack { None, Move, Size };

    void BuildCaption();
    void BuildBorders();
    void BuildSystemMenu();
    void PlaceBorders();
    void SyncWithWindowState();
    void RepaintFrame();

    // A press on the caption or a border starts these; the platform does the work where it can.
    void StartMove(QPoint globalPos);
    void StartResize(Qt::Edges edges, QPoint globalPos);
    void ContinueDrag(QPoint globalPos);
    void EndDrag();
    bool IsDragging() const { return drag_.Active; }

    void BeginKeyboardTrack(KeyboardTrack track);
    void ApplyKeyboardTrack();
    void EndKeyboardTrack(bool keep);
    bool HandleKeyboardTrackEvent(QEvent* event);

    QWidget* window_;
    QVBoxLayout* layout_;
    QWidget* client_ = nullptr;
    TSkinData skin_;

    Caption* caption_ = nullptr;
    FrameButton* systemButton_ = nullptr;
    FrameButton* minimizeButton_ = nullptr;
    FrameButton* maximizeButton_ = nullptr;
    FrameButton* rollButton_ = nullptr;
    FrameButton* closeButton_ = nullptr;
    std::array<BorderStrip*, 4> borders_{};

    QMenu* systemMenu_ = nullptr;
    QAction* restoreAction_ = nullptr;
    QAction* moveAction_ = nullptr;
    QAction* sizeAction_ = nullptr;
    QAction* minimizeAction_ = nullptr;
    QAction* maximizeAction_ = nullptr;
    QAction* closeAction_ = nullptr;

    bool rolledUp_ = false;
    QRect unrolledGeometry_;

    // A drag the platform would not take over, followed here from the mouse moves.
    struct Drag {
        bool Active = false;
        Qt::Edges Edges;
        QPoint PressPos;
        QRect StartGeometry;
    } drag_;

    KeyboardTrack keyboardTrack_ = KeyboardTrack::None;
    QRect trackStartGeometry_;
    QPoint trackOffset_;
    QPoint trackAnchor_;
};
