// Prints the face the dialog font resolves to with this process's fontconfig setup, and whether it
// is monospaced: "FAMILY proportional" or "FAMILY monospaced".
#include <QApplication>
#include <QFontInfo>
#include <cstdio>

#include "ui/MainWinLayout.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QFontInfo info(DialogFont());
  std::printf("%s %s\n", info.family().toUtf8().constData(), info.fixedPitch() ? "monospaced" : "proportional");
  return 0;
}
