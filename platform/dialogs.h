#pragma once

#include <string>

// Everything the window says to the user or hands to the desktop goes through here, so a
// test can install a recorder that captures the texts and answers the questions.
class UserDialogs {
  public:
    virtual ~UserDialogs() = default;
    // A box with the text and OK, captioned with the application title.
    virtual void ShowMessage(const std::string& text);
    // A Yes/No question; true for Yes.
    virtual bool AskYesNo(const std::string& text, const std::string& caption);
    // Opens a folder or an address with the desktop's default handler.
    virtual void ShellOpen(const std::string& target);
};
