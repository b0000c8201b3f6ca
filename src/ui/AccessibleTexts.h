// The names and descriptions that screen readers read for the controls of the windows, in the texts'
// language: set again whenever the captions are.
#pragma once
#include <string>

class CTexts;
class QWidget;
class CMainWin;
class CPlayerWin;
class CPageClock1;
class CCardSession;

void SetMainWinAccessibleTexts(const CTexts& texts, CMainWin& window);
void SetPlayerAccessibleTexts(const CTexts& texts, CPlayerWin& player);
void SetClockPageAccessibleTexts(const CTexts& texts, CPageClock1& page);
// A slot row as read out: its number, the clip's title, duration and size, whether it loops and
// whether its clip is at risk.
std::string GetSlotAccessibleName(CCardSession& session, int slot);
