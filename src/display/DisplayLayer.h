// Installs the display layer's text painter (fontconfig's fonts, drawn with FreeType) and short-date
// formatter (the user's locale) for the core. Both front ends call it once at start-up; neither needs
// a window system for it.
#pragma once

void InstallDisplayLayer();
