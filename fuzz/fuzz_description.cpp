// The card description reader (TOML syntax, then what a description may say) on any bytes, with
// file names taken from a folder that holds a few of the names the starting corpus uses.
#include <filesystem>
#include <fstream>
#include <string>

#include "app/Texts.h"
#include "ops/CardDescription.h"
#include "toml/CTomlDescriptionReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = [] {
    std::filesystem::path path = std::filesystem::temp_directory_path() / "vintrel-fuzz-description";
    std::filesystem::create_directories(path);
    for (const char* name : {"a.dv", "b.mov", "h.tga", "m.tga", "s.tga", "c.tga", "x.clk"}) {
      std::ofstream(path / name) << "x";
    }
    return path.string();
  }();
  std::string text(reinterpret_cast<const char*>(data), size);
  CTomlDescriptionReader reader;
  std::vector<DescriptionItem> items;
  DescriptionError error;
  if (!reader.Read(text, items, error)) return 0;
  CardDescription description;
  CTexts texts;
  ReadDescription(texts, items, folder, description, error);
  return 0;
}
