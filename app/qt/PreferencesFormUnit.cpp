/*
 * Builds and runs a modeless settings window with four tabs whose values live in the two global
 * property objects, GlobalBaseProperty and GlobalMordanaProperty. Each show copies the properties
 * into the controls through FormShow. Values travel back in two ways: the user level, the lighting
 * controls and the two display check boxes on the Graphics tab write their property as soon as
 * they are used, while colours and the other General settings wait for ApplyBtnClick, which OK
 * also runs. Button and control signals reach their handlers through TMordanaMainForm::RunCommand.
 * The Build methods create the controls and must all have run before FormShow touches them.
 */
#include "app/qt/PreferencesFormUnit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

#include "app/qt/MordanaMainFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/qt/AssyFormWindowQt.h"
#include "features/qt/FeatureFormUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/wyOpenGLWindowComponentA.h"

// Starts null, and the form's constructor does not set it.
TPreferencesForm* PreferencesForm = nullptr;

namespace {

// Returns the pointer with its own type, so that a widget can be created, named and stored in its
// member in one expression.
template <class T>
T* PreferencesFormNamed(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// A TColor keeps red in its lowest byte, then green, then blue; bits above those 24 are dropped.
// 0xFFC0C0 becomes red 192, green 192, blue 255, a light blue.
QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Turns a fraction into a scroll bar position. It rounds, so a product that lands just below a
// whole number does not lose a step; 0.456 gives 46.
int32_t Percent(float value) { return static_cast<int32_t>(std::lround(value * 100.0f)); }

}  // namespace

TColorShape::TColorShape(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Box | QFrame::Plain);
  // The patch shows its colour as the widget background, taken from the palette, and Qt paints
  // that background only with this switched on.
  setAutoFillBackground(true);
  setFixedSize(60, 22);
  setCursor(Qt::PointingHandCursor);
  SetColor(0);
}

// Stores the TColor as given beside the palette change, so the value does not have to be rebuilt
// from a QColor. Only the Window role changes; the frame keeps its own colours.
void TColorShape::SetColor(TColor color) {
  FColor = color;
  QPalette p = palette();
  p.setColor(QPalette::Window, ToQColor(color));
  setPalette(p);
}

// Reacts to a press of any mouse button, and does no more than the base class while no callback is
// set.
void TColorShape::mousePressEvent(QMouseEvent* event) {
  QFrame::mousePressEvent(event);
  if (OnMouseDown) OnMouseDown(this);
}

TPreferencesForm::TPreferencesForm(TMordanaMainForm* main) : TStayOnTopForm(main), FMain(main) {
  setObjectName(QStringLiteral("PreferencesForm"));
  setWindowTitle(QStringLiteral("Preferences ..."));
  setModal(false);
  PageControl1 = PreferencesFormNamed(new QTabWidget(this), "PageControl1");
  // The order of these calls is the order of the tabs. All four must come before setCurrentWidget,
  // which needs the Graphics page to exist.
  BuildGeneral();
  BuildGraphics();
  BuildColors();
  BuildLights();
  // Chosen once, at construction. Hiding and showing the form again leaves the user on the tab
  // used last.
  PageControl1->setCurrentWidget(TabSheetGraphics);

  OKBtn = PreferencesFormNamed(new QPushButton(QStringLiteral("OK"), this), "OKBtn");
  CancelBtn = PreferencesFormNamed(new QPushButton(QStringLiteral("Cancel"), this), "CancelBtn");
  ApplyBtn = PreferencesFormNamed(new QPushButton(QStringLiteral("&Apply "), this), "ApplyBtn");
  DefaultBtn = PreferencesFormNamed(new QPushButton(QStringLiteral("Default"), this), "DefaultBtn");
  // Makes the Enter key press OK.
  OKBtn->setDefault(true);
  // Wraps a handler into a slot that passes it to RunCommand. The inner lambda copies f, since the
  // parameter is gone by the time a button is clicked. The slot takes no arguments, so whatever
  // the signal carries is dropped and the handlers read the widgets instead.
  auto run = [](const std::function<void()>& f) { return [f] { TMordanaMainForm::RunCommand(f); }; };
  connect(OKBtn, &QPushButton::clicked, this, run([this] { OKBtnClick(); }));
  connect(CancelBtn, &QPushButton::clicked, this, run([this] { CancelBtnClick(); }));
  connect(ApplyBtn, &QPushButton::clicked, this, run([this] { ApplyBtnClick(); }));
  connect(DefaultBtn, &QPushButton::clicked, this, run([this] { DefaultBtnClick(); }));
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(DefaultBtn);
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  buttons->addWidget(ApplyBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageControl1);
  layout->addLayout(buttons);

  // The patches' click handler calls the dialog through this member, so assigning another callable
  // replaces the dialog. An invalid QColor means the user cancelled; it becomes nullopt, since
  // black is 0 and a legal choice.
  RunColorDialog = [this](TColor current) -> std::optional<TColor> {
    const QColor chosen = QColorDialog::getColor(ToQColor(current), this);
    if (!chosen.isValid()) return std::nullopt;
    return RGBColor(chosen.red(), chosen.green(), chosen.blue());
  };
  resize(440, 380);
}

