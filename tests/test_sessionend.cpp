#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <csignal>

#include "sessionend.h"
#include "support/testing.h"

// The end of the session as the Qt program hears of it: SIGTERM and the application's quit,
// each told once, on the user-interface thread, and SIGTERM's handling given back afterwards.

namespace {

int foreignSignals = 0;
void ForeignHandler(int) {
    ++foreignSignals;
}

// SIGTERM handled by a handler of the case's own while the case runs, so that a signal that
// got past the object under test is counted rather than ending the suite.
class SessionEndTest : public ::testing::Test {
  protected:
    SessionEndTest() {
        struct sigaction action = {};
        action.sa_handler = &ForeignHandler;
        sigemptyset(&action.sa_mask);
        sigaction(SIGTERM, &action, &former_);
        foreignSignals = 0;
    }
    ~SessionEndTest() override { sigaction(SIGTERM, &former_, nullptr); }

    struct sigaction former_ = {};
};

enum class Way { Signal, Quit };

struct WayCase {
    const char* name;
    friend void PrintTo(const WayCase& c, std::ostream* os) { *os << c.name; }
    Way way;
};

class EachWay : public SessionEndTest, public ::testing::WithParamInterface<WayCase> {};

TEST_P(EachWay, TellsTheHandlerOnceOnTheWindowsThread) {
    int told = 0;
    bool onTheWindowsThread = false;
    {
        const SessionEnd end([&] {
            ++told;
            onTheWindowsThread = QThread::currentThread() == qApp->thread();
        });
        if (GetParam().way == Way::Signal) {
            ASSERT_EQ(std::raise(SIGTERM), 0);
            EXPECT_TRUE(WaitUntil([&] { return told > 0; }, std::chrono::seconds(10)));
        } else {
            QEvent quit(QEvent::Quit);
            EXPECT_TRUE(QCoreApplication::sendEvent(qApp, &quit)) << "the quit went on";
        }
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(onTheWindowsThread);
    EXPECT_EQ(foreignSignals, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, EachWay,
                         ::testing::Values(WayCase{"Sigterm", Way::Signal},
                                           WayCase{"ApplicationQuit", Way::Quit}),
                         [](const auto& info) { return std::string(info.param.name); });

// Once it has gone, SIGTERM is handled as it was before.
TEST_F(SessionEndTest, GivesSigtermBackWhenItGoes) {
    int told = 0;
    {
        const SessionEnd end([&] { ++told; });
    }
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_EQ(foreignSignals, 1);
    struct sigaction current = {};
    sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, &ForeignHandler);
    QCoreApplication::processEvents();
    EXPECT_EQ(told, 0);
}

}  // namespace
