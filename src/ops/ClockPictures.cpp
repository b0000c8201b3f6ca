/*
 * Turns the results of loading a clock picture and of finding the hands centre into message boxes
 * and a plain true or false. LoadClockInputs chains the two: four pictures first, then the centre
 * from the marker among them, stopping at the first failure.
 */
#include "ops/ClockPictures.h"

#include "app/Messages.h"
#include "app/TextIds.h"
#include "app/Texts.h"
#include "clock/CPicture.h"
#include "clock/HandsCentre.h"
#include "ops/ClockTransfer.h"

bool LoadClockPicture(IFiles& files, const CMessages& messages, const std::string& path, CPicture& target) {
  int result = ReadClockPicture(files, path, target);
  if (result == PICTURE_LOADED) return true;
  if (result == PICTURE_WRONG_SIZE) {
    messages.ShowFormatted(WRONG_DIMENSIONS_TEXT, MsgKind::ERROR, path.c_str(), CLOCK_PICTURE_WIDTH, CLOCK_PICTURE_HEIGHT);
    return false;
  }
  // The results from PICTURE_OPEN_FAILED upward run parallel to the text ids from
  // ERROR_OPENING_FILE_TEXT, so both lists must keep the same order: PICTURE_OPEN_FAILED itself
  // has offset 0, the next result offset 1.
  int id = result == PICTURE_OUT_OF_MEMORY ? PICTURE_OUT_OF_MEMORY_TEXT
                                            : ERROR_OPENING_FILE_TEXT + (result - PICTURE_OPEN_FAILED);
  messages.ShowFormatted(id, MsgKind::ERROR, path.c_str());
  return false;
}

bool FindHandsCentre(const CMessages& messages, const CPicture& marker, int& centreX, int& centreY) {
  HandsCentreResult result = LocateHandsCentre(marker, centreX, centreY);
  if (result == HandsCentreResult::NO_MARK) messages.ShowMessage(NO_HANDS_CENTRE_TEXT, MsgKind::ERROR);
  if (result == HandsCentreResult::NEAR_EDGE) messages.ShowMessage(HANDS_CENTRE_OUT_OF_RANGE_TEXT, MsgKind::ERROR);
  return result == HandsCentreResult::FOUND;
}

bool LoadClockInputs(IFiles& files, const CMessages& messages,
                     const std::array<std::string, CLOCK_PICTURE_COUNT>& paths, ClockInputs& inputs) {
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // On failure, inputs keeps the pictures read so far, so the caller must not use it.
    if (!LoadClockPicture(files, messages, paths[i], inputs.pictures[i])) return false;
  }
  return FindHandsCentre(messages, inputs.pictures[MARKER_PICTURE], inputs.centreX, inputs.centreY);
}
