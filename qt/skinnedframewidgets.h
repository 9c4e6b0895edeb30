#pragma once

// The skinned frame's own widgets, for the frame's code alone (skinnedframe*.cpp).

#include <QAbstractButton>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include "skinnedframe.h"

class QContextMenuEvent;
class QMouseEvent;
class QPaintEvent;

// A border icon painted from the skin's strip; the system-menu button adds the window icon.
class TSkinnedFrame::FrameButton : public QAbstractButton {
  public:
    FrameButton(TSkinnedFrame* frame, TSkinData::Glyph glyph, QWidget* parent);

    void SetGlyph(TSkinData::Glyph glyph, const QString& toolTip);
    void SetPicture(const QIcon& picture);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPointer<TSkinnedFrame> frame_;
    TSkinData::Glyph glyph_;
};

// The caption bar: background bitmap, title, and the moves and clicks of a title bar.
class TSkinnedFrame::Caption : public QWidget {
  public:
    Caption(TSkinnedFrame* frame, QWidget* parent);

    // The title is written between these two buttons.
    void SetTitleBounds(QWidget* left, QWidget* right);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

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
    BorderStrip(TSkinnedFrame* frame, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    Qt::Edges EdgesAt(QPoint local) const;

    QPointer<TSkinnedFrame> frame_;
};
