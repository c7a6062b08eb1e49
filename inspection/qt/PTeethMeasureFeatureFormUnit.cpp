/*
 * Measures tooth widths and the length of a curve clicked on the models, and sums them with a sign
 * chosen per row. Clicks arrive as pick rays and become control points on a merged pick model.
 * Once a curve is stored through them, the same clicks grab points to drag instead. The tube and
 * its length are made only when the view next draws, and that draw then refreshes the labels.
 * Tooth widths and end points are read from the linked teeth setup form each time they are needed.
 * The control points and their grab flags are parallel lists and must grow and shrink together.
 */
#include "inspection/qt/PTeethMeasureFeatureFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "geometry/ImageHelpersUnit.h"
#include "inspection/qt/PTeethExtraFormUnit.h"
#include "inspection/qt/PTeethSetupFeatureFormUnit.h"
#include "inspection/voTeethSetupComponentA.h"
#include "meshops/qeCreateSplineCylinderComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/search/SysSearchCubes.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Color.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TPTeethMeasureFeatureForm);

namespace {

// The arch curve: open, radius 0.2, sampled every 0.25, drag parameter 0,
// drag scale 0.1, point size 0.5, no round ends, precision 0.01.
constexpr float kTeethArchRadius = 0.2f;
constexpr float kTeethArchParameter = 0.25f;

// Projects p onto the ray's line and returns the squared length of what is left, so limits
// compared with it must be squared too. The direction must have unit length, or t is scaled
// wrongly. With the origin at zero, direction (1,0,0) and p (3,4,0), t is 3, the rest is (0,4,0)
// and the result is 16. t is not clamped, so points behind the origin count as well.
float TeethMeasureSquaredDistanceToRay(const TVector3f& p, const TVector3f& origin, const TVector3f& direction) {
  const double vx = double(p.X) - origin.X, vy = double(p.Y) - origin.Y, vz = double(p.Z) - origin.Z;
  const double t = vx * direction.X + vy * direction.Y + vz * direction.Z;
  const double dx = vx - t * direction.X, dy = vy - t * direction.Y, dz = vz - t * direction.Z;
  return static_cast<float>(dx * dx + dy * dy + dz * dz);
}

// A null colour clears the style sheet, which gives the label back its normal colours, including
// the greyed look when it is disabled.
void TeethMeasureLabelColour(QLabel* label, const char* colour) {
  label->setStyleSheet(colour ? QStringLiteral("color: %1").arg(QLatin1String(colour)) : QString());
}

// The vertices the tube was last built through; the tube component only
// borrows them.
struct TTeethTubePoints {
  // EnsureTube declares this list before the tube component, so it is destroyed after it and the
  // borrowed vertices outlive their user.
  TObjectListOf<TSysVertex> Points{true};
};

}  // namespace

