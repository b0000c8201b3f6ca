/*
 * Fills in what a screen reader says, from the texts loaded at the time of the call. The three
 * setters look up each control by its id or accessor and store a name and a description on it, so
 * they must run again after a change of language. The slot name is instead built afresh from the
 * session on each call and returned as one string.
 */
#include "ui/AccessibleTexts.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <utility>

#include "app/TextIds.h"
#include "app/Texts.h"
#include "ops/CCardSession.h"
#include "ops/SlotViews.h"
#include "ui/CMainWin.h"
#include "ui/CPageClock1.h"
#include "ui/CPictureBox.h"
#include "ui/CPlayerWin.h"
#include "ui/MainWinLayout.h"

namespace {
QString Text(const CTexts& texts, int id) { return QString::fromStdString(texts.LoadText(id)); }

void Describe(QWidget* widget, const QString& name, const QString& description) {
  // A null widget is skipped, so one absent control does not keep the others from getting their
  // texts.
  if (widget == nullptr) return;
  widget->setAccessibleName(name);
  widget->setAccessibleDescription(description);
}

// Main-window control -> the text id of its name (0: its caption), of its description.
const std::pair<int, std::pair<int, int>> MAIN_WINDOW_TEXTS[] = {
    {ID_OPEN_CLIP, {0, 2120}},      {ID_PREVIEW, {0, 2121}},        {ID_WRITE_CLIP, {0, 2122}},
    {ID_READ_CLIP, {0, 2123}},      {ID_CREATE_CLOCK, {0, 2124}},   {ID_WRITE_CLOCK, {0, 2125}},
    {ID_READ_CLOCK, {0, 2126}},     {ID_REFRESH, {0, 2127}},        {ID_FORMAT, {0, 2128}},
    {ID_PREVIEW_CLIP, {0, 2129}},   {ID_DELETE_CLIP, {0, 2130}},    {ID_LOOP, {0, 2131}},
    {ID_ABORT, {0, 2132}},          {ID_CARD_LIST, {2012, 2133}},   {ID_LANGUAGE_LIST, {LANGUAGE_NAME_TEXT, 2134}},
    {ID_SLOT_LIST, {2016, 2135}},   {ID_PREVIEW_BOX, {CLIP_PREVIEW_NAME_TEXT, 2136}},
    {ID_CLOCK_BOX, {CLOCK_PREVIEW_NAME_TEXT, 2137}}, {ID_PROGRESS, {PROGRESS_NAME_TEXT, 2138}},
    {ID_PERCENT, {PERCENT_NAME_TEXT, 2138}}, {ID_CLIP_NAME, {2010, 2139}}, {ID_CLIP_DURATION, {2011, 2140}},
    {ID_CAPACITY, {2014, 2141}},    {ID_FREE, {2015, 2142}},
};
}  // namespace

void SetMainWinAccessibleTexts(const CTexts& texts, CMainWin& window) {
  for (const auto& [id, ids] : MAIN_WINDOW_TEXTS) {
    // A first id of 0 means that the control's id is also the id of its caption text: ID_FORMAT is
    // named by text ID_FORMAT and described by text 2128, while ID_CARD_LIST is named by text
    // 2012.
    Describe(window.Control(id), Text(texts, ids.first != 0 ? ids.first : id), Text(texts, ids.second));
  }
}

void SetPlayerAccessibleTexts(const CTexts& texts, CPlayerWin& player) {
  QString keys = Text(texts, PLAYER_KEYS_TEXT);
  Describe(player.Button(ID_PLAYER_PLAY), Text(texts, PLAY_NAME_TEXT), keys);
  Describe(player.Button(ID_PLAYER_STOP), Text(texts, STOP_NAME_TEXT), keys);
  Describe(player.Button(ID_PLAYER_CLOSE), Text(texts, CLOSE_NAME_TEXT), keys);
  Describe(player.Slider(), Text(texts, POSITION_NAME_TEXT), keys);
  Describe(player.PictureBox(), Text(texts, FRAME_NAME_TEXT), Text(texts, FRAME_DESCRIPTION_TEXT));
  Describe(player.Readout(), Text(texts, READOUT_NAME_TEXT), keys);
}

void SetClockPageAccessibleTexts(const CTexts& texts, CPageClock1& page) {
  // The ids of the name fields, the two kinds of button and the picture names must each run on in
  // the same picture order: with i = 1, ID_CLOCK_FIRST_CLEAR + 1 is described with the text
  // FIRST_PICTURE_NAME_TEXT + 1.
  for (int i = 0; i < CLOCK_PICTURE_COUNT; ++i) {
    QString picture = Text(texts, FIRST_PICTURE_NAME_TEXT + i);
    Describe(page.Control(ID_CLOCK_FIRST_NAME + i), picture, Text(texts, NAME_FIELD_DESCRIPTION_TEXT));
    // The browse buttons of all pictures share one name, so the picture's name is put into the
    // description to tell them apart; the clear buttons work the same way.
    Describe(page.Control(ID_CLOCK_FIRST_BROWSE + i), Text(texts, BROWSE_NAME_TEXT),
             QString::fromStdString(texts.FormatText(BROWSE_DESCRIPTION_TEXT, picture.toUtf8().constData())));
    Describe(page.Control(ID_CLOCK_FIRST_CLEAR + i), Text(texts, CLEAR_NAME_TEXT),
             QString::fromStdString(texts.FormatText(CLEAR_DESCRIPTION_TEXT, picture.toUtf8().constData())));
  }
}

std::string GetSlotAccessibleName(CCardSession& session, int slot) {
  const CTexts& texts = session.Texts();
  std::string name = texts.FormatText(SLOT_NAME_TEXT, slot);
  if (slot == 0) name += ", " + texts.LoadText(CLOCK_BACKGROUND_TEXT);
  SlotRowParts parts = GetSlotRowParts(session, slot);
  // An empty slot ends here, as the remaining parts tell of a clip. Slot 0 without one still reads
  // as its number, the clock background text and the empty text.
  if (!parts.used) return name + ", " + texts.LoadText(EMPTY_SLOT_TEXT);
  if (!parts.title.empty()) name += ", " + parts.title;
  // The duration is added even when there is no title: an untitled looping clip in slot 3 reads as
  // the slot text, the duration and the looping text, parted by commas.
  name += ", " + FormatDuration(parts.frames, false);
  if (parts.loop) name += ", " + texts.LoadText(LOOPING_TEXT);
  if (parts.atRisk) name += ", " + texts.LoadText(AT_RISK_LABEL_TEXT);
  return name;
}
