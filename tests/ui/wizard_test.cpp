/*
 * Tests the clock wizard at three levels: the derivation of picture file names as a plain
 * function, the wizard and its page driven directly, and the whole command started from the main
 * window. Settings travel from the profile through CClockSettings into the page, and after Finish
 * back to the profile and on to the clock inputs. Message boxes, file dialogs and the modal run
 * are scripted, so no test waits for a user. A test must therefore put its profile values and
 * answers in place before the step that reads them.
 */
#include <QClipboard>
#include <QTest>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "ops/ClockTransfer.h"
#include "card/CardLayout.h"
#include "support/CScriptedHost.h"
#include "ui/CPageClock1.h"
#include "ui/CWizClock.h"
#include "ui/MainWinLayout.h"
#include "UiFixture.h"
#include "support/TestFiles.h"

namespace {
using Names = std::array<std::string, CLOCK_PICTURE_COUNT>;

// Fixture for the wizard without a main window. The profile is held by the fixture, so a test can
// fill it, open a wizard over it and inspect what was written afterwards.
class WizardTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApplication();
    UseEnglish();
  }
  // A wizard over the stored settings, shown (as the modal run would) so the page is initialised.
  std::unique_ptr<CWizClock> OpenWizard() {
    // The profile is read once, here: a value written to m_Profile after this call does not reach
    // the wizard that is returned.
    CClockSettings settings;
    settings.Load(m_Profile);
    auto wizard = std::make_unique<CWizClock>(nullptr, m_Dialogs, m_FileSystem.files, m_Messages);
    wizard->LoadSettings(settings);
    wizard->show();
    return wizard;
  }
  // Reads a control as the user sees it, so that tests compare texts and not indexes. The last
  // cast is unchecked: an id must name a combo box, a line edit, a button or a label.
  static std::string Shown(CPageClock1& page, int id) {
    QWidget* control = page.Control(id);
    if (auto* list = qobject_cast<QComboBox*>(control)) return list->currentText().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->isChecked() ? "ticked" : "clear";
    return WithoutMnemonic(static_cast<QLabel*>(control)->text()).toStdString();
  }
  static bool FinishEnabled(CWizClock& wizard) { return wizard.button(QWizard::FinishButton)->isEnabled(); }
  // Four 720 x 576 BMP pictures; the marker has one white pixel at (300, 200) on black.
  Names MakePictures(const std::string& secondHandSize = "720x576") {
    Names names;
    // In the order of the picture indexes: hour, minute, second, marker. Names[3] is therefore the
    // clockC file, the one that gets the white pixel.
    const char* keys = "HMSC";
    for (int i = 0; i < CLOCK_PICTURE_COUNT; ++i) {
      names[i] = m_Dir.File(std::string("clock") + keys[i] + ".bmp");
      std::string size = i == SECOND_PICTURE ? secondHandSize : "720x576";
      std::string mark = i == MARKER_PICTURE ? " -fill white -draw 'point 300,200'" : "";
      // TrueColor stops ImageMagick from choosing a palette format for a picture that is nearly
      // all black. EXPECT is used because ASSERT works only in functions that return void.
      EXPECT_EQ(0, RunCommand("convert -size " + size + " xc:black" + mark + " -type TrueColor bmp3:" +
                              names[i]));
    }
    return names;
  }

  CMemoryProfile m_Profile;
  CScriptedHost m_Host;  // answers the message boxes of the pictures and the centre
  CTexts m_Texts;
  // Holds pointers to the host and the texts, so both must be declared above it: members are built
  // in this order and destroyed in reverse.
  CMessages m_Messages{&m_Host, &m_Texts};
  CScriptedDialogs m_Dialogs;
  CTestFiles m_FileSystem;
  CTempDir m_Dir;
};

