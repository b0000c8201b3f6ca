/*
 * Builds the card list's context menu and turns a chosen action back into its command. Each
 * command carries a number as its data: negative for the fixed commands, the drive number for a
 * single copy target. While the session is busy the commands are disabled.
 */
#include "ui/CardMenu.h"

#include <QMenu>
#include <vector>

#include "app/TextIds.h"
#include "app/Texts.h"
#include "ops/CardCopy.h"
#include "ops/DescribeCard.h"
#include "ops/DescriptionApply.h"
#include "ui/Mnemonics.h"

namespace {
// Action data: the command, or the card number n (0 and up) of a copy target.
constexpr int SAVE_ACTION = -1;
constexpr int RESTORE_ACTION = -2;
constexpr int COPY_ALL_ACTION = -3;
constexpr int SAVE_DESCRIPTION_ACTION = -4;
constexpr int APPLY_DESCRIPTION_ACTION = -5;

// m_SelectedCard is an index into the list, not a drive number. With drives 1, -1, 3, 4 and index
// 0 selected the result is 3, 4: the negative drive is no copy target.
std::vector<int> OtherCards(const CCardSession& session) {
  std::vector<int> drives;
  for (std::size_t i = 0; i < session.m_CardList.size(); ++i) {
    int drive = session.m_CardList[i].drive;
    if (drive >= 0 && static_cast<int>(i) != session.m_SelectedCard) drives.push_back(drive);
  }
  return drives;
}

QAction* AddAction(QMenu& menu, const QString& text, int data, bool enabled) {
  QAction* action = menu.addAction(text);
  action->setData(data);
  action->setEnabled(enabled);
  return action;
}
}  // namespace

void FillCardMenu(QMenu& menu, const CCardSession& session) {
  const CTexts& texts = session.Texts();
  bool idle = !session.m_Busy;
  AddAction(menu, CaptionWithMnemonic(texts, SAVE_CARD_TEXT), SAVE_ACTION, idle && session.IsCardReady());
  // Restoring needs only an open disk, where the other commands need IsCardReady.
  AddAction(menu, CaptionWithMnemonic(texts, RESTORE_CARD_TEXT), RESTORE_ACTION, idle && session.m_Disk.m_Open);
  QMenu* copy = menu.addMenu(CaptionWithMnemonic(texts, COPY_CARD_TEXT));
  std::vector<int> others = OtherCards(session);
  // Disabling the submenu shuts off its entries too, which is why they are added as enabled.
  copy->setEnabled(idle && session.IsCardReady() && !others.empty());
  for (std::size_t i = 0; i < session.m_CardList.size(); ++i) {
    const CardListItem& item = session.m_CardList[i];
    // The same test as in OtherCards; keep the two alike, or the entries and the copy to all would
    // differ.
    if (item.drive >= 0 && static_cast<int>(i) != session.m_SelectedCard) {
      AddAction(*copy, QString::fromStdString(item.text), item.drive, true);
    }
  }
  // With a single other card this entry would only repeat the one above.
  if (others.size() > 1) {
    copy->addSeparator();
    AddAction(*copy, CaptionWithMnemonic(texts, ALL_OTHER_CARDS_TEXT), COPY_ALL_ACTION, true);
  }
  menu.addSeparator();
  bool ready = idle && session.IsCardReady();
  AddAction(menu, CaptionWithMnemonic(texts, SAVE_DESCRIPTION_TEXT), SAVE_DESCRIPTION_ACTION, ready);
  AddAction(menu, CaptionWithMnemonic(texts, APPLY_DESCRIPTION_TEXT), APPLY_DESCRIPTION_ACTION, ready);
}

void RunCardMenuAction(const QAction& action, CCardSession& session) {
  bool isNumber = false;
  int data = action.data().toInt(&isNumber);
  // An action without data fails the conversion and yields 0, which would otherwise run as a copy
  // to drive 0.
  if (!isNumber) return;
  switch (data) {
    case SAVE_ACTION: OnSaveCard(session); break;
    case RESTORE_ACTION: OnRestoreCard(session); break;
    case COPY_ALL_ACTION: CopyCardToDrives(session, OtherCards(session)); break;
    case SAVE_DESCRIPTION_ACTION: OnSaveDescription(session); break;
    case APPLY_DESCRIPTION_ACTION: OnApplyDescription(session); break;
    default: CopyCardToDrives(session, {data}); break;
  }
}
