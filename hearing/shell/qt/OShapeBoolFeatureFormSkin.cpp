// The shape boolean form's panels of the hearing-shell and Kestrel
// editions: the compact transducer-exit panel, the "Finalize" panel that
// drives the ID tag (its text, inside or outside the shell, side and
// offsets) and the volume-control panel; and the hand-over of the ID tag to
// the skin's ID-tag and text-logo forms.

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include "editing/FeatureMatrixUnit.h"
#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/DocumentViewHooks.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/shell/HearingShellSkinUnit.h"
#include "hearing/shell/qt/OIDTagFeatureFormUnit.h"
#include "hearing/shell/qt/OShapeBoolFeatureFormUnit.h"
#include "hearing/shell/qt/OTextLogoFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/qt/RadioGroupQt.h"
#include "view/qt/ValueEdits.h"

namespace {

constexpr uint8_t kOShapeBoolSkinShellEdition = 1;
constexpr uint8_t kOShapeBoolSkinKestrelEdition = 15;

// The range is set before the position because QSlider clamps a value to its current range. With
// Qt's default of 0 to 99 still in force, a negative start would become 0.
QSlider* OShapeBoolSkinBar(QWidget* parent, const char* name, int min, int max, int position) {
  auto* bar = new QSlider(Qt::Horizontal, parent);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setRange(min, max);
  bar->setValue(position);
  return bar;
}

// The panel starts hidden, and SetupSkinPanels shows it when the form stands for the matching
// step. The parent owns it, so nothing has to delete it.
QGroupBox* OShapeBoolSkinPanel(QWidget* parent, const char* name, const char* title) {
  auto* panel = new QGroupBox(QString::fromLatin1(title), parent);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setAutoFillBackground(true);
  panel->hide();
  return panel;
}

}  // namespace

// Made by the constructor (OShapeBoolFeatureFormUnit.cpp) through this.
void OShapeBoolBuildSkinPanels(TOShapeBoolFeatureForm& f);

