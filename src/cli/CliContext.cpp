/*
 * Builds the run's settings, log, card access and services from the global options, and decides
 * how messages are shown and questions answered. ParseCliOptions fills the options first; the
 * constructor then wires the parts held in Impl together. Messages come back through
 * ShowMessageBox, which records their id and kind and gets answers from Answer. RunFailed reads
 * that record, together with any refusal noted by Answer or MayWrite, to help settle the exit
 * status.
 */
#include "cli/CliContext.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app/Log.h"
#include "app/Messages.h"
#include "app/Profile.h"
#include "app/TextIds.h"
#include "app/Texts.h"
#include "cli/CliArguments.h"
#include "cli/CliHost.h"
#include "cli/QtMessages.h"
#include "cli/TerminalText.h"
#include "display/DisplayLayer.h"
#include "media/MediaLayer.h"
#include "ops/OutputFiles.h"
#include "ops/CServices.h"
#include "platform/CIniFile.h"
#include "platform/CLinuxFiles.h"
#include "platform/CLinuxDriveAccess.h"
#include "platform/CStateFolder.h"
#include "platform/ProgramPath.h"

namespace {

bool ParseLanguage(const std::string& text, int& language) {
  if (text == "en") language = 0;
  else if (text == "ru") language = 1;
  else return false;
  return true;
}

bool IsQuestion(MsgKind kind) { return kind == MsgKind::QUESTION || kind == MsgKind::QUESTION_DEFAULT_NO; }

// y or n from the terminal; anything else (or the end of input) is No, like the default button.
bool AskTerminal() {
  std::string line;
  if (!std::getline(std::cin, line)) return false;
  return line == "y" || line == "Y" || line == "yes";
}
}  // namespace

int CliContext::ReportCannotWrite(const std::string& path) {
  // Copied first, because building and printing the message can change errno.
  int error = errno;
  // EINVAL is reported as a refused output path, in the same words MayWrite uses; other codes get
  // the system's text.
  if (error == EINVAL) {
    std::fprintf(stderr, "vintrel-cli: %s\n", TerminalLines(RefusedOutputText(Texts(), path)).c_str());
  } else {
    std::fprintf(stderr, "vintrel-cli: cannot write '%s': %s\n", TerminalText(path).c_str(), std::strerror(error));
  }
  return 1;
}

bool ParseCliOptions(const std::vector<std::string>& arguments, std::size_t& index, CliOptions& options) {
  for (index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    // The first word without -- ends the options, so "--drive 2 format" returns with index 2.
    // Options alone leave index at the end, which RunCli treats as a usage error.
    if (argument.rfind("--", 0) != 0) return true;
    bool hasValue = index + 1 < arguments.size();
    bool parsed = true;
    if (argument == "--yes") {
      options.yes = true;
    } else if ((argument == "--drive" || argument == "--card") && hasValue) {
      // argument still refers to the option word after the step, so the error names the option and
      // not its value.
      parsed = ParseWholeNumber(arguments[++index], 0, 1000, options.drive);
    } else if (argument == "--lang" && hasValue) {
      parsed = ParseLanguage(arguments[++index], options.language);
    } else if (argument == "--settings" && hasValue) {
      options.settingsPath = arguments[++index];
    } else if (argument == "--image" && hasValue) {
      options.image = arguments[++index];
    } else {
      parsed = false;
    }
    if (!parsed) {
      std::fprintf(stderr, "vintrel-cli: bad option '%s'\n", TerminalText(argument).c_str());
      return false;
    }
  }
  return true;
}

std::string DefaultSettingsPath(const std::string& extension) {
  // Both front ends live in one folder and share the window program's file.
  std::filesystem::path folder = std::filesystem::path(GetProgramPath()).parent_path();
  return SettingsFilePathFor((folder / "vintrel").string(), extension);
}

namespace {
// --settings FILE keeps its log beside it (FILE's name with ".log"), else the window program's.
std::string SettingsPathOf(const CliOptions& options) {
  return options.settingsPath.empty() ? DefaultSettingsPath(".ini") : options.settingsPath;
}
std::string LogPathOf(const CliOptions& options) {
  const std::string& path = options.settingsPath;
  // "my.ini" gives "my.log"; a name without a dot is kept whole and gets ".log" added.
  return path.empty() ? DefaultSettingsPath(".log") : path.substr(0, path.rfind('.')) + ".log";
}
}  // namespace

// The settings and the log first: from then on Qt's messages, whichever part makes them, are logged.
// The open cards before the file system and the drives that share them.
struct CliContext::Impl {
  // Members are built in the order they are declared below, not in the order of this list, so a
  // member must stand after the ones its constructor receives. Destruction runs in reverse.
  explicit Impl(const CliOptions& options)
      : settings(SettingsPathOf(options)), log(LogPathOf(options), settings), qtMessages(log), files(cards),
        journals(files), media(files), services(files) {}
  CIniFile settings;
  CLog log;
  CQtMessageRoute qtMessages;
  COpenCards cards;
  CLinuxFiles files;
  CLinuxDriveAccess drives;
  CStateFolder journals;
  CMediaLayer media;
  CDisplayLayer display;
  CServices services;
};

