/*
 * Exits with what RunCli returns for the arguments after argv[0].
 */
#include <string>
#include <vector>

#include "cli/CliCommand.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return RunCli(arguments);
}
