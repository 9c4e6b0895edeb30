#pragma once

#include <QWidget>

// The progress gauge: a lime bar on white inside a single border, with the percentage
// written across it. Values outside 0..100 are held at the nearer end.
class TGauge : public QWidget {
  public:
    explicit TGauge(QWidget* parent = nullptr);

    int Progress() const { return progress_; }
    void SetProgress(int value);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int progress_ = 0;
};