TEST(ClockFileNames, HourHandChoiceDerivesTheOtherNames) {
  struct Case {
    const char* why;
    const char* chosen;
    std::vector<std::string> expected;  // empty: nothing derived
  };
  const std::vector<Case> cases = {
      {"key letter H", "/pics/clockH.bmp",
       {"/pics/clockH.bmp", "/pics/clockM.bmp", "/pics/clockS.bmp", "/pics/clockC.bmp"}},
      {"lower case before a BMP's _w suffix, which stays", "/pics/clockh_w.bmp",
       {"/pics/clockH_w.bmp", "/pics/clockM_w.bmp", "/pics/clockS_w.bmp", "/pics/clockC_w.bmp"}},
      {"a second hand's name gives the hour hand's", "/pics/clockS.bmp",
       {"/pics/clockH.bmp", "/pics/clockM.bmp", "/pics/clockS.bmp", "/pics/clockC.bmp"}},
      {"the BMP extension in any case", "/pics/dialc_W.BMP",
       {"/pics/dialH_W.BMP", "/pics/dialM_W.BMP", "/pics/dialS_W.BMP", "/pics/dialC_W.BMP"}},
      {"a dot in the folder is not the extension", "/my.pics/clockm",
       {"/my.pics/clockH", "/my.pics/clockM", "/my.pics/clockS", "/my.pics/clockC"}},
      {"\"r\" is no key letter", "/pics/hour.tga", {}},
      {"_W counts only for BMP files: here W is the key", "/pics/clockh_w.tga", {}},
      {"names of fewer than three characters", "/pics/ab.bmp", {}},
      {"two-character name with a key letter", "/pics/xh.tga", {}},
      {"_W suffix alone", "/pics/h_W.bmp",
       {"/pics/H_W.bmp", "/pics/M_W.bmp", "/pics/S_W.bmp", "/pics/C_W.bmp"}},
  };
  for (const Case& c : cases) {
    // Filled beforehand, so that a refused name can be seen to leave all four entries untouched
    // and not cleared.
    Names names = {"a", "b", "c", "d"};
    bool derived = DeriveClockFileNames(c.chosen, names);
    EXPECT_EQ(!c.expected.empty(), derived) << c.why;
    // An empty list stands for a refusal, where the four starting values must still be there.
    std::vector<std::string> expected = c.expected.empty() ? std::vector<std::string>{"a", "b", "c", "d"} : c.expected;
    EXPECT_EQ(expected, std::vector<std::string>(names.begin(), names.end())) << c.why;
  }
}

// Follows one page through four browses, each building on the names and the folder that the
// previous ones left.
TEST_F(WizardTest, BrowseSetsNamesAndFolderAndOnlyTheHourButtonDerives) {
  auto wizard = OpenWizard();
  CPageClock1& page = wizard->Page();
  wizard->m_PictureFolder = "/start/";
  // Three answers for four browses: the last call finds the list used up, which counts as a
  // cancelled dialog.
  m_Dialogs.m_Answers = {"/pics/clockM.bmp", "/pics/hour.tga", "/other/clockS.bmp"};

  page.OnBrowse(MINUTE_PICTURE);  // a key letter, but not the hour-hand button
  EXPECT_EQ((Names{"", "/pics/clockM.bmp", "", ""}), page.m_FileNames);
  EXPECT_EQ("/start/", m_Dialogs.m_InitialNames.back()) << "an empty name opens in the picture folder";
  // The folder follows the chosen file, with its closing slash, even when no other names are
  // derived.
  EXPECT_EQ("/pics/", wizard->m_PictureFolder);
  EXPECT_EQ(m_Dialogs.m_Requests.back().filter, GetClockPictureDialogRequest(m_Texts).filter);

  page.OnBrowse(HOUR_PICTURE);  // no key letter: only the hour hand changes
  EXPECT_EQ((Names{"/pics/hour.tga", "/pics/clockM.bmp", "", ""}), page.m_FileNames);

  page.OnBrowse(HOUR_PICTURE);
  EXPECT_EQ("/pics/hour.tga", m_Dialogs.m_InitialNames.back()) << "the current name is proposed";
  // The answer was a second hand's name, yet the hour entry becomes clockH. Derivation replaces
  // all four names, including the minute hand picked earlier from /pics/.
  EXPECT_EQ((Names{"/other/clockH.bmp", "/other/clockM.bmp", "/other/clockS.bmp", "/other/clockC.bmp"}),
            page.m_FileNames);
  // The derived names must reach the edit fields too, not just the page's array.
  EXPECT_EQ("/other/clockC.bmp", Shown(page, ID_CLOCK_FIRST_NAME + MARKER_PICTURE));

  page.OnBrowse(SECOND_PICTURE);  // cancelled
  EXPECT_EQ("/other/clockS.bmp", page.m_FileNames[SECOND_PICTURE]);
  EXPECT_EQ("/other/", wizard->m_PictureFolder);
}

