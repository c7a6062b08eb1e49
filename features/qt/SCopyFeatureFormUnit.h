#pragma once
// The copy and new-model sources: the editor of the copy feature object,
// and the older design's copy form (which copies the model of a model node
// offered to it as a link) and new-model form (whose model node keeps the
// empty model it was made with).

#include <cstdint>
#include <string>

#include "features/qt/SFeatureBaseFormUnit.h"
#include "features/qt/SFeatureFormUnit.h"

class QCheckBox;
class QLabel;
class QListWidget;
class TPFacetmodelFeatureForm;
class TSCopyFeature;
class TvoGroup;

class TSCopyFeatureBaseForm : public TSFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TSCopyFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  void GetSettingsFromFeature() override;
  void CopySettingsToFeature() override {}
  void BtnSetModelClick();
  void BtnSetOriginalModelClick();
  // The client takes the group's height.
  void GroupSettingsCollapse();

  TvoGroup* GroupSettings = nullptr;
  QLabel* lblModel = nullptr;
  QPushButton* btnSetModel = nullptr;
  QPushButton* btnSetOriginalModel = nullptr;

 protected:
  void FormShow() override;

 private:
  TSCopyFeature* CopyFeature() const;
  void RefreshLabel();
};

class TSCopyFeatureForm : public TSFeatureForm {
  Q_OBJECT
  WB_CLASS(TSCopyFeatureForm, TSFeatureForm)

 public:
  explicit TSCopyFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TSCopyFeatureForm() override;

  // A model node of either design becomes the copied node; other items
  // change nothing.
  void AddFeatureLink(TFeatureTreeItem* item) override;
  void Rebuild() override;
  // The linked node forgets this source as its dependant; no link remains.
  virtual void ReleaseLink();

  // The linked node's item, checked against the tree; null without link.
  TFeatureTreeItem* LinkedItem() const;
  // The reference a tree file's record parked until the whole tree is read.
  int32_t ParkedReference = 0;

  QListWidget* ListBoxBaseModel = nullptr;
  QCheckBox* ChBoxCopyAttr = nullptr;
  QCheckBox* ChBoxLoadFromList = nullptr;
  QCheckBox* ChBoxClearRefModel = nullptr;

 private:
  void DropLink();

  // At most one is set: the older node form or the node object, with the
  // item that held it when it was linked.
  TObject* FLinkedForm = nullptr;
  TObject* FLinkedObject = nullptr;
  TFeatureTreeItem* FLinkedItem = nullptr;
};

class TSNewModelFeatureForm : public TSFeatureForm {
  Q_OBJECT
  WB_CLASS(TSNewModelFeatureForm, TSFeatureForm)

 public:
  explicit TSNewModelFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  void Rebuild() override;
};