// Builds all widgets and sets their starting states first and connects the signals last, so no
// handler runs while label or button pointers are still unset.
TPTeethMeasureFeatureForm::TPTeethMeasureFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TPFeatureForm(owner, creator, window),
      FPickModel(std::make_unique<TSysModel>()),
      FTubeModel(std::make_unique<TSysModel>()),
      voscControlPoints(std::make_unique<TvoSelectionComponentA>()),
      voscSpline(std::make_unique<TvoSelectionComponentA>()) {
  setWindowTitle(QStringLiteral("Teeth measure"));
  TC1->setTabText(0, QStringLiteral("Width/Space"));
  if (TC1->count() > 1) TC1->setTabText(1, QStringLiteral("Advanced"));

  // Width/Space
  auto* page = new QVBoxLayout(PanelSettings);
  auto* group = new QGroupBox(QStringLiteral("Measure Width/Space"), PanelSettings);
  auto* grid = new QGridLayout(group);
  grid->setVerticalSpacing(1);
  const auto header = [group, grid](int column, const char* text) {
    grid->addWidget(new QLabel(QString::fromLatin1(text), group), 0, column);
  };
  header(0, "Left Side:");
  header(3, "+");
  header(4, "-");
  header(5, "0");
  header(6, "Right Side:");
  header(9, "+");
  header(10, "-");
  header(11, "0");
  const auto radio = [](QWidget* parent, const QString& name, QHBoxLayout* line) {
    auto* b = new QRadioButton(parent);
    b->setObjectName(name);
    line->addWidget(b);
    return b;
  };
  // One grid row per tooth number, the left side (1) from column 0 and the right side (0) from
  // column 6. The name takes one column, the width two and the buttons three, so the right buttons
  // span columns 9 to 11 under their headers. The member arrays are indexed from 0, so tooth n is
  // stored at n - 1.
  for (int n = 1; n <= 8; ++n) {
    for (int side = 1; side >= 0; --side) {
      const QString which = side == 1 ? QStringLiteral("Left") : QStringLiteral("Right");
      const int column = side == 1 ? 0 : 6;
      auto* name = new QLabel(group);
      name->setObjectName(QStringLiteral("Label%1%2").arg(which).arg(n));
      auto* width = new QLabel(QStringLiteral("0.00 mm."), group);
      width->setObjectName(QStringLiteral("LWidth%1%2").arg(which).arg(n));
      width->setEnabled(false);
      // Each tooth's three buttons in a panel of their own.
      auto* panel = new QWidget(group);
      panel->setObjectName(QStringLiteral("Panel%1%2").arg(which).arg(n));
      auto* line = new QHBoxLayout(panel);
      line->setContentsMargins(0, 0, 0, 0);
      // Qt makes radio buttons exclusive among those with the same parent. With the group box as
      // parent, choosing a sign for one tooth would switch off that of every other tooth.
      QRadioButton* plus = radio(panel, QStringLiteral("RB%1%2Plus").arg(which).arg(n), line);
      QRadioButton* minus = radio(panel, QStringLiteral("RB%1%2Minus").arg(which).arg(n), line);
      QRadioButton* nul = radio(panel, QStringLiteral("RB%1%2Nul").arg(which).arg(n), line);
      // Plus and minus stay disabled until UpdateWidths finds a width for the tooth, so a row
      // without a measurement cannot be given a sign.
      plus->setEnabled(false);
      minus->setEnabled(false);
      nul->setChecked(true);
      grid->addWidget(name, n, column);
      grid->addWidget(width, n, column + 1, 1, 2);
      grid->addWidget(panel, n, column + 3, 1, 3);
      const size_t i = static_cast<size_t>(n - 1);
      (side == 1 ? LabelLeft : LabelRight)[i] = name;
      (side == 1 ? LWidthLeft : LWidthRight)[i] = width;
      (side == 1 ? RBLeftPlus : RBRightPlus)[i] = plus;
      (side == 1 ? RBLeftMinus : RBRightMinus)[i] = minus;
      (side == 1 ? RBLeftNul : RBRightNul)[i] = nul;
    }
  }
  grid->addWidget(new QLabel(QStringLiteral("Spline:"), group), 9, 0);
  LabelSpline = NewLabel(group, "LabelSpline", "Spline");
  LWidthSpline = NewLabel(group, "LWidthSpline", "0.00 mm.");
  LWidthSpline->setEnabled(false);
  auto* splinePanel = new QWidget(group);
  auto* splineLine = new QHBoxLayout(splinePanel);
  splineLine->setContentsMargins(0, 0, 0, 0);
  RBSplinePlus = radio(splinePanel, QStringLiteral("RBSplinePlus"), splineLine);
  RBSplineMinus = radio(splinePanel, QStringLiteral("RBSplineMinus"), splineLine);
  RBSplineNul = radio(splinePanel, QStringLiteral("RBSplineNul"), splineLine);
  RBSplinePlus->setEnabled(false);
  RBSplineMinus->setEnabled(false);
  RBSplineNul->setChecked(true);
  grid->addWidget(LabelSpline, 10, 0);
  grid->addWidget(LWidthSpline, 10, 1, 1, 2);
  grid->addWidget(splinePanel, 10, 3, 1, 3);
  Label17 = NewLabel(group, "Label17", "Total");
  LWidthTotal = NewLabel(group, "LWidthTotal", "0.00 mm.");
  ButtonClearSpline = NewButton(group, "ButtonClearSpline", "Clear Spline", nullptr);
  grid->addWidget(Label17, 11, 0);
  grid->addWidget(LWidthTotal, 11, 1, 1, 2);
  grid->addWidget(ButtonClearSpline, 11, 6, 1, 3);
  page->addWidget(group);
  ListBoxOuterTeethSetup = new QListWidget(PanelSettings);
  ListBoxOuterTeethSetup->setObjectName(QStringLiteral("ListBoxOuterTeethSetup"));
  ListBoxOuterTeethSetup->setMaximumHeight(40);
  // Background colour 10526975 (0xA0A0FF, blue byte high).
  ListBoxOuterTeethSetup->setStyleSheet(QStringLiteral("background-color: #ffa0a0"));
  page->addWidget(ListBoxOuterTeethSetup);

  // Advanced
  auto* advanced = new QVBoxLayout(PanelAdvanced);
  auto* options = new QGroupBox(QStringLiteral("Advanced"), PanelAdvanced);
  auto* lines = new QGridLayout(options);
  lines->addWidget(NewLabel(options, "LabelLengthUnit", "Length Unit"), 0, 0);
  ComboBoxLengthUnit = new QComboBox(options);
  ComboBoxLengthUnit->setObjectName(QStringLiteral("ComboBoxLengthUnit"));
  ComboBoxLengthUnit->addItems({QStringLiteral("Millimetres"), QStringLiteral("Inches")});
  ComboBoxLengthUnit->setCurrentIndex(0);
  lines->addWidget(ComboBoxLengthUnit, 0, 1);
  lines->addWidget(NewLabel(options, "LabelTransparency", "Transparency"), 1, 0);
  TrackBarTransparencyLevel = NewTrackBar(options, "TrackBarTransparencyLevel", 0, 100, 10, 50);
  lines->addWidget(TrackBarTransparencyLevel, 1, 1);
  CheckBoxColouredTeeth = NewCheckBox(options, "CheckBoxColouredTeeth", "Show coloured teeth", /*checked=*/true);
  lines->addWidget(CheckBoxColouredTeeth, 2, 0, 1, 2);
  advanced->addWidget(options);
  advanced->addStretch(1);

  // Both selection components work on the one pick model, which this form owns; RefillPickModel
  // sets the same pointer again after a refill.
  for (TvoSelectionComponentA* c : {voscControlPoints.get(), voscSpline.get()}) {
    c->Selection = false;
    c->GridSize = 0.25f;
    c->SelectBothVerticesAndFacets = false;
    c->OModel = FPickModel.get();
  }

  connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
  connect(ButtonClearSpline, &QPushButton::clicked, this, [this] { ButtonClearSplineClick(); });
  connect(ComboBoxLengthUnit, &QComboBox::currentIndexChanged, this, [this] { UpdateWidths(); });
  // Finds the buttons by type, so this must come after the last radio button is created; one added
  // later would stay unconnected. The toggled signal also fires when code changes a button, which
  // is why UpdateWidths blocks signals around its own changes.
  for (QRadioButton* b : findChildren<QRadioButton*>())
    connect(b, &QRadioButton::toggled, this, [this](bool on) {
      // One of the three is switched on after the other is switched off.
      if (!on) return;
      UpdateWidths();
      Redraw();
    });
  connect(TrackBarTransparencyLevel, &QSlider::valueChanged, this, [this] { TrackBarTransparencyLevelChange(); });
  connect(CheckBoxColouredTeeth, &QCheckBox::clicked, this, [this] { Redraw(); });
  // No setup is linked yet, so this fills the name columns with the default tooth names and shows
  // a zero total.
  UpdateWidths();
}