void TPreferencesForm::BuildGeneral() {
  TabSheetGeneral = PreferencesFormNamed(new QWidget(), "TabSheetGeneral");
  PageControl1->addTab(TabSheetGeneral, QStringLiteral("General"));
  ComboBoxUserLevel = PreferencesFormNamed(new QComboBox(TabSheetGeneral), "ComboBoxUserLevel");
  // The position of an item is the number stored as the user level: 0 for a normal user, 1 for an
  // administrator. Reordering the items would change the meaning of stored values.
  ComboBoxUserLevel->addItems({QStringLiteral("Normal User"), QStringLiteral("Administrator")});
  ComboBoxExpansionState = PreferencesFormNamed(new QComboBox(TabSheetGeneral), "ComboBoxExpansionState");
  // Here too the position is what gets stored, as app.ExpansionState.
  ComboBoxExpansionState->addItems(
      {QStringLiteral("Colapse all"), QStringLiteral("Expand all"), QStringLiteral("Feature dependant")});
  CheckBoxAutoRebuild =
      PreferencesFormNamed(new QCheckBox(QStringLiteral("Auto rebuild"), TabSheetGeneral), "CheckBoxAutoRebuild");
  CheckBoxAutoLoad =
      PreferencesFormNamed(new QCheckBox(QStringLiteral("Auto load"), TabSheetGeneral), "CheckBoxAutoLoad");
  ChBoxAllowFileReset =
      PreferencesFormNamed(new QCheckBox(QStringLiteral("Allow file reset"), TabSheetGeneral), "ChBoxAllowFileReset");
  ChBoxShowModelsDuringRebuild =
      PreferencesFormNamed(new QCheckBox(QStringLiteral("Show models during auto rebuild"), TabSheetGeneral),
                           "ChBoxShowModelsDuringRebuild");
  ChBoxSortTriangles = PreferencesFormNamed(new QCheckBox(QStringLiteral("Transparency: Sort facets"), TabSheetGeneral),
                                            "ChBoxSortTriangles");
  ChBoxSortTrianglesRealTime = PreferencesFormNamed(new QCheckBox(QStringLiteral("Realtime sorting"), TabSheetGeneral),
                                                    "ChBoxSortTrianglesRealTime");
  EditSortTrianglesInterval = PreferencesFormNamed(new TPBSpinEdit(TabSheetGeneral), "EditSortTrianglesInterval");
  EditSortTrianglesInterval->SetMinValue(0);
  EditSortTrianglesInterval->SetMaxValue(100000);
  EditSortTrianglesInterval->SetIncrement(50);

  auto* grid = new QGridLayout(TabSheetGeneral);
  grid->addWidget(new QLabel(QStringLiteral("User level"), TabSheetGeneral), 0, 0);
  grid->addWidget(ComboBoxUserLevel, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Expansion state"), TabSheetGeneral), 1, 0);
  grid->addWidget(ComboBoxExpansionState, 1, 1);
  // The six check boxes take rows 2 to 7 and the interval row 8. The counter then stands at 9, an
  // empty row whose stretch takes up the spare height.
  int row = 2;
  for (QCheckBox* box : {CheckBoxAutoRebuild, CheckBoxAutoLoad, ChBoxAllowFileReset, ChBoxShowModelsDuringRebuild,
                         ChBoxSortTriangles, ChBoxSortTrianglesRealTime})
    grid->addWidget(box, row++, 0, 1, 2);
  auto* interval = new QHBoxLayout();
  interval->addWidget(EditSortTrianglesInterval);
  interval->addWidget(new QLabel(QStringLiteral("msec"), TabSheetGeneral));
  interval->addStretch(1);
  grid->addLayout(interval, row++, 0, 1, 2);
  grid->setRowStretch(row, 1);

  auto run = [](const std::function<void()>& f) { return [f] { TMordanaMainForm::RunCommand(f); }; };
  for (QComboBox* box : {ComboBoxUserLevel, ComboBoxExpansionState})
    connect(box, &QComboBox::currentIndexChanged, this, run([this] { ComboBoxUserLevelChange(); }));
  // clicked comes only from the user, not from setChecked, so filling the check boxes in FormShow
  // does not run these handlers. The combo boxes' currentIndexChanged also fires when code sets
  // the index, which is why FormShow blocks it.
  connect(ChBoxSortTriangles, &QCheckBox::clicked, this, run([this] { ChBoxSortTrianglesClick(); }));
  connect(ChBoxSortTrianglesRealTime, &QCheckBox::clicked, this, run([this] { ChBoxSortTrianglesRealTimeClick(); }));
}

void TPreferencesForm::BuildGraphics() {
  TabSheetGraphics = PreferencesFormNamed(new QWidget(), "TabSheetGraphics");
  PageControl1->addTab(TabSheetGraphics, QStringLiteral("Graphics"));
  // Builds a titled box of radio buttons whose ids count up from 0 in the order of items. Those
  // ids are later cast straight to the property's enumeration, so the order of the captions must
  // match it. The QButtonGroup is a child of the box and is deleted with it; buttons receives the
  // pointer through a reference to the member.
  auto radioGroup = [this](const char* name, const char* caption, std::initializer_list<const char*> items,
                           QButtonGroup*& buttons) {
    auto* group = PreferencesFormNamed(new QGroupBox(QString::fromLatin1(caption), TabSheetGraphics), name);
    buttons = new QButtonGroup(group);
    auto* column = new QVBoxLayout(group);
    int id = 0;
    for (const char* item : items) {
      auto* radio = new QRadioButton(QString::fromLatin1(item), group);
      buttons->addButton(radio, id++);
      column->addWidget(radio);
    }
    return group;
  };
  RadioGroupLightingType = radioGroup("RadioGroupLightingType", "Lighting type", {"CAD lights (fast)", "Point lights"},
                                      FLightingTypeButtons);
  // Ids 0 to 3. A further item would also need the range checks in ApplyBtnClick and
  // RadioGroupTwoSidedLightingClick widened, or choosing it would store nothing.
  RadioGroupTwoSidedLighting = radioGroup("RadioGroupTwoSidedLighting", "Two sided lighting",
                                          {"None", "Software", "Symmetric lights", "Hardware"}, FTwoSidedButtons);
  auto* other =
      PreferencesFormNamed(new QGroupBox(QStringLiteral("Other settings"), TabSheetGraphics), "GroupBoxOtherSettings");
  CheckBoxShowVisStats = PreferencesFormNamed(new QCheckBox(QStringLiteral("Show visualization statistics"), other),
                                              "CheckBoxShowVisStats");
  ChBoxSeeReal = PreferencesFormNamed(new QCheckBox(QStringLiteral("Use See Real 3D Display"), other), "ChBoxSeeReal");
  auto* otherColumn = new QVBoxLayout(other);
  otherColumn->addWidget(CheckBoxShowVisStats);
  otherColumn->addWidget(ChBoxSeeReal);
  auto* grid = new QGridLayout(TabSheetGraphics);
  grid->addWidget(RadioGroupLightingType, 0, 0);
  grid->addWidget(RadioGroupTwoSidedLighting, 0, 1, 2, 1);
  grid->addWidget(other, 1, 0);
  grid->setRowStretch(2, 1);

  auto run = [](const std::function<void()>& f) { return [f] { TMordanaMainForm::RunCommand(f); }; };
  // idClicked, like clicked, is not sent when code checks a button, so SetLightingTypeIndex can
  // select one without writing the property back.
  connect(FLightingTypeButtons, &QButtonGroup::idClicked, this, run([this] { RadioGroupLightingTypeClick(); }));
  connect(FTwoSidedButtons, &QButtonGroup::idClicked, this, run([this] { RadioGroupTwoSidedLightingClick(); }));
  connect(CheckBoxShowVisStats, &QCheckBox::clicked, this, run([this] { CheckBoxShowVisStatsClick(); }));
  connect(ChBoxSeeReal, &QCheckBox::clicked, this, run([this] { ChBoxSeeRealClick(); }));
}

void TPreferencesForm::BuildColors() {
  TabSheetColors = PreferencesFormNamed(new QWidget(), "TabSheetColors");
  PageControl1->addTab(TabSheetColors, QStringLiteral("Colors"));
  auto* grid = new QGridLayout(TabSheetColors);
  // Shape is a reference to the member pointer, so the loop below sets the form's own members.
  // With a plain pointer they would stay unset and FormShow would use them uninitialised or null.
  const struct {
    TColorShape*& Shape;
    const char* Name;
    const char* Label;
  } patches[] = {{BackGroundColorShape, "BackGroundColorShape", "Background"},
                 {TrianglesColorShape, "TrianglesColorShape", "Triangles"},
                 {PointCloudColorShape, "PointCloudColorShape", "Pointcloud"},
                 {ShadowColorShape, "ShadowColorShape", "Shadow"},
                 {TrianglePointsColorShape, "TrianglePointsColorShape", "Triangle points"},
                 {TriangleEdgesColorShape, "TriangleEdgesColorShape", "Triangle edges"}};
  int row = 0;
  for (const auto& p : patches) {
    p.Shape = PreferencesFormNamed(new TColorShape(TabSheetColors), p.Name);
    // One handler serves all the patches; sender tells it which one was pressed.
    p.Shape->OnMouseDown = [this](TColorShape* sender) {
      TMordanaMainForm::RunCommand([this, sender] { BackGroundColorShapeMouseDown(sender); });
    };
    grid->addWidget(new QLabel(QString::fromLatin1(p.Label), TabSheetColors), row, 0);
    grid->addWidget(p.Shape, row++, 1);
  }
  grid->setColumnStretch(2, 1);
  grid->setRowStretch(row, 1);
}

void TPreferencesForm::BuildLights() {
  TabSheetLights = PreferencesFormNamed(new QWidget(), "TabSheetLights");
  PageControl1->addTab(TabSheetLights, QStringLiteral("Lights"));
  // Builds a titled box with one labelled bar per entry. Each entry holds the address of a scroll
  // bar member, then the object name and the visible label; the new bar is stored through that
  // address. The range of 0 to 100 is what Percent and ScrollBarLightAmbientChange convert to and
  // from.
  auto group = [this](const char* name, const char* caption,
                      std::initializer_list<std::pair<QScrollBar**, std::pair<const char*, const char*>>> bars) {
    auto* box = PreferencesFormNamed(new QGroupBox(QString::fromLatin1(caption), TabSheetLights), name);
    auto* grid = new QGridLayout(box);
    grid->setColumnStretch(1, 1);
    int row = 0;
    for (const auto& [bar, names] : bars) {
      *bar = PreferencesFormNamed(new QScrollBar(Qt::Horizontal, box), names.first);
      (*bar)->setRange(0, 100);
      (*bar)->setPageStep(10);
      grid->addWidget(new QLabel(QString::fromLatin1(names.second), box), row, 0);
      grid->addWidget(*bar, row++, 1);
      // The slot outlives the list that bar refers into, so it captures a copy of the widget
      // pointer.
      QScrollBar* b = *bar;
      // valueChanged fires on changes made by code as well as by the user. FormShow therefore has
      // to block these bars while it fills them.
      connect(b, &QScrollBar::valueChanged, this,
              [this, b] { TMordanaMainForm::RunCommand([this, b] { ScrollBarLightAmbientChange(b); }); });
    }
    return box;
  };
  auto* lights = group("GroupBoxLights", "Lights",
                       {{&ScrollBarLightAmbient, {"ScrollBarLightAmbient", "Ambient"}},
                        {&ScrollBarLightDiffuse, {"ScrollBarLightDiffuse", "Diffuse"}},
                        {&ScrollBarLightSpecular, {"ScrollBarLightSpecular", "Specular"}}});
  auto* material = group("GroupBoxMaterial", "Material",
                         {{&ScrollBarMaterialAmbient, {"ScrollBarMaterialAmbient", "Ambient"}},
                          {&ScrollBarMaterialDiffuse, {"ScrollBarMaterialDiffuse", "Diffuse"}},
                          {&ScrollBarMaterialSpecular, {"ScrollBarMaterialSpecular", "Specular"}},
                          {&ScrollBarMaterialShine, {"ScrollBarMaterialShine", "Shine"}}});
  auto* column = new QVBoxLayout(TabSheetLights);
  column->addWidget(lights);
  column->addWidget(material);
  column->addStretch(1);
}

// Fills the controls before the base class handles the event. Edits that were hidden without Apply
// are thereby replaced by the property values.
void TPreferencesForm::showEvent(QShowEvent* event) {
  FormShow();
  TStayOnTopForm::showEvent(event);
}

// Gives -1 when no button is checked, so callers test the range before casting.
int32_t TPreferencesForm::LightingTypeIndex() const { return FLightingTypeButtons->checkedId(); }
int32_t TPreferencesForm::TwoSidedLightingIndex() const { return FTwoSidedButtons->checkedId(); }

// An index without a button leaves the present choice as it is.
void TPreferencesForm::SetLightingTypeIndex(int32_t index) {
  if (QAbstractButton* b = FLightingTypeButtons->button(index)) b->setChecked(true);
}

void TPreferencesForm::SetTwoSidedLightingIndex(int32_t index) {
  if (QAbstractButton* b = FTwoSidedButtons->button(index)) b->setChecked(true);
}

void TPreferencesForm::FormShow() {
  const TGlobalBaseProperty& base = GlobalBaseProperty();
  const TGlobalMordanaProperty& app = GlobalMordanaProperty();
  // Showing fills the controls; none of them acts on what it is given.
  std::vector<std::unique_ptr<QSignalBlocker>> quiet;
  // These are the widgets that signal a change made by code. Unblocked, a bar would write its
  // rounded value back: an ambient light of 0.456 is shown as 46 and would be stored as 0.46, and
  // the lights would be set up again for each bar. The blockers sit in quiet until the method
  // returns, so they cover all the assignments below.
  for (QObject* o : std::initializer_list<QObject*>{
           ComboBoxUserLevel, ComboBoxExpansionState, ScrollBarLightAmbient, ScrollBarLightDiffuse,
           ScrollBarLightSpecular, ScrollBarMaterialAmbient, ScrollBarMaterialDiffuse, ScrollBarMaterialSpecular,
           ScrollBarMaterialShine, EditSortTrianglesInterval})
    quiet.push_back(std::make_unique<QSignalBlocker>(o));
  BackGroundColorShape->SetColor(base.BackgroundColour);
  TrianglesColorShape->SetColor(base.TrianglesColour);
  PointCloudColorShape->SetColor(base.PointCloudColour);
  ShadowColorShape->SetColor(base.ShadowColour);
  TrianglePointsColorShape->SetColor(base.TrianglePointsColour);
  TriangleEdgesColorShape->SetColor(base.TriangleEdgesColour);
  ComboBoxUserLevel->setCurrentIndex(0);
  ComboBoxUserLevel->setCurrentIndex(app.UserLevel);
  CheckBoxAutoRebuild->setChecked(app.AutoRebuild);
  CheckBoxAutoLoad->setChecked(app.AutoLoad);
  ChBoxAllowFileReset->setChecked(app.AllowFileReset);
  ChBoxShowModelsDuringRebuild->setChecked(app.ShowModelsDuringRebuild);
  ComboBoxExpansionState->setCurrentIndex(app.ExpansionState);
  ChBoxSortTriangles->setChecked(app.SortFacets);
  ChBoxSortTrianglesRealTime->setChecked(app.RealtimeSorting);
  EditSortTrianglesInterval->SetValue(app.SortInterval);
  SetLightingTypeIndex(base.LightingType);
  SetTwoSidedLightingIndex(base.TwoSidedLighting);
  CheckBoxShowVisStats->setChecked(app.ShowVisualisationStatistics);
  ChBoxSeeReal->setChecked(app.UseSeeReal3DDisplay);
  ScrollBarLightAmbient->setValue(Percent(base.LightAmbient));
  ScrollBarLightDiffuse->setValue(Percent(base.LightDiffuse));
  ScrollBarLightSpecular->setValue(Percent(base.LightSpecular));
  ScrollBarMaterialAmbient->setValue(Percent(base.MaterialAmbient));
  ScrollBarMaterialDiffuse->setValue(Percent(base.MaterialDiffuse));
  ScrollBarMaterialSpecular->setValue(Percent(base.MaterialSpecular));
  // Shininess runs from 0 to 128, not 0 to 1, so it is scaled down first: 64 shows as 50.
  ScrollBarMaterialShine->setValue(Percent(base.MaterialShininess / 128.0f));
  // setChecked does not run the click handlers, so the dependent controls are enabled or disabled
  // here.
  UpdateSortingControls();
}

// Copies the controls into the properties, then refreshes the view. The light and material bars
// and the two display check boxes are missing here because their handlers have already stored
// them.
void TPreferencesForm::ApplyBtnClick() {
  TGlobalBaseProperty& base = GlobalBaseProperty();
  TGlobalMordanaProperty& app = GlobalMordanaProperty();
  base.BackgroundColour = BackGroundColorShape->GetColor();
  base.TrianglesColour = TrianglesColorShape->GetColor();
  base.PointCloudColour = PointCloudColorShape->GetColor();
  base.ShadowColour = ShadowColorShape->GetColor();
  base.TrianglePointsColour = TrianglePointsColorShape->GetColor();
  base.TriangleEdgesColour = TriangleEdgesColorShape->GetColor();
  app.AllowFileReset = ChBoxAllowFileReset->isChecked();
  // A combo box without a selection reports -1, which the cast to uint8_t would turn into 255; max
  // makes it 0.
  app.ExpansionState = static_cast<uint8_t>(std::max(0, ComboBoxExpansionState->currentIndex()));
  app.AutoRebuild = CheckBoxAutoRebuild->isChecked();
  app.AutoLoad = CheckBoxAutoLoad->isChecked();
  app.ShowModelsDuringRebuild = ChBoxShowModelsDuringRebuild->isChecked();
  // The level goes through the main window instead of being assigned to app.UserLevel like its
  // neighbours.
  FMain->SetUserLevel(std::max(0, ComboBoxUserLevel->currentIndex()));
  app.SortFacets = ChBoxSortTriangles->isChecked();
  app.RealtimeSorting = ChBoxSortTrianglesRealTime->isChecked();
  app.SortInterval = EditSortTrianglesInterval->GetValue();
  const int32_t lighting = LightingTypeIndex();
  // With no button checked the index is -1 and the stored type stays as it was.
  if (lighting == 0 || lighting == 1) base.LightingType = static_cast<TLightingType>(lighting);
  const int32_t twoSided = TwoSidedLightingIndex();
  if (twoSided >= 0 && twoSided <= 3) base.TwoSidedLighting = static_cast<TTwoSidedLighting>(twoSided);
  ReapplyLights();
  // Needed besides ReapplyLights, which only deals with the lighting; the colours stored above
  // need a redraw too.
  FMain->RedrawActiveView();
}

// Hides the form without destroying it, so the same object serves the next show.
void TPreferencesForm::OKBtnClick() {
  ApplyBtnClick();
  hide();
}

// Reads no control and restores no property; the next show refills the form.
void TPreferencesForm::CancelBtnClick() { hide(); }

// Resets only the six colour patches. The properties keep their old colours until Apply or OK.
void TPreferencesForm::DefaultBtnClick() {
  // With red in the low byte this is a light blue. The other defaults are greys or black, the same
  // in either byte order.
  BackGroundColorShape->SetColor(0xFFC0C0);
  PointCloudColorShape->SetColor(0x000000);
  ShadowColorShape->SetColor(0xC0C0C0);
  TrianglesColorShape->SetColor(0x707070);
  TrianglePointsColorShape->SetColor(0x000000);
  TriangleEdgesColorShape->SetColor(0x000000);
}

// Changes only the patch that was pressed; the matching property follows in ApplyBtnClick. A
// cancelled dialog leaves the patch as it was.
void TPreferencesForm::BackGroundColorShapeMouseDown(TColorShape* sender) {
  if (!sender || !RunColorDialog) return;
  if (const std::optional<TColor> chosen = RunColorDialog(sender->GetColor())) sender->SetColor(*chosen);
}

// Stores the level at once, without waiting for Apply, then adjusts the feature form that is open
// in the active document, if there is one. No selection counts as level 0.
void TPreferencesForm::ComboBoxUserLevelChange() {
  const int32_t level = std::max(0, ComboBoxUserLevel->currentIndex());
  GlobalMordanaProperty().UserLevel = level;
  TAssyFormWindow* window = FMain->ActiveDocument();
  if (window == nullptr) return;
  TAssyForm& doc = window->Document();
  // The cast gives null both when no feature form is active and when the active one is of another
  // class, so the single test below covers both.
  auto* form = dynamic_cast<TFeatureForm*>(doc.GetActiveFeatureForm());
  if (form == nullptr) return;
  const uint8_t edition = GlobalMordanaProperty().Edition;
  // The first group takes the level itself. The others only show or hide their edition panel, and
  // only for a matching edition: a fillet form with edition 1 shows it at level 0 and hides it at
  // level 1, while with edition 2 it is left alone. Milling checks for edition 5 instead.
  switch (doc.GetActiveFeatureFormType()) {
    case afOTransform:
    case afOPlaneCut:
    case afOAddMaterial:
      form->UpdateForUserLevel(level);
      break;
    case afOOffsetFa:
    case afOFillet:
    case afOShapeBool:
    case afOVent:
    case afOSplineCut:
    case afORemoveCracks:
      if (edition == 1) form->ShowEditionPanel(level == 0);
      break;
    case afOMilling:
      if (edition == 5) form->ShowEditionPanel(level == 0);
      break;
    default:
      break;
  }
}

// Does nothing without an active document or when that document has no view, so handlers can call
// it unconditionally. It passes none of the settings along; callers have to store them in the
// properties first.
void TPreferencesForm::ReapplyLights() {
  if (!FMain->DocumentActive || FMain->ActiveDocument() == nullptr) return;
  if (TwyOpenGLWindowComponentA* view = FMain->ActiveDocument()->Document().GetView())
    view->SetupLighting(0, /*DoRepaint=*/true);
}

void TPreferencesForm::RadioGroupLightingTypeClick() {
  const int32_t index = LightingTypeIndex();
  if (index == 0 || index == 1) GlobalBaseProperty().LightingType = static_cast<TLightingType>(index);
  ReapplyLights();
}

// Takes effect at once, before Apply. An index outside 0 to 3 stores nothing, yet the lights are
// still set up again.
void TPreferencesForm::RadioGroupTwoSidedLightingClick() {
  const int32_t index = TwoSidedLightingIndex();
  if (index >= 0 && index <= 3) GlobalBaseProperty().TwoSidedLighting = static_cast<TTwoSidedLighting>(index);
  ReapplyLights();
}

// Only stores the setting; unlike ChBoxSeeRealClick it asks for no redraw.
void TPreferencesForm::CheckBoxShowVisStatsClick() {
  GlobalMordanaProperty().ShowVisualisationStatistics = CheckBoxShowVisStats->isChecked();
}

void TPreferencesForm::ChBoxSeeRealClick() {
  GlobalMordanaProperty().UseSeeReal3DDisplay = ChBoxSeeReal->isChecked();
  FMain->RedrawActiveView();
}

// Serves all seven bars, not just the one it is named after, and finds the property by comparing
// sender. It runs for each change of value, so the view follows while a bar is being dragged.
void TPreferencesForm::ScrollBarLightAmbientChange(QScrollBar* sender) {
  TGlobalBaseProperty& base = GlobalBaseProperty();
  // Reverses Percent: position 35 becomes 0.35. For shine the fraction is scaled by 128 below, so
  // 50 is stored as 64.
  const float position = static_cast<float>(sender->value()) / 100.0f;
  if (sender == ScrollBarLightAmbient) base.LightAmbient = position;
  if (sender == ScrollBarLightDiffuse) base.LightDiffuse = position;
  if (sender == ScrollBarLightSpecular) base.LightSpecular = position;
  if (sender == ScrollBarMaterialAmbient) base.MaterialAmbient = position;
  if (sender == ScrollBarMaterialDiffuse) base.MaterialDiffuse = position;
  if (sender == ScrollBarMaterialSpecular) base.MaterialSpecular = position;
  if (sender == ScrollBarMaterialShine) base.MaterialShininess = position * 128.0f;
  ReapplyLights();
}

// Realtime sorting can be chosen only while facet sorting is on, and the interval only while
// sorting is on and realtime is off. With both boxes ticked the interval is greyed out but keeps
// its value, which Apply still stores.
void TPreferencesForm::UpdateSortingControls() {
  ChBoxSortTrianglesRealTime->setEnabled(ChBoxSortTriangles->isChecked());
  EditSortTrianglesInterval->setEnabled(ChBoxSortTriangles->isChecked() && !ChBoxSortTrianglesRealTime->isChecked());
}

// Both sorting clicks change only what is enabled; the settings themselves are stored by
// ApplyBtnClick.
void TPreferencesForm::ChBoxSortTrianglesClick() { UpdateSortingControls(); }

void TPreferencesForm::ChBoxSortTrianglesRealTimeClick() { UpdateSortingControls(); }