TEST_F(WizardTest, FinishIsEnabledExactlyWhenAllFourNamesAreSet) {
  auto wizard = OpenWizard();
  CPageClock1& page = wizard->Page();
  QAbstractButton* back = wizard->button(QWizard::BackButton);
  // Either a hidden or a disabled button will do, so the check does not depend on which way the
  // wizard takes.
  EXPECT_FALSE(back->isVisible() && back->isEnabled()) << "Back is not usable";
  EXPECT_FALSE(FinishEnabled(*wizard));
  // One answer is enough for all four names, since clockH ends in a key letter and the hour button
  // derives the rest.
  m_Dialogs.m_Answers = {"/pics/clockH.bmp"};
  page.OnBrowse(HOUR_PICTURE);
  EXPECT_TRUE(FinishEnabled(*wizard));
  page.OnClear(SECOND_PICTURE);
  EXPECT_FALSE(FinishEnabled(*wizard));
  EXPECT_EQ("", Shown(page, ID_CLOCK_FIRST_NAME + SECOND_PICTURE));
}

TEST_F(WizardTest, WithoutSettingsThePageShowsTheDefaults) {
  auto wizard = OpenWizard();
  CPageClock1& page = wizard->Page();
  EXPECT_EQ("ticked", Shown(page, ID_CLOCK_SHADOWS));
  EXPECT_EQ("left", Shown(page, ID_CLOCK_LIGHT_HORIZONTAL));
  EXPECT_EQ("top", Shown(page, ID_CLOCK_LIGHT_VERTICAL));
  EXPECT_EQ("6", Shown(page, ID_CLOCK_HAND_HEIGHT));
  EXPECT_EQ("ticked", Shown(page, ID_CLOCK_DIFFERENT_HEIGHTS));
  // This is the text of the entry, not its index: the default index 2 shows 15, and the last
  // index, 5, shows 1.
  EXPECT_EQ("15", Shown(page, ID_CLOCK_PRECISION));
  EXPECT_EQ("clear", Shown(page, ID_CLOCK_PREVIEW_ONLY));
  for (int i = 0; i < CLOCK_PICTURE_COUNT; ++i) EXPECT_EQ("", Shown(page, ID_CLOCK_FIRST_NAME + i));
  EXPECT_EQ("Hour's hand", Shown(page, 1080));
  EXPECT_EQ("Clock properties", wizard->windowTitle().toStdString());
  auto* precision = static_cast<QComboBox*>(page.Control(ID_CLOCK_PRECISION));
  ASSERT_EQ(6, precision->count());
  EXPECT_EQ("1", precision->itemText(5).toStdString());
  EXPECT_EQ(8, static_cast<QComboBox*>(page.Control(ID_CLOCK_HAND_HEIGHT))->count());
  // The page is laid out by hand: the wizard must still make room for all of it.
  for (int id : {ID_CLOCK_FIRST_CLEAR + MARKER_PICTURE, ID_CLOCK_DIFFERENT_HEIGHTS, ID_CLOCK_PRECISION}) {
    QWidget* control = page.Control(id);
    // A control's own position is relative to its parent, so it is mapped to the wizard before the
    // two rectangles are compared.
    EXPECT_TRUE(wizard->rect().contains(QRect(control->mapTo(wizard.get(), QPoint(0, 0)), control->size()))) << id;
  }
}

TEST_F(WizardTest, NoHeaderBandAboveThePageWhichKeepsItsTemplateSize) {
  auto wizard = OpenWizard();
  CPageClock1& page = wizard->Page();
  // Lets pending layout events run, so that the positions read below are the final ones.
  QCoreApplication::processEvents();
  // A page title or a header style would push the page down from the sheet's margin.
  QPoint at = page.mapTo(wizard.get(), QPoint(0, 0));
  // With nothing above it, the page sits one equal margin from the left and top edges; a header
  // would increase y alone.
  EXPECT_EQ(at.y(), at.x());
  EXPECT_TRUE(page.title().isEmpty());
  EXPECT_EQ(page.size(), page.sizeHint());
  DialogBaseUnits units = DialogBaseUnits::Of(page.font());
  // Dialog units depend on the font, so the expected pixels are worked out from the page's own
  // font and hold on any machine.
  EXPECT_EQ(page.size(), QSize(units.ToPixelsX(312), units.ToPixelsY(205)));
}

