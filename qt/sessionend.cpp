/*
 * Funnels SIGTERM and the application's quit event into one callback. The signal handler only
 * writes to a pipe; a socket notifier wakes the event loop, which drains the pipe and makes the
 * call.
 */
#include "sessionend.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>

#include <cerrno>
#include <utility>

namespace {

// Where the handler writes: the instance's pipe, or -1 while there is none.
volatile std::sig_atomic_t signalPipe = -1;

}  // namespace

SessionEnd::SessionEnd(std::function<void()> ended) : ended_(std::move(ended)) {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
    // Non-blocking at both ends: a full pipe must not stall the signal handler, and the draining
    // read must return once the pipe is empty. If no pipe can be made, SIGTERM keeps its former
    // handling and only the quit event is watched.
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SessionEnd::SignalArrived);
    signalPipe = pipe_[1];
    struct sigaction action = {};
    action.sa_handler = &SessionEnd::Caught;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    installed_ = ::sigaction(SIGTERM, &action, &former_) == 0;
}

SessionEnd::~SessionEnd() {
    // The old handler goes back before the pipe is closed, so a late signal cannot write to a
    // closed descriptor.
    if (installed_)
        ::sigaction(SIGTERM, &former_, nullptr);
    signalPipe = -1;
    delete notifier_;
    for (int end : pipe_) {
        if (end >= 0)
            ::close(end);
    }
}

void SessionEnd::Caught(int) {
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const char byte = 1;
    if (signalPipe >= 0) [[maybe_unused]]
        const auto written = ::write(signalPipe, &byte, 1);
    errno = saved;
}

void SessionEnd::SignalArrived() {
    char bytes[16];
    // Emptying the pipe merges signals that arrived together into one call and keeps the notifier
    // from firing again for old bytes.
    while (::read(pipe_[0], bytes, sizeof bytes) > 0) {
    }
    ended_();
}

bool SessionEnd::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        ended_();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
