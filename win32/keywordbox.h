#pragma once

#include <windows.h>

// What becomes of a key message for the keyword box before the box sees it: the window's
// message loop asks, and so do the tests of that loop's keys.
enum class KeywordKey {
    ToTheBox,  // the box handles it as any edit box does
    Search,    // Enter went down: the search starts, and the key still goes on to the box
    Dropped,   // taken before the box: the character of Enter or Escape
};

inline KeywordKey KeywordBoxKey(const MSG& message) {
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN)
        return KeywordKey::Search;
    // Enter and Escape have done their work at the key-down: the single-line box would only
    // beep at their characters.
    if (message.message == WM_CHAR && (message.wParam == '\r' || message.wParam == '\x1b'))
        return KeywordKey::Dropped;
    return KeywordKey::ToTheBox;
}
