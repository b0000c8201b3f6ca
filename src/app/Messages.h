// Every message box of the system goes through ShowMessage, which formats nothing itself: it hands the
// text, the box kind and the application title to the installed front end (window, CLI or test script).
#pragma once
#include <string>

enum class MsgKind { ERROR, WARNING, INFORMATION, QUESTION, QUESTION_DEFAULT_NO };

// Answers of a message box.
constexpr int ID_OK = 1;
constexpr int ID_CANCEL = 2;
constexpr int ID_YES = 6;
constexpr int ID_NO = 7;

class IMessageSink {
public:
  virtual ~IMessageSink() = default;
  // textId is the English id (0 for a text built elsewhere); text is already in the current language.
  virtual int ShowMessageBox(int textId, MsgKind kind, const std::string& text, const std::string& title) = 0;
};

// Installs the front end (not owned); nullptr removes it. Without one, questions answer No, others OK.
void SetMessageSink(IMessageSink* sink);
IMessageSink* GetMessageSink();

// Shows string textId in the current language.
int ShowMessage(int textId, MsgKind kind);
// Shows a text that the caller filled in (placeholders replaced); textId names its string for front ends.
int ShowMessageText(int textId, const std::string& text, MsgKind kind);

// Replaces every "%1" of text by argument (the texts with %1 placeholders).
std::string ReplacePercentOne(const std::string& text, const std::string& argument);