CliContext::CliContext(const CliOptions& givenOptions)
    : options(givenOptions), m_Impl(std::make_unique<Impl>(givenOptions)) {
  CServices& services = m_Impl->services;
  services.settings = &m_Impl->settings;
  services.log = &m_Impl->log;
  ApplyStartLanguage(m_Impl->settings, services.texts);
  if (options.language >= 0) services.texts.SetLanguage(options.language);  // this run only: nothing is stored
  m_Impl->files.GuardCardImages(m_Impl->settings, options.image.empty() ? std::vector<std::string>{}
                                                                        : std::vector<std::string>{options.image});
  m_Impl->drives.SetOpenCards(m_Impl->cards);
  m_Impl->drives.SetSettings(m_Impl->settings);
  m_Impl->drives.SetLog(m_Impl->log);
  m_Impl->drives.SetMessages(Messages());
  m_Impl->drives.UseTerminalAgent();
  if (!options.image.empty()) {
    // A run on an image file works on that file alone.
    m_Impl->drives.SetImage(1, options.image);
    m_Impl->drives.SetImagesOnly(true);
  }
  m_Impl->media.Provide(services);
  m_Impl->display.Provide(services);
}

IDriveAccess& CliContext::Drives() { return m_Impl->drives; }
IJournalStore& CliContext::Journals() { return m_Impl->journals; }
IFiles& CliContext::Files() { return m_Impl->files; }
COpenCards& CliContext::OpenCards() { return m_Impl->cards; }
CServices& CliContext::Services() { return m_Impl->services; }
const CTexts& CliContext::Texts() { return m_Impl->services.texts; }
CMessages CliContext::Messages() { return CMessages(this, &m_Impl->services.texts); }

std::string CliContext::DrivePath(int drive) const { return m_Impl->drives.PathFor(drive); }

// Defined here because unique_ptr needs the complete Impl to destroy it.
CliContext::~CliContext() = default;

int CliContext::ShowMessageBox(int textId, MsgKind kind, const std::string& text, const std::string&) {
  lastMessageId = textId;
  m_LastKind = kind;
  m_Shown = true;
  EndProgressLine();
  // Messages name files and clips, which may hold any bytes.
  std::string shown = TerminalLines(text);
  if (!IsQuestion(kind)) {
    // Id 0 is never held, since a heldMessage of 0 means that none is chosen.
    if (textId != 0 && textId == heldMessage) m_Held = shown;
    else std::fprintf(stderr, "%s\n", shown.c_str());
    return ID_OK;
  }
  // No newline yet: Answer adds its mark to the same line, such as " [yes]".
  std::fprintf(stderr, "%s", shown.c_str());
  int answer = Answer(textId);
  std::fputc('\n', stderr);
  return answer;
}

int CliContext::Answer(int textId) {
  // Preset answers come before --yes, so a command's own No stands even with --yes, and it returns
  // before m_Declined could be set.
  auto preset = presetAnswers.find(textId);
  if (preset != presetAnswers.end()) {
    std::fprintf(stderr, " [%s]", preset->second == ID_YES ? "yes" : "no");
    return preset->second;
  }
  if (options.yes) {
    std::fprintf(stderr, " [yes]");
    return ID_YES;
  }
  bool yes = false;
  if (::isatty(STDIN_FILENO)) {
    std::fprintf(stderr, " [y/n] ");
    std::fflush(stderr);
    yes = AskTerminal();
  } else {
    std::fprintf(stderr, " [no: use --yes]");
  }
  // Covers a typed No, the end of input and a run without a terminal. RunFailed then makes RunCli
  // turn status 0 into 1.
  if (!yes) m_Declined = true;
  return yes ? ID_YES : ID_NO;
}

void CliContext::ReleaseHeld() {
  if (!m_Held.empty()) std::fprintf(stderr, "%s\n", m_Held.c_str());
  m_Held.clear();
  // Also ends the holding, so a later message with the same id is printed at once.
  heldMessage = 0;
}

bool CliContext::RunFailed() const {
  // A refusal counts until ResetOutcome clears it, while an error counts only if it is the last
  // message: an error followed by information is no failure.
  if (m_Declined || lastMessageId == OPERATION_ABORTED_TEXT) return true;
  return m_Shown && m_LastKind == MsgKind::ERROR;
}

void CliContext::EndProgressLine() {
  if (!m_ProgressLineOpen) return;
  std::fputc('\n', stderr);
  m_ProgressLineOpen = false;
}

void CliContext::ResetOutcome() {
  lastMessageId = 0;
  m_LastKind = MsgKind::INFORMATION;
  m_Shown = false;
  m_Declined = false;
}

bool CliContext::MayWrite(const std::string& path) {
  if (Files().IsRefusedOutput(path)) {
    std::fprintf(stderr, "vintrel-cli: %s\n", TerminalLines(RefusedOutputText(Texts(), path)).c_str());
    m_Declined = true;  // the run fails, whatever the command makes of the cancelled dialog
    return false;
  }
  std::error_code error;
  // This form of exists does not throw; a path that cannot be examined counts as new and no
  // question is asked.
  if (!std::filesystem::exists(path, error)) return true;
  std::fprintf(stderr, "vintrel-cli: '%s' exists. Replace it?", TerminalText(path).c_str());
  // Id 0 is passed because this question has no message text; a typed or default No is recorded by
  // Answer, so the run fails as well.
  bool yes = Answer(0) == ID_YES;
  std::fputc('\n', stderr);
  return yes;
}
