// A polkit authentication agent on the terminal for this process alone, as command-line disk tools
// register one: a password that the disk service asks for is typed where the command runs.
#pragma once

class CLog;

// Registers the agent when standard input is a terminal; call it once. False (and nothing registered)
// without one or when polkit refuses it (told to log). The agent stays for the rest of the process.
bool StartTerminalAgent(CLog& log);
