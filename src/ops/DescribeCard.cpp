/*
 * Reads every clip of the card and then its clock area, takes a fingerprint of each as the bytes
 * go by, and turns the result into a TOML description. TakeSlots first fills a DescribedCard from
 * the slot table, the reads add the fingerprints, and DescriptionText renders it. Saving also
 * names a file for each clip and for the clock before reading, and writes those files in the same
 * pass as the fingerprints. The description itself is written last, so a read that fails or is
 * aborted leaves no new description, though clip files already placed stay.
 */
#include "ops/DescribeCard.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <set>
#include <vector>

#include "app/CContentHash.h"
#include "app/Messages.h"
#include "app/TextIds.h"
#include "app/Texts.h"
#include "app/Utf8.h"
#include "ops/CCardSession.h"
#include "ops/CardFingerprints.h"
#include "ops/ClipOpening.h"
#include "ops/OutputFiles.h"
#include "ops/ReadBack.h"
#include "video/CDataFile.h"
#include "video/CDvSource.h"
#include "video/DvFrame.h"

namespace {
// Cannot clash with a clip's file, since NameFiles ends those in ".dv".
const char* const CLOCK_FILE_NAME = "clock.clk";

// The total for the progress display. The clock area counts at its full size, even when it turns
// out to hold only zeros.
std::uint64_t BytesToRead(const CCardSession& session) {
  std::uint64_t bytes = CLOCK_FILE_SIZE;
  for (int slot = 0; slot < SLOT_COUNT; ++slot) bytes += SlotFrameBytes(session, slot);
  return bytes;
}

// The card's own title of a clip, read from its title cluster when the slot table has none yet.
ClipInfo TitleOf(CCardSession& session, int slot) {
  ClipInfo& info = session.m_Disk.m_Slots[static_cast<std::size_t>(slot)].info;
  // A failed read is reported but does not end the description: a clip left without a valid title
  // is named after its slot by FileStem.
  if (!info.IsValid()) {
    std::vector<std::uint8_t> cluster(CLUSTER_SIZE);
    if (!session.m_Disk.ReadClipInfo(slot, cluster.data())) session.ReportCardFailure();
  }
  return info;
}

// A clip's title as a file name: what a folder cannot hold, or a terminal or the syntax would take
// for something else, becomes "_".
std::string FileStem(const ClipInfo& info, int slot) {
  std::string name = info.IsValid() ? info.GetName() : std::string();
  std::string stem;
  for (std::size_t i = 0; i < name.size();) {
    // Multi-byte characters are kept whole. A length of 0 is replaced by one "_" and skipped as a
    // single byte, so the loop moves on even there. "a/b" becomes "a_b".
    std::size_t length = Utf8SequenceLength(name, i);
    unsigned char c = static_cast<unsigned char>(name[i]);
    bool plain = length > 1 || (length == 1 && c >= 0x20 && c != 0x7F && c != '/' && c != '\\' && c != '"');
    stem += plain ? name.substr(i, length) : "_";
    i += length ? length : 1;
  }
  // A leading dot would give a hidden file. ".x" in slot 3 becomes "slot3.x", and an empty title
  // there becomes "slot3".
  if (stem.empty() || stem[0] == '.') stem = "slot" + std::to_string(slot) + stem;
  return stem;
}

// NAME.dv, or slotN/NAME.dv for the second clip of a name.
void NameFiles(DescribedCard& card) {
  std::set<std::string> taken;
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    DescribedClip& clip = card.clips[static_cast<std::size_t>(slot)];
    if (!clip.used) continue;
    std::string file = FileStem(clip.info, slot) + ".dv";
    // With "Trip" in slots 2 and 5 the files are "Trip.dv" and "slot5/Trip.dv". The second form
    // needs no entry in taken: a stem holds no slash, and the slot number occurs once.
    if (!taken.insert(file).second) file = "slot" + std::to_string(slot) + "/" + file;
    clip.file = file;
  }
  if (card.hasClock) card.clockFile = CLOCK_FILE_NAME;
}