TPTeethMeasureFeatureForm::~TPTeethMeasureFeatureForm() {
  // The operations point into the pick model.
  voscSpline.reset();
  voscControlPoints.reset();
  FTubeModel.reset();
  FPickModel.reset();
}

// An index outside the flag list counts as not grabbed, so callers may pass any control point
// index without a check of their own.
bool TPTeethMeasureFeatureForm::Grabbed(int32_t k) const {
  return k >= 0 && k < static_cast<int32_t>(FGrabbed.size()) && FGrabbed[static_cast<size_t>(k)];
}

// Gives null when there is no operation at k. Callers test the pointer before they look at Found
// or HitPoint.
TssaClosestSelection* TPTeethMeasureFeatureForm::ControlPoint(int32_t k) const {
  TssaSelectionPtr* op = voscControlPoints->GetSelection(k);
  return op ? op->DataAs<TssaClosestSelection>() : nullptr;
}

TssaSplineSelection* TPTeethMeasureFeatureForm::LastSpline() const {
  TssaSelectionPtr* op = voscSpline->GetSelection(voscSpline->Count - 1);
  return op ? op->DataAs<TssaSplineSelection>() : nullptr;
}

void TPTeethMeasureFeatureForm::Redraw() {
  if (TAssemblyForm* document = GetAssemblyForm()) document->Redraw();
}

// ---- Show and link

