// Card discovery set-up: image files standing for chosen physical drives, a scripted host, and a
// record of which drives were asked for.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ops/CCardSession.h"
#include "ops/CServices.h"
#include "support/CMemoryDevice.h"
#include "support/CScriptedHost.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

class DiscoveryTest : public ::testing::Test {
protected:
  DiscoveryTest() {
    m_Drives.m_Open = [this](int drive) -> std::unique_ptr<IBlockDevice> {
      m_Asked.insert(drive);
      if (m_Session.m_Busy) ++m_ProbesWhileBusy;
      // The current card is let go before any drive is probed (drives open exclusively).
      if (m_Session.m_Disk.m_Open) ++m_OpensWithCardOpen;
      auto found = m_Images.find(drive);
      if (found == m_Images.end()) return nullptr;
      auto device = OpenImageDevice(found->second);
      if (m_Wrap) device = m_Wrap(std::move(device));
      if (m_FailWrites) {
        auto faulty = std::make_unique<CFaultyDevice>(std::move(device));
        faulty->m_FailWrite = m_FailWrites;
        return faulty;
      }
      return device;
    };
  }

  // An image for physical drive: 1 GiB, or a data area of clusters with a few spare sectors.
  std::string AddCard(int drive, std::int32_t clusters = -1) {
    std::string path = m_Dir.File("drive" + std::to_string(drive) + ".img");
    std::uint64_t sectors = DATA_AREA_SECTOR + static_cast<std::uint64_t>(clusters) * CLUSTER_SECTORS + 9;
    EXPECT_TRUE(CreateSparseImage(path, clusters < 0 ? ONE_GIB : sectors * SECTOR_SIZE));
    m_Images[drive] = path;
    return path;
  }
  void RemoveCard(int drive) { m_Images.erase(drive); }

  std::vector<std::string> ListTexts() const {
    std::vector<std::string> texts;
    for (const CardListItem& item : m_Host.m_CardList) texts.push_back(item.text);
    return texts;
  }
  void ClearHost() {
    m_Host.m_Calls.clear();
    m_Host.m_Messages.clear();
    m_Host.m_Answers.clear();
  }

  CTempDir m_Dir;
  CScriptedHost m_Host;
  CImageDrives m_Drives;
  CTestFiles m_FileSystem;
  CServices m_Services{m_FileSystem.files};
  CCardSession m_Session{m_Host, &m_Drives, m_Services};
  std::map<int, std::string> m_Images;
  std::set<int> m_Asked;
  int m_ProbesWhileBusy = 0;
  int m_OpensWithCardOpen = 0;
  std::function<bool(std::uint64_t)> m_FailWrites;
  // Puts every opened device into another (a counterfeit card, say).
  std::function<std::unique_ptr<IBlockDevice>(std::unique_ptr<IBlockDevice>)> m_Wrap;
};
