#pragma once
// What the built-in test suite's tree unit needs of the program's main
// window: hiding and showing it, a new empty document window in its table
// of documents, the active document, and freeing that document again with
// its slot cleared. The suite sits below the program shell, so the shell
// registers a host at start; a command-line run registers a maker that
// builds the windows the first time a unit asks for them.

#include <functional>

class TAssyForm;

class ITestSuiteDocumentHost {
 public:
  virtual ~ITestSuiteDocumentHost() = default;
  virtual void HideMainWindow() = 0;
  virtual void ShowMainWindow() = 0;
  // Opens a new document window without a template tree and makes it the
  // active one; answers its document. With every slot taken the main window
  // says so, nothing opens and the answer is null (the document active
  // before stays so, and is not the new one).
  virtual TAssyForm* OpenNewDocument() = 0;
  // The active document; null when none is active.
  virtual TAssyForm* ActiveDocument() const = 0;
  // Frees the active document's window now (nothing is asked) and clears
  // the main window's active document and its slot.
  virtual void FreeActiveDocument() = 0;
};

// The registered host (null for none); the maker is asked once when no
// host is registered. Registering a host replaces the previous one.
void SetTestSuiteDocumentHost(ITestSuiteDocumentHost* host);
void SetTestSuiteDocumentHostMaker(std::function<ITestSuiteDocumentHost*()> maker);
ITestSuiteDocumentHost* TestSuiteDocumentHost();

// Registers a host for the lifetime of the guard.
class TScopedTestSuiteDocumentHost {
 public:
  explicit TScopedTestSuiteDocumentHost(ITestSuiteDocumentHost& host) { SetTestSuiteDocumentHost(&host); }
  ~TScopedTestSuiteDocumentHost() { SetTestSuiteDocumentHost(nullptr); }
  TScopedTestSuiteDocumentHost(const TScopedTestSuiteDocumentHost&) = delete;
  TScopedTestSuiteDocumentHost& operator=(const TScopedTestSuiteDocumentHost&) = delete;
};

struct TUnitTestEntry;
// The tree unit's entry for its registration slot: empty until the
// windowed part of the suite fills it at start.
TUnitTestEntry& CavityTreesUnitEntry();
