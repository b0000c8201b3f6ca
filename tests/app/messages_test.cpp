/*
 * Checks how CMessages turns a text id into a box for the front end. CRecordingSink takes the
 * front end's place: it stores what it is handed and returns a fixed button, so a test can look at
 * both the box and the answer. CMessages looks texts up in the fixture's CTexts but fills no
 * placeholders; callers do that first, for instance with ReplacePercentOne.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Messages.h"
#include "app/Texts.h"

namespace {

struct ShownBox {
  int textId;
  MsgKind kind;
  std::string text;
  std::string title;
};

// Records every box and answers with a fixed button.
class CRecordingSink : public IMessageSink {
public:
  explicit CRecordingSink(int answer) : m_Answer(answer) {}
  int ShowMessageBox(int textId, MsgKind kind, const std::string& text, const std::string& title) override {
    // The strings are copied, so the tests can read them after the call has returned.
    m_Shown.push_back({textId, kind, text, title});
    return m_Answer;
  }
  std::vector<ShownBox> m_Shown;

private:
  int m_Answer;
};

class MessagesTest : public ::testing::Test {
protected:
  CTexts m_Texts;
};

TEST_F(MessagesTest, ShowMessageHandsTextKindAndTitleToTheFrontEnd) {
  CRecordingSink sink(ID_YES);
  CMessages messages(&sink, &m_Texts);
  EXPECT_EQ(messages.ShowMessage(10031, MsgKind::QUESTION_DEFAULT_NO), ID_YES);
  // Switched while messages is already in use: the next box has to come in Russian, so the
  // language is looked up at each call.
  m_Texts.SetLanguage(1);
  messages.ShowMessage(10015, MsgKind::ERROR);
  // ASSERT ends the test here when a box is missing, before the lines below index past the end of
  // the vector.
  ASSERT_EQ(sink.m_Shown.size(), 2u);
  EXPECT_EQ(sink.m_Shown[0].textId, 10031);
  EXPECT_EQ(sink.m_Shown[0].kind, MsgKind::QUESTION_DEFAULT_NO);
  EXPECT_EQ(sink.m_Shown[0].text, "Warning: all data from the memory card will be deleted!\n\nFormat memory card?");
  EXPECT_EQ(sink.m_Shown[0].title, "Vintrel");
  // Russian text, still the one title; the front end gets the English id.
  EXPECT_EQ(sink.m_Shown[1].textId, 10015);
  EXPECT_EQ(sink.m_Shown[1].text, "Ошибка доступа к карте памяти!");
  EXPECT_EQ(sink.m_Shown[1].title, "Vintrel");
}

TEST_F(MessagesTest, ShowMessageFormatsNothing) {
  CRecordingSink sink(ID_NO);
  CMessages messages(&sink, &m_Texts);
  EXPECT_EQ(messages.ShowMessage(10032, MsgKind::QUESTION_DEFAULT_NO), ID_NO);
  messages.ShowMessage(10010, MsgKind::ERROR);
  EXPECT_EQ(sink.m_Shown[0].text, "Delete clip %02d?");
  EXPECT_EQ(sink.m_Shown[1].text, "Can't open file:\n\n%1");
}

TEST_F(MessagesTest, MissingTextStillShowsABox) {
  CRecordingSink sink(ID_OK);
  CMessages messages(&sink, &m_Texts);
  messages.ShowMessage(12345, MsgKind::WARNING);
  ASSERT_EQ(sink.m_Shown.size(), 1u);
  EXPECT_EQ(sink.m_Shown[0].text, "");
}

TEST_F(MessagesTest, ShowMessageTextPassesTheFilledTextThrough) {
  CRecordingSink sink(ID_OK);
  CMessages messages(&sink, &m_Texts);
  const std::string text = ReplacePercentOne(m_Texts.LoadText(10011), "/media/clip.dv");
  // The id goes along with the finished text, so the front end can still tell which message it is.
  messages.ShowMessageText(10011, text, MsgKind::ERROR);
  EXPECT_EQ(sink.m_Shown[0].text,
            "Can't read file:\n\n/media/clip.dv\n\nFile doesn't contain 720x576 DV video stream.");
  EXPECT_EQ(sink.m_Shown[0].textId, 10011);
}

TEST_F(MessagesTest, WithoutAFrontEndQuestionsAnswerNo) {
  // Built with neither sink nor texts. Both kinds of question get ID_NO, so formatting a card is
  // not confirmed when nobody could be asked; a plain notice gets ID_OK.
  CMessages messages;
  EXPECT_EQ(messages.ShowMessage(10047, MsgKind::QUESTION), ID_NO);
  EXPECT_EQ(messages.ShowMessage(10031, MsgKind::QUESTION_DEFAULT_NO), ID_NO);
  EXPECT_EQ(messages.ShowMessage(10039, MsgKind::INFORMATION), ID_OK);
}

TEST(ReplacePercentOneTest, Cases) {
  const struct {
    const char* text;
    const char* argument;
    const char* expected;
    const char* why;
  } cases[] = {
      {"Can't open file:\n\n%1", "/a b/c.dv", "Can't open file:\n\n/a b/c.dv", "the path placeholder"},
      {"%1 and %1", "x", "x and x", "every occurrence"},
      {"%1", "100%1", "100%1", "an argument is not expanded again"},
      {"50%", "x", "50%", "a lone percent at the end"},
      {"%d %s", "x", "%d %s", "printf placeholders are left alone"},
  };
  // A replacement that searched its own result again would keep finding %1 in "100%1"; that case
  // expects the argument to stay as it is.
  for (const auto& entry : cases) EXPECT_EQ(ReplacePercentOne(entry.text, entry.argument), entry.expected) << entry.why;
}

}  // namespace
