#include <windows.h>

#include <commctrl.h>

#include "unit1.h"

// Start-up: the common controls (version 6, through the manifest), the main window, and the
// message loop until the window closes.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    const INITCOMMONCONTROLSEX wanted{sizeof(INITCOMMONCONTROLSEX),
                                      ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&wanted);

    TForm1 Form1(instance);
    if (!Form1.Create())
        return 1;
    Form1.Show(showCommand);

    MSG message{};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (Form1.PreTranslateMessage(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}
