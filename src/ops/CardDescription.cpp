#include "ops/CardDescription.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/CContentHash.h"
#include "app/Messages.h"
#include "app/Texts.h"

const std::array<const char*, 3> LIGHT_HORIZONTAL_NAMES = {"left", "center", "right"};
const std::array<const char*, 3> LIGHT_VERTICAL_NAMES = {"top", "center", "bottom"};
const std::array<int, 6> PRECISION_SECONDS = {60, 30, 15, 10, 5, 1};
const std::array<const char*, CLOCK_PICTURE_COUNT> CLOCK_PICTURE_KEYS = {"hour", "minute", "second", "marker"};

namespace {
constexpr int CANT_OPEN_FILE_TEXT = 10010;
constexpr int LINE_TEXT = 10320;
constexpr int NOT_DESCRIPTION_TEXT = 10321;
constexpr int UNKNOWN_KEY_TEXT = 10322;
constexpr int NO_SUCH_SLOT_TEXT = 10323;
constexpr int BAD_VALUE_TEXT = 10324;
constexpr int FILE_NOT_FOUND_TEXT = 10325;
constexpr int NO_CLIP_TEXT = 10326;
constexpr int INCOMPLETE_CLOCK_TEXT = 10327;
constexpr int CLOCK_TWICE_TEXT = 10328;
// A description is a few lines per slot; anything this large is not one.
constexpr std::uintmax_t MAX_DESCRIPTION_BYTES = 1 << 20;
constexpr std::int64_t MAX_AUDIO_STREAM = 1000;

using Kind = DescriptionValue::Kind;

std::string DottedName(const std::vector<std::string>& table, const std::string& key) {
  std::string name;
  for (const std::string& part : table) name += part + ".";
  return name + key;
}

bool Fail(DescriptionError& error, int line, const std::string& message) {
  error.line = line;
  error.message = message;
  return false;
}

bool UnknownKey(const DescriptionItem& item, DescriptionError& error) {
  return Fail(error, item.line, FormatText(UNKNOWN_KEY_TEXT, DottedName(item.table, item.key).c_str()));
}

bool BadValue(const DescriptionItem& item, const char* expected, DescriptionError& error) {
  return Fail(error, item.line, FormatText(BAD_VALUE_TEXT, DottedName(item.table, item.key).c_str(), expected));
}

// The slot of a table name: exactly one digit 0..8; -1 otherwise.
int SlotOf(const std::string& name) {
  if (name.size() != 1 || name[0] < '0' || name[0] > '8') return -1;
  return name[0] - '0';
}

bool TakeBoolean(const DescriptionItem& item, bool& value, DescriptionError& error) {
  if (item.value.kind != Kind::BOOLEAN) return BadValue(item, "true | false", error);
  value = item.value.boolean;
  return true;
}

bool TakeInteger(const DescriptionItem& item, std::int64_t lowest, std::int64_t highest, const char* expected,
                 std::int64_t& value, DescriptionError& error) {
  if (item.value.kind != Kind::INTEGER || item.value.integer < lowest || item.value.integer > highest) {
    return BadValue(item, expected, error);
  }
  value = item.value.integer;
  return true;
}

// A name out of a list; its index goes to index.
template <std::size_t N>
bool TakeChoice(const DescriptionItem& item, const std::array<const char*, N>& names, const char* expected, int& index,
                DescriptionError& error) {
  for (std::size_t i = 0; item.value.kind == Kind::STRING && i < N; ++i) {
    if (item.value.text == names[i]) {
      index = static_cast<int>(i);
      return true;
    }
  }
  return BadValue(item, expected, error);
}

// An existing regular file, relative names taken from folder.
bool TakeFile(const DescriptionItem& item, const std::string& folder, std::string& path, DescriptionError& error) {
  const std::string& text = item.value.text;
  if (item.value.kind != Kind::STRING || text.empty() || text.find('\0') != std::string::npos) {
    return BadValue(item, "\"FILE\"", error);
  }
  std::filesystem::path given(item.value.text);
  path = given.is_absolute() ? given.string() : (std::filesystem::path(folder) / given).string();
  std::error_code code;
  if (!std::filesystem::is_regular_file(path, code)) {
    return Fail(error, item.line, FormatText(FILE_NOT_FOUND_TEXT, path.c_str()));
  }
  return true;
}

bool TakeFingerprint(const DescriptionItem& item, std::string& fingerprint, DescriptionError& error) {
  if (item.value.kind != Kind::STRING || !IsFingerprintText(item.value.text)) {
    return BadValue(item, "32 hex digits", error);
  }
  fingerprint = item.value.text;
  return true;
}

bool ReadImportKey(const DescriptionItem& item, VideoImportOptions& import, DescriptionError& error) {
  const std::string& key = item.key;
  if (key == "fill") return TakeBoolean(item, import.fill, error);
  if (key == "audio_stream") {
    std::int64_t stream = 0;
    if (!TakeInteger(item, 0, MAX_AUDIO_STREAM, "0..1000", stream, error)) return false;
    import.audioStream = static_cast<int>(stream);
    return true;
  }
  static const std::array<const char*, 3> ASPECTS = {"auto", "4:3", "16:9"};
  int aspect = 0;
  if (!TakeChoice(item, ASPECTS, "\"auto\" | \"4:3\" | \"16:9\"", aspect, error)) return false;
  import.aspect = aspect == 1 ? ImportAspect::NARROW : aspect == 2 ? ImportAspect::WIDE : ImportAspect::AUTO;
  return true;
}

bool ReadClipKey(const DescriptionItem& item, int slot, const std::string& folder, ClipDescription& clip,
                 DescriptionError& error) {
  const std::string& key = item.key;
  if (key == "file") {
    clip.fileLine = item.line;
    return TakeFile(item, folder, clip.file, error);
  }
  if (key == "fingerprint") {
    clip.fingerprintLine = item.line;
    return TakeFingerprint(item, clip.fingerprint, error);
  }
  if (key == "frames") {
    std::int64_t frames = 0;
    if (!TakeInteger(item, 0, MAX_CLIP_CLUSTERS - 1, "0..8388607", frames, error)) return false;
    clip.frames = static_cast<std::int32_t>(frames);
    clip.framesLine = item.line;
    return true;
  }
  // The clock background has no Loop of its own.
  if (key == "loop" && slot > 0) return TakeBoolean(item, clip.loop, error);
  if (key == "fill" || key == "aspect" || key == "audio_stream") return ReadImportKey(item, clip.import, error);
  return UnknownKey(item, error);
}

bool ReadClockOption(const DescriptionItem& item, ClockOptions& options, DescriptionError& error) {
  const std::string& key = item.key;
  if (key == "shadows") return TakeBoolean(item, options.shadows, error);
  if (key == "different_heights") return TakeBoolean(item, options.differentHeights, error);
  if (key == "light_h") {
    return TakeChoice(item, LIGHT_HORIZONTAL_NAMES, "\"left\" | \"center\" | \"right\"", options.lightHorizontal, error);
  }
  if (key == "light_v") {
    return TakeChoice(item, LIGHT_VERTICAL_NAMES, "\"top\" | \"center\" | \"bottom\"", options.lightVertical, error);
  }
  if (key == "height") {
    std::int64_t height = 0;
    if (!TakeInteger(item, 1, 8, "1..8", height, error)) return false;
    options.handHeight = static_cast<int>(height - 1);
    return true;
  }
  for (std::size_t i = 0; item.value.kind == Kind::INTEGER && i < PRECISION_SECONDS.size(); ++i) {
    if (item.value.integer == PRECISION_SECONDS[i]) {
      options.precision = static_cast<int>(i);
      return true;
    }
  }
  return BadValue(item, "60 | 30 | 15 | 10 | 5 | 1", error);
}

bool IsClockOption(const std::string& key) {
  return key == "shadows" || key == "different_heights" || key == "light_h" || key == "light_v" || key == "height" ||
         key == "precision";
}

// What the clock's keys said besides their values: the first line of a picture or an option.
struct ClockKeys {
  int pictureOrOption = 0;
};

bool ReadClockKey(const DescriptionItem& item, const std::string& folder, ClockDescription& clock, ClockKeys& seen,
                  DescriptionError& error) {
  const std::string& key = item.key;
  for (std::size_t i = 0; i < CLOCK_PICTURE_KEYS.size(); ++i) {
    if (key != CLOCK_PICTURE_KEYS[i]) continue;
    clock.pictureLines[i] = item.line;
    if (!seen.pictureOrOption) seen.pictureOrOption = item.line;
    return TakeFile(item, folder, clock.pictures[i], error);
  }
  if (key == "clock_file") {
    clock.clockFileLine = item.line;
    return TakeFile(item, folder, clock.clockFile, error);
  }
  if (key == "fingerprint") {
    clock.fingerprintLine = item.line;
    return TakeFingerprint(item, clock.fingerprint, error);
  }
  if (!IsClockOption(key)) return UnknownKey(item, error);
  if (!seen.pictureOrOption) seen.pictureOrOption = item.line;
  return ReadClockOption(item, clock.options, error);
}

// A table of the file: [clock], [slot] and [slot.N] are all there are.
bool ReadTable(const DescriptionItem& item, CardDescription& description, DescriptionError& error) {
  const std::vector<std::string>& table = item.table;
  if (table.size() == 1 && table[0] == "clock") {
    description.clock.line = item.line;
    return true;
  }
  if (table.size() == 1 && table[0] == "slot") return true;
  if (table.size() == 2 && table[0] == "slot") {
    int slot = SlotOf(table[1]);
    if (slot < 0) return Fail(error, item.line, FormatText(NO_SUCH_SLOT_TEXT, table[1].c_str()));
    description.clips[static_cast<std::size_t>(slot)].used = true;
    description.clips[static_cast<std::size_t>(slot)].line = item.line;
    return true;
  }
  DescriptionItem named = item;
  if (!named.table.empty()) {
    named.key = named.table.back();
    named.table.pop_back();
  }
  return UnknownKey(named, error);
}

bool ReadKey(const DescriptionItem& item, const std::string& folder, CardDescription& description, ClockKeys& seen,
             DescriptionError& error) {
  const std::vector<std::string>& table = item.table;
  if (table.size() == 1 && table[0] == "clock") return ReadClockKey(item, folder, description.clock, seen, error);
  if (table.size() == 2 && table[0] == "slot" && SlotOf(table[1]) >= 0) {
    int slot = SlotOf(table[1]);
    return ReadClipKey(item, slot, folder, description.clips[static_cast<std::size_t>(slot)], error);
  }
  // A slot or the clock given as a plain value instead of a table.
  if (table.empty() && (item.key == "clock" || item.key == "slot")) return BadValue(item, "[TABLE]", error);
  if (table.size() == 1 && table[0] == "slot") {
    if (SlotOf(item.key) < 0) return Fail(error, item.line, FormatText(NO_SUCH_SLOT_TEXT, item.key.c_str()));
    return BadValue(item, "[TABLE]", error);
  }
  return UnknownKey(item, error);
}

bool CheckClock(ClockDescription& clock, const ClockKeys& seen, DescriptionError& error) {
  int pictures = 0;
  for (const std::string& picture : clock.pictures) pictures += picture.empty() ? 0 : 1;
  if (seen.pictureOrOption && !clock.clockFile.empty()) {
    return Fail(error, std::max(seen.pictureOrOption, clock.clockFileLine), LoadText(CLOCK_TWICE_TEXT));
  }
  if (pictures == CLOCK_PICTURE_COUNT) clock.source = ClockDescription::Source::PICTURES;
  else if (!clock.clockFile.empty()) clock.source = ClockDescription::Source::FILE;
  else if (pictures == 0 && !seen.pictureOrOption && !clock.fingerprint.empty()) {
    clock.source = ClockDescription::Source::FINGERPRINT;
  } else {
    return Fail(error, clock.line, LoadText(INCOMPLETE_CLOCK_TEXT));
  }
  return true;
}

bool CheckSlots(const CardDescription& description, DescriptionError& error) {
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    const ClipDescription& clip = description.clips[static_cast<std::size_t>(slot)];
    if (clip.used && clip.file.empty() && clip.fingerprint.empty()) {
      return Fail(error, clip.line, FormatText(NO_CLIP_TEXT, slot));
    }
  }
  return true;
}
}  // namespace