void AppendTomlString(std::string& text, const std::string& value) {
  static const char DIGITS[] = "0123456789ABCDEF";
  text += '"';
  for (unsigned char c : value) {
    if (c == '"' || c == '\\') {
      text += '\\';
      text += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      text += "\\u00";
      text += DIGITS[c >> 4];
      text += DIGITS[c & 0xF];
    } else {
      text += static_cast<char>(c);
    }
  }
  text += '"';
}

// The title goes into a comment line, so it passes through FileStem, which replaces line breaks
// that would otherwise end the comment. The file key is left out when the clip was only
// fingerprinted, and slot 0 gets no loop key.
void AppendClip(std::string& text, int slot, const DescribedClip& clip) {
  text += "\n# ";
  text += clip.info.IsValid() ? FileStem(clip.info, slot) : "(no title)";
  std::string date = ClipDateText(clip.info);
  if (!date.empty()) text += ", " + date;
  text += "\n[slot." + std::to_string(slot) + "]\n";
  if (!clip.file.empty()) {
    text += "file = ";
    AppendTomlString(text, clip.file);
    text += "\n";
  }
  text += "frames = " + std::to_string(clip.frames) + "\n";
  text += "fingerprint = \"" + clip.fingerprint + "\"\n";
  if (slot > 0) text += std::string("loop = ") + (clip.loop ? "true" : "false") + "\n";
}

// The result is false in every case, so that a caller can report and fail in one return statement.
bool ShowCantWrite(CCardSession& session, const std::string& path, int error) {
  if (!ShowRefusedOrFull(session, path, error)) session.ShowMessageWith(CANT_OPEN_FILE_TEXT, path, MsgKind::ERROR);
  return false;
}

// The fingerprint of what an existing file holds, counted as a description counts it: a clip file's
// frames, a clock file's bytes. Empty when there is no such file or it cannot be read.
std::string ExistingFingerprint(CServices& services, const std::string& path, bool clip) {
  // An empty result equals no real fingerprint, so PlaceFile asks the user about a file that
  // cannot be read instead of keeping it unasked.
  std::error_code code;
  if (!std::filesystem::is_regular_file(path, code)) return {};
  std::string print;
  if (clip) {
    CDvSource source(*services.files, services.aviReaders);
    if (source.Open(path, !IsAviPath(path)) != 0 || !FingerprintClipFile(source, nullptr, print)) return {};
    return print;
  }
  CDataFile file(*services.files);
  CContentHash hash;
  bool aborted = false;
  if (!file.OpenFile(path, false) || !FingerprintFile(file, nullptr, hash, aborted)) return {};
  return hash.Text();
}

// Puts a written file in place of path: kept as it is when path already holds the same, replaced when
// the user agrees otherwise. False when the file could not be committed or the user kept the old one.
bool PlaceFile(CCardSession& session, CDataFile& file, const std::string& path, const std::string& fingerprint,
               bool clip) {
  std::error_code code;
  if (std::filesystem::exists(path, code)) {
    // Compared before asking, so saving the same card to the same place again raises no questions.
    // Closing without Commit drops the new file and leaves the old one in place.
    if (ExistingFingerprint(session.Services(), path, clip) == fingerprint) {
      file.Close();
      return true;
    }
    if (session.ShowFormatted(REPLACE_OTHER_TEXT, MsgKind::QUESTION_DEFAULT_NO, path.c_str()) != ID_YES) {
      file.Close();
      return false;
    }
  }
  if (!file.Commit()) return ShowCantWrite(session, path, errno);
  return true;
}

// The clip's date as the file's modification time (noon, local time), so that writing the file back
// gives the clip the same date.
void StampDate(const std::string& path, const ClipInfo& info) {
  // A date with any part missing leaves the file's time alone.
  if (!info.IsValid() || !info.year || !info.month || !info.day) return;
  std::tm local{};
  // std::tm counts years from 1900 and months from 0: 1998-03-05 is stored as 98, 2, 5. The -1 in
  // tm_isdst lets mktime work out whether summer time applied on that day.
  local.tm_year = info.year - 1900;
  local.tm_mon = info.month - 1;
  local.tm_mday = info.day;
  local.tm_hour = 12;
  local.tm_isdst = -1;
  std::time_t when = std::mktime(&local);
  if (when == static_cast<std::time_t>(-1)) return;
  std::error_code code;
  auto time = std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(when));
  std::filesystem::last_write_time(path, time, code);
}

