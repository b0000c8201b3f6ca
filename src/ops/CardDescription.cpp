/*
 * Turns the items of a parsed description into a CardDescription, stopping at the first fault and
 * recording its line and text. LoadDescription reads the file's bytes, hands them to the reader
 * for syntax and passes the items to ReadDescription. That one sends table headers to ReadTable
 * and keys to ReadKey, which picks the clip or clock reader by the table the key is in. The Take
 * helpers check one value each and store it. Rules spanning several keys, such as a slot needing a
 * clip, wait until all items are read, because keys may come in any order.
 */
#include "ops/CardDescription.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/CContentHash.h"
#include "app/Messages.h"
#include "app/TextIds.h"
#include "app/Texts.h"

// The position in this list is what TakeChoice stores as lightHorizontal, so reordering the names
// changes what a description means.
const std::array<const char*, 3> LIGHT_HORIZONTAL_NAMES = {"left", "center", "right"};
const std::array<const char*, 3> LIGHT_VERTICAL_NAMES = {"top", "center", "bottom"};
// The index is stored, not the seconds: precision = 15 becomes 2.
const std::array<int, 6> PRECISION_SECONDS = {60, 30, 15, 10, 5, 1};
// Shares its order with ClockDescription's pictures and pictureLines, which ReadClockKey fills by
// the same index.
const std::array<const char*, CLOCK_PICTURE_COUNT> CLOCK_PICTURE_KEYS = {"hour", "minute", "second", "marker"};

