#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <array>

#include "skindata.h"

class QAction;
class QEvent;
class QMenu;
class QVBoxLayout;
class QWidget;

// Replaces the system's window frame with a skinned one: a caption bar with the title, the
// system-menu button and the border icons, and borders that resize the window. It lives as long
// as the window, which it takes as parent.
//
// Its code, by job:
//   skindata.cpp             reading the skin: skin.ini and its bitmaps (TSkinData)
//   skinnedframewidgets.cpp  the frame's widgets: caption bar, border-icon buttons, border strips;
//                            how they are made, named, laid out and painted
//   skinnedframe.cpp         running the frame: window states, roll-up, maximise and restore, the
//                            system menu, moving and resizing with the mouse
//   skinnedframekeyboard.cpp the system menu's Move and Size with the keyboard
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
    // Opens the system menu below the frame's icon (also Alt+Space).
    void ShowSystemMenu();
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
    void SyncButtons(bool maximized, bool minimized);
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