bool OpenForWriting(CCardSession& session, CDataFile& file, const std::string& path) {
  std::error_code code;
  // Makes the slotN folder of a repeated name. Its error is ignored because opening the file then
  // fails and is reported.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), code);
  if (file.OpenFile(path, true)) return true;
  return ShowCantWrite(session, path, errno);
}

// One clip's frames into path while its fingerprint is taken.
bool SaveClip(CCardSession& session, int slot, const std::string& path, CByteProgress& progress,
              DescribedClip& clip) {
  CDataFile file(session.Files());
  if (!OpenForWriting(session, file, path)) return false;
  CContentHash hash;
  bool written = true;
  int error = 0;
  // Write errors are caught inside the callback and carried out in written and error; returning
  // false asks the reader to stop.
  bool read = ReadSlotFrames(session, slot, progress, [&](const std::uint8_t* frame) {
    hash.Add(frame, FRAME_SIZE);
    try {
      file.Write(frame, FRAME_SIZE);
    } catch (const CFileException& fault) {
      error = fault.GetOsError();
      written = false;
    }
    return written;
  });
  // Tested before read, so that a full disk is reported as a write error and not taken for a
  // failed card read. On either return the file is uncommitted and path keeps its old content.
  if (!written) return ShowCantWrite(session, path, error);
  if (!read) return false;
  clip.fingerprint = hash.Text();
  if (!PlaceFile(session, file, path, clip.fingerprint, true)) return false;
  // Also reached when PlaceFile kept an identical file, whose time is then set as well.
  StampDate(path, clip.info);
  return true;
}

bool SaveClock(CCardSession& session, const std::string& path, CByteProgress& progress, DescribedCard& card) {
  CDataFile file(session.Files());
  if (!OpenForWriting(session, file, path)) return false;
  CContentHash hash;
  bool written = true;
  int error = 0;
  bool zero = true;
  std::uint64_t position = 0;
  bool read = ReadClockArea(session, progress, [&](const std::uint8_t* records, std::size_t count) {
    std::size_t size = count * CLOCK_RECORD_SIZE;
    // Zero records are hashed too, though they are not written, so the fingerprint covers the
    // whole area and does not depend on the holes.
    hash.Add(records, size);
    try {
      // Records never written stay holes in the file, as they are on an image.
      if (IsAllZero(records, size)) file.Seek(position + size);
      else file.Write(records, size);
    } catch (const CFileException& fault) {
      error = fault.GetOsError();
      written = false;
    }
    position += size;
    return written;
  }, zero);
  // When the area ends in zeros the last step was only a seek, which by itself does not lengthen a
  // file; this gives it the full size.
  if (written && read && !file.SetLength(CLOCK_FILE_SIZE)) {
    error = errno;
    written = false;
  }
  if (!written) return ShowCantWrite(session, path, error);
  if (!read) return false;
  card.hasClock = !zero;
  card.clockFingerprint = hash.Text();
  if (zero) {
    card.clockFile.clear();
    file.Close();  // a clock that was never written is not described
    return true;
  }
  return PlaceFile(session, file, path, card.clockFingerprint, false);
}

void TakeSlots(CCardSession& session, DescribedCard& card) {
  // Clears results left from an earlier use of the structure.
  card = DescribedCard();
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    if (!session.IsSlotUsed(slot)) continue;
    const SlotInfo& info = session.m_Disk.m_Slots[static_cast<std::size_t>(slot)];
    DescribedClip& clip = card.clips[static_cast<std::size_t>(slot)];
    clip.used = true;
    clip.info = TitleOf(session, slot);
    // One cluster of the clip holds its title: a length of 251 means 250 frames.
    clip.frames = info.length - 1;
    clip.loop = info.loop != 0;
  }
}

