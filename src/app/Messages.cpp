/*
 * Passes message boxes to the one front end held in g_Sink, with text and title loaded in the
 * current language.
 */
#include "app/Messages.h"

#include "app/Texts.h"

namespace {
IMessageSink* g_Sink = nullptr;
}

void SetMessageSink(IMessageSink* sink) { g_Sink = sink; }
IMessageSink* GetMessageSink() { return g_Sink; }

int ShowMessage(int textId, MsgKind kind) { return ShowMessageText(textId, LoadText(textId), kind); }

int ShowMessageText(int textId, const std::string& text, MsgKind kind) {
  if (g_Sink) return g_Sink->ShowMessageBox(textId, kind, text, LoadText(APPLICATION_TITLE_ID));
  return (kind == MsgKind::QUESTION || kind == MsgKind::QUESTION_DEFAULT_NO) ? ID_NO : ID_OK;
}

std::string ReplacePercentOne(const std::string& text, const std::string& argument) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' that ends the text is copied as it stands, and "%10" becomes the argument followed by
    // 0.
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '1') {
      result += argument;
      // Steps over the '1'; the inserted argument is not searched again, so a "%1" inside it
      // stays.
      ++i;
    } else {
      result += text[i];
    }
  }
  return result;
}
