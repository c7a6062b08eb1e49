/*
 * Runs an inspection form from construction to drawing: it builds the tabs, keeps the link to a
 * model node and lends the selection handler box a working copy of that node's model. Showing the
 * form binds the copy and hiding it takes the copy back, while a rebuild of a hidden form does
 * both itself in BeginRebuild and EndRebuild. Mouse input goes to the box when there is one and
 * otherwise drags the label. The label is measured from the memo, laid out in window pixels and
 * unprojected into model coordinates, so DrawBillboard needs the view's matrices to be in place.
 */
#include "inspection/qt/IFeatureFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/SelectionHandlerBox.h"
#include "features/qt/FeatureWindowsQt.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/qt/RadioGroupQt.h"
#include "view/iqBackgroundUnit.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

WB_REGISTER_CLASS(TIFeatureForm);

namespace {

// The window depth of a "Fixed" label, in front of the models.
constexpr float kFixedLabelDepth = 0.5125f;

QGroupBox* IFeatureFormNewGroupBox(QWidget* parent, const char* name, const char* caption) {
  auto* box = new QGroupBox(QString::fromUtf8(caption), parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

// Inserting at a fixed index pushes the tabs already there to the right, so the constructor's
// calls with 0, 1 and 2 put its tabs ahead of those the base class made.
QWidget* InsertTab(QTabWidget* pages, int at, const char* name, const char* caption) {
  auto* tab = new QWidget(pages);
  tab->setObjectName(QString::fromLatin1(name));
  pages->insertTab(at, tab, QString::fromUtf8(caption));
  return tab;
}

std::vector<std::string> MemoLines(const QPlainTextEdit& memo) {
  std::vector<std::string> lines;
  const QTextDocument* text = memo.document();
  // An empty text document still holds one empty block. Without this test an empty memo would
  // yield one blank line and the label would get the height of a line. Blank lines between others
  // are kept: "a", "", "b" gives three entries.
  if (memo.toPlainText().isEmpty()) return lines;
  for (QTextBlock block = text->begin(); block.isValid(); block = block.next())
    lines.push_back(block.text().toStdString());
  return lines;
}

// Model point to window point: X and Y in pixels, Z the window depth. Unproject is the way back,
// and both must run under the same matrices or the label's corners no longer fit its anchor.
TVector3f Project(TwyOpenGLWindowComponentA& view, const TVector3f& p) {
  TVector3f r;
  view.ConvertPointF(0, p, /*SkipSetup=*/true, r);
  return r;
}

TVector3f Unproject(TwyOpenGLWindowComponentA& view, const TVector3f& w) {
  TVector3f r;
  view.ConvertPointF(2, w, /*SkipSetup=*/true, r);
  return r;
}

void Vertex(const TVector3f& p) { glVertex3f(p.X, p.Y, p.Z); }

}  // namespace

TIFeatureForm::TIFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TExtFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("IFeatureForm"));
  TabSheetSettings = InsertTab(PageControl1, 0, "TabSheetSettings", "Settings");
  TabSheetGeneral = InsertTab(PageControl1, 1, "TabSheetGeneral", "General");
  auto* general = new QVBoxLayout(TabSheetGeneral);
  GroupBoxGeneral = IFeatureFormNewGroupBox(TabSheetGeneral, "GroupBoxGeneral", " General feature settings  ");
  auto* generalBoxes = new QVBoxLayout(GroupBoxGeneral);
  ChBoxShowGauge = NewCheckBox(GroupBoxGeneral, "ChBoxShowGauge", "Show Gauge", /*checked=*/true);
  ChBoxKeyFeature = NewCheckBox(GroupBoxGeneral, "ChBoxKeyFeature", "Key feature", /*checked=*/false);
  ChBoxOnlySelected = NewCheckBox(GroupBoxGeneral, "ChBoxOnlySelected", "Only selected", /*checked=*/false);
  for (QCheckBox* box : {ChBoxShowGauge, ChBoxKeyFeature, ChBoxOnlySelected}) generalBoxes->addWidget(box);
  general->addWidget(GroupBoxGeneral);
  general->addStretch(1);

