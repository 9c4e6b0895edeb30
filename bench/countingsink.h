#pragma once

#include "getpage.h"

// Counts the gauge's reports as the window would receive them, one per change.
class CountingSink : public TGetPageSink {
  public:
    void Progress(int percent) override {
        ++updates;
        last = percent;
    }
    void Posted(unsigned) override {}

    int updates = 0;
    int last = -1;
};