// Only an abort by the user is announced here; other failures pass through without a further
// message.
bool EndRead(CCardSession& session, bool done) {
  if (!done && session.m_Abort) session.ShowMessage(OPERATION_ABORTED_TEXT, MsgKind::INFORMATION);
  return done;
}
}  // namespace

// Empty only when the title is invalid or all three parts are 0. A year alone gives "1998-00-00".
std::string ClipDateText(const ClipInfo& info) {
  if (!info.IsValid() || (!info.year && !info.month && !info.day)) return {};
  char text[24];  // room for any stored numbers, not just calendar ones
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", info.year, info.month, info.day);
  return text;
}

// Writes no files: the file names stay empty, so DescriptionText names clips and clock by
// fingerprint alone.
bool DescribeCard(CCardSession& session, DescribedCard& card) {
  if (!session.IsCardReady() || session.m_Busy) return false;
  TakeSlots(session, card);
  bool done = true;
  {
    CByteProgress progress(session, BytesToRead(session));
    for (int slot = 0; done && slot < SLOT_COUNT; ++slot) {
      DescribedClip& clip = card.clips[static_cast<std::size_t>(slot)];
      if (clip.used) done = FingerprintSlot(session, slot, progress, clip.fingerprint);
    }
    // Starts as true so that a read which stopped early leaves hasClock false.
    bool zero = true;
    done = done && FingerprintClockArea(session, progress, card.clockFingerprint, zero);
    card.hasClock = !zero;
  }
  return EndRead(session, done);
}

std::string DescriptionText(const DescribedCard& card) {
  std::string text =
      "# A memory card, described by Vintrel. Files are named relative to this file; a clip\n"
      "# or clock named only by its fingerprint must already be on the card.\n";
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    const DescribedClip& clip = card.clips[static_cast<std::size_t>(slot)];
    if (clip.used) AppendClip(text, slot, clip);
  }
  if (card.hasClock) {
    text += "\n[clock]\n";
    if (!card.clockFile.empty()) {
      text += "clock_file = ";
      AppendTomlString(text, card.clockFile);
      text += "\n";
    }
    text += "fingerprint = \"" + card.clockFingerprint + "\"\n";
  }
  return text;
}

bool SaveDescription(CCardSession& session, const std::string& path, DescribedCard& card) {
  if (!session.IsCardReady() || session.m_Busy) return false;
  // Checked, like the folder below, before the long read of the card begins. An empty folder means
  // a bare file name and is accepted.
  if (session.Files().IsRefusedOutput(path)) return ShowCantWrite(session, path, EINVAL);
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code code;
  if (!folder.empty() && !std::filesystem::is_directory(folder, code)) return ShowCantWrite(session, path, ENOENT);
  TakeSlots(session, card);
  // Provisional, so that NameFiles gives the clock a file name before its content is known.
  // SaveClock sets the real value and clears the name if the area is all zeros.
  card.hasClock = true;
  NameFiles(card);
  bool done = true;
  {
    CByteProgress progress(session, BytesToRead(session));
    for (int slot = 0; done && slot < SLOT_COUNT; ++slot) {
      DescribedClip& clip = card.clips[static_cast<std::size_t>(slot)];
      if (clip.used) done = SaveClip(session, slot, (folder / clip.file).string(), progress, clip);
    }
    done = done && SaveClock(session, (folder / card.clockFile).string(), progress, card);
  }
  if (!EndRead(session, done)) return false;
  // Only now are all fingerprints and the final hasClock known.
  std::string text = DescriptionText(card);
  if (!WriteWholeFile(session.Files(), path, text.data(), text.size())) return ShowCantWrite(session, path, errno);
  session.ShowMessage(DESCRIPTION_SAVED_TEXT, MsgKind::INFORMATION);
  return true;
}

void OnSaveDescription(CCardSession& session) {
  // Checked before the file dialog opens; SaveDescription repeats it for its other callers.
  if (!session.IsCardReady() || session.m_Busy) return;
  std::string path;
  if (!session.Host().PickFile(FileDialog::SAVE_DESCRIPTION, path)) return;
  DescribedCard card;
  SaveDescription(session, path, card);
}
