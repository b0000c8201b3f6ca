// Qt's own texts (the wizard's and the message boxes' buttons, the file dialogs) in the program's
// language: the string table has none of them, so Qt's Russian translation stands in while Russian is on.
#pragma once

// Installs Qt's Russian translation for any language but 0 and removes it for 0. False when Russian was
// asked for but Qt's translation file is not installed: the buttons then stay English.
bool UseQtTranslation(int language);
