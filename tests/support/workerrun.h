#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "getpage.h"
#include "support/testing.h"

// One worker's whole run, as the window starts one, for the cases that only need its outcome.

// The run's last word, as the window would receive it (0 until it comes).
class OutcomeSink : public TGetPageSink {
  public:
    void Progress(int) override {}
    void Posted(unsigned message) override { outcome.store(message); }
    std::atomic<unsigned> outcome{0};
};

// Runs a worker fetching address into saveFile to its end; the message it posted.
inline unsigned RunWorkerToEnd(const std::string& address, const std::string& saveFile) {
    auto sink = std::make_shared<OutcomeSink>();
    std::weak_ptr<TGetPage> running;
    {
        auto worker = std::make_shared<TGetPage>(address, saveFile, sink);
        worker->Resume();
        running = worker;
    }
    EXPECT_TRUE(WaitUntil([&] { return running.expired() && sink->outcome.load() != 0; },
                          std::chrono::seconds(120)));
    return sink->outcome.load();
}