// Builds all four panels in every edition, so the panel and control pointers can be used elsewhere
// without null tests. The buttons get no handler here; the constructor connects them afterwards
// and so has to call this first.
void OShapeBoolBuildSkinPanels(TOShapeBoolFeatureForm& f) {
  {
    QGroupBox* p = OShapeBoolSkinPanel(&f, "PanelEKSkin", "Settings");
    f.PanelEKSkin = p;
    auto* g = new QGridLayout(p);
    f.ChBoxEKSkinFilledTip = NewCheckBox(p, "ChBoxEKSkinFilledTip", "Fill tip", false);
    g->addWidget(f.ChBoxEKSkinFilledTip, 0, 0, 1, 2);
    // Same range and start as TBTransparency, so that positions pass between the two sliders
    // without scaling.
    f.TBEKSkinTransparency = OShapeBoolSkinBar(p, "TBEKSkinTransparency", 0, 10, 5);
    g->addWidget(new QLabel(QStringLiteral("Transparency"), p), 1, 0);
    g->addWidget(f.TBEKSkinTransparency, 1, 1);
    f.BtnEKSkinAdvanced = NewButton(p, "BtnEKSkinAdvanced", "Advanced", nullptr);
    g->addWidget(f.BtnEKSkinAdvanced, 2, 1);
    f.BtnHelp2 = NewButton(p, "BtnHelp2", "?", nullptr);
    g->addWidget(f.BtnHelp2, 2, 0);
  }
  {
    QGroupBox* p = OShapeBoolSkinPanel(&f, "PanelEKSkinSticker", "Settings");
    f.PanelEKSkinSticker = p;
    auto* g = new QGridLayout(p);
    f.LabelIDTag = new QLabel(QStringLiteral("ID Tag"), p);
    f.LabelIDTag->setObjectName(QStringLiteral("LabelIDTag"));
    f.EditIDTag = new QLineEdit(p);
    f.EditIDTag->setObjectName(QStringLiteral("EditIDTag"));
    g->addWidget(f.LabelIDTag, 0, 0);
    g->addWidget(f.EditIDTag, 0, 1, 1, 3);
    f.ChBoxInsideShell = NewCheckBox(p, "ChBoxInsideShell", "Inside Shell", false);
    g->addWidget(f.ChBoxInsideShell, 1, 0, 1, 4);
    f.CheckBoxFront = NewCheckBox(p, "CheckBoxFront", "Front", false);
    f.CheckBoxRear = NewCheckBox(p, "CheckBoxRear", "Rear", false);
    f.CheckBoxLeft = NewCheckBox(p, "CheckBoxLeft", "Left", false);
    f.CheckBoxRight = NewCheckBox(p, "CheckBoxRight", "Right", false);
    int column = 0;
    // The columns follow the items of RadioGroupPlacement: front 0, rear 1, left 2, right 3.
    // SideBoxClicked and SetupSkinPanels use the same order to turn a box into a placement index.
    for (QCheckBox* c : {f.CheckBoxFront, f.CheckBoxRear, f.CheckBoxLeft, f.CheckBoxRight})
      g->addWidget(c, 2, column++);
    // The position goes unscaled into EditStickerOffsetX, so the offset moves in whole steps from
    // -25 to 25.
    f.TrackBarXOffset = OShapeBoolSkinBar(p, "TrackBarXOffset", -25, 25, 0);
    g->addWidget(new QLabel(QStringLiteral("Offset"), p), 3, 0);
    g->addWidget(f.TrackBarXOffset, 3, 1, 1, 3);
    // PassIDTag adds 3 to the position, so 0 to 4 stand for heights of 3 to 7 and the start
    // position 2 means 5.
    f.TrackBarTextHeight = OShapeBoolSkinBar(p, "TrackBarTextHeight", 0, 4, 2);
    g->addWidget(new QLabel(QStringLiteral("Text height"), p), 4, 0);
    g->addWidget(f.TrackBarTextHeight, 4, 1, 1, 3);
    f.TBEKSkinTransparency2 = OShapeBoolSkinBar(p, "TBEKSkinTransparency2", 0, 10, 5);
    g->addWidget(new QLabel(QStringLiteral("Transparency"), p), 5, 0);
    g->addWidget(f.TBEKSkinTransparency2, 5, 1, 1, 3);
    f.ButtonStickerAdvanced = NewButton(p, "ButtonStickerAdvanced", "Advanced", nullptr);
    g->addWidget(f.ButtonStickerAdvanced, 6, 3);
  }
  {
    QGroupBox* p = OShapeBoolSkinPanel(&f, "PanelEKSkinVolumeControl", "Settings");
    f.PanelEKSkinVolumeControl = p;
    auto* g = new QVBoxLayout(p);
    g->addWidget(new QLabel(QStringLiteral("Place the volume control"), p));
    f.ChBoxVolumeControlFixedAngle = NewCheckBox(p, "ChBoxVolumeControlFixedAngle", "Fixed Angle", false);
    // A child hidden explicitly stays hidden when Qt shows its parent, so the box does not appear
    // with the panel.
    f.ChBoxVolumeControlFixedAngle->hide();
    g->addWidget(f.ChBoxVolumeControlFixedAngle);
    f.BtnOstravaVolumeControClear = NewButton(p, "BtnOstravaVolumeControClear", "Clear", nullptr);
    g->addWidget(f.BtnOstravaVolumeControClear);
  }
  {
    QGroupBox* p = OShapeBoolSkinPanel(&f, "PanelKestrelSkin", "Transducer Exit");
    f.PanelKestrelSkin = p;
    auto* g = new QVBoxLayout(p);
    f.BtnKestrelClear = NewButton(p, "BtnKestrelClear", "&Clear", nullptr);
    g->addWidget(f.BtnKestrelClear);
    f.BtnKestrelHelp = NewButton(p, "BtnKestrelHelp", "?", nullptr);
    g->addWidget(f.BtnKestrelHelp);
  }
}

// Runs at each paint, so the Advanced button follows the shell's SuperUserDown state without a
// signal for it. In other editions the button is left as it is.
void TOShapeBoolFeatureForm::FormPaint() {
  if (GlobalMordanaProperty().Edition != kOShapeBoolSkinShellEdition) return;
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  ButtonStickerAdvanced->setEnabled(document && document->Shell && document->Shell->SuperUserDown());
}

void TOShapeBoolFeatureForm::paintEvent(QPaintEvent* event) {
  FormPaint();
  TOFeatureForm::paintEvent(event);
}

// Compares the tree item itself, not its text, with the item the skin knows under this node name.
// It is false in other editions, before the form has a tree item, and where the document has no
// such skin.
bool TOShapeBoolFeatureForm::IsSkinStep(const char* nodeName) const {
  if (GlobalMordanaProperty().Edition != kOShapeBoolSkinShellEdition || !FTreeItem) return false;
  const IHearingShellSkin* skin = FindHearingShellSkin(FAssemblyForm);
  return skin && skin->NamedItem(nodeName) == FTreeItem;
}

