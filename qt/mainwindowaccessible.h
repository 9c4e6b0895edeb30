#pragma once

// How screen readers see the main window: a frame named by its title (a plain widget reads as
// a "filler"), whose children include its own popup menu, such as the system menu, while that
// is open (Qt leaves popups out of the tree). Installed once, before the window is made.
void InstallMainWindowAccessibility();