namespace {
// A description is a few lines per slot; anything this large is not one.
constexpr std::uintmax_t MAX_DESCRIPTION_BYTES = 1 << 20;
// The expected-range text "0..1000" in ReadImportKey repeats this limit and has to change with it.
constexpr std::int64_t MAX_AUDIO_STREAM = 1000;

using Kind = DescriptionValue::Kind;

// Where a fault goes, in the language of texts.
struct Check {
  // Both members are references, so a Check may not outlive the texts and the error it was made
  // from.
  const CTexts& texts;
  DescriptionError& error;
};

// Builds the name a user would look for: table {"slot", "3"} with key "file" gives "slot.3.file";
// a key at the top level stays bare.
std::string DottedName(const std::vector<std::string>& table, const std::string& key) {
  std::string name;
  for (const std::string& part : table) name += part + ".";
  return name + key;
}

// Its result is false in every case, so a checker can record the fault and leave in a single
// return statement.
bool Fail(Check& check, int line, const std::string& message) {
  check.error.line = line;
  check.error.message = message;
  return false;
}

bool UnknownKey(const DescriptionItem& item, Check& check) {
  return Fail(check, item.line, check.texts.FormatText(UNKNOWN_KEY_TEXT, DottedName(item.table, item.key).c_str()));
}

bool BadValue(const DescriptionItem& item, const char* expected, Check& check) {
  std::string name = DottedName(item.table, item.key);
  return Fail(check, item.line, check.texts.FormatText(BAD_VALUE_TEXT, name.c_str(), expected));
}

// The slot of a table name: exactly one digit 0..8; -1 otherwise.
int SlotOf(const std::string& name) {
  // Names such as "03", "10" and "" give -1 as well, so a slot has exactly one spelling.
  if (name.size() != 1 || name[0] < '0' || name[0] > '8') return -1;
  return name[0] - '0';
}

bool TakeBoolean(const DescriptionItem& item, bool& value, Check& check) {
  if (item.value.kind != Kind::BOOLEAN) return BadValue(item, "true | false", check);
  value = item.value.boolean;
  return true;
}

// Both bounds are inclusive. value is written only on success, and callers rely on the range to
// narrow the 64-bit result to int without loss.
bool TakeInteger(const DescriptionItem& item, std::int64_t lowest, std::int64_t highest, const char* expected,
                 std::int64_t& value, Check& check) {
  if (item.value.kind != Kind::INTEGER || item.value.integer < lowest || item.value.integer > highest) {
    return BadValue(item, expected, check);
  }
  value = item.value.integer;
  return true;
}

// A name out of a list; its index goes to index.
template <std::size_t N>
bool TakeChoice(const DescriptionItem& item, const std::array<const char*, N>& names, const char* expected, int& index,
                Check& check) {
  // The kind is tested in the loop condition, so a value that is not a string skips the search and
  // ends in BadValue.
  for (std::size_t i = 0; item.value.kind == Kind::STRING && i < N; ++i) {
    if (item.value.text == names[i]) {
      index = static_cast<int>(i);
      return true;
    }
  }
  return BadValue(item, expected, check);
}

// An existing regular file, relative names taken from folder.
bool TakeFile(const DescriptionItem& item, const std::string& folder, std::string& path, Check& check) {
  const std::string& text = item.value.text;
  // An embedded NUL would cut the name short when it reaches the system as a C string, so another
  // file than the one written could be tested.
  if (item.value.kind != Kind::STRING || text.empty() || text.find('\0') != std::string::npos) {
    return BadValue(item, "\"FILE\"", check);
  }
  std::filesystem::path given(item.value.text);
  // path is set before the file is tested, so the message can show the full joined path; after a
  // failure it still holds that name.
  path = given.is_absolute() ? given.string() : (std::filesystem::path(folder) / given).string();
  std::error_code code;
  if (!std::filesystem::is_regular_file(path, code)) {
    return Fail(check, item.line, check.texts.FormatText(FILE_NOT_FOUND_TEXT, path.c_str()));
  }
  return true;
}

bool TakeFingerprint(const DescriptionItem& item, std::string& fingerprint, Check& check) {
  if (item.value.kind != Kind::STRING || !IsFingerprintText(item.value.text)) {
    return BadValue(item, "32 hex digits", check);
  }
  fingerprint = item.value.text;
  return true;
}

bool ReadImportKey(const DescriptionItem& item, VideoImportOptions& import, Check& check) {
  const std::string& key = item.key;
  if (key == "fill") return TakeBoolean(item, import.fill, check);
  if (key == "audio_stream") {
    std::int64_t stream = 0;
    if (!TakeInteger(item, 0, MAX_AUDIO_STREAM, "0..1000", stream, check)) return false;
    import.audioStream = static_cast<int>(stream);
    return true;
  }
  // ReadClipKey passes only fill, audio_stream and aspect, so what is left here is aspect. A key
  // added there needs its own branch above, or it would be read as an aspect.
  static const std::array<const char*, 3> ASPECTS = {"auto", "4:3", "16:9"};
  int aspect = 0;
  if (!TakeChoice(item, ASPECTS, "\"auto\" | \"4:3\" | \"16:9\"", aspect, check)) return false;
  import.aspect = aspect == 1 ? ImportAspect::NARROW : aspect == 2 ? ImportAspect::WIDE : ImportAspect::AUTO;
  return true;
}

bool ReadClipKey(const DescriptionItem& item, int slot, const std::string& folder, ClipDescription& clip,
                 Check& check) {
  const std::string& key = item.key;
  if (key == "file") {
    // Each line is noted next to its value, so that later faults about the file can still point
    // into the description.
    clip.fileLine = item.line;
    return TakeFile(item, folder, clip.file, check);
  }
  if (key == "fingerprint") {
    clip.fingerprintLine = item.line;
    return TakeFingerprint(item, clip.fingerprint, check);
  }
  if (key == "frames") {
    std::int64_t frames = 0;
    // 0 is accepted and differs from the default -1, which means no count was stated. The range in
    // the message is literal text and must follow MAX_CLIP_CLUSTERS.
    if (!TakeInteger(item, 0, MAX_CLIP_CLUSTERS - 1, "0..8388607", frames, check)) return false;
    clip.frames = static_cast<std::int32_t>(frames);
    clip.framesLine = item.line;
    return true;
  }
  // The clock background has no Loop of its own.
  if (key == "loop" && slot > 0) return TakeBoolean(item, clip.loop, check);
  if (key == "fill" || key == "aspect" || key == "audio_stream") return ReadImportKey(item, clip.import, check);
  return UnknownKey(item, check);
}

bool ReadClockOption(const DescriptionItem& item, ClockOptions& options, Check& check) {
  const std::string& key = item.key;
  if (key == "shadows") return TakeBoolean(item, options.shadows, check);
  if (key == "different_heights") return TakeBoolean(item, options.differentHeights, check);
  if (key == "light_h") {
    const char* expected = "\"left\" | \"center\" | \"right\"";
    return TakeChoice(item, LIGHT_HORIZONTAL_NAMES, expected, options.lightHorizontal, check);
  }
  if (key == "light_v") {
    return TakeChoice(item, LIGHT_VERTICAL_NAMES, "\"top\" | \"center\" | \"bottom\"", options.lightVertical, check);
  }
  if (key == "height") {
    std::int64_t height = 0;
    if (!TakeInteger(item, 1, 8, "1..8", height, check)) return false;
    // Written as 1..8 but kept as a zero-based index: height = 8 is stored as 7.
    options.handHeight = static_cast<int>(height - 1);
    return true;
  }
  // Only precision is left at this point, because ReadClockKey lets nothing past that
  // IsClockOption does not list.
  for (std::size_t i = 0; item.value.kind == Kind::INTEGER && i < PRECISION_SECONDS.size(); ++i) {
    if (item.value.integer == PRECISION_SECONDS[i]) {
      options.precision = static_cast<int>(i);
      return true;
    }
  }
  return BadValue(item, "60 | 30 | 15 | 10 | 5 | 1", check);
}

// Must name the same keys as ReadClockOption: one missing here is reported as unknown, and one
// missing there is read as a precision.
bool IsClockOption(const std::string& key) {
  return key == "shadows" || key == "different_heights" || key == "light_h" || key == "light_v" || key == "height" ||
         key == "precision";
}

// What the clock's keys said besides their values: the first line of a picture or an option.
struct ClockKeys {
  // 0 means none seen, as lines count from 1. Options have defaults, so their values alone cannot
  // tell whether the description stated any.
  int pictureOrOption = 0;
};

bool ReadClockKey(const DescriptionItem& item, const std::string& folder, ClockDescription& clock, ClockKeys& seen,
                  Check& check) {
  const std::string& key = item.key;
  for (std::size_t i = 0; i < CLOCK_PICTURE_KEYS.size(); ++i) {
    if (key != CLOCK_PICTURE_KEYS[i]) continue;
    clock.pictureLines[i] = item.line;
    // Only the first such line is kept; CheckClock uses it when a clock file is named too.
    if (!seen.pictureOrOption) seen.pictureOrOption = item.line;
    return TakeFile(item, folder, clock.pictures[i], check);
  }
  if (key == "clock_file") {
    clock.clockFileLine = item.line;
    return TakeFile(item, folder, clock.clockFile, check);
  }
  if (key == "fingerprint") {
    clock.fingerprintLine = item.line;
    return TakeFingerprint(item, clock.fingerprint, check);
  }
  if (!IsClockOption(key)) return UnknownKey(item, check);
  if (!seen.pictureOrOption) seen.pictureOrOption = item.line;
  return ReadClockOption(item, clock.options, check);
}

// A table of the file: [clock], [slot] and [slot.N] are all there are.
bool ReadTable(const DescriptionItem& item, CardDescription& description, Check& check) {
  const std::vector<std::string>& table = item.table;
  if (table.size() == 1 && table[0] == "clock") {
    description.clock.line = item.line;
    return true;
  }
  if (table.size() == 1 && table[0] == "slot") return true;
  if (table.size() == 2 && table[0] == "slot") {
    int slot = SlotOf(table[1]);
    if (slot < 0) return Fail(check, item.line, check.texts.FormatText(NO_SUCH_SLOT_TEXT, table[1].c_str()));
    // The header is what marks a slot as used; ReadClipKey does not, and CheckSlots looks at used
    // slots only.
    description.clips[static_cast<std::size_t>(slot)].used = true;
    description.clips[static_cast<std::size_t>(slot)].line = item.line;
    return true;
  }
  // The last part of the path is moved into key so that DottedName ends properly: {"slot", "3",
  // "x"} is reported as "slot.3.x", not with a trailing dot.
  DescriptionItem named = item;
  if (!named.table.empty()) {
    named.key = named.table.back();
    named.table.pop_back();
  }
  return UnknownKey(named, check);
}

bool ReadKey(const DescriptionItem& item, const std::string& folder, CardDescription& description, ClockKeys& seen,
             Check& check) {
  const std::vector<std::string>& table = item.table;
  if (table.size() == 1 && table[0] == "clock") return ReadClockKey(item, folder, description.clock, seen, check);
  if (table.size() == 2 && table[0] == "slot" && SlotOf(table[1]) >= 0) {
    int slot = SlotOf(table[1]);
    return ReadClipKey(item, slot, folder, description.clips[static_cast<std::size_t>(slot)], check);
  }
  // A slot or the clock given as a plain value instead of a table.
  if (table.empty() && (item.key == "clock" || item.key == "slot")) return BadValue(item, "[TABLE]", check);
  // A key directly under [slot] is a slot given as a plain value: 3 = "a" is told to be a table,
  // while 9 = "a" is told there is no such slot.
  if (table.size() == 1 && table[0] == "slot") {
    if (SlotOf(item.key) < 0) {
      return Fail(check, item.line, check.texts.FormatText(NO_SUCH_SLOT_TEXT, item.key.c_str()));
    }
    return BadValue(item, "[TABLE]", check);
  }
  return UnknownKey(item, check);
}

bool CheckClock(ClockDescription& clock, const ClockKeys& seen, Check& check) {
  int pictures = 0;
  for (const std::string& picture : clock.pictures) pictures += picture.empty() ? 0 : 1;
  if (seen.pictureOrOption && !clock.clockFile.empty()) {
    return Fail(check, std::max(seen.pictureOrOption, clock.clockFileLine), check.texts.LoadText(CLOCK_TWICE_TEXT));
  }
  // A fingerprint may accompany all the pictures or a clock file without changing the source. It
  // becomes the source only when it stands alone; some of the pictures, or options without
  // pictures, make the clock incomplete.
  if (pictures == CLOCK_PICTURE_COUNT) clock.source = ClockDescription::Source::PICTURES;
  else if (!clock.clockFile.empty()) clock.source = ClockDescription::Source::FILE;
  else if (pictures == 0 && !seen.pictureOrOption && !clock.fingerprint.empty()) {
    clock.source = ClockDescription::Source::FINGERPRINT;
  } else {
    // Something absent has no line of its own, so the [clock] header is named.
    return Fail(check, clock.line, check.texts.LoadText(INCOMPLETE_CLOCK_TEXT));
  }
  return true;
}

bool CheckSlots(const CardDescription& description, Check& check) {
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    const ClipDescription& clip = description.clips[static_cast<std::size_t>(slot)];
    // Either a file or a fingerprint is enough; frames or loop alone do not say which clip is
    // meant.
    if (clip.used && clip.file.empty() && clip.fingerprint.empty()) {
      return Fail(check, clip.line, check.texts.FormatText(NO_CLIP_TEXT, slot));
    }
  }
  return true;
}
}  // namespace

