#include "selftest/TestSuiteDocumentHost.h"

#include <utility>

#include "selftest/TestSuiteRunnerUnit.h"

namespace {

ITestSuiteDocumentHost* gTestSuiteDocumentHost = nullptr;
std::function<ITestSuiteDocumentHost*()> gTestSuiteDocumentHostMaker;

}  // namespace

void SetTestSuiteDocumentHost(ITestSuiteDocumentHost* host) { gTestSuiteDocumentHost = host; }

void SetTestSuiteDocumentHostMaker(std::function<ITestSuiteDocumentHost*()> maker) {
  gTestSuiteDocumentHostMaker = std::move(maker);
}

ITestSuiteDocumentHost* TestSuiteDocumentHost() {
  if (gTestSuiteDocumentHost == nullptr && gTestSuiteDocumentHostMaker) {
    // Asked once: a maker that could not build the windows is not asked
    // again for every tree.
    auto maker = std::move(gTestSuiteDocumentHostMaker);
    gTestSuiteDocumentHostMaker = nullptr;
    gTestSuiteDocumentHost = maker();
  }
  return gTestSuiteDocumentHost;
}

TUnitTestEntry& CavityTreesUnitEntry() {
  static TUnitTestEntry entry;
  return entry;
}
