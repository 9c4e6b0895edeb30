#pragma once

#include <string>

// What a window says to the user and hands to the desktop, as a seam: each window gives its
// own (the system's message boxes and shell), and tests install a recorder that captures the
// texts and answers the questions, so no modal box ever blocks a test.
class UserDialogs {
  public:
    virtual ~UserDialogs() = default;
    // A box with the text and OK, captioned with the application title.
    virtual void ShowMessage(const std::string& text) = 0;
    // A Yes/No question; true for Yes.
    virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
    // Opens a folder or an address with the desktop's default handler.
    virtual void ShellOpen(const std::string& target) = 0;
};
