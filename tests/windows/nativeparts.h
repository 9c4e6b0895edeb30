#pragma once

// What the checks of nativeparts.exe share: each check reports one line into the file the
// program was given (nativeparts.cpp says what each looks at).

#include <windows.h>

#include <cstdio>
#include <string>

namespace parts {

extern FILE* out;
// "ok NAME", or "FAILED NAME: PROBLEM" when there is a problem.
void Report(const char* name, const std::string& problem);
// A visible window of the class: a child of the parent, or a pop-up without one.
HWND Window(const char* windowClass, HWND parent);
// "WHAT 8000ffff": a result as the headers spell it.
std::string Hex(const char* what, HRESULT result);
// Adds one more problem to those found.
void Add(std::string& problem, const std::string& more);

// nativeparts_input.cpp
void BrowserHostTakesOnlyTheKeysThePageTook(HWND parent);
void PaintedButtonsUnderThePointer();

}  // namespace parts
