/*
 * Builds the wizard page from hand-placed controls and keeps each choice twice: in the widget and
 * in a public data member, with DoDataExchange copying all of them one way or the other. The
 * constructor only creates and places the controls; the first initializePage fills in captions,
 * list items and values through OnInitDialog. The browse and clear handlers read every control,
 * change the data, write every control back and report completeChanged. Finish goes through
 * validatePage to OnWizardFinish, which puts the loaded pictures and the centre of the hands into
 * the wizard object.
 */
#include "ui/CPageClock1.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/TextIds.h"
#include "app/Texts.h"
#include "ops/ClockPictures.h"
#include "ui/AccessibleTexts.h"
#include "ui/CWizClock.h"
#include "ui/MainWinLayout.h"
#include "ui/Mnemonics.h"

namespace {
// Positions and sizes ending in _DU are dialog units, turned into pixels by DialogBaseUnits for
// the font in use. The picture rows start at 16 and step by 20, so the fourth lies at 76 and ends
// at 88, inside the group frame that ends at 96.
constexpr int PAGE_WIDTH_DU = 312;
constexpr int PAGE_HEIGHT_DU = 205;
constexpr int ROW_HEIGHT_DU = 12;
constexpr int FIRST_ROW_DU = 16;
constexpr int ROW_STEP_DU = 20;
constexpr int LIGHT_LABEL = 1084, HEIGHT_LABEL = 1085, OPTIONS_GROUP = 2089, PRECISION_LABEL = 2090;
constexpr int LIGHT_COUNT = 3;
constexpr int HAND_HEIGHT_COUNT = 8;
// m_Precision holds an index into this list, not the number shown: index 2 means "15".
// PRECISION_COUNT must follow the length of the list.
const char* const PRECISION_ITEMS[] = {"60", "30", "15", "10", "5", "1"};
constexpr int PRECISION_COUNT = 6;
const char* const KEY_LETTERS = "HMSC";  // in picture order


// Changes ASCII letters only, so the bytes of a UTF-8 name pass through whatever the locale is.
char Upper(char letter) { return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter; }

// The extension includes its dot and must be exactly four characters: ".bmp" and ".BmP" match, an
// empty string does not.
bool IsBmpExtension(const std::string& extension) {
  if (extension.size() != 4 || extension[0] != '.') return false;
  return Upper(extension[1]) == 'B' && Upper(extension[2]) == 'M' && Upper(extension[3]) == 'P';
}

// Covers the -1 that a combo box returns when nothing is selected as well as stored values that
// are too large: with count 3, both -1 and 3 give the fallback.
int ListIndex(int value, int count, int fallback) { return value >= 0 && value < count ? value : fallback; }

// Drive and directory of a path, with its closing separator (empty for a bare name).
std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Restoring in the destructor covers every return of OnWizardFinish. Qt stacks override cursors,
// so each set needs exactly one restore.
class CWaitCursor {
public:
  CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~CWaitCursor() { QApplication::restoreOverrideCursor(); }
};
}  // namespace

// Finds the position of the key letter, then writes the four names as copies that differ in that
// one character. For "/p/DialH_W.bmp" the name runs from 3 to 10 and the key is at 7, which gives
// DialH_W, DialM_W, DialS_W and DialC_W. chosen must not be an element of names, because it is
// still read after the first name is written.
bool DeriveClockFileNames(const std::string& chosen, std::array<std::string, CLOCK_PICTURE_COUNT>& names) {
  std::size_t nameStart = chosen.rfind('/');
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  std::size_t dot = chosen.rfind('.');
  // A dot in a directory does not count as the start of an extension: in "/a.b/clockH" the dot at
  // 2 lies before the name at 5, so the name runs to the end of the path.
  std::size_t nameEnd = dot != std::string::npos && dot >= nameStart ? dot : chosen.size();
  std::size_t nameLength = nameEnd - nameStart;
  // Three characters are the least that keep nameEnd - 3, the key position before "_W", inside the
  // file name.
  if (nameLength < 3) return false;
  std::size_t key = nameEnd - 1;
  // A BMP's companion picture ends in "_W"; the key letter stands before that suffix.
  if (IsBmpExtension(chosen.substr(nameEnd)) && chosen[nameEnd - 2] == '_' && Upper(chosen[nameEnd - 1]) == 'W') {
    key = nameEnd - 3;
  }
  std::string letters(KEY_LETTERS);
  if (letters.find(Upper(chosen[key])) == std::string::npos) return false;
  for (int i = 0; i < CLOCK_PICTURE_COUNT; ++i) {
    names[i] = chosen;
    names[i][key] = KEY_LETTERS[i];
  }
  return true;
}

