// What every CLI command shares: the global options, the settings file, the message answers and what
// the messages of the run say about its outcome.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Messages.h"

class CServices;
class CTexts;
class IDriveAccess;
class IJournalStore;
class IFiles;
class COpenCards;

struct CliOptions {
  bool yes = false;           // answer every question Yes
  int drive = -1;             // drive number of the card to select (-1: the remembered or first card)
  int language = -1;          // 0 English, 1 Russian for this run only; -1: the stored language
  std::string settingsPath;   // settings file (default: the program's vintrel.ini, SettingsFilePath)
  std::string image;          // an image file standing for card drive 1 (no real drive is probed then)
};

// Reads leading options; index ends at the command name. False on a malformed option (told on stderr).
bool ParseCliOptions(const std::vector<std::string>& arguments, std::size_t& index, CliOptions& options);

// The settings file the window program uses: vintrel.ini beside the executables (with its fallback).
std::string DefaultSettingsPath(const std::string& extension);

// Prints messages to stderr (questions answered from --yes or the terminal) and owns the settings file
// for the run.
struct CliContext : public IMessageSink {
  explicit CliContext(const CliOptions& options);
  ~CliContext() override;
  int ShowMessageBox(int textId, MsgKind kind, const std::string& text, const std::string& title) override;
  // The physical drives of this run; --image FILE stands for drive 1.
  IDriveAccess& Drives();
  // The user's state folder, where interrupted compactions are journalled.
  IJournalStore& Journals();
  // The file system of the run, and the cards it opened (which it never writes over).
  IFiles& Files();
  COpenCards& OpenCards();
  // The run's services.
  CServices& Services();
  const CTexts& Texts();
  // This run's message boxes: printed here, in the run's language.
  CMessages Messages();
  // Tells on stderr that path could not be written, and why (errno). Returns 1, the failed command's
  // status.
  int ReportCannotWrite(const std::string& path);

  // The image file or device node of physical drive n (empty when there is none).
  std::string DrivePath(int drive) const;
  // True when a message of the run says the operation did not succeed: the last message was an error
  // or "Operation aborted.", or a question was answered No.
  bool RunFailed() const;
  // Forgets what the messages so far said, for a command that works on several cards in turn.
  void ResetOutcome();
  // Before a command writes path: false (told on stderr) when path may not be written at all (no
  // regular file, a card, a card image or a disk's file) or is an existing file the user does not let
  // be replaced (asked as the save dialogs ask; --yes answers).
  bool MayWrite(const std::string& path);
  // The progress bar is on the terminal's current line, without a newline (CliHost draws it).
  void ProgressLineOpened() { m_ProgressLineOpen = true; }
  // Ends that line, if one is drawn, so a message starts on its own line.
  void EndProgressLine();

  CliOptions options;
  int lastMessageId = 0;  // the last message shown, for exit codes
  // Questions a command answers itself (text id -> ID_YES or ID_NO); such a No is a choice, not a refusal.
  std::map<int, int> presetAnswers;
  // A message that only holds once a later check has passed: shown (on stderr) by ReleaseHeld, dropped
  // otherwise. It still counts as the last message shown.
  int heldMessage = 0;
  void ReleaseHeld();

private:
  int Answer(int textId);

  MsgKind m_LastKind = MsgKind::INFORMATION;
  std::string m_Held;
  bool m_Shown = false;
  bool m_Declined = false;
  bool m_ProgressLineOpen = false;
  struct Impl;
  std::unique_ptr<Impl> m_Impl;
};
