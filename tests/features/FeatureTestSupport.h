/*
 * Lets tests build and rebuild features without the real application document and see what the
 * framework asked for. TTestDocument::Add ties a feature to a new tree item and takes ownership of
 * it; from then on the document's overrides note redraws, edits, rebuilds and registered texts in
 * public members that a test reads afterwards. TTestOperation and TTestModelNode send their
 * rebuilds through RunRebuild, and GetItemModel answers with a model where an item's data is a
 * TTestModelNode. TTestEditor keeps a similar call log and can serve as the document's active
 * form.
 */
#pragma once
// A document with a real feature tree, and small features and an editor, for
// the feature framework's tests.

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "features/AssemblyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureTree.h"
#include "features/OFeatureUnit.h"
#include "features/PFeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Gauge.h"

namespace feature_test {

// A binary STL of Count separate triangles.
inline void WriteBinarySTL(const std::string& fileName, uint32_t count) {
  // The result has 84 bytes plus 50 for each triangle, so a count of 2 gives 184. The numbers are
  // written as they lie in memory, which relies on a little-endian host.
  std::ofstream out(fileName, std::ios::binary);
  // Blanks keep the header from starting with "solid", the word that marks a text STL.
  std::string header(80, ' ');
  out.write(header.data(), 80);
  out.write(reinterpret_cast<const char*>(&count), 4);
  for (uint32_t i = 0; i < count; ++i) {
    const float x = static_cast<float>(i);
    // The normal comes first, then three corners. For i = 2 they are (2,0,0), (3,0,0) and (2,1,0),
    // counter-clockwise seen from +z as the normal needs; neighbours touch in one point.
    const float values[12] = {0, 0, 1, x, 0, 0, x + 1, 0, 0, x, 1, 0};
    out.write(reinterpret_cast<const char*>(values), sizeof(values));
    const uint16_t attribute = 0;
    out.write(reinterpret_cast<const char*>(&attribute), 2);
  }
}

class TTestDocument : public TAssemblyForm {
 public:
  ~TTestDocument() override {
    // Features lose their pointer to the document before they are destroyed, so their destructors
    // find no half-destroyed document behind it. The tree still exists at this point.
    activeForm = nullptr;
    for (auto& f : features) f->SetAssemblyForm(nullptr);
    features.clear();
  }

  TAssyFeature GetActiveFeatureFormType() const override { return activeType; }
  void SetActiveFeatureFormType(TAssyFeature value) override { activeType = value; }
  IFeatureEditor* GetActiveFeatureForm() const override { return activeForm; }
  void SetActiveFeatureForm(IFeatureEditor* value) override { activeForm = value; }
  bool GetAutoRebuild() const override { return autoRebuild; }
  TGauge* GetGauge() const override { return gauge.get(); }
  void GetText(const std::string& key, const std::string& defaultText, std::string& text) override {
    auto it = texts.find(key);
    text = it == texts.end() ? defaultText : it->second;
  }
  void RegisterText(const std::string& key, const std::string&, const std::string&) override {
    registered.push_back(key);
  }
  void Redraw() override {
    TAssemblyForm::Redraw();
    ++redraws;
  }
  void EditFeature(TObject* feature, bool) override { edited.push_back(feature); }
  // Defined further down, because the cast needs TTestModelNode to be a complete type.
  TSysModel* GetItemModel(TFeatureTreeItem* item) override;
  TFeatureTreeItem* GetItemByIndex(int32_t index) override { return tree.GetItem(index); }
  void RebuildItem(TFeatureTreeItem* item) override {
    // Logged before the rebuild, so entries that the rebuild causes follow this one.
    log.push_back("RebuildItem " + item->GetText());
    if (IFeatureInterface* f = GetItemFeatureInterface(item)) f->Rebuild();
  }
  void ShowOutputOf(TFeatureTreeItem* item) override { log.push_back("ShowOutputOf " + item->GetText()); }
  void HideItemsAfter(TFeatureTreeItem* item) override { log.push_back("HideItemsAfter " + item->GetText()); }

