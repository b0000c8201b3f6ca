// The Alt+letter mnemonics of the captions, in both languages: one letter per control, unique within
// its window (the main window, the card list's menu, the clock wizard with Qt's own Finish).
#pragma once
#include <QString>

// The caption of text id with its mnemonic marked ("&") in the current language; the caption as it
// stands when the id has none. An "&" of the caption itself is doubled.
QString CaptionWithMnemonic(int textId, const QString& caption);
