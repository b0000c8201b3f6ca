/*
 * Lays out one table row for each clip a scan found and keeps the slots picked for them in
 * m_Choice, one entry for each row. The vector leads and the controls follow: a pick in a slot
 * list goes through ChooseSlot, which edits m_Choice, and ShowChoice then copies it back into the
 * lists. ShowChoice also works out where the backup goes and whether the write button can be
 * pressed. Accepting only closes the dialog; whoever opened it reads the choice and the backup
 * path afterwards.
 */
#include "ui/CRecoverDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/TextIds.h"
#include "app/Texts.h"
#include "clock/CPicture.h"
#include "ops/CCardSession.h"
#include "ops/ITextPainter.h"
#include "ops/SlotViews.h"
#include "ui/CPictureBox.h"

namespace {
constexpr int COLUMN_TEXTS[] = {2009, 2158, 2159, 2160, 2161, 2162};  // clip, clusters, duration, date, certainty, slot
// The index of the slot list's column, so it has to stay in step with the last entry of
// COLUMN_TEXTS.
constexpr int SLOT_COLUMN = 5;
constexpr int ROW_MARGIN = 4;
constexpr int VISIBLE_ROWS = 4;
constexpr const char* BACKUP_NAME = "directory.card";

QString Text(const CTexts& texts, int id) { return QString::fromStdString(texts.LoadText(id)); }

// Slot 0 has a text of its own; the others show as two digits, so slot 3 gives "03".
QString SlotText(const CTexts& texts, int slot) {
  if (slot == NO_SLOT) return Text(texts, NOT_LISTED_TEXT);
  if (slot == 0) return Text(texts, CLOCK_BACKGROUND_TEXT).trimmed();
  return QString::asprintf("%02d", slot);
}

// Empty when the clip has no title frame or its info is not valid, as there is no date to show
// then.
QString DateOf(IDateFormatter& dates, const FoundClip& clip) {
  const ClipInfo& info = clip.info;
  if (!clip.titled || !info.IsValid()) return {};
  return QString::fromStdString(FormatClipDate(dates, info.year, info.month, info.day));
}
}  // namespace

// scan is kept by reference and has to outlive the dialog. choice needs an entry for each clip,
// because ShowChoice indexes it by table row.
CRecoverDialog::CRecoverDialog(QWidget* parent, CCardSession& session, const RecoveryScan& scan, std::vector<int> choice)
    : QDialog(parent), m_Session(session), m_Scan(scan), m_Choice(std::move(choice)) {
  setWindowTitle(Text(session.Texts(), RECOVER_TITLE_TEXT));
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(Text(session.Texts(), RECOVER_INTRO_TEXT), this);
  intro->setWordWrap(true);
  layout->addWidget(intro);

  m_Table = new QTableWidget(static_cast<int>(scan.clips.size()), static_cast<int>(std::size(COLUMN_TEXTS)), this);
  QStringList headers;
  for (int id : COLUMN_TEXTS) headers << Text(session.Texts(), id);
  m_Table->setHorizontalHeaderLabels(headers);
  m_Table->verticalHeader()->hide();
  m_Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_Table->setSelectionMode(QAbstractItemView::NoSelection);
  m_Table->setIconSize(QSize(THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT));
  m_Table->verticalHeader()->setDefaultSectionSize(THUMBNAIL_HEIGHT + ROW_MARGIN);
  for (std::size_t i = 0; i < scan.clips.size(); ++i) AddRow(static_cast<int>(i), scan.clips[i]);
  // Column widths come from the contents, so this has to follow the rows being filled.
  m_Table->resizeColumnsToContents();
  m_Table->horizontalHeader()->setStretchLastSection(true);
  m_Table->setCurrentCell(-1, -1);
  // Every column in sight, and a few rows at least.
  int frame = 2 * m_Table->frameWidth();
  // The scroll bar's width is counted in, so that its appearing does not cover part of the last
  // column.
  m_Table->setMinimumWidth(m_Table->horizontalHeader()->length() + frame + m_Table->verticalScrollBar()->sizeHint().width());
  // Two clips make the table two rows high at least; nine make it four, and the rest scroll.
  int rows = std::min(m_Table->rowCount(), VISIBLE_ROWS);
  m_Table->setMinimumHeight(m_Table->horizontalHeader()->height() + rows * (THUMBNAIL_HEIGHT + ROW_MARGIN) + frame);
  layout->addWidget(m_Table, 1);

  auto* backupRow = new QHBoxLayout();
  m_BackupLabel = new QLabel(this);
  m_BackupLabel->setTextFormat(Qt::PlainText);
  m_Change = new QPushButton(Text(session.Texts(), CHANGE_BACKUP_TEXT), this);
  backupRow->addWidget(m_BackupLabel, 1);
  backupRow->addWidget(m_Change);
  layout->addLayout(backupRow);

  auto* buttons = new QHBoxLayout();
  m_Write = new QPushButton(Text(session.Texts(), WRITE_DIRECTORY_TEXT), this);
  auto* cancel = new QPushButton(Text(session.Texts(), RECOVER_CANCEL_TEXT), this);
  m_Write->setDefault(true);
  buttons->addStretch(1);
  buttons->addWidget(m_Write);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(m_Write, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_Change, &QPushButton::clicked, this, [this] { OnChange(); });
  // Comes last, as it uses the rows, the backup label and the write button.
  ShowChoice();
}

