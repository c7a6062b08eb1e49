#pragma once
// The material selection of the hearing-shell modelling edition ("Select
// Materials"): the ear order's hearing-aid settings (category, model, size,
// faceplate system, transducer, wax guard, vent, loft method, integrated
// faceplate and telecoil, mandrel, optional components) as choices that the
// catalogue offers for that order, with the dispenser's and the order's
// comments. OK writes the choices back into the order and carries them into
// the ear's document through the skin (IHearingShellMaterialHost): shell
// thickness, top-plate, faceplate and lock models, the placement
// components, the vent and the wax guard, and it sets the reached process
// step back so that every step that depends on a change is built again.
// The current selection is also written into the 3-D view's background.
//
// The skin also drives the form without showing it: PerformUpdate and then
// btnUpdateClick with the form hidden, which brings every part up to date.

#include <QDialog>
#include <array>
#include <memory>
#include <string>

#include "hearing/placement/HearingShellMaterialHostUnit.h"
#include "hearing/placement/ModellingOrderFormUnit.h"
#include "platform/ObjectRoot.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TBaseMaterialItem;
class TdovComponent;
class THNItem_Clinic;
class THNItem_Ear;
class THNItem_Journal;
class THNItem_Person;
class THNItemList_EarOptionalComponent;
class THearingInstrumentComponentList;
class THearingInstrumentMaterialsFile;
class TjaOstravaCustomization;
class TOPlaceComponentsFeature;
class TvoCheckTreeView;
class TvoCheckTreeViewNode;
class TvoGroup;

