#include "ops/OutputFiles.h"

#include <cerrno>

#include "app/Messages.h"
#include "app/TextIds.h"
#include "app/Texts.h"
#include "ops/CCardSession.h"

bool ShowRefusedOutput(CCardSession& session, const std::string& path, int error) {
  if (error != EINVAL) return false;
  session.ShowMessageWith(REFUSED_OUTPUT_TEXT, path, MsgKind::ERROR);
  return true;
}
