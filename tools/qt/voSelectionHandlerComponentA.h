#pragma once
// The "Selections" group box that a feature form carries to let the user
// mark part of a model with the selection toolbar and keep the marks as a
// list that is replayed when the model changes: a line per operation, Clear
// and Apply, and the edits of the chosen operation's radius, length,
// flatness and effect. The box shows the state of its handler core
// (tools/voSelectionHandlerCoreUnit.h), which does the work; the toolbar it
// reads is the main window's.

#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>

#include "features/SelectionHandlerBox.h"
#include "platform/Reflection.h"
#include "tools/voSelectionHandlerCoreUnit.h"
#include "view/qt/voMultiLanguageGroupBox.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class TPBSuperSpin;
class TvoSelectionHandlerForm;
class TvoToolbarButton97;

class TvoSelectionHandlerComponentA : public TvoMultiLanguageGroupBox, public ISelectionHandlerBox {
  Q_OBJECT
  WB_CLASS(TvoSelectionHandlerComponentA, TObject)

 public:
  explicit TvoSelectionHandlerComponentA(QWidget* parent = nullptr);
  ~TvoSelectionHandlerComponentA() override;

  TvoSelectionHandlerCore& Core() { return *FCore; }
  TvoSelectionComponentA& SelectionComponent() { return FCore->SelectionComponent(); }

  // ---- Published properties
  // The applied engine's message after the last replay.
  std::string GetMessageString() const { return FCore->MessageString; }
  TSysModel* GetIModel() const { return FCore->GetIModel(); }
  void SetIModel(TSysModel* model) { FCore->SetIModel(model); }
  TSysModel* GetOModel() const { return FCore->GetOModel(); }
  void SetOModel(TSysModel* model) { FCore->SetOModel(model); }
  bool GetOutDated() const { return FCore->OutDated; }
  bool GetShowEffectBox() const { return FCore->GetShowEffectBox(); }
  void SetShowEffectBox(bool value);
  bool GetShowLength() const { return FCore->GetShowLength(); }
  void SetShowLength(bool value);
  void SetSelectBothVerticesAndFacets(bool value) { FCore->SetSelectBothVerticesAndFacets(value); }
  static void DeclareProperties(TPropertyTable<TvoSelectionHandlerComponentA>& p) {
    WB_PROPERTY_RO(MessageString);
    WB_PROPERTY_RO(OutDated);
    WB_PROPERTY(ShowEffectBox);
    WB_PROPERTY(ShowLength);
    WB_PROPERTY_WO(SelectBothVerticesAndFacets);
  }

  // ---- Operations
  void HandleMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  void HandleMouseMove(TShiftState shift, int32_t x, int32_t y);
  void HandleMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  // A click on a button of the selection toolbar; null resets the controls.
  void ToolbarButtonClick(TvoToolbarButton97* button);
  void ToolbarButtonClick(std::optional<TSelectionTool> tool);
  int32_t RebuildSelection() override { return FCore->RebuildSelection(); }
  void ClearInteractiveSelection() override { FCore->ClearInteractiveSelection(); }
  void Draw(bool transparent) { FCore->Draw(transparent); }
  int32_t SaveToStream(TStream& stream) const { return FCore->SaveToStream(stream); }
  void LoadFromStream(TStream& stream) { FCore->LoadFromStream(stream); }
  void Clear() { ClearClick(); }

  // The box's OnResize.
  virtual void ArrangeControls();
  // The Clear button's OnClick.
  virtual void ClearClick();

  // The toolbar whose down buttons choose the tool; by default the selection
  // form above the box's window, else the program's.
  void SetToolbarForm(TvoSelectionHandlerForm* form);
  TvoSelectionHandlerForm* ToolbarForm() const;

  // ---- Language
  void MultiLanguageSupport(TvoMultiLanguageSupport& support) override;
  void ExtractMultiLanguageSupport(TvoMultiLanguageSupport& support, const std::string& filter) override;

  // ---- ISelectionHandlerBox
  void SelectionToolbarClick(const std::string& buttonName) override;
  void WriteStreamBlock(TStream& stream) override { SaveToStream(stream); }
  void ReadStreamBlock(TStream& block) override { LoadFromStream(block); }
  void SetSelectionDocument(TAssemblyForm* document) override { FCore->SetDocument(document); }
  TSysModel* GetSelectionIModel() const override { return GetIModel(); }
  void SetSelectionIModel(TSysModel* model) override { SetIModel(model); }
  TSysModel* GetSelectionOModel() const override { return GetOModel(); }
  void SetSelectionOModel(TSysModel* model) override { SetOModel(model); }
  bool SelectionOutDated() const override { return GetOutDated(); }
  bool SelectionBoxVisible() const override { return isVisible(); }
  void SelectionMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override {
    HandleMouseDown(button, shift, x, y);
  }
  void SelectionMouseMove(TShiftState shift, int32_t x, int32_t y) override { HandleMouseMove(shift, x, y); }
  void SelectionMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override {
    HandleMouseUp(button, shift, x, y);
  }
  void DrawSelection(bool transparent) override { Draw(transparent); }
  void SetSelectionBothVerticesAndFacets(bool value) override { SetSelectBothVerticesAndFacets(value); }
  void ClearSelectionList() override { ClearClick(); }

  QListWidget* ListBox = nullptr;
  QPushButton* BtnClear = nullptr;
  QPushButton* BtnApply = nullptr;
  TPBSuperSpin* EditFlatness = nullptr;
  TPBSuperSpin* EditRadius = nullptr;
  TPBSuperSpin* EditLength = nullptr;
  QComboBox* ComboEffect = nullptr;
  QLabel* LabelFlatness = nullptr;
  QLabel* LabelLength = nullptr;
  QLabel* LabelRadius = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The layout the box arranges itself by; the scan box adds its Finish
  // button.
  virtual TSelectionHandlerLayout Layout() const;
  static void Place(QWidget* widget, const TSelectionHandlerRect& rect);

 private:
  class TToolbarOfForm;
  // Shows the core's state in the widgets.
  void Mirror();
  void ListSelectionChanged();
  // The box's document while none was bound: the form it sits on.
  void FindDocument();

  std::unique_ptr<TvoSelectionHandlerCore> FCore;
  std::unique_ptr<TToolbarOfForm> FToolbar;
  bool FMirroring = false;
};
