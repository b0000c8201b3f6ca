#include "cli/CDisplayScope.h"

#include <QtGui/QGuiApplication>

#include <cstdlib>

#include "display/DisplayLayer.h"
#include "ops/ITextPainter.h"

CDisplayScope::CDisplayScope() {
  if (!QGuiApplication::instance()) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    m_Application = std::make_unique<QGuiApplication>(m_Argc, m_Argv);
  }
  InstallDisplayLayer();
}

CDisplayScope::~CDisplayScope() {
  SetTextPainter(nullptr);
  SetDateFormatter(nullptr);
}
