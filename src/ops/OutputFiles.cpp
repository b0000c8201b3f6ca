#include "ops/OutputFiles.h"

#include <cerrno>

#include "app/Messages.h"
#include "app/TextIds.h"
#include "app/Texts.h"

bool ShowRefusedOutput(const std::string& path, int error) {
  if (error != EINVAL) return false;
  ShowMessageText(REFUSED_OUTPUT_TEXT, ReplacePercentOne(LoadText(REFUSED_OUTPUT_TEXT), path), MsgKind::ERROR);
  return true;
}
