#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "downloadattempt.h"
#include "support/recordingdialogs.h"

// A window without a toolkit, for the attempt's suites: it keeps what the attempt does with the
// controls, answers and records the boxes through RecordingDialogs, and queues what the
// worker posts until the suite's thread pumps it, as a window's message loop would.
class RecordingView : public AttemptView {
  public:
    explicit RecordingView(DialogLog& log) : dialogs_(log) {}

    // The attempt that pumped messages go to.
    void Attach(TDownloadAttempt* attempt) { attempt_ = attempt; }
    // Hands every message posted so far to the attempt, on the calling thread.
    void Pump();
    // How many messages were ever posted, from any thread.
    int PostedCount() const { return postedCount_.load(); }

    // The controls as the designer left them until the attempt changes them.
    bool panelShown = true;
    int gauge = 50;
    bool searchEnabled = true;
    std::string keywords = KeywordHint;
    std::vector<std::string> navigated;
    // What the attempt did with the controls, in order ("SetGauge 0", "ProcessMessages", ...).
    std::vector<std::string> calls;
    // Runs while a box is open, before it is answered: what the user could do meanwhile.
    std::function<void()> whileBoxOpen;
    // Runs inside ProcessMessages, once: what the window's message loop could deliver there.
    std::function<void()> whileProcessingMessages;
    // The window's end: what closing it does (the suite destroys the attempt there).
    std::function<void()> closeWindow;
    int closedCount = 0;
    // How many closes the attempt put off and then carried out. Each is asked for again, as
    // both windows do, so one carried out while a frame of the attempt is still on the stack
    // is put off once more and shows here as a second.
    int deferredClosesCarriedOut = 0;

    // The user asks for the window's end (its Close, Alt+F4, another program's WM_CLOSE), and
    // the window answers as the real ones do: at once unless the attempt puts it off.
    void AskToClose();

    void ShowProgressPanel(bool shown) override;
    void SetGauge(int percent) override;
    void EnableSearchButton(bool enabled) override;
    std::string KeywordText() const override { return keywords; }
    void ClearKeywordText() override { keywords.clear(); }
    void Navigate(const std::string& address) override { navigated.push_back(address); }
    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    void ShellOpen(const std::string& target) override { dialogs_.ShellOpen(target); }
    void ProcessMessages() override;
    void PostToWindow(unsigned message, int value) override;
    void CarryOutDeferredClose() override;

  private:
    void WhileBoxOpen();

    RecordingDialogs dialogs_;
    TDownloadAttempt* attempt_ = nullptr;
    PostedMessages posted_;
    std::atomic<int> postedCount_{0};
};
