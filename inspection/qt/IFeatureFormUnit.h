#pragma once
// The base of every inspection form of the older design (measures,
// extractions, alignments, difference maps). It links to the model node it
// inspects and works on a private copy of that node's model through the
// selection handler box a descendant embeds, so that the node's own model
// is never changed. It shows its result lines in a label (the billboard)
// at a 3-D point of the view, which the user drags with the mouse, carries
// the highlight state that forms referencing it set, and offers its
// drawing to the document's pick.
//
// Without a linked model node (a form not linked yet, a tree whose model
// node was deleted) the form binds no copy and its rebuild fails with
// "model is nil" (EInspectionModel).

#include <cstdint>
#include <memory>
#include <string>

#include "features/DocumentViewHooks.h"
#include "inspection/BillboardLayoutUnit.h"
#include "inspection/InspectionHighlight.h"
#include "inspection/qt/ExtFeatureFormUnit.h"
#include "platform/Exceptions.h"

class QCheckBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class TRadioGroup;
class TSysModel;
class TwyOpenGLWindowComponentA;

WB_DECLARE_EXCEPTION(EInspectionModel, Exception);

// What the last full billboard draw laid out, for the forms' picking and
// the tests: the box corners (lower-left, lower-right, upper-right,
// upper-left, world coordinates), the snap of a "Fixed" label and the edge
// its leader left from.
struct TBillboardBox {
  bool Drawn = false;
  TVector3f Corners[4] = {};
  TVector3f Anchor = {};
  TBillboardSnap Snap = bsNone;
  TBillboardEdge LeaderEdge = beLeft;
};

class TIFeatureForm : public TExtFeatureForm, public IPickGeometry, public IInspectedModelLink {
  Q_OBJECT
  WB_CLASS(TIFeatureForm, TExtFeatureForm)

 public:
  explicit TIFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TIFeatureForm() override;

  // ---- Published, stored with the tree in this order
  // The model node's feature (a model-node form or object); null until
  // linked.
  TObject* IFacetModelFeatureForm_SAVELINK = nullptr;  // NOLINT(readability-identifier-naming)
  THighLightType HighLight_SAVE = hlt_none;            // NOLINT(readability-identifier-naming)
  int32_t OffsetX_SAVE = 0;                            // NOLINT(readability-identifier-naming)
  int32_t OffsetY_SAVE = 0;                            // NOLINT(readability-identifier-naming)
  int32_t ScreenCoordX_SAVE = kBillboardNotPlaced;     // NOLINT(readability-identifier-naming)
  int32_t ScreenCoordY_SAVE = kBillboardNotPlaced;     // NOLINT(readability-identifier-naming)
  static void DeclareProperties(TPropertyTable<TIFeatureForm>& p) {
    WB_FIELD(IFacetModelFeatureForm_SAVELINK);
    WB_FIELD(HighLight_SAVE);
    WB_FIELD(OffsetX_SAVE);
    WB_FIELD(OffsetY_SAVE);
    WB_FIELD(ScreenCoordX_SAVE);
    WB_FIELD(ScreenCoordY_SAVE);
  }

  // ---- The linked model node
  // Links Node (a model node's item; null unlinks): the node takes this
  // form's item as a dependant, a node linked before drops it.
  void LinkModelNode(TFeatureTreeItem* node) override;
  // The linked node's item while it is still in the document; null
  // otherwise (never linked, or deleted since).
  TFeatureTreeItem* LinkedModelItem() const;
  TSysModel* LinkedModel() const;
  // The working copy of the linked model while the form shows (or
  // rebuilds); null otherwise.
  TSysModel* GetSelectionModel() const { return SelectionModel.get(); }

  // ---- Operations
  // Binds the first selection handler box to a fresh copy of the linked
  // model, switches the view's cached rendering off and shows or hides the
  // selection toolbar. Nothing without a box; without a linked model the
  // box is bound to no model.
  void BindSelectionHandler(bool showToolbar);
  void AcceptForm() override;
  void CancelForm() override;
  void BeginRebuild(uint8_t mode) override;
  void EndRebuild(uint8_t mode) override;
  void OpenGLDraw(int32_t mode) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  // Without a box: moves the label while a left press (Shift holding the
  // left button alone) lasts. Never handled, so the view keeps navigating.
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  // The memo's lines in a label for Anchor (model coordinates of the
  // current matrices); the view's context is current.
  void DrawBillboard(const TVector3f& anchor);
  const TBillboardBox& LastBillboard() const { return FLastBillboard; }

  // The form's pickable shape; nothing here.
  virtual void DrawForPick() {}
  // Composes ResultLine; nothing here.
  virtual void UpdateResultLine() {}

  // ---- IPickGeometry: picked by its drawing while its Visible item is checked
  bool PickVisible() const override;
  void DrawPickGeometry() override { DrawForPick(); }

  // ---- Control handlers
  void BtnOKClick();
  void BtnApplyClick();
  void BtnCancelClick();
  void BtnResetMemoDisplayClick();
  void MemoDisplayChange();
  void ChBoxDisplayBillboardClick();
  void RadioGroupBillboardLocationClick();
  void ChBoxDisplayScreenClick();
  void btnColorClick() {}  // NOLINT(readability-identifier-naming)

  int32_t GetTextHeightTotal() const { return TextHeightTotal; }
  int32_t GetTextWidthMax() const { return TextWidthMax; }
  bool IsDragging() const { return Dragging; }

  QWidget* TabSheetSettings = nullptr;
  QWidget* TabSheetGeneral = nullptr;
  QGroupBox* GroupBoxGeneral = nullptr;
  QCheckBox* ChBoxShowGauge = nullptr;
  QCheckBox* ChBoxKeyFeature = nullptr;
  QCheckBox* ChBoxOnlySelected = nullptr;
  QWidget* TabSheetDisplay = nullptr;
  QGroupBox* GroupBoxInformation = nullptr;
  QPlainTextEdit* MemoDisplay = nullptr;
  QPushButton* BtnResetMemoDisplay = nullptr;
  QGroupBox* GroupBoxDisplay = nullptr;
  QCheckBox* ChBoxDisplayBillboard = nullptr;
  QCheckBox* ChBoxDisplayScreen = nullptr;
  QGroupBox* GroupBoxBillboard = nullptr;
  TRadioGroup* RadioGroupBillboardLocation = nullptr;
  QGroupBox* GroupBoxDisplayRender = nullptr;
  QCheckBox* ChBoxBillboardRenderLines = nullptr;
  QCheckBox* ChBoxBillboardRenderBox = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;
  // The document's view; null without one.
  TwyOpenGLWindowComponentA* View() const;
  // A fresh copy of the linked model; null without one.
  std::unique_ptr<TSysModel> CopyOfLinkedModel() const;
  void Redraw();
  // The working copy of the linked model (or Model) in the opaque pass,
  // with the document's shading, under the matrices the caller set up.
  void DrawSelectionModel(TSysModel* model = nullptr);

  // The view's cached-rendering setting while the box is bound.
  bool SavedCachedRendering = false;
  std::unique_ptr<TSysModel> SelectionModel;
  std::string ResultLine;
  bool FirstList = true;
  // An OpenGL display-list name.
  uint32_t DisplayList = 0;
  bool ListValid = false;
  int32_t LastMouseX = 0;
  int32_t LastMouseY = 0;
  bool Dragging = false;
  int32_t TextHeightTotal = 0;
  int32_t TextWidthMax = 0;

 private:
  // The box's models and the rendering setting.
  void ReleaseSelectionHandler();
  bool FRenderingSuspended = false;
  TBillboardBox FLastBillboard;
};
