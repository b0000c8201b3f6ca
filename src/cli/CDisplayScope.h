// Title frames need the display layer's fonts and date format: a command that draws or reads them
// installs it for its own duration.
#pragma once

class CDisplayScope {
public:
  CDisplayScope();
  ~CDisplayScope();
  CDisplayScope(const CDisplayScope&) = delete;
  CDisplayScope& operator=(const CDisplayScope&) = delete;
};
