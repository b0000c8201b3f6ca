/*
 * Round-trips a card's directory sector and cluster count through the backup file format, then
 * changes, shortens and lengthens the file to see how it is refused. Sector supplies the data,
 * EncodeDirectoryBackup makes the file, and Decode hands it to the reader together with its full
 * length. The results keep three refusals apart: not a backup, a version that is not known, and
 * damage. The last test sets backups against card copies, which neither reader may take for the
 * other.
 */
#include "card/DirectoryBackup.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
std::vector<std::uint8_t> Sector() {
  std::vector<std::uint8_t> sector(SECTOR_SIZE);
  // Neighbouring bytes differ (3, 10, 17 and so on) and the pattern repeats only after 256 bytes,
  // so data copied to a slightly wrong offset does not compare equal.
  for (std::size_t i = 0; i < sector.size(); ++i) sector[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return sector;
}

CardFileCheck Decode(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& sector, std::int32_t& clusters) {
  sector.assign(SECTOR_SIZE, 0);
  // The reader gets at most DIRECTORY_BACKUP_SIZE bytes but also the true file length, so a file
  // that is too long is noticed without its tail being passed.
  std::size_t size = std::min(file.size(), DIRECTORY_BACKUP_SIZE);
  return DecodeDirectoryBackup(file.data(), size, file.size(), sector.data(), clusters);
}

TEST(DirectoryBackupTest, KeepsTheSectorAndTheCardSize) {
  std::vector<std::uint8_t> file = EncodeDirectoryBackup(Sector().data(), 1308);
  ASSERT_EQ(file.size(), DIRECTORY_BACKUP_SIZE);
  EXPECT_TRUE(IsDirectoryBackup(file.data(), file.size()));
  std::vector<std::uint8_t> sector;
  std::int32_t clusters = 0;
  ASSERT_EQ(Decode(file, sector, clusters), CardFileCheck::OK);
  EXPECT_EQ(sector, Sector());
  EXPECT_EQ(clusters, 1308);
}

TEST(DirectoryBackupTest, EveryChangedByteIsFound) {
  const std::vector<std::uint8_t> good = EncodeDirectoryBackup(Sector().data(), 1308);
  for (std::size_t i = 0; i < good.size(); ++i) {
    std::vector<std::uint8_t> file = good;
    file[i] ^= 0x01;
    std::vector<std::uint8_t> sector;
    std::int32_t clusters = 0;
    CardFileCheck check = Decode(file, sector, clusters);
    // The magic, the part count and the part's kind say what the file is; everything else is checked.
    bool identity = i < 8 || (i >= 12 && i < 16) || (i >= 64 && i < 68);
    // A changed version byte must give UNKNOWN_VERSION and not DAMAGED, so identity and version
    // have to be judged ahead of damage. Bytes 10 and 11 belong to neither group and count as
    // damage.
    if (identity) {
      EXPECT_EQ(check, CardFileCheck::FOREIGN) << "byte " << i;
    } else if (i == 8 || i == 9) {
      EXPECT_EQ(check, CardFileCheck::UNKNOWN_VERSION) << "byte " << i;
    } else {
      EXPECT_EQ(check, CardFileCheck::DAMAGED) << "byte " << i;
    }
  }
}

TEST(DirectoryBackupTest, TheFileMustHaveItsOwnSize) {
  const std::vector<std::uint8_t> good = EncodeDirectoryBackup(Sector().data(), 1308);
  std::vector<std::uint8_t> sector;
  std::int32_t clusters = 0;
  std::vector<std::uint8_t> shorter(good.begin(), good.end() - 1);
  EXPECT_EQ(Decode(shorter, sector, clusters), CardFileCheck::DAMAGED);
  std::vector<std::uint8_t> longer = good;
  longer.push_back(0);
  EXPECT_EQ(Decode(longer, sector, clusters), CardFileCheck::DAMAGED);
}

TEST(DirectoryBackupTest, ACardCopyIsNoBackup) {
  CardFileHeader header;
  // The 4 has to match the number of parts pushed below.
  header.fileSize = CardFileTableSize(4);
  for (CardPartKind kind : {CardPartKind::DIRECTORY, CardPartKind::BLANK_FRAME, CardPartKind::CLOCK_MAP,
                            CardPartKind::CLOCK_RECORDS}) {
    CardFilePart part;
    part.kind = kind;
    header.parts.push_back(part);
  }
  std::vector<std::uint8_t> copy = EncodeCardFileHeader(header);
  EXPECT_FALSE(IsDirectoryBackup(copy.data(), copy.size()));
  // And a backup is no card copy: that reader refuses it.
  std::vector<std::uint8_t> backup = EncodeDirectoryBackup(Sector().data(), 10);
  CardFileHeader decoded;
  // The answer is DAMAGED, not FOREIGN, so this result alone does not tell a caller that the file
  // is a backup; IsDirectoryBackup does.
  EXPECT_EQ(DecodeCardFileHeader(backup.data(), backup.size(), backup.size(), decoded), CardFileCheck::DAMAGED);
}
}  // namespace
