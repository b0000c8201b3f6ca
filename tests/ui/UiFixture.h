// Shared pieces of the window tests: the offscreen application, a window whose message boxes and file
// dialogs answer from queues, and a 1 GiB sparse card image standing for drive 1.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/CMemoryProfile.h"
#include "app/Texts.h"
#include "support/CMemoryDevice.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"
#include "ui/CMainWin.h"
#include "ui/CSlotList.h"
#include "ui/QtTranslation.h"

inline QApplication& TestApplication() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "vintrel_ui_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: a static QApplication would outlive the Qt globals it needs at exit.
  static QApplication* application = new QApplication(argc, argv);
  return *application;
}

struct RecordedBox {
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton defaultButton;
  std::string text;
  std::vector<std::string> buttonTexts;
};

// True when text has Cyrillic letters: Qt's translations may word a button differently per version.
inline bool IsRussian(const QString& text) {
  for (QChar letter : text) {
    if (letter.unicode() >= 0x0400 && letter.unicode() <= 0x04FF) return true;
  }
  return false;
}

// A caption as shown and read out: its mnemonic mark ("&") taken away, "&&" as one "&".
inline QString WithoutMnemonic(const QString& text) {
  QString plain;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
    plain += text[i];
  }
  return plain;
}

// Qt's own texts in English, whatever an earlier test chose (the program's texts start English with
// each test's services).
inline void UseEnglish() { UseQtTranslation(0); }

class CScriptedDialogs : public IFileDialogs {
public:
  std::deque<std::string> m_Answers;  // empty: cancel
  std::vector<FileDialogRequest> m_Requests;
  std::vector<std::string> m_InitialNames;
  bool Run(const FileDialogRequest& request, std::string& path) override {
    m_Requests.push_back(request);
    m_InitialNames.push_back(path);
    if (m_Answers.empty()) return false;
    path = m_Answers.front();
    m_Answers.pop_front();
    return true;
  }
};

class CTestWin : public CMainWin {
public:
  CTestWin(IDriveAccess* drives, CServices& services, IFileDialogs* dialogs) : CMainWin(drives, services, dialogs) {}
  std::deque<QMessageBox::StandardButton> m_Answers;  // empty: No for questions, OK otherwise
  std::vector<RecordedBox> m_Boxes;
  std::vector<int> m_PreviewedSlots;

protected:
  int RunMessageBox(QMessageBox& box) override {
    std::vector<std::string> buttonTexts;
    for (QAbstractButton* button : box.buttons()) buttonTexts.push_back(button->text().toStdString());
    m_Boxes.push_back({box.icon(), box.standardButtons(), box.standardButton(box.defaultButton()),
                       box.text().toStdString(), buttonTexts});
    if (m_Answers.empty()) return box.standardButtons() & QMessageBox::No ? QMessageBox::No : QMessageBox::Ok;
    QMessageBox::StandardButton answer = m_Answers.front();
    m_Answers.pop_front();
    return answer;
  }
  void PreviewSlot(int slot) override { m_PreviewedSlots.push_back(slot); }
};

// A window over one card image (drive 1), after its first card discovery.
class UiFixture : public ::testing::Test {
protected:
  void SetUp() override {
    TestApplication();
    UseEnglish();
    m_Services.settings = &m_Profile;
    m_ImagePath = m_Dir.File("card.img");
    CreateSparseImage(m_ImagePath, ONE_GIB);
    m_Drives.m_Open = [this](int drive) -> std::unique_ptr<IBlockDevice> {
      if (drive == 1 && m_CardPresent) return OpenImageDevice(m_ImagePath);
      if (drive == 2 && m_SecondCard) return OpenImageDevice(m_ImagePath);
      return nullptr;
    };
  }
  void TearDown() override { m_Window.reset(); }

  CTestWin& Open() {
    m_Window = std::make_unique<CTestWin>(&m_Drives, m_Services, &m_Dialogs);
    m_Window->OnStartTimer();
    return *m_Window;
  }
  // Formats the current card of the window directly (no question) and refills the list.
  void FormatCard() {
    CDisk& disk = m_Window->Session().m_Disk;
    disk.Format();
    ASSERT_TRUE(disk.WriteFAT());
    m_Window->UpdateControls();
  }
  // Puts a clip of length clusters at start into slot, straight into the directory.
  void PlaceClip(int slot, int start, int length, bool loop = false) {
    CDisk& disk = m_Window->Session().m_Disk;
    SlotInfo& info = disk.m_Slots[static_cast<std::size_t>(slot)];
    info.start = start;
    info.length = length;
    info.loop = loop ? 1 : 0;
    disk.UpdateFree();
    ASSERT_TRUE(disk.WriteFAT());
    m_Window->UpdateControls();
  }
  void Select(int slot) { m_Window->SlotList()->item(slot)->setSelected(true); }

  CMemoryProfile m_Profile;
  CTempDir m_Dir;
  std::string m_ImagePath;
  CImageDrives m_Drives;
  bool m_CardPresent = true;
  bool m_SecondCard = false;
  CScriptedDialogs m_Dialogs;
  CTestFiles m_FileSystem;
  CServices m_Services{m_FileSystem.files};
  std::unique_ptr<CTestWin> m_Window;
};