  TabSheetDisplay = InsertTab(PageControl1, 2, "TabSheetDisplay", "Display");
  auto* display = new QVBoxLayout(TabSheetDisplay);
  GroupBoxInformation = IFeatureFormNewGroupBox(TabSheetDisplay, "GroupBoxInformation", "Information");
  auto* information = new QVBoxLayout(GroupBoxInformation);
  MemoDisplay = new QPlainTextEdit(GroupBoxInformation);
  MemoDisplay->setObjectName(QStringLiteral("MemoDisplay"));
  MemoDisplay->setLineWrapMode(QPlainTextEdit::NoWrap);
  MemoDisplay->setFixedHeight(80);
  BtnResetMemoDisplay = NewButton(GroupBoxInformation, "BtnResetMemoDisplay", "Reset", nullptr);
  BtnResetMemoDisplay->setToolTip(QStringLiteral("Reset location"));
  information->addWidget(MemoDisplay);
  information->addWidget(BtnResetMemoDisplay, 0, Qt::AlignRight);
  GroupBoxDisplay = IFeatureFormNewGroupBox(TabSheetDisplay, "GroupBoxDisplay", "Display");
  auto* displayBoxes = new QHBoxLayout(GroupBoxDisplay);
  ChBoxDisplayBillboard = NewCheckBox(GroupBoxDisplay, "ChBoxDisplayBillboard", "Billboard", /*checked=*/true);
  ChBoxDisplayScreen = NewCheckBox(GroupBoxDisplay, "ChBoxDisplayScreen", "Screen", /*checked=*/false);
  displayBoxes->addWidget(ChBoxDisplayBillboard);
  displayBoxes->addWidget(ChBoxDisplayScreen);
  GroupBoxBillboard = IFeatureFormNewGroupBox(TabSheetDisplay, "GroupBoxBillboard", "Billboard");
  auto* billboard = new QHBoxLayout(GroupBoxBillboard);
  // The item index is cast to TBillboardLocation in FreeMouseMove and compared with its constants
  // elsewhere, so the captions must stay in the order of that enumeration.
  RadioGroupBillboardLocation =
      NewRadioGroup(GroupBoxBillboard, "RadioGroupBillboardLocation", "Location", {"Dynamic", "Fixed", "Reset"});
  GroupBoxDisplayRender = IFeatureFormNewGroupBox(GroupBoxBillboard, "GroupBoxDisplayRender", "Draw");
  auto* render = new QVBoxLayout(GroupBoxDisplayRender);
  ChBoxBillboardRenderLines = NewCheckBox(GroupBoxDisplayRender, "ChBoxBillboardRenderLines", "Lines", true);
  ChBoxBillboardRenderBox = NewCheckBox(GroupBoxDisplayRender, "ChBoxBillboardRenderBox", "Box", true);
  render->addWidget(ChBoxBillboardRenderLines);
  render->addWidget(ChBoxBillboardRenderBox);
  billboard->addWidget(RadioGroupBillboardLocation);
  billboard->addWidget(GroupBoxDisplayRender);
  for (QWidget* w : std::initializer_list<QWidget*>{GroupBoxInformation, GroupBoxDisplay, GroupBoxBillboard})
    display->addWidget(w);
  display->addStretch(1);

  BtnApply = NewButton(this, "BtnApply", "&Apply ", nullptr);
  BtnCancel = NewButton(this, "BtnCancel", "&Cancel", nullptr);
  BtnOK = NewButton(this, "BtnOK", "&OK", nullptr);
  BtnOK->setDefault(true);
  for (QPushButton* b : {BtnApply, BtnCancel, BtnOK}) FButtonRow->addWidget(b);

  connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
  // The handlers are not virtual, so this calls the base's BtnApplyClick even in a descendant that
  // declares its own. Such a descendant has to disconnect the button and connect it again.
  connect(BtnApply, &QPushButton::clicked, this, [this] { BtnApplyClick(); });
  connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
  connect(BtnResetMemoDisplay, &QPushButton::clicked, this, [this] { BtnResetMemoDisplayClick(); });
  connect(MemoDisplay, &QPlainTextEdit::textChanged, this, [this] { MemoDisplayChange(); });
  // toggled also fires when code changes the check state, which keeps the Billboard group enabled
  // or disabled to match. The Screen box below uses clicked, so only a click runs its handler, not
  // a setChecked call.
  connect(ChBoxDisplayBillboard, &QCheckBox::toggled, this, [this] { ChBoxDisplayBillboardClick(); });
  connect(ChBoxDisplayScreen, &QCheckBox::clicked, this, [this] { ChBoxDisplayScreenClick(); });
  connect(RadioGroupBillboardLocation, &TRadioGroup::ItemIndexChanged, this,
          [this] { RadioGroupBillboardLocationClick(); });

  // Inspection items take part in the reports unless the user says not.
  ChBoxInstantIncludeInReport->setChecked(true);
  ChBoxTrendIncludeInReport->setChecked(true);
  LastMouseX = OffsetX_SAVE;
  LastMouseY = OffsetY_SAVE;
  SetTabShown(TabSheetGeneral, false);
  SetTabShown(TabSheetDisplay, false);
  KeyNewControls("IFeatureForm");
}

TIFeatureForm::~TIFeatureForm() {
  // Leave the view's setting as it was if the form goes while bound.
  if (FRenderingSuspended) RestoreCachedRendering(SavedCachedRendering);
  // glDeleteLists works on the current context, hence the need for MakeCurrent to succeed first.
  // While FirstList is still true no list has been generated and there is nothing to delete.
  if (DisplayList != 0 && !FirstList) {
    if (TwyOpenGLWindowComponentA* view = View(); view && view->MakeCurrent()) glDeleteLists(DisplayList, 1);
  }
}

// ---- The linked model node

TFeatureTreeItem* TIFeatureForm::LinkedModelItem() const {
  if (!IFacetModelFeatureForm_SAVELINK || !FAssemblyForm) return nullptr;
  // The link is compared, never followed, until the node is found in the
  // document: a node deleted since leaves a stale pointer here.
  for (int32_t i = 0;; ++i) {
    // Each call walks the document from index 0 until GetItemByIndex gives null, so the cost grows
    // with the tree. Callers that need the item more than once should keep it in a local.
    TFeatureTreeItem* item = FAssemblyForm->GetItemByIndex(i);
    if (!item) return nullptr;
    if (item->GetData() == IFacetModelFeatureForm_SAVELINK) return item;
  }
}

TSysModel* TIFeatureForm::LinkedModel() const {
  TFeatureTreeItem* item = LinkedModelItem();
  return item ? FAssemblyForm->GetItemModel(item) : nullptr;
}

void TIFeatureForm::LinkModelNode(TFeatureTreeItem* node) {
  // The old node must drop this form's item before the link is overwritten, since the link is the
  // only way to find that node again. A node that has left the document is not found and is
  // skipped.
  if (TFeatureTreeItem* old = LinkedModelItem(); old && FTreeItem)
    if (IFeatureInterface* f = GetItemFeatureInterface(old)) f->RemoveDependant(FTreeItem);
  IFacetModelFeatureForm_SAVELINK = nullptr;
  IFeatureInterface* f = GetItemFeatureInterface(node);
  // A node without a feature interface leaves the form unlinked, because the link was cleared just
  // before. The old link is not kept as a fallback.
  if (!f) return;
  IFacetModelFeatureForm_SAVELINK = node->GetData();
  if (FTreeItem) f->AddDependant(FTreeItem);
}

// The caller owns the copy. It is a snapshot, so later changes to the node's model reach it only
// when a new copy is taken, as BindSelectionHandler and a hidden form's BeginRebuild do.
std::unique_ptr<TSysModel> TIFeatureForm::CopyOfLinkedModel() const {
  TSysModel* model = LinkedModel();
  if (!model) return nullptr;
  auto copy = std::make_unique<TSysModel>();
  copy->Assign(*model);
  return copy;
}

