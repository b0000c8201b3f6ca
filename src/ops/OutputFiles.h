// Messages for files the program writes (clips, clocks, conversions) that could not be written.
#pragma once
#include <string>

class CCardSession;

// True when error is the refusal of a target that is not a regular file or is the card; that
// message has then been shown, naming path.
bool ShowRefusedOutput(CCardSession& session, const std::string& path, int error);
