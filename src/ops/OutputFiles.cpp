#include "ops/OutputFiles.h"

#include <cerrno>
#include <filesystem>

#include "app/Messages.h"
#include "app/TextIds.h"
#include "app/Texts.h"
#include "ops/CCardSession.h"
#include "video/CDataFile.h"

namespace {
// A write that failed without saying why, where the file system has less room than one frame left.
constexpr std::uintmax_t NEARLY_FULL_BYTES = 1u << 20;

bool IsDiskFull(const std::string& path, int error) {
  if (error == ENOSPC || error == EDQUOT) return true;
  if (error != 0) return false;
  std::error_code failed;
  std::filesystem::path folder = std::filesystem::absolute(path, failed).parent_path();
  std::filesystem::space_info space = std::filesystem::space(folder, failed);
  return !failed && space.available < NEARLY_FULL_BYTES;
}

// A regular file (or none yet) is refused for being a card; anything else for being no file.
int RefusalTextId(const std::string& path) {
  std::error_code error;
  bool regular = std::filesystem::is_regular_file(path, error) || !std::filesystem::exists(path, error);
  return regular ? CARD_FILE_OUTPUT_TEXT : REFUSED_OUTPUT_TEXT;
}
}  // namespace

std::string RefusedOutputText(const CTexts& texts, const std::string& path) {
  return ReplacePercentOne(texts.LoadText(RefusalTextId(path)), path);
}

bool ShowRefusedOutput(CCardSession& session, const std::string& path, int error) {
  if (error != EINVAL) return false;
  session.ShowMessageText(RefusalTextId(path), RefusedOutputText(session.Texts(), path), MsgKind::ERROR);
  return true;
}

bool ShowRefusedOrFull(CCardSession& session, const std::string& path, int error) {
  bool refused = error == EINVAL || session.Files().IsRefusedOutput(path);
  if (ShowRefusedOutput(session, path, refused ? EINVAL : error)) return true;
  if (!IsDiskFull(path, error)) return false;
  session.ShowMessageWith(DISK_FULL_TEXT, path, MsgKind::ERROR);
  return true;
}