// ---- Binding the selection handler box

void TIFeatureForm::BindSelectionHandler(bool showToolbar) {
  ISelectionHandlerBox* handler = SelectionHandler();
  if (!handler) return;
  SelectionModel = CopyOfLinkedModel();
  handler->SetSelectionDocument(FAssemblyForm);
  // The box gets two models: the node's own as the input and the private copy as the output. The
  // box holds the copy by raw pointer while SelectionModel owns it, so the copy must outlive the
  // binding.
  handler->SetSelectionIModel(LinkedModel());
  handler->SetSelectionOModel(SelectionModel.get());
  handler->ClearInteractiveSelection();
  // Without a model there is nothing to mark; a failed replay keeps its
  // reason in the box.
  if (SelectionModel) handler->RebuildSelection();
  // The setting is saved once per binding. If it was on, the first bind saves "on" and switches it
  // off; a second bind without this guard would save "off", and the release would then leave the
  // view's caching off for good.
  if (!FRenderingSuspended) {
    SuspendCachedRendering(SavedCachedRendering);
    FRenderingSuspended = true;
  }
  SetSelectionToolbarVisible(showToolbar);
}

void TIFeatureForm::ReleaseSelectionHandler() {
  ISelectionHandlerBox* handler = SelectionHandler();
  if (!handler) return;
  // The box keeps no pointer to the copy that goes.
  handler->SetSelectionOModel(nullptr);
  SelectionModel.reset();
  if (FRenderingSuspended) {
    RestoreCachedRendering(SavedCachedRendering);
    FRenderingSuspended = false;
  }
  SetSelectionToolbarVisible(false);
}

void TIFeatureForm::FormShow() {
  TExtFeatureForm::FormShow();
  BindSelectionHandler(/*showToolbar=*/true);
}

void TIFeatureForm::FormHide() {
  TExtFeatureForm::FormHide();
  ReleaseSelectionHandler();
}

// ---- OK, Apply, Cancel

void TIFeatureForm::AcceptForm() { BtnOK->click(); }

void TIFeatureForm::CancelForm() { BtnCancel->click(); }

void TIFeatureForm::BtnOKClick() {
  ISelectionHandlerBox* handler = SelectionHandler();
  // Rebuilds only when there is something to do: Apply is still enabled or the box reports an
  // outdated selection. With neither, OK just hides the form.
  if (BtnApply->isEnabled() || (handler && handler->SelectionOutDated())) Rebuild();
  hide();
}

void TIFeatureForm::BtnApplyClick() {
  SetState(rsRebuilding);
  Rebuild();
  // A failed rebuild stays what it is: it is not reported as built.
  if (GetRebuildSucceeded()) SetState(rsBuilt);
  Redraw();
}

void TIFeatureForm::BtnCancelClick() { hide(); }

// ---- Rebuild bracket

void TIFeatureForm::BeginRebuild(uint8_t mode) {
  TExtFeatureForm::BeginRebuild(mode);
  ISelectionHandlerBox* handler = SelectionHandler();
  // A form without a box returns before the model test below, so its Rebuild has to check for a
  // missing model itself, as the flatness measure does.
  if (!handler) return;
  TSysModel* model = LinkedModel();
  // The box lets go of the copy before a hidden form frees it. The exception leaves before any
  // selection is replayed, and a visible form keeps its copy for display.
  if (!model) {
    handler->SetSelectionOModel(nullptr);
    if (!isVisible()) SelectionModel.reset();
    throw EInspectionModel("model is nil");
  }
  // A hidden form takes a fresh copy for each rebuild and so works on the node's present model. A
  // visible form keeps the copy it already shows, because the box and the drawing are using it.
  if (!isVisible() || !SelectionModel) SelectionModel = CopyOfLinkedModel();
  handler->SetSelectionDocument(FAssemblyForm);
  handler->SetSelectionIModel(model);
  handler->SetSelectionOModel(SelectionModel.get());
  handler->ClearInteractiveSelection();
  handler->RebuildSelection();
}

