// Opening a clip file as the current clip: the open dialog, the conversion offer for AVI files whose
// audio lies in a separate track and for video files that are not DV, the DV frame test and the clip
// preview.
#pragma once
#include <string>

class CCardSession;

// "Open clip": asks for a file, makes it the current clip file and loads it.
void OnOpenClip(CCardSession& session);
// Opens the current clip file (session.m_ClipPath) in the current clip and shows its middle frame.
void LoadClip(CCardSession& session);
// True for a name ending in ".avi" (any case): such files open in AVI mode, all others as raw DV.
bool IsAviPath(const std::string& path);
