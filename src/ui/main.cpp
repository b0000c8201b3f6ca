#include "ui/CCardApp.h"

int main(int argc, char** argv) {
  CCardApp application;
  return application.Run(argc, argv);
}
