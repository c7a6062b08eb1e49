// The program entry: the application object with its error handler, the
// main window, and the message loop. A settings file that could not be read
// to its end keeps the program from starting.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ExceptionHandler.h"
#include "app/MordanaEditionUnit.h"
#include "app/qt/AboutFormUnit.h"
#include "app/qt/CommandScriptQt.h"
#include "app/qt/GLWinFormUnit.h"
#include "app/qt/MordanaMainFormUnit.h"
#include "app/qt/MordanaTestSuiteHostQt.h"
#include "app/qt/PreferencesFormUnit.h"
#include "app/qt/ProgressFormUnit.h"
#include "app/qt/SplashFormUnit.h"
#include "app/qt/ejApplicationQt.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureUIService.h"
#include "features/qt/AssyFormWindowQt.h"
#include "features/qt/FeatureEditorRegistryQt.h"
#include "features/qt/FeatureUIServiceQt.h"
#include "features/qt/ejStayOnTopForm.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/placement/qt/dovComponentThumbnailQt.h"
#include "lasts/LastAlignmentServicesUnit.h"
#include "platform/MessageSink.h"
#include "platform/Registry.h"
#include "platform/qt/BackgroundWorkQt.h"
#include "platform/qt/MainThreadDispatcherQt.h"
#include "platform/qt/TimerQt.h"
#include "scanner/qt/SScanFeatureFormUnit.h"
#include "scanproc/qt/RegistrationProgressForm.h"
#include "selftest/TestSuiteCommandLine.h"
#include "selftest/qt/lyCavityTreesUnit.h"
#include "view/ExpressionEval.h"
#include "view/qt/voMessageFormWide.h"

int main(int argc, char** argv) {
  // Before anything is made: a display is not needed to read the options.
  if (AsksForHelp(std::vector<std::string>(argv + 1, argv + argc))) {
    std::fputs(ProgramUsageText(std::filesystem::path(argv[0]).filename().string()).c_str(), stdout);
    return 0;
  }
  // The test suite's command-line run needs no window and leaves the
  // user's settings alone.
  // The tree unit gets its windows only when it runs.
  if (AsksForTestSuite(std::vector<std::string>(argv + 1, argv + argc))) {
    TTestSuiteWindows testSuiteWindows(argc, argv);
    return RunTestSuiteCommand(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
  }
  // Installed first, so that every error from here on reaches the log.
  TejExceptionHandler handler;
  std::error_code ignored;
  std::filesystem::create_directories(UserSettingsFolder(), ignored);
  InstallFatalSignalLog(ErrorLogFileName());
  DisableWindowGhosting();

  TejApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromStdString(GlobalMordanaProperty().Title));
  InstallQtTimers();
  InstallQtMainThreadDispatch();
  TvoMessageDialogSink messages;
  TScopedMessageSink scopedMessages(messages);
  // Transfers run off the window's thread, with their progress and Cancel.
  TScopedQtBackgroundRunner backgroundWork;
  TQtFeatureUIService featureWindows;
  TScopedFeatureUIService scopedFeatureWindows(featureWindows);
  RegisterDocumentFeatureClasses();
  RegisterFeatureEditorForms();
  RegisterScanForms();
  RegisterLastAlignmentServices();
  InstallComponentThumbnailRenderer();
  // The numeric fields of every form evaluate against it.
  InitGlobalSymbolTable();

  std::vector<std::string> arguments(argv + 1, argv + argc);
  const std::string commandScript = TakeCommandScriptOption(arguments);

  std::unique_ptr<TMordanaMainForm> mainForm;
  // Nobody answers a window in a scripted or batch start: what the start-up
  // reports (a settings line it could not read) goes to the error log and
  // to standard error instead.
  TConsoleMessageSink startReports;
  std::optional<TScopedMessageSink> unattended;
  if (!commandScript.empty()) unattended.emplace(startReports);
  try {
    SetProgramEdition(TakeEditionOption(arguments));
    if (!unattended && IsUnattendedStart(arguments)) unattended.emplace(startReports);
    mainForm = std::make_unique<TMordanaMainForm>(arguments);
  } catch (...) {
    ApplicationHandleException("TMordanaMainForm", std::current_exception());
    return 1;
  }
  if (!mainForm->SettingsRead) return 1;
  // The test suite's tree unit opens its documents in this window.
  RegisterCavityTreesUnit();
  auto testSuiteHost = std::make_unique<TMordanaTestSuiteHost>(*mainForm);
  SetTestSuiteDocumentHost(testSuiteHost.get());

  // The service windows; the main window's show step shows the splash,
  // which frees itself when its time is up.
  auto preferences = std::make_unique<TPreferencesForm>(mainForm.get());
  PreferencesForm = preferences.get();
  auto about = std::make_unique<TAboutForm>();
  AboutForm = about.get();
  // The one alignment-progress window: registrations report to it once it
  // exists, and it shows itself when a run starts.
  auto registrationProgress = std::make_unique<TRegistrationProgressForm>();
  auto separateView = std::make_unique<TGLWinForm>(mainForm.get());
  GLWinForm = separateView.get();
  TMordanaMainForm* shell = mainForm.get();
  GLWinForm->ActiveDocument = [shell]() -> TAssyForm* {
    return shell->ActiveDocument() ? &shell->ActiveDocument()->Document() : nullptr;
  };
  new TSplashForm();
  auto progress = std::make_unique<TProgressForm>(mainForm.get());
  ProgressForm = progress.get();

  // The show step runs unattended too; the script's own answers take over
  // from there.
  mainForm->show();
  unattended.reset();
  if (!commandScript.empty()) StartCommandScript(*mainForm, commandScript);
  const int result = application.exec();
  delete SplashForm;
  progress.reset();
  separateView.reset();
  PreferencesForm = nullptr;
  preferences.reset();
  SetTestSuiteDocumentHost(nullptr);
  testSuiteHost.reset();
  mainForm.reset();
  about.reset();
  FreeGlobalSymbolTable();
  return result;
}
