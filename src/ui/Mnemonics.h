// The Alt+letter mnemonics of the captions, in both languages: one letter per control, unique within
// its window (the main window, the card list's menu, the clock wizard with Qt's own Finish).
#pragma once
#include <QString>

class CTexts;

// The caption of text id in the texts' language with its mnemonic marked ("&"); the caption as it
// stands when the id has none. An "&" of the caption itself is doubled.
QString CaptionWithMnemonic(const CTexts& texts, int textId);