TEST_F(WizardTest, TextsFollowTheCurrentLanguage) {
  // Set before the wizard is opened; the test reopens it for the other language and does not
  // expect an open wizard to change.
  m_Texts.SetLanguage(1);
  auto wizard = OpenWizard();
  EXPECT_EQ("Часовая стрелка", Shown(wizard->Page(), 1080));
  EXPECT_EQ("сверху", Shown(wizard->Page(), ID_CLOCK_LIGHT_VERTICAL));
  EXPECT_EQ("Параметры часов", wizard->windowTitle().toStdString());
  // Finish and Cancel are Qt's own texts, from Qt's translation.
  for (QWizard::WizardButton which : {QWizard::FinishButton, QWizard::CancelButton}) {
    EXPECT_TRUE(IsRussian(wizard->button(which)->text())) << wizard->button(which)->text().toStdString();
  }
  wizard.reset();
  // Going back must also bring back Qt's English button texts, which shows that the Russian
  // translation does not stay in force.
  m_Texts.SetLanguage(0);
  wizard = OpenWizard();
  EXPECT_EQ("&Finish", wizard->button(QWizard::FinishButton)->text().toStdString());
  EXPECT_EQ("Cancel", wizard->button(QWizard::CancelButton)->text().toStdString());
}

TEST_F(WizardTest, ListIndexesOutsideTheirListsShowAndGiveTheDefaults) {
  // Set straight on the page, past the settings' own correction: the page alone must hold.
  auto wizard = std::make_unique<CWizClock>(nullptr, m_Dialogs, m_FileSystem.files, m_Messages);
  // LoadSettings is left out on purpose here, so the fields below are what the page starts from
  // when it is shown.
  CPageClock1& page = wizard->Page();
  page.m_LightHorizontal = 3;
  page.m_LightVertical = -1;
  // The hand height list has 8 entries and the precision list 6, so 8 and 6 are the first indexes
  // past their ends; the -1 above covers the other side.
  page.m_HandHeight = 8;
  page.m_Precision = 6;
  wizard->show();
  EXPECT_EQ("left", Shown(page, ID_CLOCK_LIGHT_HORIZONTAL));
  EXPECT_EQ("top", Shown(page, ID_CLOCK_LIGHT_VERTICAL));
  EXPECT_EQ("6", Shown(page, ID_CLOCK_HAND_HEIGHT));
  EXPECT_EQ("15", Shown(page, ID_CLOCK_PRECISION));
  // Copies the controls into the page's fields, so StoreSettings must come after it to see what
  // the page shows.
  page.DoDataExchange(true);
  CClockSettings written;
  wizard->StoreSettings(written);
  const ClockOptions defaults;
  EXPECT_EQ(defaults.lightHorizontal, written.m_Options.lightHorizontal);
  EXPECT_EQ(defaults.lightVertical, written.m_Options.lightVertical);
  EXPECT_EQ(defaults.handHeight, written.m_Options.handHeight);
  EXPECT_EQ(defaults.precision, written.m_Options.precision);
}

TEST_F(WizardTest, ShadowsOffDisablesTheLightControlsButKeepsTheirValues) {
  m_Profile.WriteInt("Clock", "LightH", 2);
  // The default for different heights is ticked, so the false expected further down can only come
  // from this value.
  m_Profile.WriteInt("Clock", "Diff", 0);
  auto wizard = OpenWizard();
  CPageClock1& page = wizard->Page();
  // Nothing is stored for the shadows, so the box starts ticked and one click turns them off.
  static_cast<QCheckBox*>(page.Control(ID_CLOCK_SHADOWS))->click();
  for (int id : {ID_CLOCK_LIGHT_HORIZONTAL, ID_CLOCK_LIGHT_VERTICAL, ID_CLOCK_HAND_HEIGHT, ID_CLOCK_DIFFERENT_HEIGHTS}) {
    EXPECT_FALSE(page.Control(id)->isEnabled()) << id;
  }
  // Precision has nothing to do with the light and must stay usable.
  EXPECT_TRUE(page.Control(ID_CLOCK_PRECISION)->isEnabled());
  page.DoDataExchange(true);
  CClockSettings written;
  wizard->StoreSettings(written);
  EXPECT_FALSE(written.m_Options.shadows);
  // Disabled controls are still read, so switching shadows off does not lose the user's light
  // settings.
  EXPECT_EQ(2, written.m_Options.lightHorizontal);
  EXPECT_FALSE(written.m_Options.differentHeights);
  static_cast<QCheckBox*>(page.Control(ID_CLOCK_SHADOWS))->click();
  EXPECT_TRUE(page.Control(ID_CLOCK_DIFFERENT_HEIGHTS)->isEnabled());
}

