// Installs the display layer's text painter (Qt fonts) and short-date formatter (the user's locale)
// for the core. Front ends call it once, after creating their QGuiApplication.
#pragma once

void InstallDisplayLayer();
