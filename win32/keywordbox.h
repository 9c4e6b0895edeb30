#pragma once

#include <windows.h>

// What becomes of a key message for the keyword box before the box sees it: the window's
// message loop asks, and so do the tests of that loop's keys.
enum class KeywordKey {
    ToTheBox,  // the box handles it as any edit box does
    Search,    // Enter went down: the search starts, and the key still goes on to the box
    Dropped,   // taken before the box: the character of Enter, Ctrl+Enter or Escape
};

inline KeywordKey KeywordBoxKey(const MSG& message) {
    // A held key repeats its key-down with bit 30 set (it was down already): one press, one
    // search, however long Enter is held.
    const bool repeated = (message.lParam & (LPARAM{1} << 30)) != 0;
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN && !repeated)
        return KeywordKey::Search;
    // Enter and Escape have done their work at the key-down: the single-line box would only
    // beep at their characters, and Ctrl+Enter's line feed would land in the box as a character
    // of its own.
    if (message.message == WM_CHAR &&
        (message.wParam == '\r' || message.wParam == '\n' || message.wParam == '\x1b'))
        return KeywordKey::Dropped;
    return KeywordKey::ToTheBox;
}