  // A new item for Feature (owned by the document) after the last item, or
  // as the last child of Parent; kind as its image.
  template <class T>
  T* Add(std::unique_ptr<T> feature, const std::string& text, TAssyFeature kind, TFeatureTreeItem* parent = nullptr) {
    TFeatureTreeItem* item = parent ? tree.Add(parent, text) : tree.Add(nullptr, text);
    item->SetImageIndex(kind);
    T* raw = feature.get();
    item->SetData(raw);
    raw->SetTreeItem(item);
    features.push_back(std::move(feature));
    return raw;
  }
  // Each of the features depends on the one before it, through their items.
  static void Chain(std::initializer_list<TFeature*> chain) {
    // For {a, b, c}, a gets b's item and b gets c's. The features must have been through Add
    // first, since their items are what is passed on.
    TFeature* previous = nullptr;
    for (TFeature* f : chain) {
      if (previous) previous->AddDependant(f->GetTreeItem());
      previous = f;
    }
  }

  // Declared before the features, so it is destroyed after them.
  TFeatureTree tree;
  std::vector<std::unique_ptr<TFeature>> features;
  TAssyFeature activeType = afNone;
  IFeatureEditor* activeForm = nullptr;
  bool autoRebuild = false;
  std::unique_ptr<TGauge> gauge = std::make_unique<TGauge>();
  std::map<std::string, std::string> texts;
  std::vector<std::string> registered;
  std::vector<TObject*> edited;
  std::vector<std::string> log;
  int redraws = 0;
};

// An operation that counts its rebuilds and fails on request.
class TTestOperation : public TOFeature {
 public:
  using TOFeature::TOFeature;
  void Rebuild() override {
    // Counted before the work, so a rebuild that fails counts too.
    ++rebuilds;
    RunRebuild(3, "OTest_str_Error1", "Unable to test", [this] {
      if (!failWith.empty()) throw std::runtime_error(failWith);
    });
  }
  int rebuilds = 0;
  std::string failWith;
};

// A model node holding a model.
class TTestModelNode : public TPFeature {
 public:
  using TPFeature::TPFeature;
  void Rebuild() override {
    ++rebuilds;
    RunRebuild(2, "PTest_str_Error1", "Unable to show", [] {});
  }
  TSysModel model;
  int rebuilds = 0;
};

inline TSysModel* TTestDocument::GetItemModel(TFeatureTreeItem* item) {
  // Null for no item, for an item without data and for data of another type.
  if (!item) return nullptr;
  auto* node = dynamic_cast<TTestModelNode*>(item->GetData());
  return node ? &node->model : nullptr;
}

// An editor that records what is asked of it.
class TTestEditor : public IFeatureEditor {
 public:
  explicit TTestEditor(TAssemblyForm* document = nullptr) : document_(document) {}
  TAssemblyForm* GetAssemblyForm() const override { return document_; }
  void SetAssemblyForm(TAssemblyForm* value) override { document_ = value; }
  TFeatureTreeItem* GetTreeItem() const override { return item_; }
  void SetTreeItem(TFeatureTreeItem* value) override { item_ = value; }
  // An item takes precedence over a feature set directly; feature_ shows again once the item is
  // set to null.
  TObject* GetFeature() const override { return item_ ? item_->GetData() : feature_; }
  // Null or an object that is no TFeature is ignored and leaves the old choice. A valid one clears
  // the item, which would otherwise hide it in GetFeature.
  void SetFeature(TObject* value) override {
    if (!dynamic_cast<TFeature*>(value)) return;
    feature_ = value;
    item_ = nullptr;
  }
  void Show() override {
    visible = true;
    calls.push_back("Show");
  }
  void Hide() override { visible = false; }
  bool GetVisible() const override { return visible; }
  void UpdateLanguage() override { calls.push_back("UpdateLanguage"); }
  void RegisterLanguageKeys(const std::string&) override { calls.push_back("RegisterLanguageKeys"); }
  void AcceptForm() override {}
  void CancelForm() override {}
  void OpenGLDraw(int32_t mode) override { calls.push_back("OpenGLDraw " + std::to_string(mode)); }
  TFeatureModelList* GetModelList() override { return &models; }

  bool visible = false;
  std::vector<std::string> calls;
  TFeatureModelList models;

 private:
  TAssemblyForm* document_;
  TFeatureTreeItem* item_ = nullptr;
  TObject* feature_ = nullptr;
};

}  // namespace feature_test
