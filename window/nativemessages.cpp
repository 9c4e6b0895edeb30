#include "nativemessages.h"

#include <QByteArray>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <utility>
#include <vector>

#include "getpage.h"
#include "windowmessages.h"

namespace {

class NativeWindowWatch : public QObject {
  public:
    NativeWindowWatch(std::initializer_list<QWidget*> widgets, std::function<void()> changed)
        : QObject(*widgets.begin()), widgets_(widgets), changed_(std::move(changed)) {
        for (QWidget* widget : widgets_)
            widget->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The event also comes when a window is destroyed, and the widgets get their new
        // windows one after another: act only once all of them have one.
        if (event->type() == QEvent::WinIdChange && AllNative())
            changed_();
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

    std::vector<QWidget*> widgets_;
    std::function<void()> changed_;
};

}  // namespace

HWND NativeWindowHandle(QWidget* widget) {
    if (!widget->isWindow())
        widget->setAttribute(Qt::WA_DontCreateNativeAncestors);
    return reinterpret_cast<HWND>(widget->winId());
}

void WhenNativeWindowsChange(std::initializer_list<QWidget*> widgets,
                             std::function<void()> changed) {
    new NativeWindowWatch(widgets, std::move(changed));
}

void PostWorkerMessages(TGetPage* worker, QWidget* window) {
    const HWND handle = NativeWindowHandle(window);
    QObject::connect(
        worker, &TGetPage::MessagePosted, window,
        [handle](unsigned message) { PostMessageA(handle, message, 0, 0); }, Qt::DirectConnection);
}

unsigned OwnWindowMessage(const QByteArray& eventType, const void* message) {
    if (eventType != "windows_generic_MSG")
        return 0;
    const unsigned id = static_cast<const MSG*>(message)->message;
    const bool own = id == WM_DOWNLOAD_DONE || id == WM_DOWNLOAD_FAILED || id == WM_START_DOWNLOAD;
    return own ? id : 0;
}
