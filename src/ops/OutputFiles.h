// Messages for files the program writes (clips, clocks, conversions) that could not be written.
#pragma once
#include <string>

class CCardSession;
class CTexts;

// The refusal of path as an output, in the language of texts: no regular file, or a card (a card
// image, a file held as a card or backing a disk).
std::string RefusedOutputText(const CTexts& texts, const std::string& path);
// True when error is the refusal of a target that is not a regular file or is a card; that
// message has then been shown, naming path.
bool ShowRefusedOutput(CCardSession& session, const std::string& path, int error);
// After path could not be written (error: errno, 0 when unknown): when it was refused, or the disk is
// full (ENOSPC or EDQUOT, or an unknown error with no room left where path lies), that is told and
// true returned; otherwise the caller tells its own message.
bool ShowRefusedOrFull(CCardSession& session, const std::string& path, int error);