void TIFeatureForm::EndRebuild(uint8_t mode) {
  TExtFeatureForm::EndRebuild(mode);
  // While the form is visible the copy belongs to the display and is released by FormHide. Only
  // the temporary copy of a hidden form goes here, after the box has dropped its pointer.
  if (isVisible()) return;
  if (ISelectionHandlerBox* handler = SelectionHandler()) handler->SetSelectionOModel(nullptr);
  SelectionModel.reset();
}

// ---- Drawing and input

void TIFeatureForm::OpenGLDraw(int32_t mode) {
  if (!isVisible()) return;
  if (ISelectionHandlerBox* handler = SelectionHandler()) handler->DrawSelection(mode != 0);
}

bool TIFeatureForm::PickVisible() const { return FVisibleItem && FVisibleItem->Checked; }

void TIFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TExtFeatureForm::MouseDown(button, shift, x, y);
  if (ISelectionHandlerBox* handler = SelectionHandler()) {
    handler->SelectionMouseDown(button, shift, x, y);
    return;
  }
  // The shift set must be exactly the left button: with Ctrl or a second button held as well, no
  // drag starts. The stored position is the starting point for the first BillboardDragStep.
  if (button == mbLeft && shift == TShiftState{ssLeft}) {
    LastMouseX = x;
    LastMouseY = y;
    Dragging = true;
  }
}

bool TIFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  if (ISelectionHandlerBox* handler = SelectionHandler()) {
    handler->SelectionMouseMove(shift, x, y);
    return false;
  }
  // Only a press on the label drags it: a mouse merely passing over the
  // view leaves it where it is.
  if (!Dragging || shift != TShiftState{ssLeft}) return false;
  const auto location = static_cast<TBillboardLocation>(RadioGroupBillboardLocation->GetItemIndex());
  if (BillboardDragStep(location, x, y, LastMouseX, LastMouseY, OffsetX_SAVE, OffsetY_SAVE, ScreenCoordX_SAVE,
                        ScreenCoordY_SAVE))
    Redraw();
  return false;
}

void TIFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TExtFeatureForm::MouseUp(button, shift, x, y);
  if (ISelectionHandlerBox* handler = SelectionHandler()) {
    handler->SelectionMouseUp(button, shift, x, y);
    return;
  }
  // The release of any button ends the drag, not only that of the left one.
  Dragging = false;
  Redraw();
}

TwyOpenGLWindowComponentA* TIFeatureForm::View() const {
  // A dynamic_cast of a null pointer gives null, so a missing document and one of another type
  // both end in a null view.
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  return document ? document->GetView() : nullptr;
}

void TIFeatureForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TIFeatureForm::DrawBillboard(const TVector3f& anchor) {
  if (!ChBoxDisplayBillboard->isChecked()) return;
  TwyOpenGLWindowComponentA* view = View();
  if (!view) return;
  if (ListValid) {
    glCallList(DisplayList);
    return;
  }
  if (!FirstList) glDeleteLists(DisplayList, 1);
  FirstList = false;
  ListValid = true;
  DisplayList = glGenLists(1);
  // Measures again now that a view is known to exist. Text entered while there was none left both
  // sizes at 0, and the layout below depends on them.
  MemoDisplayChange();

  // Layout in window pixels, y upwards.
  const float width = static_cast<float>(TextWidthMax + 5);
  const float height = static_cast<float>(TextHeightTotal);
  const TVector3f w = Project(*view, anchor);
  TVector3f corner = w;
  TBillboardSnap snap = bsNone;
  if (RadioGroupBillboardLocation->GetItemIndex() == blFixed) {
    // The first "Fixed" draw only records where the anchor projects to, and the label stays at the
    // anchor this once. Later draws take the stored pixels and snap them against the view's size.
    if (ScreenCoordX_SAVE == kBillboardNotPlaced) {
      ScreenCoordX_SAVE = static_cast<int32_t>(std::nearbyint(w.X));
      ScreenCoordY_SAVE = static_cast<int32_t>(std::nearbyint(w.Y));
    } else {
      const TBillboardCorner c = SnapFixedCorner(ScreenCoordX_SAVE, ScreenCoordY_SAVE, TextWidthMax, TextHeightTotal,
                                                 view->GetViewWidth(), view->GetViewHeight());
      corner = MakeVector3f(static_cast<float>(c.X), static_cast<float>(c.Y), kFixedLabelDepth);
      snap = c.Snap;
    }
  } else {
    // The offsets are pixels added after projection, so the label keeps its distance from the
    // anchor on the screen however the view is turned or zoomed. Z stays that of the anchor.
    corner.X += static_cast<float>(OffsetX_SAVE);
    corner.Y += static_cast<float>(OffsetY_SAVE);
  }
  GLdouble m[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, m);
  // Rows 0 and 1 of the rotation: the screen's axes in model coordinates.
  TVector3f right =
      VectorNormalize3f(MakeVector3f(static_cast<float>(m[0]), static_cast<float>(m[4]), static_cast<float>(m[8])));
  TVector3f up =
      VectorNormalize3f(MakeVector3f(static_cast<float>(m[1]), static_cast<float>(m[5]), static_cast<float>(m[9])));
  const TVector3f lower = Unproject(*view, corner);
  const TVector3f upper = Unproject(*view, MakeVector3f(corner.X + width, corner.Y + height, corner.Z));
  const TVector3f textOrigin = Unproject(*view, MakeVector3f(corner.X + 5, corner.Y + 2.5f, corner.Z));
  // Both ends have the same window depth, so the diagonal lies parallel to the screen. Its dot
  // products with the two unit axes are the box's width and height in model units, and scaling the
  // axes by them gives the edges.
  const TVector3f diagonal = VectorSub3f(upper, lower);
  right = VectorScale3f(right, VectorDot3f(right, diagonal));
  up = VectorScale3f(up, VectorDot3f(up, diagonal));
  TBillboardBox& box = FLastBillboard;
  box.Drawn = true;
  box.Anchor = anchor;
  box.Snap = snap;
  box.Corners[0] = lower;
  box.Corners[1] = VectorAdd3f(lower, right);
  box.Corners[2] = VectorAdd3f(box.Corners[1], up);
  box.Corners[3] = VectorAdd3f(lower, up);

  // The box, white, in front of everything.
  glDisable(GL_LIGHTING);
  glDepthRange(0, 0.01);
  glColor4ub(255, 255, 255, 255);
  const bool withBox = ChBoxBillboardRenderBox->isChecked();
  glNewList(DisplayList, GL_COMPILE);
  if (withBox) {
    glBegin(GL_TRIANGLES);
    // Two triangles that share the diagonal from lower left to upper right.
    for (int i : {0, 1, 2, 0, 2, 3}) Vertex(box.Corners[i]);
    glEnd();
  }
  glEndList();
  glCallList(DisplayList);
  const bool marked = (FTreeItem && FTreeItem->GetSelected()) || HighLight_SAVE != hlt_none;
  const TInspectionColour frame = InspectionOutlineColour(marked);
  const auto frameColour = [&frame] { glColor4ub(frame.R, frame.G, frame.B, 255); };
  if (withBox) {
    frameColour();
    // A narrower depth range than the fill's 0.01 puts the frame in front of the white box instead
    // of fighting with it for the same depth.
    glDepthRange(0, 0.0001);
    glDisable(GL_LINE_STIPPLE);
    glLineWidth(1);
    glBegin(GL_LINE_LOOP);
    for (const TVector3f& c : box.Corners) Vertex(c);
    glEnd();
  }

  // The lines from the last (at the bottom) up to the first.
  glColor4ub(0, 0, 0, 0);
  const std::vector<std::string> lines = MemoLines(*MemoDisplay);
  const size_t count = lines.size();
  for (size_t m = 0; m < count; ++m) {
    // Divides the height evenly from the bottom: with three lines the shares are 0, 1/3 and 2/3,
    // and share 0 takes the last memo line.
    const float share = static_cast<float>(m) / static_cast<float>(count);
    DrawText3D(VectorAdd3f(textOrigin, VectorScale3f(up, share)), lines[count - 1 - m]);
  }
  glDepthRange(0, 1);
  frameColour();

  if (ChBoxBillboardRenderLines->isChecked()) {
    box.LeaderEdge = BillboardLeaderEdge(snap, anchor, box.Corners);
    const TVector3f from = BillboardEdgeMiddle(box.LeaderEdge, box.Corners);
    glEnable(GL_LINE_STIPPLE);
    glEnable(GL_DEPTH_TEST);
    // The leader is drawn twice. This stippled pass is squeezed into the front tenth of the depth
    // range (depth 0.5 becomes 0.05) and so shows through the models; the second, solid pass uses
    // the full range and is hidden behind them. The line thus looks dashed where a model covers
    // it.
    glDepthRange(0, 0.1);
    glBegin(GL_LINES);
    Vertex(anchor);
    Vertex(from);
    glEnd();
    glDisable(GL_LINE_STIPPLE);
    glDepthRange(0, 1);
    glBegin(GL_LINES);
    Vertex(anchor);
    Vertex(from);
    glEnd();
  }
  glEnable(GL_LIGHTING);
}

