#pragma once

#include <QObject>

#include <csignal>
#include <functional>

class QSocketNotifier;

// The end of the user's session, whichever way it comes: SIGTERM, which is how most desktops
// and systemd end a program at log-out or shutdown, or the application's quit, which the
// session manager's last word to the program turns into. Neither closes the window first, so
// the handler is told, on the user-interface thread, from the event loop; the quit is taken
// and goes no further. One at a time: SIGTERM's handling is the process's, and is given back
// as it was when this goes.
class SessionEnd : public QObject {
    Q_OBJECT
  public:
    explicit SessionEnd(std::function<void()> ended);
    ~SessionEnd() override;
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    static void Caught(int signal);
    void SignalArrived();

    std::function<void()> ended_;
    // The handler may do almost nothing: it writes a byte here, and the event loop, watching
    // the other end, does the rest.
    int pipe_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    struct sigaction former_ = {};
    bool installed_ = false;
};