// Copies the placement from one of the two volume-control steps to the other, whichever of them
// this form is. A hidden form stops at the first test, so a call on the hidden partner cannot send
// the placement back.
void TOShapeBoolFeatureForm::HandOverVolumeControl() {
  if (!isVisible() || IsSkinStep(kTransducerExitNode)) return;
  const bool first = IsSkinStep(kVolumeControlNode);
  if (!first && !IsSkinStep(kVolumeControlShellNode)) return;
  const IHearingShellSkin* skin = FindHearingShellSkin(FAssemblyForm);
  // The target is the opposite node: the first step looks up the shell step, and the shell step
  // looks up the first.
  TFeatureTreeItem* item = skin ? skin->NamedItem(first ? kVolumeControlShellNode : kVolumeControlNode) : nullptr;
  auto* other = item ? dynamic_cast<TOShapeBoolFeatureForm*>(item->GetData()) : nullptr;
  const TssaClosestSelection* c = FOperation.ControlPoint();
  if (!other || other == this || !c) return;
  // The other step's control point is stored, not applied: its rebuild
  // replays it on its own input.
  other->FOperation.SetControlPointRay(c->Point, c->Direction);
  other->FOperation.VolumeControl = FOperation.VolumeControl;
  // The grab belongs to the mouse drag on this form; copied as it is, the other form would seem to
  // be in the middle of a drag.
  other->FOperation.VolumeControl.Grab = TVolumeControlPlacement::vgNone;
  other->StoreVolumeControlPoints();
  other->Rebuild();
}