CPageClock1::CPageClock1(CWizClock& sheet) : m_Sheet(sheet) { SetupControls(); }

CPageClock1::~CPageClock1() = default;

// The given position and width are dialog units, but the height is the combo box's own size hint,
// so its text and frame fit in the current style. The font must already be set, as the units are
// derived from it.
QComboBox* CPageClock1::AddList(int id, int x, int y, int width) {
  DialogBaseUnits units = DialogBaseUnits::Of(font());
  auto* list = new QComboBox(this);
  QRect place = units.ToPixels(x, y, width, ROW_HEIGHT_DU);
  place.setHeight(list->sizeHint().height());
  list->setGeometry(place);
  m_Controls[id] = list;
  return list;
}

void CPageClock1::SetupControls() {
  // The font comes first: the units below and those in AddList are measured from it.
  setFont(DialogFont());
  DialogBaseUnits units = DialogBaseUnits::Of(font());
  auto place = [&](QWidget* widget, int id, int x, int y, int width, int height) {
    widget->setGeometry(units.ToPixels(x, y, width, height));
    // Id 0 marks a control that is never looked up; the others are registered for Control().
    if (id != 0) {
      widget->setObjectName(QString::number(id));
      m_Controls[id] = widget;
    }
  };
  auto addGroup = [&](int id, int x, int y, int width, int height) {
    auto* group = new QGroupBox(this);
    place(group, id, x, y, width, height);
    // Group boxes only frame the controls; they must not take their clicks.
    group->setAttribute(Qt::WA_TransparentForMouseEvents);
    return group;
  };
  auto addLabel = [&](int id, int x, int y, int width) { place(new QLabel(this), id, x, y, width, ROW_HEIGHT_DU); };
  auto addButton = [&](int id, int x, int y, const char* text) {
    auto* button = new QPushButton(QString::fromLatin1(text), this);
    // Keeps Enter from pressing a browse or clear button instead of the wizard's default button.
    button->setAutoDefault(false);
    place(button, id, x, y, 12, 12);
    return button;
  };

  addGroup(0, 4, 4, 304, 92);
  for (int i = 0; i < CLOCK_PICTURE_COUNT; ++i) {
    int y = FIRST_ROW_DU + i * ROW_STEP_DU;
    addLabel(FIRST_PICTURE_NAME_TEXT + i, 12, y, 68);
    // A path may be typed or pasted as well as chosen; Finish loads whatever the field holds.
    m_NameEdits[i] = new QLineEdit(this);
    place(m_NameEdits[i], ID_CLOCK_FIRST_NAME + i, 84, y, 184, ROW_HEIGHT_DU);
    // textEdited reports the user's edits only, not setText, so OnBrowse and OnClear emit
    // completeChanged themselves.
    connect(m_NameEdits[i], &QLineEdit::textEdited, this, &CPageClock1::completeChanged);
    QPushButton* browse = addButton(ID_CLOCK_FIRST_BROWSE + i, 272, y, "...");
    QPushButton* clear = addButton(ID_CLOCK_FIRST_CLEAR + i, 288, y, "X");
    // i is captured by value, since the slot runs long after the loop has ended.
    connect(browse, &QPushButton::clicked, this, [this, i] { OnBrowse(i); });
    connect(clear, &QPushButton::clicked, this, [this, i] { OnClear(i); });
  }
  addGroup(0, 4, 106, 128, 92);
  m_ShadowsBox = new QCheckBox(this);
  place(m_ShadowsBox, ID_CLOCK_SHADOWS, 12, 104, 72, ROW_HEIGHT_DU);
  // Sits on the group box's top edge; it must cover the frame line there.
  m_ShadowsBox->setAutoFillBackground(true);
  // clicked is not emitted by setChecked, so OnInitDialog calls OnShadows itself after loading the
  // data.
  connect(m_ShadowsBox, &QCheckBox::clicked, this, &CPageClock1::OnShadows);
  addLabel(LIGHT_LABEL, 12, 124, 112);
  m_LightHorizontalList = AddList(ID_CLOCK_LIGHT_HORIZONTAL, 12, 140, 52);
  m_LightVerticalList = AddList(ID_CLOCK_LIGHT_VERTICAL, 72, 140, 52);
  addLabel(HEIGHT_LABEL, 12, 160, 56);
  m_HandHeightList = AddList(ID_CLOCK_HAND_HEIGHT, 72, 160, 52);
  m_DifferentHeightsBox = new QCheckBox(this);
  place(m_DifferentHeightsBox, ID_CLOCK_DIFFERENT_HEIGHTS, 12, 180, 112, ROW_HEIGHT_DU);
  addGroup(OPTIONS_GROUP, 140, 106, 168, 92);
  addLabel(PRECISION_LABEL, 148, 120, 108);
  m_PrecisionList = AddList(ID_CLOCK_PRECISION, 256, 120, 44);
  for (const char* item : PRECISION_ITEMS) m_PrecisionList->addItem(QString::fromLatin1(item));
  // The labels' mnemonics go to the fields and lists they name.
  for (int i = 0; i < CLOCK_PICTURE_COUNT; ++i) static_cast<QLabel*>(Control(FIRST_PICTURE_NAME_TEXT + i))->setBuddy(m_NameEdits[i]);
  static_cast<QLabel*>(Control(LIGHT_LABEL))->setBuddy(m_LightHorizontalList);
  static_cast<QLabel*>(Control(HEIGHT_LABEL))->setBuddy(m_HandHeightList);
  static_cast<QLabel*>(Control(PRECISION_LABEL))->setBuddy(m_PrecisionList);
  m_PreviewOnlyBox = new QCheckBox(this);
  place(m_PreviewOnlyBox, ID_CLOCK_PREVIEW_ONLY, 148, 144, 152, ROW_HEIGHT_DU);
  // Puts the frames behind their sibling controls, whatever order they were created in.
  for (QObject* child : children()) {
    if (auto* group = qobject_cast<QGroupBox*>(child)) group->lower();
  }
  m_TemplateSize = QSize(units.ToPixelsX(PAGE_WIDTH_DU), units.ToPixelsY(PAGE_HEIGHT_DU));
  setMinimumSize(m_TemplateSize);
}

