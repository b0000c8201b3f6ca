/*
 * Prepares the answers to conversion questions before a clip is opened and explains the result
 * afterwards. The presets sit in the context, and the output name waits in the host's file queue
 * until PickFile takes it.
 */
#include "cli/CliConversion.h"

#include <cstdio>
#include <filesystem>

#include "app/TextIds.h"
#include "cli/CliContext.h"
#include "cli/CliHost.h"
#include "cli/TerminalText.h"

void PresetConversion(CliContext& context, CliHost& host, const std::string& convert) {
  int answer = convert.empty() ? ID_NO : ID_YES;
  context.presetAnswers[CONVERT_QUESTION_TEXT] = answer;
  context.presetAnswers[IMPORT_QUESTION_TEXT] = answer;
  host.m_Files.clear();
  if (!convert.empty()) host.m_Files.push_back(convert);
}

void TellHowToConvert(const CliContext& context, const std::string& file) {
  if (context.lastMessageId != IMPORT_QUESTION_TEXT || context.presetAnswers.count(IMPORT_QUESTION_TEXT) == 0) return;
  if (context.presetAnswers.at(IMPORT_QUESTION_TEXT) != ID_NO) return;
  std::fprintf(stderr, "vintrel-cli: '%s' is not DV; add --convert OUT.dv to convert it\n", TerminalText(file).c_str());
}

bool RefuseEmptySource(const std::string& file) {
  std::error_code error;
  // A missing file, a folder or a failed size query gives false, so only a file known to hold zero
  // bytes is refused.
  if (!std::filesystem::is_regular_file(file, error) || std::filesystem::file_size(file, error) != 0 || error) return false;
  std::fprintf(stderr, "vintrel-cli: '%s' is empty; nothing converted\n", TerminalText(file).c_str());
  return true;
}

// Being a preset, this No holds even with --yes and does not mark the run as declined.
void DeclineConversionWithoutRoom(CliContext& context) { context.presetAnswers[NO_ROOM_QUESTION_TEXT] = ID_NO; }
