#include "support/recordingview.h"

#include <utility>

void RecordingView::Pump() {
    posted_.DeliverTo(attempt_);
}

void RecordingView::ShowProgressPanel(bool shown) {
    panelShown = shown;
    calls.push_back("ShowProgressPanel " + std::to_string(shown));
}

void RecordingView::SetGauge(int percent) {
    gauge = percent;
    calls.push_back("SetGauge " + std::to_string(percent));
}

void RecordingView::EnableSearchButton(bool enabled) {
    searchEnabled = enabled;
    calls.push_back("EnableSearchButton " + std::to_string(enabled));
}

void RecordingView::WhileBoxOpen() {
    // Once: what runs inside a box may open another.
    if (auto action = std::exchange(whileBoxOpen, nullptr))
        action();
}

void RecordingView::ShowMessage(const std::string& text) {
    WhileBoxOpen();
    dialogs_.ShowMessage(text);
}

bool RecordingView::AskYesNo(const std::string& text, const std::string& caption) {
    WhileBoxOpen();
    return dialogs_.AskYesNo(text, caption);
}

void RecordingView::ProcessMessages() {
    calls.push_back("ProcessMessages");
    if (auto action = std::exchange(whileProcessingMessages, nullptr))
        action();
    Pump();
}

void RecordingView::AskToClose() {
    if (attempt_ && attempt_->DeferClose())
        return;
    ++closedCount;
    calls.push_back("Closed");
    if (closeWindow)
        closeWindow();
}

void RecordingView::CarryOutDeferredClose() {
    ++deferredClosesCarriedOut;
    calls.push_back("CarryOutDeferredClose");
    AskToClose();
}

void RecordingView::PostToWindow(unsigned message, int value) {
    posted_.Post(message, value);
    ++postedCount_;
}
