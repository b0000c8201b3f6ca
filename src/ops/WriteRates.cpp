/*
 * Keeps a small text table of write rates keyed by a card's size in sectors. Saving reads the
 * whole table, replaces one entry and writes it all back, so the rates of other sizes survive;
 * loading looks up one exact size. Nothing is held in memory between calls.
 */
#include "ops/WriteRates.h"

#include <filesystem>
#include <map>
#include <sstream>

#include "video/CDataFile.h"

namespace {
constexpr std::uint64_t MIN_MEASURED_BYTES = 8u << 20;  // less is mostly waiting for syncs, not the card
constexpr std::size_t MAX_FILE_BYTES = 1 << 16;
constexpr std::size_t MAX_SIZES = 64;

std::string RatesPath(const std::string& cacheFolder) { return cacheFolder + "/write-rates"; }

// "SECTORS BYTES_PER_SECOND" a line; anything else is skipped.
std::map<std::uint64_t, double> ReadRates(IFiles& files, const std::string& cacheFolder) {
  std::map<std::uint64_t, double> rates;
  CDataFile file(files);
  // An empty folder is tested first, or the path would become /write-rates in the root.
  if (cacheFolder.empty() || !file.OpenFile(RatesPath(cacheFolder), false) || file.GetLength() > MAX_FILE_BYTES) {
    return rates;
  }
  std::string text(static_cast<std::size_t>(file.GetLength()), '\0');
  text.resize(file.Read(text.data(), text.size()));
  std::istringstream lines(text);
  std::uint64_t sectors = 0;
  double rate = 0;
  while (lines >> sectors >> rate) {
    // A later line for the same size replaces an earlier one. The upper bound keeps the rate
    // within what the integer cast in SaveWriteRate can hold.
    if (rate > 0 && rate < 1e12) rates[sectors] = rate;
  }
  return rates;
}
}  // namespace

WriteRate LoadWriteRate(IFiles& files, const std::string& cacheFolder, std::uint64_t sectors) {
  WriteRate rate;
  std::map<std::uint64_t, double> rates = ReadRates(files, cacheFolder);
  auto found = rates.find(sectors);
  if (found != rates.end()) {
    rate.bytesPerSecond = found->second;
    rate.measured = true;
  }
  return rate;
}

void SaveWriteRate(IFiles& files, const std::string& cacheFolder, std::uint64_t sectors, std::uint64_t bytes,
                   double seconds) {
  if (cacheFolder.empty() || bytes < MIN_MEASURED_BYTES || seconds <= 0) return;
  std::map<std::uint64_t, double> rates = ReadRates(files, cacheFolder);
  // The map is ordered, so a new size arriving when 64 are held pushes out the smallest sector
  // count, not the oldest measurement.
  if (rates.size() >= MAX_SIZES && !rates.count(sectors)) rates.erase(rates.begin());
  rates[sectors] = static_cast<double>(bytes) / seconds;
  std::ostringstream text;
  // Fractions are cut: 16777216 bytes in 2.5 seconds give 6710886.4, stored as 6710886.
  for (const auto& [size, rate] : rates) text << size << " " << static_cast<std::uint64_t>(rate) << "\n";
  std::error_code code;
  std::filesystem::create_directories(cacheFolder, code);
  std::string bytesText = text.str();
  WriteWholeFile(files, RatesPath(cacheFolder), bytesText.data(), bytesText.size());
}
