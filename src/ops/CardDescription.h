// A card described in a file: which clip each slot holds (a file, converted when it is not DV, and its
// Loop flag) and the clock (four pictures with the wizard's options, or a clock file). The file's
// syntax is read by the IDescriptionReader of the core's services; this module checks what it says and
// names the line of every fault.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "card/CardLayout.h"
#include "clock/CClockRenderer.h"
#include "ops/ClockSettings.h"
#include "video/IVideoImporter.h"

class CTexts;

// One value of the file, as its syntax gave it.
struct DescriptionValue {
  enum class Kind { STRING, INTEGER, BOOLEAN, OTHER };  // OTHER: a number with a point, a date, a list...
  Kind kind = Kind::OTHER;
  std::string text;
  std::int64_t integer = 0;
  bool boolean = false;
};

// One item of the file in its order: a table (header set; table is its path, {"slot", "3"} for
// [slot.3]) or a key with its value (table is the path of the table that holds it, {} at the top).
struct DescriptionItem {
  bool header = false;
  std::vector<std::string> table;
  std::string key;
  DescriptionValue value;
  int line = 0;  // 1-based
};

// Where a description is wrong: the line (0 when the fault is in no line) and the text of the fault.
struct DescriptionError {
  int line = 0;
  std::string message;  // in the language of the texts given, without the file and line
};

// Turns the bytes of a description file into its items. The front end hands one to the services.
class IDescriptionReader {
public:
  virtual ~IDescriptionReader() = default;
  // False, with the line and the reader's own words, when text is not well-formed.
  virtual bool Read(const std::string& text, std::vector<DescriptionItem>& items, DescriptionError& error) = 0;
};

struct ClipDescription {
  bool used = false;
  int line = 0;               // the slot's table
  std::string file;           // the path, joined to the description's folder; empty: none named
  int fileLine = 0;
  std::string fingerprint;    // of the frames (CContentHash text); empty: none named
  int fingerprintLine = 0;
  std::int32_t frames = -1;   // stated frame count; -1: none stated
  int framesLine = 0;
  bool loop = false;
  VideoImportOptions import;  // used when the file is converted
};

struct ClockDescription {
  enum class Source { NONE, PICTURES, FILE, FINGERPRINT };  // NONE: the clock stays as it is
  Source source = Source::NONE;
  int line = 0;
  std::array<std::string, CLOCK_PICTURE_COUNT> pictures;  // hour, minute, second hand, marker
  std::array<int, CLOCK_PICTURE_COUNT> pictureLines{};
  ClockOptions options;  // the wizard's first-run defaults unless stated
  std::string clockFile;
  int clockFileLine = 0;
  std::string fingerprint;  // of the clock area
  int fingerprintLine = 0;
};

struct CardDescription {
  std::array<ClipDescription, SLOT_COUNT> clips;
  ClockDescription clock;
};

// Checks items against what a description may say and fills description. Relative file names are
// taken from folder. False at the first fault: an unknown table or key, a slot outside 0..8, a value
// of the wrong kind or outside its list, a named file that does not exist, a slot without a clip, a
// clock that is incomplete or named twice.
// The faults are told in the language of texts.
bool ReadDescription(const CTexts& texts, const std::vector<DescriptionItem>& items, const std::string& folder,
                     CardDescription& description, DescriptionError& error);

// Reads the file at path with reader and checks it. False with error on any fault, a file that
// cannot be read (line 0) included.
bool LoadDescription(IDescriptionReader& reader, const CTexts& texts, const std::string& path,
                     CardDescription& description, DescriptionError& error);

// "NAME, line N: FAULT" (or "NAME: FAULT" without a line), NAME being the file's name.
std::string DescriptionErrorText(const CTexts& texts, const std::string& path, const DescriptionError& error);

// The wizard's list items as a description writes them; an option's value is its index.
extern const std::array<const char*, 3> LIGHT_HORIZONTAL_NAMES;  // "left", "center", "right"
extern const std::array<const char*, 3> LIGHT_VERTICAL_NAMES;    // "top", "center", "bottom"
extern const std::array<int, 6> PRECISION_SECONDS;               // 60, 30, 15, 10, 5, 1
extern const std::array<const char*, CLOCK_PICTURE_COUNT> CLOCK_PICTURE_KEYS;  // "hour" ... "marker"