// Makes the four boxes act as one choice that can also be empty. Clicking Left (2) unchecks 0, 1
// and 3 and sets the placement to 2; clicking it again sets -1, no side. setChecked does not emit
// clicked, so the loop does not call back in here.
void TOShapeBoolFeatureForm::SideBoxClicked(int32_t side, bool checked) {
  QCheckBox* boxes[4] = {CheckBoxFront, CheckBoxRear, CheckBoxLeft, CheckBoxRight};
  for (int32_t i = 0; i < 4; ++i)
    if (i != side) boxes[i]->setChecked(false);
  RadioGroupPlacement->SetItemIndex(checked ? side : -1);
  UpdateInsideTagMarker();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

bool TOShapeBoolFeatureForm::UpdateInsideTagMarker() {
  // Dropped first, so that a missing base transform leaves no ray from an earlier side or offset
  // to be drawn or used for the logo.
  FHasInsideRay = false;
  TFeatureTreeItem* base = StickerBaseItem();
  auto* matrix = base ? dynamic_cast<const IFeatureMatrix*>(base->GetData()) : nullptr;
  if (!matrix) return false;
  TMatrix4x4f m{};
  matrix->GetMatrix(m);
  FHasInsideRay = OShapeBoolInsideTagRay(
      m, RadioGroupPlacement->GetItemIndex(), static_cast<float>(EditStickerOffsetX->GetValue()),
      static_cast<float>(EditStickerOffsetY->GetValue()), FInsideOrigin, FInsideDirection, FInsideUp);
  return FHasInsideRay;
}

// Works in two depths. While the user types, withSelection is false and only the texts are passed
// on. Rebuild passes true, which also places the logo on the shell and confirms both forms.
void TOShapeBoolFeatureForm::PassIDTag(bool withSelection) {
  const IHearingShellSkin* skin = FindHearingShellSkin(FAssemblyForm);
  TFeatureTreeItem* tagItem = skin ? skin->NamedItem(kIDTagNode) : nullptr;
  TFeatureTreeItem* logoItem = skin ? skin->NamedItem(kTextLogoNode) : nullptr;
  auto* tag = tagItem ? dynamic_cast<TOIDTagFeatureForm*>(tagItem->GetData()) : nullptr;
  auto* logo = logoItem ? dynamic_cast<TOTextLogoFeatureForm*>(logoItem->GetData()) : nullptr;
  // The text is shared out between two forms, so nothing is changed unless both are there.
  if (!tag || !logo) return;
  const QString text = EditIDTag->text();
  const bool inside = ChBoxInsideShell->isChecked();
  if (withSelection) {
    logo->Selection().ClearSelections();
    // Rebuild calls this before its cycle starts, so the ray is tested against the output the form
    // already has. Without an output or a ray the logo is left with no selection.
    if (inside && UpdateInsideTagMarker() && GetOutputModel()) {
      TvoSelectionComponentA& s = logo->Selection();
      s.IModel = nullptr;
      s.OModel = GetOutputModel();
      TssaSelectionPtr* op = s.MarkClosest(/*Unselect=*/true, FInsideOrigin, FInsideDirection, ssaef_Facets);
      auto* c = op ? op->DataAs<TssaClosestSelection>() : nullptr;
      if (c && c->Found && c->HitFacet) {
        // Builds a right-angled frame on the facet: x is up × n, and B is n × x, which is the up
        // direction laid into the facet's plane. With n = (0,0,1) and up = (0,1,0), A becomes
        // (1,0,0) and B (0,1,0).
        const TVector3f n = VectorNormalize3f(c->HitFacet->Normal);
        const TVector3f x = VectorNormalize3f(VectorCross3f(FInsideUp, n));
        logo->A = x;
        logo->B = VectorNormalize3f(VectorCross3f(n, x));
        // The facet belongs to this rebuild's output.
        c->HitFacet = nullptr;
      } else if (op) {
        // A pick that hit no facet is taken off again, so that the logo form does not keep an
        // entry without a place.
        s.DeleteLast();
      }
      // The output was lent for the pick alone; the logo's selection must not keep a pointer to a
      // model that this form rebuilds.
      s.OModel = nullptr;
    }
  }
  // One of the two forms gets the text and the other an empty one, so the tag does not appear
  // twice. SetupSkinPanels relies on this when it reads the text back.
  tag->EditText->setText(inside ? QString() : text);
  logo->EditText->setText(inside ? text : QString());
  if (!withSelection) return;
  tag->BtnOKClick();
  logo->BtnOKClick();
  // The height is set after the first confirmation and takes effect with the second.
  logo->PBNumEditTextMaxHeight->SetValue(TrackBarTextHeight->value() + 3);
  logo->BtnOKClick();
  // Cleared last: if a confirmation above throws, the change still counts as pending and the next
  // visible rebuild passes it on again.
  FIDTagChanged = false;
}

// Chooses the form's face each time it is shown, since the same class serves several steps of the
// tree. The choice rests on the step's node, the edition and the user level, not on the type in
// the combo box.
void TOShapeBoolFeatureForm::SetupSkinPanels() {
  const bool normalUser = GlobalMordanaProperty().UserLevel == 0;
  // A step's panel is the form's face: the tab control stays hidden.
  const auto face = [&](QWidget* panel, bool shown) {
    if (!shown) {
      panel->hide();
      return;
    }
    TC1->hide();
    panel->adjustSize();
    ShowPanel(panel);
  };
  const bool exit = IsSkinStep(kTransducerExitNode);
  face(PanelEKSkin, exit);
  if (exit && FAssemblyForm)
    setWindowTitle(QString::fromStdString(FAssemblyForm->Text("Ostrava_TransducerExit_Caption", "Transducer Exit")));
  if (exit) GiveHelpButtonGlyph(BtnHelp2, GetHelpImageSmall(0));
  const bool finalize = IsSkinStep(kFinalizeNode);
  face(PanelEKSkinSticker, finalize);
  if (finalize) {
    setWindowTitle(QStringLiteral("Finalize"));
    const IHearingShellSkin* skin = FindHearingShellSkin(FAssemblyForm);
    TFeatureTreeItem* tagItem = skin ? skin->NamedItem(kIDTagNode) : nullptr;
    TFeatureTreeItem* logoItem = skin ? skin->NamedItem(kTextLogoNode) : nullptr;
    auto* tag = tagItem ? dynamic_cast<TOIDTagFeatureForm*>(tagItem->GetData()) : nullptr;
    auto* logo = logoItem ? dynamic_cast<TOTextLogoFeatureForm*>(logoItem->GetData()) : nullptr;
    QSignalBlocker quiet(EditIDTag);
    // The tag's text goes first and the logo's is the fallback, because PassIDTag fills one of
    // them and empties the other.
    if (tag && !tag->EditText->text().isEmpty())
      EditIDTag->setText(tag->EditText->text());
    else if (logo)
      EditIDTag->setText(logo->EditText->text());
    QCheckBox* boxes[4] = {CheckBoxFront, CheckBoxRear, CheckBoxLeft, CheckBoxRight};
    // A placement of -1 matches no box and so clears all four. setChecked emits no clicked signal,
    // so filling the boxes does not run SideBoxClicked.
    for (int32_t i = 0; i < 4; ++i) boxes[i]->setChecked(RadioGroupPlacement->GetItemIndex() == i);
  }
  const bool volume = IsSkinStep(kVolumeControlNode) || IsSkinStep(kVolumeControlShellNode);
  face(PanelEKSkinVolumeControl, volume);
  if (volume) {
    // With no control point there is nothing the saved tilt and slide could belong to, so the next
    // placement starts from zero.
    if (!FOperation.ControlPoint()) {
      ptTiltingX_SAVE = ptTiltingY_SAVE = ptTiltingZ_SAVE = 0;
      ptSlideX_SAVE = ptSlideY_SAVE = ptSlideZ_SAVE = 0;
    }
    if (FAssemblyForm)
      setWindowTitle(QString::fromStdString(FAssemblyForm->Text("Ostrava_VolumeControl_Caption", "Volume Control")));
  }
  const bool kestrel = GlobalMordanaProperty().Edition == kOShapeBoolSkinKestrelEdition;
  // The panel is for user level 0; other levels keep the tabs in this edition but still get the
  // caption below.
  face(PanelKestrelSkin, kestrel && normalUser);
  if (kestrel) setWindowTitle(QStringLiteral("Transducer Exit"));
  // Repeats the conditions under which a panel was shown above. A new panel has to be added here
  // as well, or the tabs would appear together with it.
  if (!(exit || finalize || volume || (kestrel && normalUser))) TC1->show();
}
