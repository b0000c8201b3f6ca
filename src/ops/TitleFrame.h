// The title frame: the first cluster of a clip, made from its middle frame with the slot number,
// duration, name and date drawn on it, followed by the clip info trailer.
#pragma once

class CCardSession;

// Builds and writes the title frame of slot (0..8). Every failure leaves the cluster as it was; card
// failures have been reported by the card, codec failures are silent.
void RenderTitleFrame(CCardSession& session, int slot);