class TEKSkinModellingSelectMaterialsForm : public QDialog,
                                            public TObject,
                                            public IHearingShellMaterialSelection,
                                            public IHearingShellOrderSelection,
                                            public IModellingMaterialSelection,
                                            public IModellingOrderForm {
  Q_OBJECT

 public:
  explicit TEKSkinModellingSelectMaterialsForm(QWidget* parent = nullptr);
  ~TEKSkinModellingSelectMaterialsForm() override;

  THNItem_Ear* GetSelectionEar() const override { return Ear.get(); }
  THearingInstrumentMaterialsFile* GetSelectionMaterialsFile() const override { return MaterialsFile.get(); }
  THNItemList_EarOptionalComponent* GetSelectionOptionalComponents() const override { return OptionalComponents.get(); }
  // The skin's "Choose electronics": whether the form shows, the editor it
  // is opened over, and its modal show.
  bool SelectionVisible() const override { return isVisible(); }
  void SetSelectionEditor(IFeatureEditor* editor) override;
  void ShowSelectionModal() override { exec(); }
  std::string WorkingOrderFile() const override { return OrderFileName; }

  // IModellingOrderForm (EKSkinModellingSelectMaterialsFormSkin.cpp).
  void SetWorkingOrderFile(const std::string& fileName) override { SetOrderFileName(fileName); }
  void SetOrderWriteBack(bool writeBack) override { OrderFileLoaded = writeBack; }
  bool ReadWorkingOrder() override { return ReadOrder(); }
  void LoadMaterialsFile(const std::string& fileName) override;
  void ClearCallerForm() override { CallerForm = nullptr; }
  void ApplyOrderSelectionHidden() override;
  void RegisterOrderFormKeys(const std::string& filter) override;
  void SetMaterialHost(IHearingShellMaterialHost* host, const TjaOstravaCustomization* customization) override {
    Host = host;
    Customization = customization;
  }

  // ---- Handlers
  void FormCreate();
  // Takes the backups, shows the skin's loft method, PerformUpdate(false).
  void FormActivate();
  void FormDestroy();
  void FormHide() {}
  // Refills every choice from the catalogue and the order; Changed is true
  // after a change of category, model, size, system or telecoil, when the
  // components proposed on are checked as they are added.
  void PerformUpdate(bool changed);
  // Applies the selection to the order and to the skin's document.
  void btnUpdateClick();  // NOLINT(readability-identifier-naming)
  void btnCancelClick();  // NOLINT(readability-identifier-naming)
  void ComboBoxCategoryChange();
  void ComboBoxModelChange();
  void ComboBoxSizeChange();
  void ComboBoxFaceplateSystemChange();
  void ComboBoxIntegratedTelecoilChange();
  void OnChangeSimple();
  // A right click on one of the nine lists selects its next entry (after
  // the last, the first) and runs the list's change handler.
  void ComboBoxCategoryContextPopup(QComboBox* list);
  // OptionalComponents from the checked component nodes, in tree order.
  void TreeViewOptionalComponentsClick();
  void MemoCommentsChange();
  void GroupBoxOrderCollapse();
  void CheckBoxAllowChangesClick();

  // ---- What the skin calls
  // Reads OrderFileName into the records when it exists; order-file errors
  // propagate.
  bool ReadOrder();
  bool ReadOrderFile() { return ReadOrder(); }
  void WriteOrder() override;
  void SaveOrder() { WriteOrder(); }
  // Stores the name; OK is enabled only while that file exists.
  void SetOrderFileName(const std::string& fileName);
  void SetOrderFile(const std::string& fileName) { SetOrderFileName(fileName); }
  // Lines "caption: text" of the selection into the first text block of the
  // document's view background, then a redraw.
  void ShowSelectionInView() override;
  void PanelBackground() { ShowSelectionInView(); }
  void SetOrderComments(const std::string& comments) override;
  void RegisterLanguageKeys(const std::string& filter);
  // The last N characters of the file name without folder and extension,
  // N the customization's ID-tag setting; Default while N is below 1.
  std::string ShellTagFromFileName(const std::string& fileName, const std::string& defaultText) const;
  // The order's model, with the model's default telecoil and shell type.
  void SetModel(const std::string& modelID);
  static std::string GetLoftMethodCaption(int32_t method);

  // The lines ShowSelectionInView writes (PerformUpdate(false) first while
  // the form is hidden).
  std::vector<std::string> SelectionLines();

  // ---- Fields
  std::unique_ptr<THearingInstrumentMaterialsFile> MaterialsFile;
  std::string OrderFileName;
  bool OrderFileLoaded = false;
  // Whether OK writes the order file back (the skin's write-back flag).
  bool& WriteBackOrderFile() { return OrderFileLoaded; }
  std::unique_ptr<THNItem_Ear> Ear;
  std::unique_ptr<THNItem_Journal> Journal;
  std::unique_ptr<THNItem_Clinic> Clinic;
  std::unique_ptr<THNItem_Person> Person;
  std::unique_ptr<THNItemList_EarOptionalComponent> OptionalComponents;
  std::unique_ptr<THNItem_Ear> EarBackup;
  std::unique_ptr<THNItemList_EarOptionalComponent> OptionalComponentsBackup;
  bool MandrelBackup = false;
  // The "OtherSide" text of the order file, written back as read.
  std::string OtherSide;
  // The feature form open when the form was opened from a process step.
  TObject* CallerForm = nullptr;
  // One group node per optional-component type; null when absent.
  std::array<TvoCheckTreeViewNode*, 15> GroupNodes{};
  // Set by the skin; without a host the form only edits the order.
  IHearingShellMaterialHost* Host = nullptr;
  // The edition's customization (ID-tag setting); may be null.
  const TjaOstravaCustomization* Customization = nullptr;

  // ---- Controls
  TvoGroup* GroupBoxHAInfo = nullptr;
  QLabel* LabelCategory = nullptr;
  QLabel* LabelModel = nullptr;
  QLabel* LabelSize = nullptr;
  QLabel* LabelFaceplateSystem = nullptr;
  QLabel* LabelTransducer = nullptr;
  QLabel* LabelWaxGuard = nullptr;
  QLabel* LabelVent = nullptr;
  QLabel* LabelLoftMethod = nullptr;
  QLabel* LabelIntegratedTelecoil = nullptr;
  QLabel* LabelOptionalComponents = nullptr;
  QComboBox* ComboBoxCategory = nullptr;
  QComboBox* ComboBoxModel = nullptr;
  QComboBox* ComboBoxSize = nullptr;
  QComboBox* ComboBoxFaceplateSystem = nullptr;
  QComboBox* ComboBoxTransducer = nullptr;
  QComboBox* ComboBoxWaxGuard = nullptr;
  QComboBox* ComboBoxVent = nullptr;
  QComboBox* ComboBoxLoftMethod = nullptr;
  QComboBox* ComboBoxIntegratedTelecoil = nullptr;
  QCheckBox* CheckBoxUseMargins = nullptr;
  QCheckBox* ChBoxIntegratedFaceplate = nullptr;
  QCheckBox* CheckBoxAllowChanges = nullptr;
  TvoCheckTreeView* TreeViewOptionalComponents = nullptr;
  TvoGroup* GroupBox1 = nullptr;
  QPlainTextEdit* MemoDispenserComments = nullptr;
  TvoGroup* GroupBoxOrder = nullptr;
  QPlainTextEdit* MemoComments = nullptr;
  QPushButton* btnUpdate = nullptr;  // NOLINT(readability-identifier-naming)
  QPushButton* btnCancel = nullptr;  // NOLINT(readability-identifier-naming)

  // The catalogue item of a list entry; null for "[NONE]" or no entry.
  static TBaseMaterialItem* EntryItem(const QComboBox* list, int32_t index);
  static TBaseMaterialItem* ChosenItem(const QComboBox* list);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void BuildControls();
  void FillOptionalComponents(bool changed);
  void MandatoryNodeChanged(TvoCheckTreeViewNode* node);
  bool OptionalComponentChosen(const std::string& id) const;
  // The skin's features, through the host; null without one.
  TOPlaceComponentsFeature* PlaceComponents() const;
  TObject* HostData(const char* nodeName) const;
  template <class T>
  T* HostFeature(const char* nodeName) const {
    return dynamic_cast<T*>(HostData(nodeName));
  }

  // ---- Applying (the form's apply unit)
  void ApplyFileFeature(const char* nodeName, const std::string& fileName);
  void RebuildNamed(const char* nodeName);
  void RemoveComponent(int32_t index);
  void MoveComponent(int32_t from, int32_t to);
  // Takes Replacement (owned by the list from then on) into the slot of the
  // component at Index, which is freed.
  void ReplaceComponent(int32_t index, TdovComponent* replacement);
  int32_t EnsureInitialVent();
  bool OptionalComponentsUnchanged() const;
  bool ElectronicsUnchanged() const;
  // R >= From: the return step is R (kept only with a caller form), R := To.
  void LowerReachedStep(int32_t from, int32_t to);
  void UpdateElectronics();
  void UpdateTransducer();
  void UpdateWaxGuard();
  void ReconcileOptionalComponents();
  void BindReferenceComponents();
  void ReturnToCaller();

  // The reached step and the return step while OK applies (-1: none).
  int32_t applyReached_ = 0;
  int32_t applyReturn_ = -1;

  bool filling_ = false;
  bool lockingNode_ = false;
};
