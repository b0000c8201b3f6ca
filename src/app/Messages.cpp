/*
 * Brings each way of showing a message down to ShowMessageText, which passes the finished text to
 * the sink or, without one, picks the answer itself. The other methods differ in how they fill the
 * placeholders. Texts() supplies the language for both text and title.
 */
#include "app/Messages.h"

#include "app/Texts.h"

namespace {
const CTexts ENGLISH(0);
}

const CTexts& CMessages::Texts() const { return m_Texts ? *m_Texts : ENGLISH; }

int CMessages::ShowMessage(int textId, MsgKind kind) const {
  return ShowMessageText(textId, Texts().LoadText(textId), kind);
}

int CMessages::ShowMessageText(int textId, const std::string& text, MsgKind kind) const {
  if (m_Sink) return m_Sink->ShowMessageBox(textId, kind, text, Texts().LoadText(APPLICATION_TITLE_ID));
  return (kind == MsgKind::QUESTION || kind == MsgKind::QUESTION_DEFAULT_NO) ? ID_NO : ID_OK;
}

int CMessages::ShowFormatted(int textId, MsgKind kind, ...) const {
  va_list arguments;
  va_start(arguments, kind);
  int answer = ShowFormattedV(textId, kind, arguments);
  va_end(arguments);
  return answer;
}

int CMessages::ShowFormattedV(int textId, MsgKind kind, va_list arguments) const {
  return ShowMessageText(textId, Texts().FormatTextV(textId, arguments), kind);
}

// The argument goes in by plain replacement, so a percent sign in a path is not read as a printf
// placeholder.
int CMessages::ShowMessageWith(int textId, const std::string& argument, MsgKind kind) const {
  return ShowMessageText(textId, ReplacePercentOne(Texts().LoadText(textId), argument), kind);
}

std::string ReplacePercentOne(const std::string& text, const std::string& argument) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Inserted text is not scanned again, and "%10" gives the argument followed by 0.
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '1') {
      result += argument;
      ++i;
    } else {
      result += text[i];
    }
  }
  return result;
}
