#include "ui/AccessibleTexts.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <utility>

#include "app/Texts.h"
#include "ops/CCardSession.h"
#include "ops/SlotViews.h"
#include "ui/CMainWin.h"
#include "ui/CPageClock1.h"
#include "ui/CPictureBox.h"
#include "ui/CPlayerWin.h"
#include "ui/MainWinLayout.h"

namespace {
constexpr int LANGUAGE_NAME = 2100, CLIP_PREVIEW_NAME = 2101, CLOCK_PREVIEW_NAME = 2102, PROGRESS_NAME = 2103,
              PERCENT_NAME = 2104, SLOT_NAME = 2105, EMPTY_SLOT = 2106, LOOPING = 2107, PLAY_NAME = 2108,
              STOP_NAME = 2109, CLOSE_NAME = 2110, POSITION_NAME = 2111, FRAME_NAME = 2112, BROWSE_NAME = 2113,
              CLEAR_NAME = 2114, PLAYER_KEYS = 2143, FRAME_DESCRIPTION = 2144, READOUT_NAME = 2145,
              BROWSE_DESCRIPTION = 2146, CLEAR_DESCRIPTION = 2147, NAME_FIELD_DESCRIPTION = 2148;
constexpr int CLIP_BACKGROUND_TEXT = 2029, FIRST_PICTURE_LABEL = 1080;

QString Text(int id) { return QString::fromStdString(LoadText(id)); }

void Describe(QWidget* widget, const QString& name, const QString& description) {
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
    {ID_ABORT, {0, 2132}},          {ID_CARD_LIST, {2012, 2133}},   {ID_LANGUAGE_LIST, {LANGUAGE_NAME, 2134}},
    {ID_SLOT_LIST, {2016, 2135}},   {ID_PREVIEW_BOX, {CLIP_PREVIEW_NAME, 2136}},
    {ID_CLOCK_BOX, {CLOCK_PREVIEW_NAME, 2137}}, {ID_PROGRESS, {PROGRESS_NAME, 2138}},
    {ID_PERCENT, {PERCENT_NAME, 2138}}, {ID_CLIP_NAME, {2010, 2139}}, {ID_CLIP_DURATION, {2011, 2140}},
    {ID_CAPACITY, {2014, 2141}},    {ID_FREE, {2015, 2142}},
};
}  // namespace

void SetMainWinAccessibleTexts(CMainWin& window) {
  for (const auto& [id, texts] : MAIN_WINDOW_TEXTS) {
    Describe(window.Control(id), Text(texts.first != 0 ? texts.first : id), Text(texts.second));
  }
}

void SetPlayerAccessibleTexts(CPlayerWin& player) {
  QString keys = Text(PLAYER_KEYS);
  Describe(player.Button(ID_PLAYER_PLAY), Text(PLAY_NAME), keys);
  Describe(player.Button(ID_PLAYER_STOP), Text(STOP_NAME), keys);
  Describe(player.Button(ID_PLAYER_CLOSE), Text(CLOSE_NAME), keys);
  Describe(player.Slider(), Text(POSITION_NAME), keys);
  Describe(player.PictureBox(), Text(FRAME_NAME), Text(FRAME_DESCRIPTION));
  Describe(player.Readout(), Text(READOUT_NAME), keys);
}

void SetClockPageAccessibleTexts(CPageClock1& page) {
  for (int i = 0; i < CLOCK_PICTURE_COUNT; ++i) {
    QString picture = Text(FIRST_PICTURE_LABEL + i);
    Describe(page.Control(ID_CLOCK_FIRST_NAME + i), picture, Text(NAME_FIELD_DESCRIPTION));
    Describe(page.Control(ID_CLOCK_FIRST_BROWSE + i), Text(BROWSE_NAME),
             QString::fromStdString(FormatText(BROWSE_DESCRIPTION, picture.toUtf8().constData())));
    Describe(page.Control(ID_CLOCK_FIRST_CLEAR + i), Text(CLEAR_NAME),
             QString::fromStdString(FormatText(CLEAR_DESCRIPTION, picture.toUtf8().constData())));
  }
}

std::string GetSlotAccessibleName(CCardSession& session, int slot) {
  std::string name = FormatText(SLOT_NAME, slot);
  if (slot == 0) name += ", " + LoadText(CLIP_BACKGROUND_TEXT);
  if (!session.IsCardReady() || !session.IsSlotUsed(slot)) return name + ", " + LoadText(EMPTY_SLOT);
  const SlotInfo& info = session.m_Disk.m_Slots[static_cast<std::size_t>(slot)];
  if (info.info.IsValid() && !info.info.GetName().empty()) name += ", " + info.info.GetName();
  name += ", " + FormatDuration(info.length - 1, false);
  if (info.loop) name += ", " + LoadText(LOOPING);
  return name;
}