void TPTeethMeasureFeatureForm::RefillPickModel() {
  // The control points' facets belong to the old pick model.
  for (int32_t k = 0; k < voscControlPoints->Count; ++k)
    if (TssaClosestSelection* p = ControlPoint(k)) {
      // This has to happen before the pick model is cleared, while the pointers are still valid.
      // HitPoint is a plain position and stays, so the spheres and the curve survive a refill.
      p->HitFacet = nullptr;
      p->HitVertex = nullptr;
    }
  FPickModel->Clear();
  if (auto* document = dynamic_cast<TAssyForm*>(GetAssemblyForm())) {
    for (int32_t i = 0; i < document->FeatureTree.Count(); ++i) {
      TFeatureTreeItem* item = document->FeatureTree.GetItem(i);
      IFeatureInterface* f = item ? GetFeatureInterface(item->GetData()) : nullptr;
      // Only visible model items go in, so clicks and drags pass through hidden ones. Changes of
      // visibility take effect at the next refill, which happens when the form is shown.
      if (!f || !f->GetVisible() || TAssyForm::KindOf(item) != afPModel) continue;
      if (TSysModel* model = document->GetItemModel(item)) FPickModel->AppendModel(*model, /*SelectedOnly=*/false);
    }
  }
  for (TvoSelectionComponentA* c : {voscControlPoints.get(), voscSpline.get()}) {
    c->IModel = nullptr;
    c->OModel = FPickModel.get();
  }
  voscControlPoints->UpdateGridSize();
}

// The pick model is refilled on every show, because items may have been added, deleted or hidden
// since. A linked setup refreshes its own pick model before the widths are read from it. The last
// call puts the slider's level on the document's models again, including those added in the
// meantime.
void TPTeethMeasureFeatureForm::FormShow() {
  TPFeatureForm::FormShow();
  RefillPickModel();
  if (FLinkedTeethSetup)
    FLinkedTeethSetup->RefreshPickModel();
  else
    ListBoxOuterTeethSetup->clear();
  UpdateWidths();
  TrackBarTransparencyLevelChange();
}

// Null when no setup is linked or when the linked one has been deleted.
TPTeethSetupFeatureForm* TPTeethMeasureFeatureForm::LinkedTeethSetup() const { return FLinkedTeethSetup.data(); }

// Accepts teeth setup items only and silently ignores anything else, null included. A second link
// replaces the first, so the list box holds at most one entry.
void TPTeethMeasureFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || TAssyForm::KindOf(item) != afPTeethSetup) return;
  auto* setup = dynamic_cast<TPTeethSetupFeatureForm*>(item->GetData());
  if (!setup) return;
  FLinkedTeethSetup = setup;
  // Remembers that there was a link. UpdateWidths can then tell a setup that has been deleted,
  // with its name still in the list box, from one that was never linked.
  FLinked = true;
  ListBoxOuterTeethSetup->clear();
  ListBoxOuterTeethSetup->addItem(QString::fromStdString(item->GetText()));
  UpdateWidths();
}

// The form is only hidden: control points, curve and chosen signs are not cleared here.
void TPTeethMeasureFeatureForm::BtnOKClick() { hide(); }

// ---- Widths and total

