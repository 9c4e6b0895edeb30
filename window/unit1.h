#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

#include "dialogs.h"
#include "draganddropole.h"
#include "droppicture.h"
#include "getpage.h"
#include "httpclient.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class TGauge;
class TSkinnedFrame;
class TWebBrowser;

// The publisher's site; a reserved example domain until the publisher has a real one.
constexpr const char* PublisherHost = "www.mossgrab.example";
constexpr const char* PublisherDomain = "mossgrab.example";
// What the keyword box shows until the user clicks it.
constexpr const char* KeywordHint = "Type Keywords Here";

// The main window: the embedded browser, the keyword box, the drop picture, the progress
// panel, and the window's side of a download attempt. Control names follow the designer's.
class TForm1 : public QWidget {
    Q_OBJECT
  public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Sends a window message: it is handled before Perform returns.
    void Perform(unsigned message);

    void StartDownload();
    void WMStartDownload() { StartDownload(); }
    void WMDownloadDone();
    void WMDownloadFailed();
    void Button1Click();

    void FormShow();
    void btn1Click();
    void edt1Click();
    void edt1KeyDown(int key);  // a Qt key code
    void Label1Click();
    // Ctrl+V or "Paste link" on the picture: the clipboard's text, as if it had been dropped.
    void PasteLink();

    // The dialogs and shell seam; tests install a recorder.
    UserDialogs& Dialogs() { return *dialogs_; }
    void SetDialogs(std::unique_ptr<UserDialogs> dialogs) { dialogs_ = std::move(dialogs); }

    // The folder the videos folder is made in, with its trailing separator. The executable's
    // folder by default; tests point it into their temporary folder.
    void SetExecutableDirectory(std::string directory) { exeDir_ = std::move(directory); }
    // The worker's read time-out in milliseconds, shortened by tests that stall a server.
    void SetTransferReadTimeout(int milliseconds) { transferReadTimeout_ = milliseconds; }
    int TransferReadTimeout() const { return transferReadTimeout_; }

    // Controls, as the designer named them, each with its role.
    TWebBrowser* wb1 = nullptr;          // the browser below the panel: publisher pages, results
    QFrame* pnl2 = nullptr;              // the 161 px panel above the browser that holds the rest
    QLabel* lbl1 = nullptr;              // the 3 x 13 spacer in the panel; it shows no text
    QToolButton* btn1 = nullptr;         // the search button, "Mossgrab": searches the keywords
    QLabel* lbl4 = nullptr;              // the two-line hint under the keyword box
    QLabel* Label1 = nullptr;            // the link "Click here ...": opens the publisher's site
    QFrame* pnl1 = nullptr;              // the progress panel, shown only while a video arrives
    TGauge* g1 = nullptr;                // the gauge in pnl1: the transfer's percentage
    QLabel* lbl2 = nullptr;              // "Downloading... ", the caption in pnl1
    QPushButton* Button1 = nullptr;      // Stop, in pnl1: ends the transfer
    QLineEdit* edt1 = nullptr;           // the keyword box; Enter searches
    QFrame* pnl3 = nullptr;              // holds the picture; the drop target is registered on it
    DropPicture* img1 = nullptr;         // the picture in pnl3; Ctrl+V on it pastes a link
    std::unique_ptr<HttpClient> idhtp1;  // the page-fetch client, for the watch page

    // Registered on pnl3 from creation to destruction of the window.
    std::unique_ptr<TDragAndDropOLE> DropTarget;

    QPointer<TGetPage> Worker;  // the latest attempt's worker; it deletes itself
    std::string SavePath;

    // The area inside the frame that holds every control (826 x 592 at design size).
    QWidget* ClientArea() const { return client_; }
    TSkinnedFrame* bsbsnsknfrm1 = nullptr;  // the skinned frame: caption, border icons, borders

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
#ifdef _WIN32
    // The window's own messages, sent and posted to its handle (nativemessages.h).
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#endif

  private:
    void CreateControls();
    void FormCreate();
    void FormDestroy();
    void BackToIdle();
    bool CompletesClick(QWidget* control, QEvent* event);

    QWidget* client_ = nullptr;
    QVBoxLayout* frameLayout_ = nullptr;
    std::unique_ptr<UserDialogs> dialogs_;
    std::string exeDir_;
    int transferReadTimeout_ = TGetPage::DefaultReadTimeout;
    bool placed_ = false;
    QWidget* pressedControl_ = nullptr;  // where the left button went down, for clicks
#ifdef _WIN32
    QObject* nativeWindowWatch_ = nullptr;  // follows the native windows (nativemessages.h)
#endif
};
