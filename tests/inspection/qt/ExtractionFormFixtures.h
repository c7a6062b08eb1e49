#pragma once
// What the extraction forms' tests share: a document with a renderer and
// recorded messages, the folder, model-node and extraction forms registered,
// a grid or box model behind a file source, and a new inspection of a kind
// placed after the last item.

#include <memory>
#include <string>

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

template <class F>
F* AddInspection(TAssyForm& document, TAssyFeature kind, const std::string& name, TFeatureTreeItem* at = nullptr,
                 bool asChild = false) {
  if (!at) at = document.FeatureTree.GetLast();
  IFeatureInterface* f = GetFeatureInterface(document.AddFeature(kind, at, name, asChild, /*ensureOutput=*/false));
  return f && f->GetTreeItem() ? dynamic_cast<F*>(f->GetTreeItem()->GetData()) : nullptr;
}

}  // namespace extfix
