// The title frame: the first cluster of a clip, made from its middle frame with the slot number,
// duration, name and date drawn on it, followed by the clip info trailer.
#pragma once
#include <cstdint>

class CCardSession;
class CPicture;
class ITextPainter;
class CPicture;

enum class TitleResult {
  WRITTEN,
  NOT_BUILT,    // codec failure, or the first cluster is also another listed clip's: nothing written
  CARD_FAILED,  // a card transfer failed (its message shown); the cluster may hold anything
};

// Builds and writes the title frame of slot (0..8). Every failure but a failed write leaves the
// cluster as it was; card failures are reported here, codec failures are silent.
TitleResult RenderTitleFrame(CCardSession& session, int slot);
// The title cluster without texts: the middle frame as it is, with the clip info trailer. For a new
// clip whose title cannot be drawn, so its first cluster never keeps an earlier clip's title.
TitleResult WriteUntitledFrame(CCardSession& session, int slot);
// Draws the duration of a clip of length clusters (title included) where its title frame shows it.
void DrawTitleDuration(ITextPainter& painter, CPicture& picture, std::int32_t length);