TEST_F(WizardTest, FinishLoadsThePicturesAndFindsTheCentre) {
  Names names = MakePictures();
  // With all four names stored, Finish is enabled as soon as the wizard opens, without any browse.
  for (int i = 0; i < CLOCK_PICTURE_COUNT; ++i) m_Profile.WriteString("Clock", "Filename" + std::to_string(i), names[i]);
  auto wizard = OpenWizard();
  ASSERT_TRUE(FinishEnabled(*wizard));
  wizard->button(QWizard::FinishButton)->click();
  EXPECT_EQ(1, wizard->m_Finished);
  EXPECT_FALSE(wizard->isVisible());
  // The centre is the place of the single white pixel that MakePictures draws on the marker.
  EXPECT_EQ(300, wizard->m_CentreX);
  EXPECT_EQ(200, wizard->m_CentreY);
  for (const CPicture& picture : wizard->m_Pictures) EXPECT_EQ(CLOCK_PICTURE_WIDTH, picture.GetWidth());
  EXPECT_TRUE(m_Host.m_Messages.empty());
}

TEST_F(WizardTest, TypedAndPastedPathsAreTakenLikeChosenOnes) {
  Names names = MakePictures();
  auto wizard = OpenWizard();
  CPageClock1& page = wizard->Page();
  auto edit = [&](int picture) { return static_cast<QLineEdit*>(page.Control(ID_CLOCK_FIRST_NAME + picture)); };
  for (int i = 0; i < CLOCK_PICTURE_COUNT; ++i) {
    // Checked before each entry, so Finish must stay disabled until the fourth name is in. At i =
    // 1 it also shows that typing derives nothing: the hour name already ends in the key letter H.
    EXPECT_FALSE(FinishEnabled(*wizard)) << i;
    // The hour and second hands are typed, the minute hand and the marker pasted, so both ways of
    // input are covered in one pass.
    if (i % 2 == 0) {
      QTest::keyClicks(edit(i), QString::fromStdString(names[i]));
    } else {
      QGuiApplication::clipboard()->setText(QString::fromStdString(names[i]));
      edit(i)->setFocus();
      QTest::keySequence(edit(i), QKeySequence::Paste);
    }
    EXPECT_EQ(edit(i)->text().toStdString(), names[i]);
  }
  ASSERT_TRUE(FinishEnabled(*wizard));
  wizard->button(QWizard::FinishButton)->click();
  EXPECT_EQ(1, wizard->m_Finished);
  EXPECT_EQ(300, wizard->m_CentreX);
  EXPECT_TRUE(m_Host.m_Messages.empty());
}

TEST_F(WizardTest, WrongSizedSecondHandRefusesFinishWithOneMessage) {
  Names names = MakePictures("640x480");
  for (int i = 0; i < CLOCK_PICTURE_COUNT; ++i) m_Profile.WriteString("Clock", "Filename" + std::to_string(i), names[i]);
  auto wizard = OpenWizard();
  wizard->button(QWizard::FinishButton)->click();
  EXPECT_EQ(0, wizard->m_Finished);
  EXPECT_TRUE(wizard->isVisible()) << "the wizard stays open for another attempt";
  // Exactly one message for the failure, and its text must name the second hand's file so that the
  // user knows which picture to replace.
  EXPECT_EQ(std::vector<int>{10063}, m_Host.m_Messages);
  ASSERT_EQ(1u, m_Host.m_MessageTexts.size());
  EXPECT_NE(std::string::npos, m_Host.m_MessageTexts[0].find(names[SECOND_PICTURE]));
  // Loading stops at the first picture that fails: the second hand has index 2, so the marker at
  // index 3 stays empty.
  EXPECT_TRUE(wizard->m_Pictures[MARKER_PICTURE].IsEmpty()) << "the marker is not loaded";
}

