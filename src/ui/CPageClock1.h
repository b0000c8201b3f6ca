// The clock wizard's only page: the four picture names with browse and clear buttons, the shadow and
// light options and the hands precision. Finish loads the pictures and finds the centre of the hands.
#pragma once
#include <QWizardPage>
#include <array>
#include <map>
#include <string>

#include "ops/ClockSettings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class CWizClock;

constexpr int ID_CLOCK_FIRST_NAME = 1034;    // edits 1034..1037
constexpr int ID_CLOCK_FIRST_BROWSE = 1071;  // "..." 1071..1074
constexpr int ID_CLOCK_FIRST_CLEAR = 1075;   // "X" 1075..1078
constexpr int ID_CLOCK_SHADOWS = 1087, ID_CLOCK_DIFFERENT_HEIGHTS = 1088, ID_CLOCK_LIGHT_HORIZONTAL = 1255,
              ID_CLOCK_LIGHT_VERTICAL = 1256, ID_CLOCK_HAND_HEIGHT = 1257, ID_CLOCK_PRECISION = 1258,
              ID_CLOCK_PREVIEW_ONLY = 2091;

// The four names of a hour-hand choice: when its name (at least three characters) ends in one of the
// key letters H, M, S or C (before a "_W" suffix of a ".bmp"), the names with that letter replaced by
// H, M, S and C; otherwise false and names is unchanged.
bool DeriveClockFileNames(const std::string& chosen, std::array<std::string, CLOCK_PICTURE_COUNT>& names);

class CPageClock1 : public QWizardPage {
public:
  explicit CPageClock1(CWizClock& sheet);
  ~CPageClock1() override;

  // Dialog data: what the controls show, moved by DoDataExchange.
  std::array<std::string, CLOCK_PICTURE_COUNT> m_FileNames;
  int m_Shadows = 1;
  int m_LightHorizontal = 0;
  int m_LightVertical = 0;
  int m_HandHeight = 5;
  int m_DifferentHeights = 1;
  int m_Precision = 2;
  int m_PreviewOnly = 0;

  // save: controls -> data; otherwise data -> controls (a list index outside its list selects the
  // list's default, which is then what is read back).
  void DoDataExchange(bool save);
  void OnInitDialog();
  void OnBrowse(int index);
  void OnClear(int index);
  void OnShadows();
  bool OnWizardFinish();

  QWidget* Control(int id) const;

  // The template's size: the controls are placed by hand, so no layout can tell the wizard.
  QSize sizeHint() const override { return m_TemplateSize; }
  QSize minimumSizeHint() const override { return m_TemplateSize; }
  void initializePage() override;
  bool isComplete() const override;
  bool validatePage() override;

private:
  void SetupControls();
  QComboBox* AddList(int id, int x, int y, int width);

  CWizClock& m_Sheet;
  bool m_Initialised = false;
  QSize m_TemplateSize;
  std::array<QLineEdit*, CLOCK_PICTURE_COUNT> m_NameEdits{};
  QCheckBox* m_ShadowsBox = nullptr;
  QCheckBox* m_DifferentHeightsBox = nullptr;
  QCheckBox* m_PreviewOnlyBox = nullptr;
  QComboBox* m_LightHorizontalList = nullptr;
  QComboBox* m_LightVerticalList = nullptr;
  QComboBox* m_HandHeightList = nullptr;
  QComboBox* m_PrecisionList = nullptr;
  std::map<int, QWidget*> m_Controls;
};