QWidget* CPageClock1::Control(int id) const {
  auto found = m_Controls.find(id);
  return found == m_Controls.end() ? nullptr : found->second;
}

// Runs once, before the page is first used. The lists must have their items before DoDataExchange
// can select one, and OnShadows needs the check box already set.
void CPageClock1::OnInitDialog() {
  m_Initialised = true;
  const CTexts& texts = m_Sheet.m_Messages.Texts();
  // The widget's type decides how its caption is set; an id without a widget is passed over, since
  // qobject_cast of null gives null. Group boxes get the plain text without a mnemonic.
  for (int id : {1080, 1081, 1082, 1083, LIGHT_LABEL, HEIGHT_LABEL, ID_CLOCK_SHADOWS, ID_CLOCK_DIFFERENT_HEIGHTS,
                 OPTIONS_GROUP, PRECISION_LABEL, ID_CLOCK_PREVIEW_ONLY}) {
    QWidget* widget = Control(id);
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      button->setText(CaptionWithMnemonic(texts, id));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
      label->setText(CaptionWithMnemonic(texts, id));
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
      group->setTitle(QString::fromStdString(texts.LoadText(id)));
    }
  }
  // The precision list is left alone: its items are numbers added by SetupControls, not texts from
  // the language tables.
  m_LightHorizontalList->clear();
  m_LightVerticalList->clear();
  m_HandHeightList->clear();
  for (int i = 0; i < LIGHT_COUNT; ++i) {
    m_LightHorizontalList->addItem(QString::fromStdString(texts.LoadText(FIRST_LIGHT_HORIZONTAL_TEXT + i)));
    m_LightVerticalList->addItem(QString::fromStdString(texts.LoadText(FIRST_LIGHT_VERTICAL_TEXT + i)));
  }
  // The items count from 1 while the stored value is an index from 0, so the initial m_HandHeight
  // of 5 selects "6".
  for (int i = 1; i <= HAND_HEIGHT_COUNT; ++i) m_HandHeightList->addItem(QString::asprintf("%d", i));
  DoDataExchange(false);
  OnShadows();
  SetClockPageAccessibleTexts(texts, *this);
}

