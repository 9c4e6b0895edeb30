#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "browserhost.h"
#include "downloadattempt.h"
#include "draganddropole.h"
#include "skinnedframe.h"

// The application's title: the caption of its message boxes.
constexpr const char* ApplicationTitle = "Mossgrab";

// The main window on Windows: the embedded browser, the keyword box, the drop picture, the
// progress panel and the skinned frame, made of the system's own controls. What they do is the
// attempt's (TDownloadAttempt, the same as the Linux window's), which this window shows through
// its controls. Control names follow the designer's.
//
// Its code, by job:
//   unit1.cpp          creation and destruction, messages, commands and clicks
//   unit1keys.cpp      the keyboard's road, and the keys the window answers first
//   unit1view.cpp      what an attempt asks of a window (the view operations, its boxes
//                      centred), and the link pasted from the clipboard
//   unit1controls.cpp  the controls: places, sizes, texts, colours, fonts, at the window's scale
//   controls.cpp       the window classes of the panel, the gauge and the picture
//   skinnedframe*.cpp  the skinned frame (skin.cpp reads the skin)
//   browserhost.cpp    the system's web browser control, hosted in place
//   monitors.cpp       the monitors and the window's scale (placement.cpp: where boxes go)
class TForm1 : private AttemptView {
  public:
    // Control identifiers, for WM_COMMAND.
    enum ControlId : int { IdBtn1 = 101, IdButton1, IdEdt1, IdLabel1, IdImg1 };

    explicit TForm1(HINSTANCE instance);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Makes the window, hidden, centred on the desktop, and runs FormCreate.
    bool Create();
    // Shows the window and runs FormShow.
    void Show(int showCommand);
    // The keys the window answers before the focused control sees them: the keyboard's road
    // (Tab, Shift+Tab), Enter on a focused button, Alt+Space, the keyword box's Enter and Escape
    // (keywordbox.h). True when taken. (Alt+F4 is the
    // system's: from any control it closes the window through SC_CLOSE.)
    bool PreTranslateMessage(MSG& message);
    HWND Handle() const { return handle_; }

    // Ctrl+V or "Paste link" on the picture: the clipboard's text, as if it had been dropped.
    void PasteLink();

    // Controls, as the designer named them.
    HWND wb1 = nullptr;      // the browser's place; the browser control covers it
    HWND pnl2 = nullptr;     // the top strip holding everything but the browser
    HWND lbl1 = nullptr;     // an empty label the design keeps
    HWND btn1 = nullptr;     // the search button
    HWND lbl4 = nullptr;     // the hint: how to search and what to drag
    HWND Label1 = nullptr;   // the link to the publisher's home page
    HWND pnl1 = nullptr;     // the progress panel, shown while a video arrives
    HWND g1 = nullptr;       // the progress gauge
    HWND lbl2 = nullptr;     // "Downloading... "
    HWND Button1 = nullptr;  // Stop
    HWND edt1 = nullptr;     // the keyword box
    HWND pnl3 = nullptr;     // the drop panel: its window is the registered drop target
    HWND img1 = nullptr;     // the drop picture

    // The area inside the frame that holds every control (826 x 592 at design size).
    HWND ClientArea = nullptr;

    // The window's side of download attempts: its handlers, Stop, the page-fetch client.
    std::unique_ptr<TDownloadAttempt> Attempt;
    // Registered on pnl3 from creation to destruction of the window.
    std::unique_ptr<TDragAndDropOLE> DropTarget;
    // The skinned frame: caption bar, border icons and borders.
    std::unique_ptr<TSkinnedFrame> bsbsnsknfrm1;
    // The system's web browser control inside wb1.
    TBrowserHost::Pointer Browser;

  private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    static LRESULT CALLBACK ClickWatcher(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR id, DWORD_PTR form);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void HandleCommand(WORD id, WORD code);
    LRESULT ControlColour(HWND control, HDC dc);
    bool SetControlCursor(HWND control, WORD hit);
    void CreateControls();
    // The controls, their font and the frame at the window's scale: the designer's places at
    // 96 dots per inch, multiplied out.
    void ApplyDpi(int dpi);
    int Scaled(int value) const { return MulDiv(value, dpi_, 96); }
    void LayOut();
    void FormCreate();
    void FormDestroy();
    bool FocusNext(bool forward);
    int ShowBox(const std::string& text, const char* caption, UINT buttons);

    // What the attempt does with the window.
    void ShowProgressPanel(bool shown) override;
    void SetGauge(int percent) override;
    void EnableSearchButton(bool enabled) override;
    std::string KeywordText() const override;
    void ClearKeywordText() override;
    void Navigate(const std::string& address) override;
    // A box with the text and OK, captioned with the application's title, centred.
    void ShowMessage(const std::string& text) override;
    // A box with Yes and No under the caption, centred.
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    void ShellOpen(const std::string& target) override;
    void ProcessMessages() override;
    // From the worker's thread: PostMessageA to the window's handle.
    void PostToWindow(unsigned message, int value) override;
    // The close put off while the attempt was on the stack: posted again, so that it comes
    // after every frame below (a drop's, OLE's) has returned too.
    void CarryOutDeferredClose() override;

    HINSTANCE instance_;
    HWND handle_ = nullptr;
    HFONT font_ = nullptr;
    HBITMAP logo_ = nullptr;
    HWND pictureTip_ = nullptr;
    HWND pressedControl_ = nullptr;  // where the left button went down, for clicks
    HWND focusWhenLeft_ = nullptr;   // the control with the keyboard when the window was left
    int dpi_ = 96;
    // Each control of the top strip with its place and size as the designer set them.
    std::vector<std::pair<HWND, RECT>> designPlaces_;
    bool oleReady_ = false;
};
