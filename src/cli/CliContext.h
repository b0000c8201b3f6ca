// What every CLI command shares: the global options, the settings file, the message answers.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/Messages.h"

class IDriveAccess;

struct CliOptions {
  bool yes = false;           // answer every question Yes
  int card = -1;              // card list index to select (-1: the remembered or first card)
  std::string settingsPath;   // settings file (default: beside the program)
  std::string image;          // an image file standing for card drive 1 (no real drive is probed then)
};

// Reads leading options; index ends at the command name. False on a malformed option.
bool ParseCliOptions(const std::vector<std::string>& arguments, std::size_t& index, CliOptions& options);

// Prints messages to stderr (questions answered from --yes) and owns the settings file for the run.
struct CliContext : public IMessageSink {
  explicit CliContext(const CliOptions& options);
  ~CliContext() override;
  int ShowMessageBox(int textId, MsgKind kind, const std::string& text, const std::string& title) override;
  // The physical drives of this run; --image FILE stands for drive 1.
  IDriveAccess& Drives();

  CliOptions options;
  int lastMessageId = 0;  // the last message shown, for exit codes

private:
  struct Impl;
  std::unique_ptr<Impl> m_Impl;
};
