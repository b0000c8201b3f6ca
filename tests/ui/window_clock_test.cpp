/*
 * Makes one complete clock through the window and the wizard, then checks the card image it leaves
 * in two ways. The preview box must show one known record, decoded from the image and halved
 * twice. A second image gets its clock from the command line program with the same pictures and
 * options, and the two are compared record by record. The options set in the wizard and those on
 * the command line therefore have to be changed together.
 */
#include <regex>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <filesystem>
#include <fstream>

#include "card/CardLayout.h"
#include "codec/ClockDecoder.h"
#include "ui/CPageClock1.h"
#include "ui/CPictureBox.h"
#include "ui/CWizClock.h"
#include "UiFixture.h"

namespace {
const std::string CLI = VINTREL_BINARY_DIR "/bin/vintrel-cli";

// Single quotes keep the shell from splitting or expanding the text, which must itself hold no
// single quote.
std::string Quote(const std::string& text) { return "'" + text + "'"; }

// Answers the clock wizard through the window's dialog seam: the test clock's pictures and options
// that are none of the defaults (precision 60 s, light from the right and the bottom, height 3, hands
// of one height).
class CClockMakingWin : public CTestWin {
public:
  using CTestWin::CTestWin;

protected:
  int RunModalDialog(QDialog& dialog) override {
    // The cast to a reference throws for a dialog of another type, so an unexpected one ends the
    // test instead of being answered.
    auto& wizard = dynamic_cast<CWizClock&>(dialog);
    // Shown without a modal loop: the page is filled in, and the click on Finish sets the result
    // before it returns.
    wizard.show();
    CPageClock1& page = wizard.Page();
    for (int id : {ID_CLOCK_PRECISION, ID_CLOCK_LIGHT_HORIZONTAL, ID_CLOCK_LIGHT_VERTICAL, ID_CLOCK_HAND_HEIGHT}) {
      // Entry 0 of the precision list is 60 s; entry 2, the third, gives right, bottom and height
      // 3 in the others.
      static_cast<QComboBox*>(page.Control(id))->setCurrentIndex(id == ID_CLOCK_PRECISION ? 0 : 2);
    }
    static_cast<QCheckBox*>(page.Control(ID_CLOCK_DIFFERENT_HEIGHTS))->setChecked(false);
    wizard.button(QWizard::FinishButton)->click();
    return wizard.result();
  }
};

class WindowClockTest : public UiFixture {
protected:
  std::vector<std::uint8_t> ReadRecord(const std::string& image, int hour, int minute, int second) {
    std::vector<std::uint8_t> record(CLOCK_RECORD_SIZE);
    std::ifstream file(image, std::ios::binary);
    file.seekg(static_cast<std::streamoff>(ClockRecordOffset(hour, minute, second)));
    file.read(reinterpret_cast<char*>(record.data()), CLOCK_RECORD_SIZE);
    // A record cut short by the end of the file sets the stream's fail bit, so a partly filled
    // buffer does not pass.
    EXPECT_TRUE(file.good());
    return record;
  }
  // What the clock preview must show for a record: decoded at full size, halved down to 180 x 144.
  CPicture Quarter(const std::vector<std::uint8_t>& record) {
    CPicture picture;
    picture.Create(720, 576);
    DecodeClockPicture(picture, record.data());
    picture.Halve();
    picture.Halve();
    return picture;
  }
  static bool SamePixels(const CPicture& a, const CPicture& b) {
    // Sizes first, since the comparison takes b to be as large as a.
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
    return std::equal(a.GetBits(), a.GetBits() + a.GetWidth() * a.GetHeight(), b.GetBits());
  }
  // The first clock record in which two card images differ, or -1.
  static int FirstDifferentRecord(const std::string& first, const std::string& second) {
    std::ifstream a(first, std::ios::binary), b(second, std::ios::binary);
    a.seekg(CLOCK_AREA_OFFSET);
    b.seekg(CLOCK_AREA_OFFSET);
    std::vector<char> left(CLOCK_RECORD_SIZE), right(CLOCK_RECORD_SIZE);
    for (int k = 0; k < CLOCK_RECORD_COUNT; ++k) {
      a.read(left.data(), CLOCK_RECORD_SIZE);
      b.read(right.data(), CLOCK_RECORD_SIZE);
      // A failed read counts as a difference, so an image that is too short is never taken for
      // equal.
      if (!a.good() || !b.good() || left != right) return k;
    }
    return -1;
  }
};

// One full clock from the window (about ten seconds), so both checks on it share the run: the preview
// it leaves, and the same clock made by vintrel-cli on a second card.
TEST_F(WindowClockTest, CreatedClockShowsItsPreviewAndMatchesTheCommandLineClock) {
  ASSERT_TRUE(std::filesystem::exists(CLI)) << "build the vintrel-cli target first";
  std::string pictures = m_Dir.File("pictures");
  ASSERT_EQ(RunCommand("bash " + Quote(std::string(VINTREL_SOURCE_DIR) + "/tools/make_clock_pictures.sh") + " " +
                       Quote(pictures) + " bmp"),
            0);
  const char* names[CLOCK_PICTURE_COUNT] = {"hour", "minute", "second", "marker"};
  std::string paths[CLOCK_PICTURE_COUNT];
  for (int i = 0; i < CLOCK_PICTURE_COUNT; ++i) {
    paths[i] = pictures + "/" + names[i] + ".bmp";
    // The wizard takes its picture files from these settings, so they are written before it opens.
    m_Profile.WriteString("Clock", "Filename" + std::to_string(i), paths[i]);
  }

  // Built by hand, because the wizard has to meet this class's RunModalDialog.
  auto window = std::make_unique<CClockMakingWin>(&m_Drives, m_Services, &m_Dialogs);
  m_Window = std::move(window);
  m_Window->OnStartTimer();
  FormatCard();
  m_Window->m_Answers = {QMessageBox::Yes};
  static_cast<QPushButton*>(m_Window->Control(2017))->click();
  ASSERT_EQ(m_Window->m_Boxes.size(), 2u) << "the question, then the word that it is done";
  EXPECT_EQ(m_Window->m_Boxes[0].text, "Write clock to flash card?");
  EXPECT_TRUE(std::regex_match(m_Window->m_Boxes[1].text, std::regex("The clock has been written to the memory card in "
                                                                      "[0-9]+:[0-5][0-9] \\(minutes:seconds\\)\\.")))
      << m_Window->m_Boxes[1].text;
  EXPECT_EQ(m_Window->m_Boxes[1].icon, QMessageBox::Information);
  EXPECT_FALSE(m_Window->Session().m_Busy);

  CPicture preview = Quarter(ReadRecord(m_ImagePath, 0, 15, 37));
  EXPECT_TRUE(SamePixels(preview, m_Window->ClockBox()->GetPicture())) << "the box shows record 0:15:37";
  // Guards the check above: were the two records alike, a box that showed the wrong one would
  // pass.
  CPicture start = Quarter(ReadRecord(m_ImagePath, 0, 0, 0));
  EXPECT_FALSE(SamePixels(start, m_Window->ClockBox()->GetPicture())) << "the two records must tell apart";

  std::string other = m_Dir.File("other.img");
  ASSERT_TRUE(CreateSparseImage(other, ONE_GIB));
  // A settings file of its own keeps the run apart from other settings, and the C locale from the
  // language of the machine.
  std::string cli = "LC_ALL=C " + Quote(CLI) + " --settings " + Quote(m_Dir.File("cli.ini")) + " --image " +
                    Quote(other) + " ";
  std::string log = " >" + Quote(m_Dir.File("cli.txt")) + " 2>&1";
  ASSERT_EQ(RunCommand(cli + "format --yes" + log), 0) << ReadWholeFile(m_Dir.File("cli.txt"));
  std::string create = "create-clock";
  for (const std::string& path : paths) create += " " + Quote(path);
  create += " --light-h right --light-v bottom --height 3 --same-height --precision 60 --yes";
  ASSERT_EQ(RunCommand(cli + create + log), 0) << ReadWholeFile(m_Dir.File("cli.txt"));
  EXPECT_EQ(FirstDifferentRecord(m_ImagePath, other), -1);
}
}  // namespace