void TPTeethMeasureFeatureForm::UpdateWidths() {
  // Index 1 is the Inches entry added in the constructor. The unit is handed on only when a label
  // is formatted; the total is summed in the setup's own unit, so switching units does not change
  // the sum itself.
  const bool inches = ComboBoxLengthUnit->currentIndex() == 1;
  const auto show = [inches](QLabel* label, float length) {
    std::string text;
    FormatLength(2, inches, text, length);
    label->setText(QString::fromStdString(text));
  };
  // The linked setup item was deleted: the form is unlinked again.
  if (FLinked && !FLinkedTeethSetup) {
    FLinked = false;
    ListBoxOuterTeethSetup->clear();
  }
  float total = 0;
  TPTeethSetupFeatureForm* setup = FLinkedTeethSetup.data();
  if (setup) {
    // The symbol font is used only when the setup's naming system is 0 and the font is installed.
    // Otherwise the names are ordinary text and need a readable font.
    const bool symbols = setup->GetNamingSystem() == 0 && TeethSymbolFontInstalled();
    const QFont font = symbols ? QFont(QStringLiteral("Den6Font."), 15) : QFont(QStringLiteral("MS Sans Serif"), 8);
    for (uint32_t n = 1; n <= 8; ++n) {
      const size_t i = n - 1;
      LabelLeft[i]->setFont(font);
      LabelRight[i]->setFont(font);
      LabelLeft[i]->setText(QString::fromStdString(TeethDisplayName(setup->Setup(), 1, n, /*isShort=*/true)));
      LabelRight[i]->setText(QString::fromStdString(TeethDisplayName(setup->Setup(), 0, n, /*isShort=*/true)));
    }
    for (uint32_t side : {1u, 0u})
      for (uint32_t n = 1; n <= 8; ++n) {
        const size_t i = n - 1;
        QRadioButton* plus = (side == 1 ? RBLeftPlus : RBRightPlus)[i];
        QRadioButton* minus = (side == 1 ? RBLeftMinus : RBRightMinus)[i];
        QRadioButton* nul = (side == 1 ? RBLeftNul : RBRightNul)[i];
        QLabel* width = (side == 1 ? LWidthLeft : LWidthRight)[i];
        const float w = setup->GetToothWidth(side, n);
        const bool has = setup->HasToothWidth(side, n);
        plus->setEnabled(has);
        minus->setEnabled(has);
        if (!has) {
          // Checking this button would emit toggled and call UpdateWidths again from inside its
          // own loop. Only this button needs blocking: the one it switches off emits toggled with
          // false, which the handler ignores.
          const QSignalBlocker quiet(nul);
          nul->setChecked(true);
        }
        // Green widths are added and red ones subtracted. With 8.5 and 7.0 on plus and 6.0 on
        // minus the total is 9.5. The total may become negative. A row on zero still shows its
        // width, greyed, but adds nothing.
        if (plus->isChecked()) {
          width->setEnabled(true);
          TeethMeasureLabelColour(width, "green");
          total += w;
        } else if (minus->isChecked()) {
          width->setEnabled(true);
          TeethMeasureLabelColour(width, "red");
          total -= w;
        } else {
          TeethMeasureLabelColour(width, nullptr);
          width->setEnabled(false);
        }
        show(width, w);
      }
  } else {
    // The default labels of a setup of its own.
    const TvoTeethSetupComponentA defaults;
    const QFont font(QStringLiteral("MS Sans Serif"), 8);
    for (uint32_t n = 1; n <= 8; ++n) {
      LabelLeft[n - 1]->setFont(font);
      LabelRight[n - 1]->setFont(font);
      LabelLeft[n - 1]->setText(QString::fromStdString(defaults.ToothName(1, n, /*isShort=*/true)));
      LabelRight[n - 1]->setText(QString::fromStdString(defaults.ToothName(0, n, /*isShort=*/true)));
    }
  }
  // The curve counts as present as soon as it is stored, even before its length is known. The
  // length stays at its previous value until EnsureTube has built the tube and calls this method
  // again.
  const bool spline = voscSpline->Count > 0;
  RBSplinePlus->setEnabled(spline);
  RBSplineMinus->setEnabled(spline);
  if (!spline) {
    const QSignalBlocker quiet(RBSplineNul);
    RBSplineNul->setChecked(true);
  }
  if (RBSplinePlus->isChecked()) {
    LWidthSpline->setEnabled(true);
    TeethMeasureLabelColour(LWidthSpline, "green");
    total += MeasuredSplineLength;
  } else if (RBSplineMinus->isChecked()) {
    LWidthSpline->setEnabled(true);
    TeethMeasureLabelColour(LWidthSpline, "red");
    total -= MeasuredSplineLength;
  } else {
    TeethMeasureLabelColour(LWidthSpline, nullptr);
    LWidthSpline->setEnabled(false);
  }
  show(LWidthSpline, MeasuredSplineLength);
  show(LWidthTotal, total);
}

// ---- The arch curve

void TPTeethMeasureFeatureForm::BuildSpline() {
  // Stores a new open curve through the current control points. It does not touch the tube, so a
  // caller that replaces a curve must clear FTubeModel and voscSpline first, as Release does.
  voscSpline->OModel = FPickModel.get();
  voscSpline->StoreSpline(/*Closed=*/false, *voscControlPoints, kTeethArchRadius, kTeethArchParameter,
                          /*RoundEnds=*/false, /*DragParameter=*/0, /*DragScaleFactor=*/0.1f, /*PointSize=*/0.5f,
                          /*Precision=*/0.01f);
}