// Moves every field in one call. A handler that changes one value must therefore save first, or
// loading would overwrite what the user has entered elsewhere.
void CPageClock1::DoDataExchange(bool save) {
  auto checkBox = [save](QCheckBox* box, int& value) {
    if (save) {
      value = box->isChecked() ? 1 : 0;
    } else {
      box->setChecked(value != 0);
    }
  };
  auto list = [save](QComboBox* box, int& value, int count, int fallback) {
    if (save) {
      value = ListIndex(box->currentIndex(), count, fallback);
    } else {
      box->setCurrentIndex(ListIndex(value, count, fallback));
    }
  };
  for (int i = 0; i < CLOCK_PICTURE_COUNT; ++i) {
    if (save) {
      m_FileNames[i] = m_NameEdits[i]->text().toStdString();
    } else {
      m_NameEdits[i]->setText(QString::fromStdString(m_FileNames[i]));
    }
  }
  // A default-constructed ClockOptions supplies the fallback for each list.
  const ClockOptions defaults;
  checkBox(m_ShadowsBox, m_Shadows);
  list(m_LightHorizontalList, m_LightHorizontal, LIGHT_COUNT, defaults.lightHorizontal);
  list(m_LightVerticalList, m_LightVertical, LIGHT_COUNT, defaults.lightVertical);
  list(m_HandHeightList, m_HandHeight, HAND_HEIGHT_COUNT, defaults.handHeight);
  checkBox(m_DifferentHeightsBox, m_DifferentHeights);
  list(m_PrecisionList, m_Precision, PRECISION_COUNT, defaults.precision);
  checkBox(m_PreviewOnlyBox, m_PreviewOnly);
}

// Reads the check box rather than m_Shadows, which may be out of date between exchanges. The
// disabled controls keep their values and are still saved.
void CPageClock1::OnShadows() {
  bool on = m_ShadowsBox->isChecked();
  for (QWidget* widget : {static_cast<QWidget*>(m_LightHorizontalList), static_cast<QWidget*>(m_LightVerticalList),
                          static_cast<QWidget*>(m_HandHeightList), static_cast<QWidget*>(m_DifferentHeightsBox)}) {
    widget->setEnabled(on);
  }
}

void CPageClock1::OnBrowse(int index) {
  DoDataExchange(true);
  std::string path = m_FileNames[index];
  // An empty name opens the dialog in the picture folder.
  if (path.empty()) path = m_Sheet.m_PictureFolder;
  // path is both the dialog's starting point and its result. On cancel the fields and the
  // remembered folder stay as they were.
  if (!m_Sheet.m_FileDialogs.Run(m_Sheet.m_PictureFilter, path)) return;
  m_FileNames[index] = path;
  m_Sheet.m_PictureFolder = FolderOf(path);
  // Choosing the hour picture replaces all four names when a key letter is found; otherwise only
  // this field changes. Whether the derived files exist shows when Finish loads them.
  if (index == HOUR_PICTURE) DeriveClockFileNames(path, m_FileNames);
  DoDataExchange(false);
  emit completeChanged();
}

void CPageClock1::OnClear(int index) {
  DoDataExchange(true);
  m_FileNames[index].clear();
  DoDataExchange(false);
  emit completeChanged();
}

void CPageClock1::initializePage() {
  // The page can be initialised again; the guard keeps what the user has already entered.
  if (!m_Initialised) OnInitDialog();
  emit completeChanged();
}

// Checks only that all four fields hold some text; whether the pictures load is decided by
// OnWizardFinish.
bool CPageClock1::isComplete() const {
  for (const QLineEdit* edit : m_NameEdits) {
    if (edit->text().isEmpty()) return false;
  }
  return true;
}

// Returning false keeps the wizard open on this page.
bool CPageClock1::validatePage() { return OnWizardFinish(); }

// Stops at the first picture that fails to load, leaving those before it in the wizard object.
// m_Finished is set last, so this method sets it only once all pictures are loaded and the centre
// is found.
bool CPageClock1::OnWizardFinish() {
  DoDataExchange(true);
  CWaitCursor wait;
  for (int i = 0; i < CLOCK_PICTURE_COUNT; ++i) {
    if (!LoadClockPicture(m_Sheet.m_Files, m_Sheet.m_Messages, m_FileNames[i], m_Sheet.m_Pictures[i])) return false;
  }
  const CPicture& marker = m_Sheet.m_Pictures[MARKER_PICTURE];
  if (!FindHandsCentre(m_Sheet.m_Messages, marker, m_Sheet.m_CentreX, m_Sheet.m_CentreY)) return false;
  m_Sheet.m_Finished = 1;
  return true;
}
