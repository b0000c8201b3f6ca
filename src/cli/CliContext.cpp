#include "cli/CliContext.h"

#include <cstdio>

#include "app/Log.h"
#include "app/Profile.h"
#include "app/Texts.h"
#include "platform/CIniFile.h"
#include "media/MediaLayer.h"
#include "platform/CLinuxDriveAccess.h"
#include "platform/ProgramPath.h"

bool ParseCliOptions(const std::vector<std::string>& arguments, std::size_t& index, CliOptions& options) {
  for (index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    if (argument.rfind("--", 0) != 0) return true;
    bool hasValue = index + 1 < arguments.size();
    if (argument == "--yes") {
      options.yes = true;
    } else if (argument == "--card" && hasValue) {
      options.card = std::atoi(arguments[++index].c_str());
    } else if (argument == "--settings" && hasValue) {
      options.settingsPath = arguments[++index];
    } else if (argument == "--image" && hasValue) {
      options.image = arguments[++index];
    } else {
      std::fprintf(stderr, "vintrel-cli: bad option '%s'\n", argument.c_str());
      return false;
    }
  }
  return true;
}

struct CliContext::Impl {
  CIniFile settings;
  CLinuxDriveAccess drives;
};

CliContext::CliContext(const CliOptions& givenOptions) : options(givenOptions), m_Impl(std::make_unique<Impl>()) {
  std::string path = options.settingsPath.empty() ? SettingsFilePath(".ini") : options.settingsPath;
  m_Impl->settings.SetPath(path);
  SetProfile(&m_Impl->settings);
  SetLogPath(path.substr(0, path.rfind('.')) + ".log");
  SetLanguage(GetProfileInt("Layout", "Language", IsRussianUser() ? 1 : 0));
  SetMessageSink(this);
  if (!options.image.empty()) {
    // A run on an image file works on that file alone.
    m_Impl->drives.SetImage(1, options.image);
    m_Impl->drives.SetImagesOnly(true);
  }
  InstallMediaLayer();
}

IDriveAccess& CliContext::Drives() { return m_Impl->drives; }

CliContext::~CliContext() {
  SetMessageSink(nullptr);
  SetProfile(nullptr);
}

int CliContext::ShowMessageBox(int textId, MsgKind kind, const std::string& text, const std::string&) {
  lastMessageId = textId;
  bool question = kind == MsgKind::QUESTION || kind == MsgKind::QUESTION_DEFAULT_NO;
  std::fprintf(stderr, "%s%s\n", text.c_str(), question ? (options.yes ? " [yes]" : " [no: use --yes]") : "");
  if (question) return options.yes ? ID_YES : ID_NO;
  return ID_OK;
}