// A click does one of three things, tested in this order: finish the curve, grab a point of a
// finished curve, or add a point. Finishing needs at least two points and either a double click or
// the mouse resting on the last point. With fewer points a double click is treated as a single
// one.
void TPTeethMeasureFeatureForm::ClickRay(const TVector3f& origin, const TVector3f& direction, bool doubleClick) {
  if ((doubleClick || HoverLastPoint) && voscControlPoints->Count >= 2) {
    BuildSpline();
    HoverLastPoint = false;
  } else if (voscSpline->Count > 0) {
    int32_t grabbed = -1;
    // The limit is a squared distance, so a point must lie within 0.5 of the ray: 0.4 away gives
    // 0.16 and is grabbed, exactly 0.5 gives 0.25 and is not. As best shrinks with each hit, the
    // point closest to the ray wins, and of two equally close the earlier one.
    float best = 0.25f;
    for (int32_t k = 0; k < voscControlPoints->Count; ++k) {
      const TssaClosestSelection* p = ControlPoint(k);
      if (!p || !p->Found) continue;
      const float d = TeethMeasureSquaredDistanceToRay(p->HitPoint, origin, direction);
      if (d < best) {
        best = d;
        grabbed = k;
      }
    }
    if (grabbed >= 0) FGrabbed[static_cast<size_t>(grabbed)] = true;
  } else {
    voscControlPoints->OModel = FPickModel.get();
    // MarkClosest leaves its operation in the list even when the ray misses the model. A hit
    // therefore gets a matching grab flag, and a miss is deleted again, which keeps the two lists
    // the same length.
    TssaSelectionPtr* op = voscControlPoints->MarkClosest(/*Unselect=*/false, origin, direction, ssaef_Facets);
    const TssaClosestSelection* p = op ? op->DataAs<TssaClosestSelection>() : nullptr;
    if (p && p->Found)
      FGrabbed.push_back(false);
    else if (op)
      voscControlPoints->DeleteLast();
  }
  UpdateWidths();
  Redraw();
}

// With a curve present and the left button down this drags the grabbed point. While points are
// still being placed it tests whether the mouse is over the last one. During a drag only the
// sphere moves; the curve and its tube follow in Release.
void TPTeethMeasureFeatureForm::MoveRay(const TVector3f& origin, const TVector3f& direction, bool leftHeld) {
  if (leftHeld && voscSpline->Count > 0) {
    for (int32_t k = 0; k < voscControlPoints->Count; ++k) {
      if (!Grabbed(k)) continue;
      // Only the first grabbed point follows the mouse.
      TssaClosestSelection* p = ControlPoint(k);
      TFacetSearchCubeAbstract* cube = FPickModel->Facets.GetSearchCube();
      if (p && cube) {
        // The search takes a segment, so the ray is stretched to a length of 1e6, which stands in
        // for an endless one.
        const TVector3f segment{direction.X * 1e6f, direction.Y * 1e6f, direction.Z * 1e6f};
        TSysFacet* facet = nullptr;
        TVector3f hit{};
        cube->IntersectSegment(origin, segment, facet, hit);
        // When the ray leaves the model no facet is found and the point stays at its last position
        // on the surface. On a hit the ray is stored along with the facet and the position, so the
        // fields of the operation agree.
        if (facet) {
          p->Point = origin;
          p->Direction = direction;
          p->HitFacet = facet;
          p->HitPoint = hit;
        }
      }
      break;
    }
    Redraw();
  } else if (voscSpline->Count == 0 && voscControlPoints->Count >= 2) {
    const TssaClosestSelection* last = ControlPoint(voscControlPoints->Count - 1);
    // The same squared limit as for grabbing, so 0.5 from the ray. While this flag is set the next
    // click finishes the curve instead of adding a point.
    HoverLastPoint = last && TeethMeasureSquaredDistanceToRay(last->HitPoint, origin, direction) < 0.25f;
    Redraw();
  }
}

// Ends a drag by rebuilding the curve from the moved points. Emptying the tube is what makes
// EnsureTube build it again at the next draw, and clearing voscSpline leaves the new curve as the
// only one. Without a grabbed point nothing is rebuilt.
void TPTeethMeasureFeatureForm::Release() {
  for (int32_t k = 0; k < voscControlPoints->Count; ++k) {
    if (!Grabbed(k)) continue;
    FGrabbed[static_cast<size_t>(k)] = false;
    FTubeModel->Clear();
    voscSpline->ClearSelections();
    BuildSpline();
  }
  Redraw();
}

