// Every message box of the system goes through a front end's IMessageSink, which formats nothing
// itself: it gets the text, the box kind and the application title. CMessages pairs a sink with the
// texts of the language shown, for the parts that tell the user something.
#pragma once
#include <cstdarg>
#include <string>

class CTexts;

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

// A sink and the texts it shows (neither owned; both outlive it). Without a sink, questions answer
// No and everything else OK; without texts, the texts are English.
class CMessages {
public:
  CMessages() = default;
  CMessages(IMessageSink* sink, const CTexts* texts) : m_Sink(sink), m_Texts(texts) {}

  // Shows string textId.
  int ShowMessage(int textId, MsgKind kind) const;
  // Shows a text that the caller filled in (placeholders replaced); textId names its string.
  int ShowMessageText(int textId, const std::string& text, MsgKind kind) const;
  // Shows string textId with its printf-style placeholders filled from the arguments.
  int ShowFormatted(int textId, MsgKind kind, ...) const;
  int ShowFormattedV(int textId, MsgKind kind, va_list arguments) const;
  // Shows string textId with its "%1" replaced by argument (a path, a mount point).
  int ShowMessageWith(int textId, const std::string& argument, MsgKind kind) const;
  // The texts shown: English without any.
  const CTexts& Texts() const;

private:
  IMessageSink* m_Sink = nullptr;
  const CTexts* m_Texts = nullptr;
};

// Replaces every "%1" of text by argument (the texts with %1 placeholders).
std::string ReplacePercentOne(const std::string& text, const std::string& argument);
