#pragma once

#include <QString>
#include <QWebEngineView>

// Makes the browser engine use the system's proxy setting, as the rest of the program does.
// Call once, before the first browser is created.
void FollowSystemProxySettings();

// The embedded browser. Navigate takes the address as UTF-16 text and hands it to the
// engine as it stands; the last address asked for is kept for anyone who needs to know.
class TWebBrowser : public QWebEngineView {
  public:
    explicit TWebBrowser(QWidget* parent = nullptr) : QWebEngineView(parent) {}

    void Navigate(const QString& address);
    const QString& LastNavigated() const { return lastNavigated_; }

  private:
    QString lastNavigated_;
};
