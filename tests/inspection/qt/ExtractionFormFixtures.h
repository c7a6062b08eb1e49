#pragma once
// What the extraction forms' tests share: a document with a renderer and
// recorded messages, the folder, model-node and extraction forms registered,
// a grid or box model behind a file source, a closed box of small cells,
// and a new inspection of a kind placed after the last item.

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "inspection/qt/NFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "view/ibRenderer.h"

namespace extfix {

class TExtractionDocument : public TAssyForm {
 public:
  TExtractionDocument() {
    FmyRenderer = std::make_unique<TRenderer>();
    InitFeatureTree();
  }
  TRecordingMessageSink Messages;

 private:
  TScopedMessageSink scoped_{Messages};
};

// Model written as STL into Folder and loaded behind a file source; answers
// the model node's item.
inline TFeatureTreeItem* AddModel(TAssyForm& document, TSysModel& model, const std::string& folder,
                                  const std::string& name) {
  const std::string path = folder + "/" + name;
  model.SaveToSTLFile(path, nullptr);
  TObject* source = document.AddFileFeatureForm(path);
  IFeatureInterface* f = GetFeatureInterface(source);
  return f && f->GetTreeItem() ? f->GetTreeItem()->GetFirstChild() : nullptr;
}

// The settings the tests change, restored afterwards; the forms registered.
class TExtractionSetting {
 public:
  TExtractionSetting() : saved_(GlobalMordanaProperty()) {
    QtTestApp();
    GlobalMordanaProperty().AutoLoad = false;
    RegisterPartAndSourceForms();
    RegisterInspectionFolderForms();
  }
  ~TExtractionSetting() { GlobalMordanaProperty() = saved_; }
  TExtractionSetting(const TExtractionSetting&) = delete;
  TExtractionSetting& operator=(const TExtractionSetting&) = delete;

 private:
  TGlobalMordanaProperty saved_;
};

// The closed box [0, n step]^3, each side n x n cells, corners shared,
// facets facing outwards.
inline void MakeFineBox(TSysModel& m, int n, float step) {
  std::map<std::tuple<int, int, int>, TSysVertex*> made;
  auto at = [&](int i, int j, int k) {
    auto [it, fresh] = made.try_emplace({i, j, k}, nullptr);
    if (fresh) it->second = m.AddVertex({step * i, step * j, step * k});
    return it->second;
  };
  // Each side: a fixed axis, its value, and the two running axes in the
  // order that faces outwards.
  struct TSide {
    int Axis, Value, U, V;
  };
  const TSide sides[6] = {{2, n, 0, 1}, {2, 0, 1, 0}, {0, n, 1, 2}, {0, 0, 2, 1}, {1, n, 2, 0}, {1, 0, 0, 2}};
  for (const TSide& s : sides)
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b) {
        auto corner = [&](int da, int db) {
          int c[3];
          c[s.Axis] = s.Value;
          c[s.U] = a + da;
          c[s.V] = b + db;
          return at(c[0], c[1], c[2]);
        };
        m.AddFacet(corner(0, 0), corner(1, 0), corner(1, 1));
        m.AddFacet(corner(0, 0), corner(1, 1), corner(0, 1));
      }
}

template <class F>
F* AddInspection(TAssyForm& document, TAssyFeature kind, const std::string& name, TFeatureTreeItem* at = nullptr,
                 bool asChild = false) {
  if (!at) at = document.FeatureTree.GetLast();
  IFeatureInterface* f = GetFeatureInterface(document.AddFeature(kind, at, name, asChild, /*ensureOutput=*/false));
  return f && f->GetTreeItem() ? dynamic_cast<F*>(f->GetTreeItem()->GetData()) : nullptr;
}

}  // namespace extfix
