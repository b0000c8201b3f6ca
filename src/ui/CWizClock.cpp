/*
 * Runs the clock wizard and carries its choices between the stored settings, the page's fields and
 * the inputs of the clock operation. RunCreateClockWizard loads the settings, fills the page, lets
 * the given runner show the wizard and then reads m_Finished. Only a finished wizard saves its
 * choices and hands over the pictures and the centre; otherwise the profile and the inputs stay
 * untouched.
 */
#include "ui/CWizClock.h"

#include "app/TextIds.h"
#include "app/Texts.h"
#include "ops/ClockTransfer.h"
#include "ui/CPageClock1.h"
#include "ui/QtTranslation.h"

CWizClock::CWizClock(QWidget* parent, IFileDialogs& dialogs, IFiles& files, const CMessages& messages)
    : QWizard(parent), m_PictureFilter(GetClockPictureDialogRequest(messages.Texts())), m_FileDialogs(dialogs),
      m_Files(files), m_Messages(messages) {
  // Finish and Cancel are Qt's texts; they follow the language like the page's own.
  UseQtTranslation(messages.Texts().GetLanguage());
  setWizardStyle(QWizard::ClassicStyle);
  // One page: Back has nowhere to go.
  setOptions(QWizard::NoBackButtonOnStartPage);
  setWindowTitle(QString::fromStdString(messages.Texts().LoadText(CLOCK_WIZARD_TITLE_TEXT)));
  // addPage passes ownership to the wizard, so m_Page is a plain pointer that is not deleted here.
  m_Page = new CPageClock1(*this);
  addPage(m_Page);
}

void CWizClock::showEvent(QShowEvent* event) {
  QWizard::showEvent(event);
  // The page is laid out by hand; the sheet learns its size only once the page is in its layout.
  setMinimumSize(sizeHint());
}

CWizClock::~CWizClock() = default;

void CWizClock::LoadSettings(const CClockSettings& settings) {
  m_PictureFolder = settings.m_PictureFolder;
  CPageClock1& page = *m_Page;
  page.m_FileNames = settings.m_FileNames;
  const ClockOptions& options = settings.m_Options;
  // The page keeps its switches as 0 or 1; StoreSettings reads any other non-zero value as true as
  // well.
  page.m_Shadows = options.shadows ? 1 : 0;
  page.m_LightHorizontal = options.lightHorizontal;
  page.m_LightVertical = options.lightVertical;
  page.m_HandHeight = options.handHeight;
  page.m_DifferentHeights = options.differentHeights ? 1 : 0;
  page.m_Precision = options.precision;
}

void CWizClock::StoreSettings(CClockSettings& settings) const {
  settings.m_PictureFolder = m_PictureFolder;
  const CPageClock1& page = *m_Page;
  settings.m_FileNames = page.m_FileNames;
  ClockOptions& options = settings.m_Options;
  options.shadows = page.m_Shadows != 0;
  options.lightHorizontal = page.m_LightHorizontal;
  options.lightVertical = page.m_LightVertical;
  options.handHeight = page.m_HandHeight;
  options.differentHeights = page.m_DifferentHeights != 0;
  options.precision = page.m_Precision;
}

// Moves the pictures out of the wizard, so call it once, after a successful finish.
void CWizClock::TakeInputs(ClockInputs& inputs) {
  for (int i = 0; i < CLOCK_PICTURE_COUNT; ++i) inputs.pictures[i] = std::move(m_Pictures[i]);
  inputs.centreX = m_CentreX;
  inputs.centreY = m_CentreY;
  // The options pass through a temporary CClockSettings, so StoreSettings stays the one place that
  // converts the page's fields.
  CClockSettings settings;
  StoreSettings(settings);
  inputs.options = settings.m_Options;
  inputs.previewOnly = m_Page->m_PreviewOnly != 0;
}

bool RunCreateClockWizard(QWidget* parent, IFileDialogs& dialogs, IFiles& files, IProfile& settings,
                          const CMessages& messages, ClockInputs& inputs, const DialogRunner& run) {
  CClockSettings choices;
  choices.Load(settings);
  CWizClock wizard(parent, dialogs, files, messages);
  wizard.LoadSettings(choices);
  run(wizard);
  // m_Finished starts at 0, so a wizard closed in any way that does not set it to 1 counts as
  // cancelled.
  if (wizard.m_Finished != 1) return false;
  // Stored before the question about writing, so the choices survive a No.
  wizard.StoreSettings(choices);
  choices.Save(settings);
  wizard.TakeInputs(inputs);
  return true;
}
