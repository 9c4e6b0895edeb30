#pragma once

#include <QWidget>

// The progress gauge: a lime bar on white inside a single border, with the percentage
// written across it. Values outside 0..100 are held at the nearer end. Screen readers see
// a progress bar whose value is the percentage.
class TGauge : public QWidget {
    // Screen readers find the gauge by its class name.
    Q_OBJECT
  public:
    explicit TGauge(QWidget* parent = nullptr);

    int Progress() const { return progress_; }
    void SetProgress(int value);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int progress_ = 0;
};
