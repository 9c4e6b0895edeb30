#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "dialogs.h"

// Captures what the window would show and answers its questions, so no modal box ever
// blocks a test. The log is shared, so it outlives the window that owns the recorder.
struct DialogLog {
    std::vector<std::string> messages;
    std::vector<std::pair<std::string, std::string>> questions;  // text, caption
    std::vector<std::string> opened;
    // Each question takes the next answer in turn; once they are used up, answerYes.
    std::deque<bool> answers;
    bool answerYes = false;
};

class RecordingDialogs : public UserDialogs {
  public:
    explicit RecordingDialogs(DialogLog& log) : log_(log) {}
    void ShowMessage(const std::string& text) override { log_.messages.push_back(text); }
    bool AskYesNo(const std::string& text, const std::string& caption) override {
        log_.questions.emplace_back(text, caption);
        if (log_.answers.empty())
            return log_.answerYes;
        const bool answer = log_.answers.front();
        log_.answers.pop_front();
        return answer;
    }
    void ShellOpen(const std::string& target) override { log_.opened.push_back(target); }

  private:
    DialogLog& log_;
};
