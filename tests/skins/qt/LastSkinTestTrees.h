#pragma once
// What the last editions' skin tests share: a file's bytes (the batch file
// before and after), and template trees written from a table of items.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"

namespace lastskintest {

inline std::string FileText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct TTreeItem {
  int Depth;
  TAssyFeature Kind;
  const char* Text;
};

// The items added in their order, an item of depth 1 below the last one of
// depth 0, each named by its text; Skip leaves that text out and Each sees
// every feature made. False (with a failure) when a kind has no class.
inline bool AddTreeItems(TAssyForm& doc, const std::vector<TTreeItem>& items, const std::string& skip = "",
                         const std::function<void(TObject*)>& each = {}) {
  std::vector<TFeatureTreeItem*> parents;
  for (const TTreeItem& item : items) {
    if (item.Text == skip) continue;
    parents.resize(static_cast<size_t>(item.Depth));
    TFeatureTreeItem* parent = item.Depth > 0 ? parents.back() : nullptr;
    TObject* made = doc.AddFeature(item.Kind, parent, item.Text, parent != nullptr, /*ensureOutput=*/false);
    IFeatureInterface* feature = GetFeatureInterface(made);
    EXPECT_NE(feature, nullptr) << item.Text;
    if (!feature) return false;
    feature->GetTreeItem()->SetText(item.Text);
    if (each) each(made);
    parents.push_back(feature->GetTreeItem());
  }
  return true;
}

// The document's models assigned and its tree written over File.
inline bool SaveTree(TAssyForm& doc, const std::string& file) {
  doc.UnlinkTree();
  doc.AssignModels();
  doc.LinkTree();
  std::filesystem::remove(file);
  return doc.SaveTreeFile(file);
}

}  // namespace lastskintest