// ---- Display controls

void TIFeatureForm::BtnResetMemoDisplayClick() {
  // Both edits raise textChanged, which brings the label's measurements up to date. Without a tree
  // item the memo stays empty.
  MemoDisplay->clear();
  if (FTreeItem) MemoDisplay->appendPlainText(QString::fromStdString(FTreeItem->GetText()));
}

void TIFeatureForm::MemoDisplayChange() {
  TextHeightTotal = 0;
  TextWidthMax = 0;
  TwyOpenGLWindowComponentA* view = View();
  if (!view) return;
  for (const std::string& line : MemoLines(*MemoDisplay)) {
    int32_t w = 0, h = 0;
    GetTextExtentInt(line, *view, w, h);
    TextHeightTotal += h + 5;
    TextWidthMax = std::max(TextWidthMax, w);
  }
}

void TIFeatureForm::ChBoxDisplayBillboardClick() { GroupBoxBillboard->setEnabled(ChBoxDisplayBillboard->isChecked()); }

void TIFeatureForm::RadioGroupBillboardLocationClick() {
  // "Reset" is a command and not a lasting choice: the group goes straight back to "Dynamic".
  // Should that change raise the signal again, this test ends the nested call.
  if (RadioGroupBillboardLocation->GetItemIndex() != blReset) return;
  RadioGroupBillboardLocation->SetItemIndex(blDynamic);
  OffsetX_SAVE = OffsetY_SAVE = 0;
  // Clearing the stored position makes the next "Fixed" draw start from the anchor again.
  ScreenCoordX_SAVE = ScreenCoordY_SAVE = kBillboardNotPlaced;
}

void TIFeatureForm::ChBoxDisplayScreenClick() {
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  if (TKVXBackground* background = document ? document->GetBackground() : nullptr) background->ClearTexts();
}

void TIFeatureForm::DrawSelectionModel(TSysModel* model) {
  TSysModel* drawn = model ? model : SelectionModel.get();
  if (!drawn) return;
  GLdouble m[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, m);
  // The eye looks along -z of the eye space: that axis in model coordinates.
  const TVector3f view =
      VectorNormalize3f(MakeVector3f(-static_cast<float>(m[2]), -static_cast<float>(m[6]), -static_cast<float>(m[10])));
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  // Wireframe needs a document with a shell whose shaded button is up; without either the model is
  // drawn shaded.
  const bool wireframe = document && document->Shell && !document->Shell->ShadedDown();
  DrawSysModel(drawn, view, 0, wireframe, 1, nullptr, /*Lighting=*/true, 1.0f);
}