// Returns to the state in which clicks place points. The grab flags go together with the control
// points, and the length is zeroed before UpdateWidths, which finds no curve and sets the spline
// row back to zero.
void TPTeethMeasureFeatureForm::ButtonClearSplineClick() {
  FTubeModel->Clear();
  voscSpline->ClearSelections();
  voscControlPoints->ClearSelections();
  FGrabbed.clear();
  HoverLastPoint = false;
  MeasuredSplineLength = 0;
  UpdateWidths();
  Redraw();
}

// Returns the tube, building it only when there is a curve of at least two points and the present
// tube has no facets. Otherwise, or when building fails, the present model comes back, possibly
// empty, so callers check the facet count. A successful build replaces the model object, so do not
// keep the reference beyond the current use.
TSysModel& TPTeethMeasureFeatureForm::EnsureTube() {
  TssaSplineSelection* curve = LastSpline();
  if (!curve || curve->PointCount() < 2 || FTubeModel->Facets.Count > 0) return *FTubeModel;
  TTeethTubePoints points;
  for (const auto& p : curve->Points) points.Points.Add(new TSysVertex(p->HitPoint));
  TqeCreateSplineCylinderComponentA tube;
  for (int32_t i = 0; i < points.Points.Count(); ++i) tube.ControlPoints.Add(points.Points.Get(i));
  // The component takes a diameter while the constant is a radius: 0.2 gives a tube 0.4 thick.
  tube.SplineCylinderDiameter = 2 * kTeethArchRadius;
  tube.SplineType = stCatmullRom;
  tube.CloseSplineEnd = !curve->Closed;
  tube.PerformSubdivision = true;
  // Built into a model of its own and moved into place only on success. After a failure the old
  // tube is untouched and, as it still has no facets, the next draw tries again.
  auto built = std::make_unique<TSysModel>();
  tube.OModel = built.get();
  if (tube.Execute() != 0) return *FTubeModel;
  FTubeModel = std::move(built);
  FTubeModel->ColorFlags = 1;
  // The length is a by-product of building the tube, so the labels are brought up to date here, in
  // the middle of drawing. That starts no loop, because UpdateWidths requests no redraw and blocks
  // the signals of the buttons it sets.
  MeasuredSplineLength = tube.SplineLength;
  UpdateWidths();
  return *FTubeModel;
}

// ---- Transparency

void TPTeethMeasureFeatureForm::TrackBarTransparencyLevelChange() {
  // Goes through all model items, hidden ones too, so that an item shown later already has the
  // right level. The level is held in one byte, so the slider's values must stay within 0 to 255.
  // RenderInvalid marks the model as changed for the renderer.
  if (auto* document = dynamic_cast<TAssyForm*>(GetAssemblyForm())) {
    for (int32_t i = 0; i < document->FeatureTree.Count(); ++i) {
      TFeatureTreeItem* item = document->FeatureTree.GetItem(i);
      if (TAssyForm::KindOf(item) != afPModel) continue;
      if (TSysModel* model = document->GetItemModel(item)) {
        model->TransparencyLevel = static_cast<uint8_t>(TrackBarTransparencyLevel->value());
        model->RenderInvalid = 1;
      }
    }
  }
  Redraw();
}

// ---- View input

void TPTeethMeasureFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  // The base class sees every button, while only the left one places or grabs points. The double
  // click flag travels in the shift state and lets ClickRay finish the curve.
  TPFeatureForm::MouseDown(button, shift, x, y);
  auto* document = dynamic_cast<TAssyForm*>(GetAssemblyForm());
  if (button != mbLeft || !document) return;
  TVector3f origin{}, direction{};
  document->GetMouseRay(x, y, origin, direction);
  ClickRay(origin, direction, shift.Contains(ssDouble));
}

// Needs no button to be down, as the hover test on the last point depends on plain moves. It
// answers false in every case, even after a drag.
bool TPTeethMeasureFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  auto* document = dynamic_cast<TAssyForm*>(GetAssemblyForm());
  if (!document) return false;
  TVector3f origin{}, direction{};
  document->GetMouseRay(x, y, origin, direction);
  MoveRay(origin, direction, shift.Contains(ssLeft));
  return false;
}

void TPTeethMeasureFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TPFeatureForm::MouseUp(button, shift, x, y);
  // The button is not checked: letting go of any of them ends a drag.
  Release();
}

// ---- Drawing

void TPTeethMeasureFeatureForm::OpenGLDraw(int32_t mode) {
  // Draws in mode 0 only, so nothing is drawn twice if the view calls this with further modes.
  if (mode != 0) return;
  DrawControlPoints();
  DrawSplineTube();
  if (CheckBoxColouredTeeth->isChecked()) DrawColouredTeeth();
}

