#pragma once

#include <QWidget>

#include <memory>
#include <string>

#include "dialogs.h"
#include "downloadattempt.h"
#include "draganddropole.h"
#include "droppicture.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class DropBridge;
class TGauge;
class TSkinnedFrame;
class TWebBrowser;

// The main window: the embedded browser, the keyword box, the drop picture and the progress
// panel, in Qt. What they do is the attempt's (TDownloadAttempt), which this window shows
// through its controls. Control names follow the designer's.
class TForm1 : public QWidget, private AttemptView {
    Q_OBJECT
  public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Ctrl+V or "Paste link" on the picture: the clipboard's text, as if it had been dropped.
    void PasteLink();

    // The dialogs and shell seam; tests install a recorder.
    UserDialogs& Dialogs() { return *dialogs_; }
    void SetDialogs(std::unique_ptr<UserDialogs> dialogs) { dialogs_ = std::move(dialogs); }

    // Controls, as the designer named them, each with its role.
    TWebBrowser* wb1 = nullptr;      // the browser below the panel: publisher pages, results
    QFrame* pnl2 = nullptr;          // the 161 px panel above the browser that holds the rest
    QLabel* lbl1 = nullptr;          // the 3 x 13 spacer in the panel; it shows no text
    QToolButton* btn1 = nullptr;     // the search button, "Mossgrab": searches the keywords
    QLabel* lbl4 = nullptr;          // the two-line hint under the keyword box
    QLabel* Label1 = nullptr;        // the link "Click here ...": opens the publisher's site
    QFrame* pnl1 = nullptr;          // the progress panel, shown only while a video arrives
    TGauge* g1 = nullptr;            // the gauge in pnl1: the transfer's percentage
    QLabel* lbl2 = nullptr;          // "Downloading... ", the caption in pnl1
    QPushButton* Button1 = nullptr;  // Stop, in pnl1: ends the transfer
    QLineEdit* edt1 = nullptr;       // the keyword box; Enter searches
    QFrame* pnl3 = nullptr;          // holds the picture; the drop target is registered on it
    DropPicture* img1 = nullptr;     // the picture in pnl3; Ctrl+V on it pastes a link

    // The window's side of download attempts: its handlers, Stop, the page-fetch client.
    std::unique_ptr<TDownloadAttempt> Attempt;
    // Registered on pnl3 from creation to destruction of the window.
    std::unique_ptr<TDragAndDropOLE> DropTarget;

    // The area inside the frame that holds every control (826 x 592 at design size).
    QWidget* ClientArea() const { return client_; }
    TSkinnedFrame* bsbsnsknfrm1 = nullptr;  // the skinned frame: caption, border icons, borders

  protected:
    void showEvent(QShowEvent* event) override;
    // Put off while the attempt is on the stack (TDownloadAttempt::DeferClose).
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

  private:
    // What the attempt does with the window.
    void ShowProgressPanel(bool shown) override;
    void SetGauge(int percent) override;
    void EnableSearchButton(bool enabled) override;
    std::string KeywordText() const override;
    void ClearKeywordText() override;
    void Navigate(const std::string& address) override;
    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    void ShellOpen(const std::string& target) override;
    void ProcessMessages() override;
    void PostToWindow(unsigned message, int value) override;
    // The close put off: asked again from the event loop, once the attempt has returned.
    void CarryOutDeferredClose() override;

    // Hands what PostToWindow queued to the attempt, on the user-interface thread.
    Q_INVOKABLE void DeliverPosted();

    void CreateControls();
    void FormCreate();
    void FormDestroy();
    bool CompletesClick(QWidget* control, QEvent* event);

    QWidget* client_ = nullptr;
    QVBoxLayout* frameLayout_ = nullptr;
    std::unique_ptr<UserDialogs> dialogs_;
    std::unique_ptr<OleSession> ole_;
    DropBridge* dropWindow_ = nullptr;  // pnl3 as a drop window; a child of pnl3
    PostedMessages posted_;             // from the worker's thread, waiting for DeliverPosted
    bool placed_ = false;
    QWidget* pressedControl_ = nullptr;  // where the left button went down, for clicks
};
