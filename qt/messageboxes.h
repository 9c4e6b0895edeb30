#pragma once

#include "dialogs.h"

// The Qt window's dialogs: Qt's message boxes and the desktop's services.
class TMessageBoxes : public UserDialogs {
  public:
    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    void ShellOpen(const std::string& target) override;
};
