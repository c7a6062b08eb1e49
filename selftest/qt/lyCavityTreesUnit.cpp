#include "selftest/qt/lyCavityTreesUnit.h"

#include <cstdio>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/SFileFeatureFormUnit.h"
#include "foundation/util/FileUtils.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "production/qt/OCompareFeatureFormUnit.h"
#include "selftest/TestSuiteDocumentHost.h"
#include "selftest/TestSuiteRunnerUnit.h"
#include "selftest/lyUnitTestUnit.h"

int32_t TestCavityTreesCases(bool /*verbose*/) { return 1; }

void TestCavityTreesName(bool /*verbose*/, std::string& name) { name = "CavityTrees"; }

std::string CavityTreeFileName(int32_t number) {
  char name[16];
  std::snprintf(name, sizeof name, "test%02d.qvm", static_cast<int>(number));
  return name;
}

void RegisterCavityTreesUnit() {
  CavityTreesUnitEntry() = TUnitTestEntry{RunTestCavityTrees, TestCavityTreesCases, TestCavityTreesName};
}

void RunTestCavityTrees(TUnitTest& collector) {
  collector.BeginUnit("lyCavityTrees", TestCavityTreesCases(collector.VerboseTest));
  // A command-line run builds its main window at the first request: that
  // belongs to the program, not to this unit.
  TestSuiteDocumentHost();
  collector.HeapBaseline = static_cast<uint32_t>(AllocatedHeapBytes());
  const std::string folder = CavityTreeFolder();
  for (int32_t number = 1; number <= kCavityTreeCount; ++number)
    TestTree(collector, folder + CavityTreeFileName(number));
}

namespace {

// Every item in tree order, so that each input is rebuilt before the items
// that read it. Loading a tree rebuilds only its file sources (and those
// only when the tree says so); the compare features must have compared.
void RebuildCavityTree(TUnitTest& collector, TAssyForm& document) {
  std::vector<TFeatureTreeItem*> items;
  for (int32_t i = 0; i < document.FeatureTree.Count(); ++i) items.push_back(document.FeatureTree.GetItem(i));
  try {
    RebuildItemsInTurn(items, [&document](TFeatureTreeItem* item) { document.RebuildItem(item); });
  } catch (const std::exception& e) {
    // The compare features below the failed item tell what it cost.
    collector.AddText(std::string("Rebuild failed: ") + ExceptionMessage(e));
  }
}

void CheckCavityTreeItems(TUnitTest& collector, TAssyForm& document, ITestSuiteDocumentHost& host) {
  std::string refName;
  for (int32_t i = 0; i < document.FeatureTree.Count(); ++i) {
    TFeatureTreeItem* item = document.FeatureTree.GetItem(i);
    if (item == nullptr || GetItemFeatureInterface(item) == nullptr) continue;
    const TAssyFeature kind = TAssyForm::KindOf(item);
    if (kind == afOCompare) {
      auto* compare = dynamic_cast<TOCompareFeatureForm*>(item->GetData());
      const bool passed = compare != nullptr && compare->GetCompareResult() == TOCompareFeatureForm::kCompareEqual;
      collector.Check(passed);
      if (passed) continue;
      if (collector.CreateRef && !refName.empty()) {
        host.ShowMainWindow();
        // Only an explicit Yes overwrites a stored reference: a dialog closed
        // otherwise counts as Cancel.
        if (!collector.AnswerYesAll && MessageDlgWide("Save new reference file: <" + refName + "> ?",
                                                      TMsgDlgType::mtWarning, mbYes | mbCancel) != mrYes)
          continue;
        // Only a compare feature with a picked model can give a model to
        // write; an empty file would only hide the missing link.
        TFeatureTreeItem* picked = compare != nullptr ? compare->ReferenceItem() : nullptr;
        TSysModel* model = picked != nullptr ? document.GetItemModel(picked) : nullptr;
        if (model == nullptr) {
          collector.AddText("No model picked for the compare feature: <" + refName + "> not written");
          continue;
        }
        collector.AddText("Created new reference file:<" + refName + ">");
        model->SaveToSTLFile(refName, nullptr);
      } else if (collector.FailAtOnce) {
        host.ShowMainWindow();
        throw Exception("Aborted in Fail-at-Once: error in comparison");
      }
    } else if (kind == afSFile) {
      if (auto* file = dynamic_cast<TSFileFeatureForm*>(item->GetData())) refName = file->GetFileName();
    }
  }
}

}  // namespace

void TestTree(TUnitTest& collector, const std::string& fileName) {
  collector.SetSubCase("TestTree <" + fileName + ">");
  ITestSuiteDocumentHost* host = TestSuiteDocumentHost();
  TAssyForm* document = nullptr;
  if (ExtractFileExtUpper(fileName) != "QVM") {
    collector.Check(/*passed=*/false);
  } else if (!FileExists(fileName)) {
    // A missing tree holds no compare feature and would record nothing: a
    // suite run without its trees must not pass.
    collector.AddText("Tree file not found: <" + fileName + ">");
    collector.Check(/*passed=*/false);
  } else if (host == nullptr) {
    collector.AddText("No main window to open the tree in");
    collector.Check(/*passed=*/false);
  } else {
    host->HideMainWindow();
    document = host->OpenNewDocument();
    if (document == nullptr) {
      // All ten document windows are taken: the tree cannot be checked,
      // and the documents open are not the unit's to walk.
      collector.AddText("No document window could be opened for <" + fileName + ">");
      collector.Check(/*passed=*/false);
    } else {
      // The document window sets its tree up as it opens; a second root
      // would move every item the stored links name by one.
      if (document->GetRootItem() == nullptr) document->InitFeatureTree();
      document->LoadTreeFile(fileName);
      RebuildCavityTree(collector, *document);
      CheckCavityTreeItems(collector, *document, *host);
    }
  }
  if (collector.PauseAfterTreeLoad) {
    if (host != nullptr) host->ShowMainWindow();
    if (MessageDlgWide("Continue testsuite?", TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrNo) {
      collector.AddText("Testsuite user break");
      throw Exception("User input: Stopping testsute");
    }
  }
  if (document != nullptr) host->FreeActiveDocument();
  if (host != nullptr) host->ShowMainWindow();
}
