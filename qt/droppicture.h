#pragma once

#include <QLabel>

#include <functional>

// The picture links are dropped on. It also takes the keyboard: with focus it shows a focus
// rectangle, and Ctrl+V or its context menu's "Paste link" hands the clipboard's link on, for
// those who cannot drag.
class DropPicture : public QLabel {
  public:
    explicit DropPicture(QWidget* parent, std::function<void()> pasteLink);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    std::function<void()> pasteLink_;
};
