/*
 * Turns what a description names into files ready to go onto the card, each with its fingerprint.
 * ResolveSources() walks the slots in order and then the clock, and the first failure ends it. A
 * clip file is classified by KindOf(), sent through Convert() when it is not plain DV, and the
 * resulting frames are hashed; a clock is rendered from pictures or taken from a file. Functions
 * that take a Teller have told the user by the time they return false, while HashFile(),
 * HashFrames() and RenderInto() leave their callers to choose between the abort message and an
 * error.
 */
#include "ops/DescriptionSources.h"

#include <filesystem>
#include <vector>

#include "app/CContentHash.h"
#include "app/Messages.h"
#include "app/TextIds.h"
#include "app/Texts.h"
#include "clock/CPicture.h"
#include "ops/CCardSession.h"
#include "ops/CardFingerprints.h"
#include "ops/ClockPictures.h"
#include "ops/ClipOpening.h"
#include "ops/ClockRecordSource.h"
#include "ops/ClockTransfer.h"
#include "ops/VideoImport.h"
#include "video/CDataFile.h"
#include "video/CDvSource.h"
#include "video/DvFrame.h"
#include "video/IFrameCodec.h"

namespace {
// Bumped when a conversion or the rendering would give other bytes for the same source and options.
const char* const CACHE_VERSION = "vintrel-cache-1";

// Picks the route to DV frames: DV is used as it is, TYPE2_AVI goes to the codec, and OTHER, which
// includes files that do not open as clips, goes to the importer.
enum class ClipKind { DV, TYPE2_AVI, OTHER };

// How to tell the user what went wrong: the description and the fault's line.
struct Teller {
  CCardSession& session;
  const std::string& path;
  bool Fail(int line, const std::string& message) const {
    ShowDescriptionError(session, path, DescriptionError{line, message});
    return false;
  }
  // A fault's text in the user's language.
  template <typename... Arguments>
  std::string Format(int textId, Arguments... arguments) const {
    return session.Texts().FormatText(textId, arguments...);
  }
  std::string Load(int textId) const { return session.Texts().LoadText(textId); }
};

bool Aborted(CCardSession& session) {
  session.ShowMessage(OPERATION_ABORTED_TEXT, MsgKind::INFORMATION);
  return false;
}

std::string CachePath(const CServices& services, const char* folder, const std::string& key, const char* extension) {
  std::filesystem::path path = std::filesystem::path(services.cacheFolder) / folder;
  std::error_code code;
  std::filesystem::create_directories(path, code);
  // Replacing the permissions with owner_all (0700) shuts out group and others. It is set on the
  // cache folder itself, through which the folders below are reached, and again at each call.
  std::filesystem::permissions(services.cacheFolder, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, code);
  return (path / (key + extension)).string();
}

// The fingerprint of a whole file's bytes; false when it cannot be read (told by the caller) or on Abort.
bool HashFile(CCardSession& session, const std::string& path, CContentHash& hash, bool& aborted) {
  CDataFile file(session.Files());
  // Cleared before the file is opened, so that a file that does not open gives false with aborted
  // false, which callers take for an error and not for an abort.
  aborted = false;
  if (!file.OpenFile(path, false)) return false;
  CByteProgress progress(session, file.GetLength());
  return FingerprintFile(file, &progress, hash, aborted);
}

bool HashFrames(CCardSession& session, CDvSource& clip, std::string& print) {
  // The frame count is widened to 64 bits before the multiplication, since the bytes of a long
  // clip exceed 32 bits. An abort is not reported apart; the caller finds it in session.m_Abort.
  CByteProgress progress(session, static_cast<std::uint64_t>(clip.GetFrameCount()) * FRAME_SIZE);
  return FingerprintClipFile(clip, &progress, print);
}

ClipKind KindOf(const CServices& services, const std::string& path) {
  CDvSource clip(*services.files, services.aviReaders);
  if (clip.Open(path, !IsAviPath(path)) != 0) return ClipKind::OTHER;
  if (clip.HasSeparateAudio()) return ClipKind::TYPE2_AVI;
  // Opening is not proof enough: a frame from the middle, index 50 of 101 frames, must be readable
  // and look like DV. A clip without frames skips the test and counts as DV.
  std::vector<std::uint8_t> frame(FRAME_SIZE);
  if (clip.GetFrameCount() > 0 && (!clip.ReadFrame(clip.GetFrameCount() / 2, frame.data()) || !IsDvFrame(frame.data()))) {
    return ClipKind::OTHER;
  }
  return ClipKind::DV;
}

// Hashes one labelled text, such as "vintrel-cache-1 video aspect=0 fill=0 audio=1 content="
// followed by the content's fingerprint. A change in any part gives another key and so a new
// conversion.
std::string ImportKey(ClipKind kind, const VideoImportOptions& options, const std::string& content) {
  CContentHash key;
  key.Add(std::string(CACHE_VERSION) + (kind == ClipKind::TYPE2_AVI ? " avi" : " video") +
          " aspect=" + std::to_string(static_cast<int>(options.aspect)) + " fill=" + std::to_string(options.fill) +
          " audio=" + std::to_string(options.audioStream) + " content=" + content);
  return key.Text();
}

// The DV copy of a file that is not DV, converted once and kept in the cache.
bool Convert(CCardSession& session, const ClipDescription& clip, ClipKind kind, const Teller& teller,
             ResolvedClip& resolved) {
  const CServices& services = session.Services();
  CContentHash content;
  bool aborted = false;
  // The whole source is hashed even when its copy is cached, because the key rests on the content:
  // a renamed file still finds its copy, an edited one does not.
  if (!HashFile(session, clip.file, content, aborted)) {
    return aborted ? Aborted(session) : teller.Fail(clip.fileLine, teller.Format(NOT_A_CLIP_TEXT, clip.file.c_str()));
  }
  std::string cached = CachePath(services, "clips", ImportKey(kind, clip.import, content.Text()), ".dv");
  resolved.frames = cached;
  resolved.converted = true;
  std::error_code code;
  if (std::filesystem::is_regular_file(cached, code)) return true;
  // Starts as a failure, so a file that Probe() does not call convertible gets the not-a-clip
  // message without an import being run.
  int result = MEDIA_GRAPH_FAILED;
  IVideoImporter& importer = *services.importer;
  if (kind == ClipKind::TYPE2_AVI) {
    result = services.codec->ConvertAviToDv(clip.file, cached, -1);
  } else if (importer.Probe(clip.file).convertible) {
    result = RunImport(session, importer, clip.file, cached, clip.import);
  }
  // Must come before the next test, which would take an abort for a failed conversion.
  if (result == IMPORT_ABORTED) return Aborted(session);
  if (result != MEDIA_DONE) return teller.Fail(clip.fileLine, teller.Format(NOT_A_CLIP_TEXT, clip.file.c_str()));
  return true;
}

bool ResolveClip(CCardSession& session, const ClipDescription& clip, const Teller& teller, ResolvedClip& resolved) {
  resolved = ResolvedClip();
  resolved.fingerprint = clip.fingerprint;
  resolved.frameCount = clip.frames;
  // A clip named by fingerprint only is done here: frames stays empty and the frame count is the
  // description's, possibly -1.
  if (clip.file.empty()) return true;
  resolved.source = clip.file;
  resolved.frames = clip.file;
  ClipKind kind = KindOf(session.Services(), clip.file);
  if (kind != ClipKind::DV && !Convert(session, clip, kind, teller, resolved)) return false;
  CDvSource frames(session.Files(), session.Services().aviReaders);
  if (frames.Open(resolved.frames, !IsAviPath(resolved.frames)) != 0) {
    return teller.Fail(clip.fileLine, teller.Format(NOT_A_CLIP_TEXT, clip.file.c_str()));
  }
  std::string print;
  if (!HashFrames(session, frames, print)) {
    return session.m_Abort ? Aborted(session)
                           : teller.Fail(clip.fileLine, teller.Format(NOT_A_CLIP_TEXT, clip.file.c_str()));
  }
  // A description that names the frames as well must name these.
  if ((!clip.fingerprint.empty() && clip.fingerprint != print) || (clip.frames >= 0 && clip.frames != frames.GetFrameCount())) {
    int line = clip.fingerprint.empty() ? clip.framesLine : clip.fingerprintLine;
    return teller.Fail(line, teller.Format(OTHER_FRAMES_TEXT, clip.file.c_str()));
  }
  // From here on the measured values stand, so a clip with a file has a known frame count even if
  // the description gave none.
  resolved.fingerprint = print;
  resolved.frameCount = frames.GetFrameCount();
  return true;
}

// An empty result stands for a missing, unreadable or malformed print. The file must hold exactly
// 32 characters that pass as a fingerprint, so even a trailing newline makes it unusable.
std::string ReadPrint(IFiles& files, const std::string& path) {
  CDataFile file(files);
  std::string text(32, ' ');
  if (!file.OpenFile(path, false) || file.GetLength() != text.size()) return {};
  if (file.Read(text.data(), text.size()) != text.size()) return {};
  return IsFingerprintText(text) ? text : std::string();
}

// Renders the 43200 records into path (a new file that takes that name when complete), fingerprinting them.
bool RenderInto(CCardSession& session, const ClockInputs& inputs, int threads, const std::string& path,
                std::string& print) {
  // The records are hashed as they are written, which saves reading the finished file again. Each
  // early return skips Commit(), so a partial clock does not appear under path, where a later run
  // could take it for a cached one.
  ClockRun run = MakeClockRun(inputs);
  CDataFile file(session.Files());
  if (!file.OpenFile(path, true)) return false;
  CThreadedClockSource source(run, CLOCK_RECORD_COUNT, threads);
  CByteProgress progress(session, CLOCK_FILE_SIZE);
  CContentHash hash;
  try {
    for (int k = 0; k < CLOCK_RECORD_COUNT; ++k) {
      const std::uint8_t* record = nullptr;
      const CPicture* preview = nullptr;
      if (!source.Next(record, preview)) return false;
      hash.Add(record, CLOCK_RECORD_SIZE);
      file.Write(record, CLOCK_RECORD_SIZE);
      if (!progress.Advance(CLOCK_RECORD_SIZE)) {
        source.Stop();
        return false;
      }
    }
  } catch (const CFileException&) {
    return false;
  }
  print = hash.Text();
  return file.Commit();
}

std::string ClockKey(CCardSession& session, const ClockDescription& clock, bool& read) {
  CContentHash key;
  key.Add(std::string(CACHE_VERSION) + " clock");
  read = true;
  // The order of the pictures counts, as their fingerprints are added one after another. After the
  // first one that cannot be read the && skips the rest, and the key is then not to be used.
  for (const std::string& picture : clock.pictures) {
    CContentHash content;
    bool aborted = false;
    read = read && HashFile(session, picture, content, aborted);
    key.Add(" " + content.Text());
  }
  const ClockOptions& o = clock.options;
  key.Add(" " + std::to_string(o.shadows) + std::to_string(o.lightHorizontal) + std::to_string(o.lightVertical) +
          std::to_string(o.handHeight) + std::to_string(o.differentHeights) + std::to_string(o.precision));
  return key.Text();
}

bool ResolveRenderedClock(CCardSession& session, const ClockDescription& clock, const Teller& teller,
                          ResolvedClock& resolved) {
  const CServices& services = session.Services();
  bool read = false;
  std::string key = ClockKey(session, clock, read);
  // An abort while hashing also leaves read false, so it is tested first.
  if (session.m_Abort) return Aborted(session);
  if (!read) return teller.Fail(clock.line, teller.Load(UNUSABLE_PICTURES_TEXT));
  resolved.file = CachePath(services, "clocks", key, ".clk");
  resolved.rendered = true;
  std::string printPath = CachePath(services, "clocks", key, ".print");
  resolved.fingerprint = ReadPrint(session.Files(), printPath);
  std::error_code code;
  // Both files are needed for reuse: without a usable print the clock is rendered again, even if
  // its file has the right size. On an error file_size() gives its largest value, so a missing
  // clock file also fails the test.
  if (!resolved.fingerprint.empty() && std::filesystem::file_size(resolved.file, code) == CLOCK_FILE_SIZE) return true;
  ClockInputs inputs;
  inputs.options = clock.options;
  if (!LoadClockInputs(session.Files(), session.Messages(), clock.pictures, inputs)) {
    return teller.Fail(clock.line, teller.Load(UNUSABLE_PICTURES_TEXT));
  }
  if (!RenderInto(session, inputs, services.clockThreads, resolved.file, resolved.fingerprint)) {
    return session.m_Abort ? Aborted(session) : teller.Fail(clock.line, teller.Load(UNUSABLE_PICTURES_TEXT));
  }
  resolved.renderedNow = true;
  const std::string& print = resolved.fingerprint;
  WriteWholeFile(session.Files(), printPath, print.data(), print.size());  // without it the file is only hashed again
  return true;
}

bool ResolveClock(CCardSession& session, const ClockDescription& clock, const Teller& teller,
                  ResolvedClock& resolved) {
  resolved = ResolvedClock();
  resolved.fingerprint = clock.fingerprint;
  switch (clock.source) {
    case ClockDescription::Source::NONE:
    case ClockDescription::Source::FINGERPRINT: return true;
    case ClockDescription::Source::PICTURES:
      if (!ResolveRenderedClock(session, clock, teller, resolved)) return false;
      break;
    case ClockDescription::Source::FILE: {
      std::error_code code;
      CContentHash hash;
      bool aborted = false;
      // The size is tested first, which spares hashing a large file of another kind. When that
      // test fails, aborted is still false and the user gets the error.
      if (std::filesystem::file_size(clock.clockFile, code) != CLOCK_FILE_SIZE ||
          !HashFile(session, clock.clockFile, hash, aborted)) {
        if (aborted) return Aborted(session);
        return teller.Fail(clock.clockFileLine, teller.Format(NOT_A_CLOCK_FILE_TEXT, clock.clockFile.c_str()));
      }
      resolved.file = clock.clockFile;
      resolved.fingerprint = hash.Text();
      break;
    }
  }
  if (!clock.fingerprint.empty() && clock.fingerprint != resolved.fingerprint) {
    return teller.Fail(clock.fingerprintLine, teller.Format(OTHER_FRAMES_TEXT, resolved.file.c_str()));
  }
  return true;
}
}  // namespace

void ShowDescriptionError(CCardSession& session, const std::string& path, const DescriptionError& error) {
  session.ShowMessageText(DESCRIPTION_LINE_TEXT, DescriptionErrorText(session.Texts(), path, error), MsgKind::ERROR);
}

bool ResolveSources(CCardSession& session, const std::string& path, const CardDescription& description,
                    ResolvedSources& sources) {
  Teller teller{session, path};
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    const ClipDescription& clip = description.clips[static_cast<std::size_t>(slot)];
    ResolvedClip& resolved = sources.clips[static_cast<std::size_t>(slot)];
    // Unused slots are reset as well, so nothing from an earlier use of sources is left in them.
    resolved = ResolvedClip();
    if (clip.used && !ResolveClip(session, clip, teller, resolved)) return false;
  }
  return ResolveClock(session, description.clock, teller, sources.clock);
}
