// The names and descriptions that screen readers read for the controls of the windows, in the
// current language: set again whenever the captions are.
#pragma once
#include <string>

class QWidget;
class CMainWin;
class CPlayerWin;
class CPageClock1;
class CCardSession;

void SetMainWinAccessibleTexts(CMainWin& window);
void SetPlayerAccessibleTexts(CPlayerWin& player);
void SetClockPageAccessibleTexts(CPageClock1& page);
// A slot row as read out: its number, the clip's title, duration and size, and whether it loops.
std::string GetSlotAccessibleName(CCardSession& session, int slot);