TEST_F(WizardTest, CreateClockWizardStoresOnlyAfterFinish) {
  Names names = MakePictures();
  for (int i = 0; i < CLOCK_PICTURE_COUNT; ++i) m_Profile.WriteString("Clock", "Filename" + std::to_string(i), names[i]);
  m_Profile.WriteInt("Clock", "Step", 9);  // out of range: written back as the default
  m_Profile.WriteString("Clock", "Pictures", "/keep/");

  ClockInputs inputs;
  IFiles& files = m_FileSystem.files;
  // The last argument stands in for the modal run. Both runs return 0 from it but end differently,
  // so the outcome comes from the wizard's own state and not from this value.
  bool finished = RunCreateClockWizard(nullptr, m_Dialogs, files, m_Profile, m_Messages, inputs, [](QDialog& dialog) {
    auto& wizard = static_cast<CWizClock&>(dialog);
    static_cast<QCheckBox*>(wizard.Page().Control(ID_CLOCK_SHADOWS))->click();
    wizard.button(QWizard::CancelButton)->click();
    return 0;
  });
  EXPECT_FALSE(finished);
  EXPECT_FALSE(m_Profile.Has("Clock", "Shadow")) << "Cancel stores nothing";
  // The out-of-range value is corrected only in memory while the wizard is open; the profile keeps
  // 9 until a Finish.
  EXPECT_EQ(9, m_Profile.GetInt("Clock", "Step", -1));

  finished = RunCreateClockWizard(nullptr, m_Dialogs, files, m_Profile, m_Messages, inputs, [](QDialog& dialog) {
    auto& wizard = static_cast<CWizClock&>(dialog);
    wizard.show();
    static_cast<QCheckBox*>(wizard.Page().Control(ID_CLOCK_PREVIEW_ONLY))->click();
    wizard.button(QWizard::FinishButton)->click();
    return 0;
  });
  ASSERT_TRUE(finished);
  EXPECT_EQ(2, m_Profile.GetInt("Clock", "Step", -1));
  // The box unticked in the cancelled run has no effect here: the second wizard starts again from
  // the profile.
  EXPECT_EQ(1, m_Profile.GetInt("Clock", "Shadow", -1));
  EXPECT_EQ(names[MARKER_PICTURE], m_Profile.GetString("Clock", "Filename3", ""));
  EXPECT_EQ("/keep/", m_Profile.GetString("Clock", "Pictures", "")) << "no browse: folder unchanged";
  // Preview only applies to a single run: it goes to the inputs and is not kept for the next
  // wizard.
  EXPECT_FALSE(m_Profile.Has("Clock", "PreviewOnly"));
  EXPECT_TRUE(inputs.previewOnly);
  EXPECT_EQ(300, inputs.centreX);
  EXPECT_EQ(2, inputs.options.precision);
  EXPECT_EQ(CLOCK_PICTURE_WIDTH, inputs.pictures[HOUR_PICTURE].GetWidth());
}
// "Create clock" in the window: the wizard runs through the window's dialog seam.
class CClockTestWin : public CTestWin {
public:
  using CTestWin::CTestWin;
  // Must be set before the command is started, as calling an empty std::function throws.
  std::function<void(CWizClock&)> m_Wizard;  // what the user does in the wizard

protected:
  // Takes the place of the blocking run: the wizard is shown, the test's function acts on it, and
  // the result is read straight away. That function must therefore finish or cancel the wizard
  // before it returns. Another kind of dialog makes the cast throw.
  int RunModalDialog(QDialog& dialog) override {
    auto& wizard = dynamic_cast<CWizClock&>(dialog);
    wizard.show();
    m_Wizard(wizard);
    return wizard.result();
  }
};