void CRecoverDialog::AddRow(int row, const FoundClip& clip) {
  const CTexts& texts = m_Session.Texts();
  std::string name = clip.titled && !clip.info.GetName().empty() ? clip.info.GetName() : texts.LoadText(NO_NAME_TEXT);
  auto* title = new QTableWidgetItem(QString::fromStdString(name));
  CPicture thumbnail;
  // A thumbnail that cannot be read leaves the row without an icon; the clip can still be chosen.
  if (ReadFoundThumbnail(m_Session, clip, thumbnail)) title->setIcon(QIcon(QPixmap::fromImage(PictureToImage(thumbnail))));
  m_Table->setItem(row, 0, title);
  // Both ends are inclusive: start 10 and length 5 show as "10 - 14".
  m_Table->setItem(row, 1, new QTableWidgetItem(QString::asprintf("%d - %d", clip.start, clip.start + clip.length - 1)));
  m_Table->setItem(row, 2, new QTableWidgetItem(QString::fromStdString(FormatTime(clip.Frames()))));
  m_Table->setItem(row, 3, new QTableWidgetItem(DateOf(*m_Session.Services().dates, clip)));
  m_Table->setItem(row, 4, new QTableWidgetItem(QString::fromStdString(DescribeCertainty(texts, m_Scan, clip))));
  auto* slotList = new QComboBox(m_Table);
  for (int slot = NO_SLOT; slot < SLOT_COUNT; ++slot) slotList->addItem(SlotText(texts, slot), slot);
  m_Table->setCellWidget(row, SLOT_COLUMN, slotList);
  // activated is emitted for the user's picks only, so ShowChoice can set the index without coming
  // back into ChooseSlot.
  connect(slotList, &QComboBox::activated, this, [this, row, slotList](int index) { ChooseSlot(row, slotList->itemData(index).toInt()); });
}

// With slots {1, 2, 3}, choosing slot 3 for row 0 hands slot 1 to row 2 and gives {3, 2, 1}.
void CRecoverDialog::ChooseSlot(int row, int slot) {
  if (row < 0 || row >= static_cast<int>(m_Choice.size())) return;
  int previous = m_Choice[static_cast<std::size_t>(row)];
  // The clip that had the slot takes this one's place.
  for (int& other : m_Choice) {
    // NO_SLOT is left out of the swap, because several clips may go without a slot at once.
    if (slot != NO_SLOT && other == slot) other = previous;
  }
  m_Choice[static_cast<std::size_t>(row)] = slot;
  ShowChoice();
}

void CRecoverDialog::ShowChoice() {
  for (int row = 0; row < m_Table->rowCount(); ++row) {
    auto* slotList = static_cast<QComboBox*>(m_Table->cellWidget(row, SLOT_COLUMN));
    slotList->setCurrentIndex(slotList->findData(m_Choice[static_cast<std::size_t>(row)]));
  }
  // A path picked by the user wins over the journals' location. With neither, place is empty and
  // the write button stays disabled.
  std::string place = m_Backup.empty() && m_Session.m_Journals ? m_Session.m_Journals->Location() : m_Backup;
  m_BackupLabel->setText(Text(m_Session.Texts(), BACKUP_FOLDER_TEXT) + " " + QString::fromStdString(place));
  m_Write->setEnabled(IsRecoveryChoiceValid(m_Scan, m_Choice) && !place.empty());
}

// The picker starts from the last path, or from BACKUP_NAME at first. Only a confirmed pick
// replaces m_Backup, and ShowChoice then looks at the write button again, since a path may be what
// it lacked.
void CRecoverDialog::OnChange() {
  std::string path = m_Backup.empty() ? BACKUP_NAME : m_Backup;
  if (m_Session.Host().PickFile(FileDialog::SAVE_CARD, path)) m_Backup = path;
  ShowChoice();
}
