#pragma once
// The main window as the built-in test suite's tree unit reaches it: hidden
// and shown, a new empty document window, the active document, and that
// document freed again with its slot cleared. A command-line run of the
// suite builds the application and a main window only when the unit first
// asks for them (TTestSuiteWindows).

#include <memory>
#include <string>
#include <vector>

#include "selftest/TestSuiteDocumentHost.h"

class TMordanaMainForm;
class QApplication;
class TQtFeatureUIService;
class TScopedFeatureUIService;

class TMordanaTestSuiteHost : public ITestSuiteDocumentHost {
 public:
  explicit TMordanaTestSuiteHost(TMordanaMainForm& mainForm) : FMainForm(mainForm) {}
  void HideMainWindow() override;
  void ShowMainWindow() override;
  TAssyForm* OpenNewDocument() override;
  TAssyForm* ActiveDocument() const override;
  void FreeActiveDocument() override;

 private:
  TMordanaMainForm& FMainForm;
};

// The windows of a command-line run: made on the first request, freed with
// this object. Registers itself as the suite's host maker.
class TTestSuiteWindows {
 public:
  TTestSuiteWindows(int& argc, char** argv);
  ~TTestSuiteWindows();
  TTestSuiteWindows(const TTestSuiteWindows&) = delete;
  TTestSuiteWindows& operator=(const TTestSuiteWindows&) = delete;

 private:
  ITestSuiteDocumentHost* Make();

  int& FArgc;
  char** FArgv;
  std::unique_ptr<QApplication> FApplication;
  std::unique_ptr<TQtFeatureUIService> FFeatureWindows;
  std::unique_ptr<TScopedFeatureUIService> FScopedFeatureWindows;
  std::unique_ptr<TMordanaMainForm> FMainForm;
  std::unique_ptr<TMordanaTestSuiteHost> FHost;
  bool FMadeSymbols = false;
};
