// Title frames need fonts, which need a QGuiApplication; the CLI has no window, so a command that
// draws them runs one offscreen for its own duration, with the display layer installed.
#pragma once
#include <memory>

class QGuiApplication;

class CDisplayScope {
public:
  CDisplayScope();
  ~CDisplayScope();
  CDisplayScope(const CDisplayScope&) = delete;
  CDisplayScope& operator=(const CDisplayScope&) = delete;

private:
  int m_Argc = 1;
  char m_Name[12] = "vintrel-cli";
  char* m_Argv[2] = {m_Name, nullptr};
  // Lives for one command: destroyed at process exit it would outlive Qt's own globals.
  std::unique_ptr<QGuiApplication> m_Application;
};