bool ReadDescription(const std::vector<DescriptionItem>& items, const std::string& folder,
                     CardDescription& description, DescriptionError& error) {
  description = CardDescription();
  ClockKeys seen;
  bool hasClock = false;
  for (const DescriptionItem& item : items) {
    bool read = item.header ? ReadTable(item, description, error)
                                 : ReadKey(item, folder, description, seen, error);
    if (!read) return false;
    hasClock = hasClock || (!item.table.empty() && item.table[0] == "clock");
  }
  if (hasClock && !CheckClock(description.clock, seen, error)) return false;
  return CheckSlots(description, error);
}

bool LoadDescription(IDescriptionReader& reader, const std::string& path, CardDescription& description,
                     DescriptionError& error) {
  std::error_code code;
  std::uintmax_t size = std::filesystem::file_size(path, code);
  std::ifstream file;
  if (!code && std::filesystem::is_regular_file(path, code)) file.open(path, std::ios::binary);
  if (!file) return Fail(error, 0, ReplacePercentOne(LoadText(CANT_OPEN_FILE_TEXT), path));
  if (size > MAX_DESCRIPTION_BYTES) return Fail(error, 0, FormatText(NOT_DESCRIPTION_TEXT, "> 1 MiB"));
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<DescriptionItem> items;
  if (!reader.Read(text, items, error)) {
    error.message = FormatText(NOT_DESCRIPTION_TEXT, error.message.c_str());
    return false;
  }
  std::string folder = std::filesystem::path(path).parent_path().string();
  return ReadDescription(items, folder.empty() ? "." : folder, description, error);
}

std::string DescriptionErrorText(const std::string& path, const DescriptionError& error) {
  std::string name = std::filesystem::path(path).filename().string();
  if (error.line <= 0) return name + ": " + error.message;
  return FormatText(LINE_TEXT, name.c_str(), error.line, error.message.c_str());
}