bool ReadDescription(const CTexts& texts, const std::vector<DescriptionItem>& items, const std::string& folder,
                     CardDescription& description, DescriptionError& error) {
  Check check{texts, error};
  // Starts from defaults, so nothing from an earlier read survives. After a failure, description
  // holds whatever was read before the fault.
  description = CardDescription();
  ClockKeys seen;
  bool hasClock = false;
  for (const DescriptionItem& item : items) {
    bool read = item.header ? ReadTable(item, description, check) : ReadKey(item, folder, description, seen, check);
    if (!read) return false;
    hasClock = hasClock || (!item.table.empty() && item.table[0] == "clock");
  }
  // Without a [clock] table the check is skipped and the source stays NONE; an empty [clock] fails
  // as incomplete.
  if (hasClock && !CheckClock(description.clock, seen, check)) return false;
  return CheckSlots(description, check);
}

bool LoadDescription(IDescriptionReader& reader, const CTexts& texts, const std::string& path,
                     CardDescription& description, DescriptionError& error) {
  Check check{texts, error};
  std::error_code code;
  std::uintmax_t size = std::filesystem::file_size(path, code);
  std::ifstream file;
  if (!code && std::filesystem::is_regular_file(path, code)) file.open(path, std::ios::binary);
  if (!file) return Fail(check, 0, ReplacePercentOne(texts.LoadText(CANT_OPEN_FILE_TEXT), path));
  if (size > MAX_DESCRIPTION_BYTES) return Fail(check, 0, texts.FormatText(NOT_DESCRIPTION_TEXT, "> 1 MiB"));
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<DescriptionItem> items;
  if (!reader.Read(text, items, error)) {
    // The reader's own words are wrapped in the general message, while the line it set is kept.
    error.message = texts.FormatText(NOT_DESCRIPTION_TEXT, error.message.c_str());
    return false;
  }
  std::string folder = std::filesystem::path(path).parent_path().string();
  // A bare name such as "card.txt" has no parent path, so "." makes its relative files resolve
  // against the current directory.
  return ReadDescription(texts, items, folder.empty() ? "." : folder, description, error);
}

std::string DescriptionErrorText(const CTexts& texts, const std::string& path, const DescriptionError& error) {
  std::string name = std::filesystem::path(path).filename().string();
  if (error.line <= 0) return name + ": " + error.message;
  return texts.FormatText(DESCRIPTION_LINE_TEXT, name.c_str(), error.line, error.message.c_str());
}
