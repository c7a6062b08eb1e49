#include "app/qt/MordanaTestSuiteHostQt.h"

#include <QApplication>
#include <QEvent>
#include <cstdlib>

#include "app/qt/MordanaMainFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureUIService.h"
#include "features/qt/AssyFormWindowQt.h"
#include "features/qt/FeatureEditorRegistryQt.h"
#include "features/qt/FeatureUIServiceQt.h"
#include "platform/qt/MainThreadDispatcherQt.h"
#include "platform/qt/TimerQt.h"
#include "scanner/qt/SScanFeatureFormUnit.h"
#include "selftest/TestSuiteRunnerUnit.h"
#include "selftest/qt/lyCavityTreesUnit.h"
#include "view/ExpressionEval.h"

void TMordanaTestSuiteHost::HideMainWindow() { FMainForm.hide(); }

void TMordanaTestSuiteHost::ShowMainWindow() { FMainForm.show(); }

TAssyForm* TMordanaTestSuiteHost::OpenNewDocument() {
  TAssyFormWindow* before = FMainForm.ActiveDocument();
  const size_t open = FMainForm.OpenDocuments().size();
  FMainForm.OpenDocument(/*loadDefaultTree=*/false);
  TAssyFormWindow* now = FMainForm.ActiveDocument();
  // With every slot taken the document active before is still the active
  // one; it is not the unit's.
  if (now == nullptr || now == before || FMainForm.OpenDocuments().size() <= open) return nullptr;
  return &now->Document();
}

TAssyForm* TMordanaTestSuiteHost::ActiveDocument() const {
  TAssyFormWindow* window = FMainForm.ActiveDocument();
  return window != nullptr ? &window->Document() : nullptr;
}

void TMordanaTestSuiteHost::FreeActiveDocument() {
  if (TAssyFormWindow* window = FMainForm.ActiveDocument()) FMainForm.FreeDocument(window);
  // What the document's parts handed to the event loop to delete goes now
  // too: a run from the command line has no loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TTestSuiteWindows::TTestSuiteWindows(int& argc, char** argv) : FArgc(argc), FArgv(argv) {
  RegisterCavityTreesUnit();
  SetTestSuiteDocumentHostMaker([this] { return Make(); });
}

TTestSuiteWindows::~TTestSuiteWindows() {
  SetTestSuiteDocumentHost(nullptr);
  SetTestSuiteDocumentHostMaker(nullptr);
  CavityTreesUnitEntry() = TUnitTestEntry{};
  FHost.reset();
  FMainForm.reset();
  FScopedFeatureWindows.reset();
  FFeatureWindows.reset();
  if (FMadeSymbols) FreeGlobalSymbolTable();
  FApplication.reset();
}

ITestSuiteDocumentHost* TTestSuiteWindows::Make() {
  // Without a display there are no windows: the unit records its trees as
  // failed instead of the program ending in the platform's abort.
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
      std::getenv("QT_QPA_PLATFORM") == nullptr)
    return nullptr;
  if (QApplication::instance() == nullptr) {
    FApplication = std::make_unique<QApplication>(FArgc, FArgv);
    InstallQtTimers();
    InstallQtMainThreadDispatch();
  }
  FFeatureWindows = std::make_unique<TQtFeatureUIService>();
  FScopedFeatureWindows = std::make_unique<TScopedFeatureUIService>(*FFeatureWindows);
  RegisterDocumentFeatureClasses();
  RegisterFeatureEditorForms();
  RegisterScanForms();
  InitGlobalSymbolTable();
  FMadeSymbols = true;
  FMainForm = std::make_unique<TMordanaMainForm>(std::vector<std::string>{});
  if (!FMainForm->SettingsRead) return nullptr;
  // A run from the command line opens nothing on its own.
  FMainForm->FirstActivationDone = true;
  FMainForm->show();
  FHost = std::make_unique<TMordanaTestSuiteHost>(*FMainForm);
  // The first document window fills the program's caches (pictures of the
  // feature kinds, the view's resources); opened once here, they are not
  // counted against the unit that asked for the windows.
  if (FHost->OpenNewDocument() != nullptr) FHost->FreeActiveDocument();
  return FHost.get();
}