void TPTeethMeasureFeatureForm::DrawControlPoints() {
  glEnable(GL_LIGHTING);
  glEnable(GL_CULL_FACE);
  const int32_t n = voscControlPoints->Count;
  for (int32_t k = 0; k < n; ++k) {
    const TssaClosestSelection* p = ControlPoint(k);
    if (!p || !p->Found) continue;
    // The first matching case wins: grabbed is yellow, the hovered last point silver, either end
    // of the row teal, and the rest blue. Of four idle points, 0 and 3 are teal and 1 and 2 blue;
    // a single point is an end and so teal.
    TColor colour = RGBColor(0, 0, 255);
    if (Grabbed(k))
      colour = RGBColor(255, 255, 0);
    else if (k == n - 1 && HoverLastPoint)
      colour = RGBColor(192, 192, 192);
    else if (k == 0 || k == n - 1)
      colour = RGBColor(0, 128, 128);
    GLWindowDrawSphere(p->HitPoint, colour, 0.5f);
  }
}

void TPTeethMeasureFeatureForm::DrawSplineTube() {
  // Must come first, as this call may build the tube and set its length. The facet count tested
  // next is then that of the new tube.
  TSysModel& tube = EnsureTube();
  if (tube.Facets.Count == 0 || !LastSpline()) return;
  glEnable(GL_LIGHTING);
  glEnable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  // Keeps the tube opaque whatever the slider says; the slider reaches only the models in the
  // feature tree.
  tube.TransparencyLevel = 0;
  TColor colour = RGBColor(128, 128, 128);
  if (RBSplinePlus->isChecked())
    colour = RGBColor(0, 128, 0);
  else if (RBSplineMinus->isChecked())
    colour = RGBColor(255, 0, 0);
  // The tube is marked for the renderer only when its colour really changes, not on every frame. A
  // newly built tube normally passes through here once to get its colour.
  if (tube.Color != static_cast<uint32_t>(colour)) {
    tube.Color = static_cast<uint32_t>(colour);
    tube.RenderInvalid = 1;
  }
  // This direction is used only when there is no document to ask for the real one.
  TVector3f view{0, 0, -1};
  if (TAssemblyForm* document = GetAssemblyForm()) document->GetViewDirection(view);
  DrawSysModel(&tube, view, 0, /*Wireframe=*/false, 1, nullptr, /*Lighting=*/true, 1.0f);
}

void TPTeethMeasureFeatureForm::DrawColouredTeeth() {
  // Draws an arrow across each tooth that counts in the total, in the colour of its sign. Teeth
  // set to zero, or lacking either of their two width points (indices 0 and 1), are skipped.
  // Without a linked setup or a view there is nothing to draw.
  TPTeethSetupFeatureForm* setup = FLinkedTeethSetup.data();
  auto* document = dynamic_cast<TAssyForm*>(GetAssemblyForm());
  TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
  if (!setup || !view) return;
  TVector3f direction{};
  document->GetViewDirection(direction);
  for (uint32_t side : {1u, 0u})
    for (uint32_t n = 1; n <= 8; ++n) {
      const bool plus = (side == 1 ? RBLeftPlus : RBRightPlus)[n - 1]->isChecked();
      const bool minus = (side == 1 ? RBLeftMinus : RBRightMinus)[n - 1]->isChecked();
      const TssaClosestSelection* a = setup->GetToothPoint(side, n, 0);
      const TssaClosestSelection* b = setup->GetToothPoint(side, n, 1);
      if ((!plus && !minus) || !a || !b) continue;
      const TColor colour = plus ? RGBColor(0, 128, 0) : RGBColor(255, 0, 0);
      DrawScreenArrow3D(*view, a->HitPoint, b->HitPoint, direction, colour, colour, 30, 10, 1);
    }
}

void RegisterTeethMeasureForm() {
  // Teeth measures have no file code: they are kept in the program's own
  // records, which hold nothing more than the item.
  RegisterFeatureClass("TPTeethMeasureFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TPTeethMeasureFeatureForm>(document); });
}

namespace {
// Initialising this constant runs the registration during static initialisation, so no start-up
// code has to call it. The comma expression discards the void call and yields true.
const bool kTeethMeasureFeatureFormRegistered = (RegisterTeethMeasureForm(), true);
}  // namespace
