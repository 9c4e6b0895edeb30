#include "nativemessages.h"

#include <QByteArray>
#include <QEvent>
#include <QObject>
#include <QPlatformSurfaceEvent>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <utility>
#include <vector>

#include "getpage.h"
#include "windowmessages.h"

namespace {

class NativeWindowWatch : public QObject {
  public:
    NativeWindowWatch(std::initializer_list<QWidget*> widgets, std::function<void()> goingAway,
                      std::function<void()> changed)
        : QObject(*widgets.begin()),
          widgets_(widgets),
          goingAway_(std::move(goingAway)),
          changed_(std::move(changed)) {
        for (QWidget* widget : widgets_)
            widget->installEventFilter(this);
        WatchSurfaces();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::PlatformSurface &&
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
            goingAway_();
        } else if (event->type() == QEvent::WinIdChange && AllNative()) {
            // The event also comes when a window is destroyed, and the widgets get their new
            // windows one after another: act only once all of them have one.
            WatchSurfaces();
            changed_();
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    bool AllNative() const {
        for (QWidget* widget : widgets_) {
            if (!widget->internalWinId())
                return false;
        }
        return true;
    }

    // The system windows' own objects tell of their end before it comes; the widgets only
    // after. Installing twice on the same one keeps a single filter.
    void WatchSurfaces() {
        for (QWidget* widget : widgets_) {
            if (QWindow* window = widget->windowHandle())
                window->installEventFilter(this);
        }
    }

    std::vector<QWidget*> widgets_;
    std::function<void()> goingAway_;
    std::function<void()> changed_;
};

// One main window per program: the handle its outcomes go to.
std::atomic<HWND> outcomeWindow{nullptr};

}  // namespace

HWND NativeWindowHandle(QWidget* widget) {
    if (!widget->isWindow())
        widget->setAttribute(Qt::WA_DontCreateNativeAncestors);
    return reinterpret_cast<HWND>(widget->winId());
}

QObject* WatchNativeWindows(std::initializer_list<QWidget*> widgets,
                            std::function<void()> goingAway, std::function<void()> changed) {
    return new NativeWindowWatch(widgets, std::move(goingAway), std::move(changed));
}

void SetOutcomeWindow(QWidget* window) {
    outcomeWindow.store(NativeWindowHandle(window));
}

void PostWorkerMessages(TGetPage* worker) {
    QObject::connect(
        worker, &TGetPage::MessagePosted, worker,
        [](unsigned message) { PostMessageA(outcomeWindow.load(), message, 0, 0); },
        Qt::DirectConnection);
}

unsigned OwnWindowMessage(const QByteArray& eventType, const void* message) {
    if (eventType != "windows_generic_MSG")
        return 0;
    const unsigned id = static_cast<const MSG*>(message)->message;
    const bool own = id == WM_DOWNLOAD_DONE || id == WM_DOWNLOAD_FAILED || id == WM_START_DOWNLOAD;
    return own ? id : 0;
}