// Adds to the window fixture a window with a scripted wizard, a formatted card and four stored
// pictures, so that each test begins with the click on the command.
class ClockWindowTest : public UiFixture {
protected:
  CClockTestWin& OpenWindow() {
    auto window = std::make_unique<CClockTestWin>(&m_Drives, m_Services, &m_Dialogs);
    // Taken before the move: the window stays at the same address, now owned by m_Window, and the
    // reference is valid as long as that pointer keeps it.
    CClockTestWin& opened = *window;
    m_Window = std::move(window);
    m_Window->OnStartTimer();
    FormatCard();
    const char* keys = "HMSC";
    for (int i = 0; i < CLOCK_PICTURE_COUNT; ++i) {
      std::string name = m_Dir.File(std::string("clock") + keys[i] + ".bmp");
      std::string mark = i == MARKER_PICTURE ? " -fill white -draw 'point 300,200'" : "";
      EXPECT_EQ(0, RunCommand("convert -size 720x576 xc:black" + mark + " -type TrueColor bmp3:" + name));
      m_Profile.WriteString("Clock", "Filename" + std::to_string(i), name);
    }
    return opened;
  }
  // Reads the record for one time of day back from the card, so the tests judge what was really
  // written and not what the window reports.
  std::vector<std::uint8_t> Record(int hour, int minute, int second) {
    std::vector<std::uint8_t> record(CLOCK_RECORD_SIZE);
    EXPECT_TRUE(m_Window->Session().m_Disk.ReadClockRecord(hour, minute, second, record.data()));
    return record;
  }
  // A click runs its handler before it returns, so the wizard, the question and any writing are
  // over when the test goes on.
  void CreateClock() { static_cast<QPushButton*>(m_Window->Control(2017))->click(); }
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const RecordedBox& box : m_Window->m_Boxes) texts.push_back(box.text);
    return texts;
  }
};

TEST_F(ClockWindowTest, CancelAsksNothingAndStoresNothing) {
  CClockTestWin& window = OpenWindow();
  window.m_Wizard = [](CWizClock& wizard) { wizard.button(QWizard::CancelButton)->click(); };
  CreateClock();
  // No question may appear after a cancel, since there is no clock to write.
  EXPECT_TRUE(window.m_Boxes.empty());
  EXPECT_FALSE(m_Profile.Has("Clock", "Shadow"));
}

TEST_F(ClockWindowTest, ChoicesAreStoredBeforeTheQuestionAndNoLeavesTheCard) {
  CClockTestWin& window = OpenWindow();
  window.m_Wizard = [](CWizClock& wizard) {
    // Index 5 is the last entry and differs from the default 2, so the stored value can only come
    // from this choice.
    static_cast<QComboBox*>(wizard.Page().Control(ID_CLOCK_PRECISION))->setCurrentIndex(5);
    wizard.button(QWizard::FinishButton)->click();
  };
  window.m_Answers = {QMessageBox::No};
  CreateClock();
  EXPECT_EQ(std::vector<std::string>{"Write clock to flash card?"}, BoxTexts());
  EXPECT_EQ(5, m_Profile.GetInt("Clock", "Step", -1));
  // After No the record must still be all zeros, as the format left it.
  EXPECT_EQ(std::vector<std::uint8_t>(CLOCK_RECORD_SIZE, 0), Record(0, 0, 0));
}

TEST_F(ClockWindowTest, YesWritesRecordsBehindTheProgressUntilAbort) {
  CClockTestWin& window = OpenWindow();
  window.m_Wizard = [&window](CWizClock& wizard) {
    static_cast<QCheckBox*>(wizard.Page().Control(ID_CLOCK_PREVIEW_ONLY))->click();
    wizard.button(QWizard::FinishButton)->click();
    // Abort is pressed while the first record is written; the event pump delivers it.
    QMetaObject::invokeMethod(window.Control(2003), "click", Qt::QueuedConnection);
  };
  window.m_Answers = {QMessageBox::Yes};
  CreateClock();
  EXPECT_EQ((std::vector<std::string>{"Write clock to flash card?", "Operation aborted."}), BoxTexts());
  // The abort takes effect between records: the one for 0:00:00 is on the card, while the one for
  // 0:00:01 is still zero.
  EXPECT_NE(std::vector<std::uint8_t>(CLOCK_RECORD_SIZE, 0), Record(0, 0, 0));
  EXPECT_EQ(std::vector<std::uint8_t>(CLOCK_RECORD_SIZE, 0), Record(0, 0, 1));
  // An abort must leave the window ready for use, with the busy state cleared and the command
  // enabled again.
  EXPECT_FALSE(window.Session().m_Busy);
  EXPECT_TRUE(window.Control(2017)->isEnabled());
}
}  // namespace
