/*
 * Holds the settings, links and mouse handling of a boolean step in the feature tree and runs its
 * operation. The controls are the source of the settings: Rebuild has PrepareOperation copy them,
 * with the matrices and models of the linked items, into FOperation, which then works on a copy of
 * the input. Mouse presses, drags and releases move the control point inside FOperation, and a
 * release ends in a rebuild. Links are kept as item and feature pairs and checked against the tree
 * at each use. After a load, ResolveStoredReferences has to make them again from the stored
 * numbers.
 */
#include "hearing/shell/qt/OShapeBoolFeatureFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/qt/SFileFeatureBaseFormUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/shell/qt/AdvancedTransducerExitFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "platform/qt/RadioGroupQt.h"
#include "view/GLOverlayDrawing.h"
#include "view/qt/ValueEdits.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

WB_REGISTER_CLASS(TOShapeBoolFeatureForm);

namespace {

// Has to equal the position at which the constructor's addTab puts the Advanced page; the tab
// handler compares against it.
constexpr int32_t kOShapeBoolAdvancedTab = 2;
constexpr uint8_t kOShapeBoolShellEdition = 1;
constexpr const char* kOShapeBoolModelFilter = "STL (Binary) (*.stl)|*.stl";

// The default minimum of -1000 serves the offsets, which may be negative. Diameters, heights and
// depths pass 0, and the inner and outer cylinder accuracies pass 0.01, so those two cannot become
// zero.
TPBNumEdit* OShapeBoolEdit(QWidget* parent, const char* name, double value, double min = -1000) {
  return NewRangeEdit<TPBNumEdit>(parent, name, min, 1000, value, 2);
}

QListWidget* OShapeBoolList(QWidget* parent, const char* name) { return NewLinkListBox(parent, name, 22); }

}  // namespace

// The editions' panels (OShapeBoolFeatureFormSkin.cpp).
void OShapeBoolBuildSkinPanels(TOShapeBoolFeatureForm& f);

// Builds the widgets first and connects them afterwards, so that the start values set on the way
// do not run handlers that need controls not yet made.
TOShapeBoolFeatureForm::TOShapeBoolFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Shape Boolean"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OShapeBool_Caption"));

  QWidget* p = PanelSettings;
  auto* settings = new QVBoxLayout(p);
  // The item's index is the type number used throughout the form and in the record: 0 for the
  // telephone exit up to 5 for model subtract. The pages are added to PanelTypes in the same
  // order, so a new type has to go at the end of both.
  ComboBoxType =
      NewComboBox(p, "ComboBoxType",
                  {QStringLiteral("Telephone exit"), QStringLiteral("Logo"), QStringLiteral("Unique ID"),
                   QStringLiteral("Electronics lock"), QStringLiteral("Sticker"), QStringLiteral("Model subtract")},
                  0);
  settings->addWidget(ComboBoxType);
  PanelTypes = new QStackedWidget(p);
  PanelTypes->setObjectName(QStringLiteral("PanelTypes"));
  settings->addWidget(PanelTypes);

  auto* cylinder = new QGroupBox(QStringLiteral(" Cylinder parameters "), PanelTypes);
  cylinder->setObjectName(QStringLiteral("GroupBoxCylinder"));
  auto* c = new QGridLayout(cylinder);
  EditExitInnerDiameter = OShapeBoolEdit(cylinder, "EditExitInnerDiameter", 2.1, 0);
  AddRow(c, "LabelExitInnerDiameter", "Inner diameter", EditExitInnerDiameter);
  EditExitOuterDiameter = OShapeBoolEdit(cylinder, "EditExitOuterDiameter", 3.2, 0);
  AddRow(c, "LabelExitOuterDiameter", "Outer diameter", EditExitOuterDiameter);
  EditExitHeight = OShapeBoolEdit(cylinder, "EditExitHeight", 2.0, 0);
  AddRow(c, "LabelExitHeight", "Height", EditExitHeight);
  ChBoxFilledTip = NewCheckBox(cylinder, "ChBoxFilledTip", "Fill tip", false);
  c->addWidget(ChBoxFilledTip, c->rowCount(), 0, 1, 2);
  ChBoxHideVaxTrap = NewCheckBox(cylinder, "ChBoxHideVaxTrap", "Hide vaxtrap", false);
  // The box is hidden and in no layout, yet its state counts: its toggled signal shows or hides
  // the model after the phone-exit transform, and PlaceTransformItem reads it after each
  // placement.
  ChBoxHideVaxTrap->hide();
  ChBoxPhoneExitModelTransform =
      NewCheckBox(cylinder, "ChBoxPhoneExitModelTransform", "Drop sets phone-exit transform", false);
  c->addWidget(ChBoxPhoneExitModelTransform, c->rowCount(), 0, 1, 2);
  ListBoxOuterModel = OShapeBoolList(cylinder, "ListBoxOuterModel");
  AddRow(c, "LabelOuterModel", "Outer model", ListBoxOuterModel);
  ListBoxPhoneExitTransform = OShapeBoolList(cylinder, "ListBoxPhoneExitTransform");
  AddRow(c, "LabelPhoneExitTransform", "Phone-exit transform", ListBoxPhoneExitTransform);
  ListBoxVisualCutTransform = OShapeBoolList(cylinder, "ListBoxVisualCutTransform");
  AddRow(c, "LabelVisualCutTransform", "Visual cut", ListBoxVisualCutTransform);
  BtnAdvanced = NewButton(cylinder, "BtnAdvanced", "Advanced", nullptr);
  c->addWidget(BtnAdvanced, c->rowCount(), 1);
  PanelTypes->addWidget(cylinder);

  auto* logo = new QGroupBox(QStringLiteral(" Logo parameters "), PanelTypes);
  logo->setObjectName(QStringLiteral("GroupBoxLogo"));
  auto* l = new QGridLayout(logo);
  BtnBrowseLogoFile = NewButton(logo, "BtnBrowseLogoFile", "&Browse", nullptr);
  ListBoxLogoFile = OShapeBoolList(logo, "ListBoxLogoFile");
  AddRow(l, "LabelLogoFile", "Logo file", ListBoxLogoFile, BtnBrowseLogoFile);
  RadioBtnTrough = new QRadioButton(QStringLiteral("Trough"), logo);
  RadioBtnTrough->setObjectName(QStringLiteral("RadioBtnTrough"));
  RadioBtnPositiveStamp = new QRadioButton(QStringLiteral("Positive stamp"), logo);
  RadioBtnPositiveStamp->setObjectName(QStringLiteral("RadioBtnPositiveStamp"));
  RadioBtnNegativeStamp = new QRadioButton(QStringLiteral("Negative stamp"), logo);
  RadioBtnNegativeStamp->setObjectName(QStringLiteral("RadioBtnNegativeStamp"));
  for (QRadioButton* r : {RadioBtnTrough, RadioBtnPositiveStamp, RadioBtnNegativeStamp})
    l->addWidget(r, l->rowCount(), 0, 1, 3);
  PanelTypes->addWidget(logo);

  auto* id = new QGroupBox(QStringLiteral(" Unique ID parameters  "), PanelTypes);
  id->setObjectName(QStringLiteral("GroupBoxUniqueID"));
  auto* i = new QGridLayout(id);
  BtnBrowseIDFile = NewButton(id, "BtnBrowseIDFile", "&Browse", nullptr);
  ListBoxIDFile = OShapeBoolList(id, "ListBoxIDFile");
  AddRow(i, "LabelIDFile", "ID file", ListBoxIDFile, BtnBrowseIDFile);
  i->setRowStretch(i->rowCount(), 1);
  PanelTypes->addWidget(id);

  auto* lock = new QGroupBox(QStringLiteral(" E-Lock "), PanelTypes);
  lock->setObjectName(QStringLiteral("GroupBoxELock"));
  auto* k = new QGridLayout(lock);
  BtnBrowseELockOuter = NewButton(lock, "BtnBrowseELockOuter", "&Browse", nullptr);
  ListBoxELockOuter = OShapeBoolList(lock, "ListBoxELockOuter");
  AddRow(k, "LabelELockOuter", "Outer model", ListBoxELockOuter, BtnBrowseELockOuter);
  BtnBrowseELockInner = NewButton(lock, "BtnBrowseELockInner", "B&rowse", nullptr);
  ListBoxELockInner = OShapeBoolList(lock, "ListBoxELockInner");
  AddRow(k, "LabelELockInner", "Inner model", ListBoxELockInner, BtnBrowseELockInner);
  ListBoxELockTemplate = OShapeBoolList(lock, "ListBoxELockTemplate");
  AddRow(k, "LabelELockTemplate", "Template", ListBoxELockTemplate);
  ListBoxELockBounding = OShapeBoolList(lock, "ListBoxELockBounding");
  AddRow(k, "LabelELockBounding", "Bounding model", ListBoxELockBounding);
  PanelTypes->addWidget(lock);

  auto* sticker = new QGroupBox(QStringLiteral("Sticker parameters"), PanelTypes);
  sticker->setObjectName(QStringLiteral("GroupBoxSticker"));
  auto* s = new QGridLayout(sticker);
  EditStickerHeight = OShapeBoolEdit(sticker, "EditStickerHeight", 2.0, 0);
  AddRow(s, "LabelStickerHeight", "Height", EditStickerHeight);
  EditStickerWidth = OShapeBoolEdit(sticker, "EditStickerWidth", 5.0, 0);
  AddRow(s, "LabelStickerWidth", "Width", EditStickerWidth);
  EditStickerDepth = OShapeBoolEdit(sticker, "EditStickerDepth", 0.1, 0);
  AddRow(s, "LabelStickerDepth", "Depth", EditStickerDepth);
  RadioGroupPlacement = new TRadioGroup(sticker);
  RadioGroupPlacement->setObjectName(QStringLiteral("RadioGroupPlacement"));
  RadioGroupPlacement->setTitle(QStringLiteral("Placement"));
  RadioGroupPlacement->SetItems(
      {QStringLiteral("Front"), QStringLiteral("Rear"), QStringLiteral("Left"), QStringLiteral("Right")});
  // -1 means no side is chosen; the sticker arrow in OpenGLDraw is not drawn then.
  RadioGroupPlacement->SetItemIndex(-1);
  s->addWidget(RadioGroupPlacement, s->rowCount(), 0, 1, 2);
  EditStickerOffsetX = OShapeBoolEdit(sticker, "EditStickerOffsetX", 0);
  AddRow(s, "LabelStickerOffsetX", "Offset X", EditStickerOffsetX);
  EditStickerOffsetY = OShapeBoolEdit(sticker, "EditStickerOffsetY", -2.0);
  AddRow(s, "LabelStickerOffsetY", "Offset Y", EditStickerOffsetY);
  ListBoxStickerBase = OShapeBoolList(sticker, "ListBoxStickerBase");
  AddRow(s, "LabelStickerBase", "Base transform", ListBoxStickerBase);
  PanelTypes->addWidget(sticker);

  auto* subtract = new QGroupBox(QStringLiteral("Model Subtract"), PanelTypes);
  subtract->setObjectName(QStringLiteral("GroupBoxModelSubtract"));
  auto* m = new QGridLayout(subtract);
  // One list serves three links, so SetLink is not given it; ListModelSubtractLinks fills it for
  // all of them.
  ListBoxModelSubtract = NewLinkListBox(subtract, "ListBoxModelSubtract", 54);
  AddRow(m, "LabelModelSubtract", "Transformations", ListBoxModelSubtract);
  BtnClear = NewButton(subtract, "BtnClear", "C&lear All", nullptr);
  m->addWidget(BtnClear, m->rowCount(), 1);
  m->setRowStretch(m->rowCount(), 1);
  PanelTypes->addWidget(subtract);

  auto* bottom = new QGridLayout();
  TBTransparency = new QSlider(Qt::Horizontal, p);
  TBTransparency->setObjectName(QStringLiteral("TBTransparency"));
  TBTransparency->setRange(0, 10);
  TBTransparency->setValue(5);
  AddRow(bottom, "LabelTransparency", "Transparency", TBTransparency);
  Button2 = NewButton(p, "Button2", "&Clear", nullptr);
  bottom->addWidget(Button2, bottom->rowCount(), 1);
  settings->addLayout(bottom);
  settings->addStretch(1);

  PanelAdvanced = new QWidget(TC1);
  PanelAdvanced->setObjectName(QStringLiteral("PanelAdvanced"));
  TC1->addTab(PanelAdvanced, QStringLiteral("Advanced"));
  auto* advanced = new QVBoxLayout(PanelAdvanced);
  auto* advancedCylinder = new QGroupBox(QStringLiteral(" Advanced cylinder params. "), PanelAdvanced);
  advancedCylinder->setObjectName(QStringLiteral("GroupBoxAdvancedCylinder"));
  auto* a = new QGridLayout(advancedCylinder);
  EditExitInnerHeightFactor = OShapeBoolEdit(advancedCylinder, "EditExitInnerHeightFactor", 1.2, 0);
  AddRow(a, "LabelExitInnerHeightFactor", "Inner height factor", EditExitInnerHeightFactor);
  EditExitFilletRadius = OShapeBoolEdit(advancedCylinder, "EditExitFilletRadius", 0.3, 0);
  AddRow(a, "LabelExitFilletRadius", "Outer fillet radius", EditExitFilletRadius);
  EditExitInnerAccuracy = OShapeBoolEdit(advancedCylinder, "EditExitInnerAccuracy", 0.05, 0.01);
  AddRow(a, "LabelExitInnerAccuracy", "Inner cyl. accuracy", EditExitInnerAccuracy);
  EditExitOuterAccuracy = OShapeBoolEdit(advancedCylinder, "EditExitOuterAccuracy", 0.05, 0.01);
  AddRow(a, "LabelExitOuterAccuracy", "Outer cyl. accuracy", EditExitOuterAccuracy);
  EditExitInnerStartOffset = OShapeBoolEdit(advancedCylinder, "EditExitInnerStartOffset", 0.3);
  AddRow(a, "LabelExitInnerStartOffset", "Inner cyl. start offset", EditExitInnerStartOffset);
  EditExitOuterStartOffset = OShapeBoolEdit(advancedCylinder, "EditExitOuterStartOffset", -0.3);
  AddRow(a, "LabelExitOuterStartOffset", "Outer cyl. start offset", EditExitOuterStartOffset);
  EditExitTrapDiameter = OShapeBoolEdit(advancedCylinder, "EditExitTrapDiameter", 3.0, 0);
  AddRow(a, "LabelExitTrapDiameter", "Trap diameter", EditExitTrapDiameter);
  EditExitTrapDepth = OShapeBoolEdit(advancedCylinder, "EditExitTrapDepth", 0.3, 0);
  AddRow(a, "LabelExitTrapDepth", "Trap depth", EditExitTrapDepth);
  EditExitTrapAccuracy = OShapeBoolEdit(advancedCylinder, "EditExitTrapAccuracy", 0.05, 0);
  AddRow(a, "LabelExitTrapAccuracy", "Trap accuracy", EditExitTrapAccuracy);
  EditExitTrapStartOffset = OShapeBoolEdit(advancedCylinder, "EditExitTrapStartOffset", 0.4);
  AddRow(a, "LabelExitTrapStartOffset", "Trap start offset", EditExitTrapStartOffset);
  advanced->addWidget(advancedCylinder);
  auto* advancedLogo = new QGroupBox(QStringLiteral(" Advanced logo params. "), PanelAdvanced);
  advancedLogo->setObjectName(QStringLiteral("GroupBoxAdvancedLogo"));
  advanced->addWidget(advancedLogo);
  advanced->addStretch(1);

  // Number edits and the placement only light the Apply button, so several values can be typed
  // before one rebuild. The fill-tip box and the logo mode buttons rebuild at once instead.
  const auto changed = [this] { BtnApply->setEnabled(true); };
  for (TPBNumEdit* e :
       {EditExitInnerDiameter, EditExitOuterDiameter, EditExitHeight, EditExitInnerHeightFactor, EditExitFilletRadius,
        EditExitInnerAccuracy, EditExitOuterAccuracy, EditExitInnerStartOffset, EditExitOuterStartOffset,
        EditExitTrapDiameter, EditExitTrapDepth, EditExitTrapAccuracy, EditExitTrapStartOffset, EditStickerHeight,
        EditStickerWidth, EditStickerDepth, EditStickerOffsetX, EditStickerOffsetY})
    e->OnChangeValue = [changed](TObject*) { changed(); };
  connect(ComboBoxType, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { ComboBoxTypeChange(); });
  // The clicked signal comes from the user and not from setChecked, so setting the box from code
  // does not start a rebuild.
  connect(ChBoxFilledTip, &QCheckBox::clicked, this, [this] {
    if (isVisible()) Rebuild();
  });
  for (QRadioButton* r : {RadioBtnTrough, RadioBtnPositiveStamp, RadioBtnNegativeStamp})
    connect(r, &QRadioButton::clicked, this, [this] {
      if (isVisible()) Rebuild();
    });
  connect(RadioGroupPlacement, &TRadioGroup::ItemIndexChanged, this, changed);
  // Transparency is a property of the finished model, so it is set on the output directly and
  // costs a redraw, not a rebuild.
  connect(TBTransparency, &QSlider::valueChanged, this, [this] {
    if (TSysModel* out = GetOutputModel()) out->TransparencyLevel = TransparencyOf(TBTransparency->value());
    if (FAssemblyForm) FAssemblyForm->Redraw();
  });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(BtnAdvanced, &QPushButton::clicked, this, [this] { BtnAdvancedClick(); });
  // The number handed to BtnBrowseClick picks the source in LoadSourceModel: 0 logo, 1 ID, 2 outer
  // lock model, 3 inner lock model.
  connect(BtnBrowseLogoFile, &QPushButton::clicked, this, [this] { BtnBrowseClick(0); });
  connect(BtnBrowseIDFile, &QPushButton::clicked, this, [this] { BtnBrowseClick(1); });
  connect(BtnBrowseELockOuter, &QPushButton::clicked, this, [this] { BtnBrowseClick(2); });
  connect(BtnBrowseELockInner, &QPushButton::clicked, this, [this] { BtnBrowseClick(3); });
  connect(TC1, &QTabWidget::currentChanged, this,
          [this](int index) { PanelAdvanced->setVisible(index == kOShapeBoolAdvancedTab); });

  // Has to come before the connections below, since it creates the controls they use.
  OShapeBoolBuildSkinPanels(*this);
  // The compact panel's box is a second handle on ChBoxFilledTip, the one that Settings reads. The
  // state is copied before the rebuild, or the rebuild would still use the old one.
  connect(ChBoxEKSkinFilledTip, &QCheckBox::clicked, this, [this](bool checked) {
    ChBoxFilledTip->setChecked(checked);
    if (isVisible()) Rebuild();
  });
  // The skin sliders do no work of their own: they move TBTransparency, whose handler above sets
  // the output's transparency. FormShow carries the position the other way.
  for (QSlider* bar : {TBEKSkinTransparency, TBEKSkinTransparency2})
    connect(bar, &QSlider::valueChanged, this, [this](int position) { TBTransparency->setValue(position); });
  connect(BtnEKSkinAdvanced, &QPushButton::clicked, this, [this] { BtnAdvancedClick(); });
  for (QPushButton* help : {BtnHelp2, BtnKestrelHelp})
    connect(help, &QPushButton::clicked, this, [this] { ShowHelp(AsObject(), 0); });
  QCheckBox* sides[4] = {CheckBoxFront, CheckBoxRear, CheckBoxLeft, CheckBoxRight};
  // The index is captured by value, because the handler runs long after the loop variable is gone.
  for (int32_t i = 0; i < 4; ++i)
    connect(sides[i], &QCheckBox::clicked, this, [this, i](bool checked) { SideBoxClicked(i, checked); });
  // Both sliders share the handler, but the text height has no effect on the marker; PassIDTag
  // reads that slider when the tag is passed on.
  for (QSlider* bar : {TrackBarXOffset, TrackBarTextHeight})
    connect(bar, &QSlider::valueChanged, this, [this] {
      EditStickerOffsetX->SetValue(TrackBarXOffset->value());
      UpdateInsideTagMarker();
      if (FAssemblyForm) FAssemblyForm->Redraw();
    });
  connect(ChBoxInsideShell, &QCheckBox::toggled, this, [this](bool inside) {
    for (QWidget* w : std::initializer_list<QWidget*>{CheckBoxFront, CheckBoxRear, CheckBoxLeft, CheckBoxRight,
                                                      TrackBarXOffset, TrackBarTextHeight})
      w->setEnabled(inside);
    UpdateInsideTagMarker();
  });
  // The box starts unchecked and toggled is sent only on a change, so the matching disabled state
  // has to be set by hand once.
  for (QWidget* w : std::initializer_list<QWidget*>{CheckBoxFront, CheckBoxRear, CheckBoxLeft, CheckBoxRight,
                                                    TrackBarXOffset, TrackBarTextHeight})
    w->setEnabled(false);
  // textEdited comes from typing and not from setText, so filling the edit when the form is shown
  // does not mark the tag as changed. Typing copies the text at once; placing the logo waits for
  // the next rebuild, which looks at FIDTagChanged.
  connect(EditIDTag, &QLineEdit::textEdited, this, [this] {
    if (!IsSkinStep(kFinalizeNode)) return;
    PassIDTag(/*withSelection=*/false);
    if (isVisible()) FIDTagChanged = true;
  });
  connect(BtnOstravaVolumeControClear, &QPushButton::clicked, this, [this] { BtnOstravaVolumeControClearClick(); });
  connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  connect(ChBoxVolumeControlFixedAngle, &QCheckBox::clicked, this, [this] { ChBoxVolumeControlFixedAngleClick(); });
  connect(ChBoxHideVaxTrap, &QCheckBox::toggled, this, [this](bool hidden) {
    if (TFeatureTreeItem* exit = PhoneExitItem()) ShowNodeAfter(exit, !hidden);
  });
  connect(BtnKestrelClear, &QPushButton::clicked, this, [this] { Button2Click(); });
}

TOShapeBoolFeatureForm::~TOShapeBoolFeatureForm() = default;

// Takes a snapshot of the controls as plain values, so that the operation needs no widgets. Values
// are narrowed from double to float here.
TOShapeBoolSettings TOShapeBoolFeatureForm::Settings() const {
  TOShapeBoolSettings s;
  s.Type = ComboBoxType->currentIndex();
  const auto f = [](const TPBNumEdit* e) { return static_cast<float>(e->GetValue()); };
  s.ExitInnerDiameter = f(EditExitInnerDiameter);
  s.ExitOuterDiameter = f(EditExitOuterDiameter);
  s.ExitHeight = f(EditExitHeight);
  s.ExitInnerHeightFactor = f(EditExitInnerHeightFactor);
  s.ExitFilletRadius = f(EditExitFilletRadius);
  s.ExitInnerAccuracy = f(EditExitInnerAccuracy);
  s.ExitOuterAccuracy = f(EditExitOuterAccuracy);
  s.ExitInnerStartOffset = f(EditExitInnerStartOffset);
  s.ExitOuterStartOffset = f(EditExitOuterStartOffset);
  s.ExitTrapDiameter = f(EditExitTrapDiameter);
  s.ExitTrapDepth = f(EditExitTrapDepth);
  s.ExitTrapAccuracy = f(EditExitTrapAccuracy);
  s.ExitTrapStartOffset = f(EditExitTrapStartOffset);
  s.FilledTip = ChBoxFilledTip->isChecked();
  // None of the three buttons is checked at first, and that state is passed on as lmNone instead
  // of being taken for one of the modes.
  s.LogoMode = RadioBtnTrough->isChecked()          ? TOShapeBoolLogoMode::lmTrough
               : RadioBtnPositiveStamp->isChecked() ? TOShapeBoolLogoMode::lmPositiveStamp
               : RadioBtnNegativeStamp->isChecked() ? TOShapeBoolLogoMode::lmNegativeStamp
                                                    : TOShapeBoolLogoMode::lmNone;
  s.StickerHeight = f(EditStickerHeight);
  s.StickerWidth = f(EditStickerWidth);
  s.StickerDepth = f(EditStickerDepth);
  s.StickerPlacement = RadioGroupPlacement->GetItemIndex();
  s.StickerOffsetX = f(EditStickerOffsetX);
  s.StickerOffsetY = f(EditStickerOffsetY);
  return s;
}

void TOShapeBoolFeatureForm::ComboBoxTypeChange() {
  const int index = ComboBoxType->currentIndex();
  // The test covers the -1 that a combo box gives without a selection; the page shown then stays.
  if (index >= 0 && index < PanelTypes->count()) PanelTypes->setCurrentIndex(index);
  BtnApply->setEnabled(true);
}

void TOShapeBoolFeatureForm::BtnAdvancedClick() {
  // Made at the first click and kept in the form, so later clicks show the same dialog again.
  if (!FAdvancedDialog) FAdvancedDialog = std::make_unique<TAdvancedTransducerExitForm>(this);
  FAdvancedDialog->show();
}

// ---- Links

TFeatureTreeItem* TOShapeBoolFeatureForm::LiveItem(const TLink& link) const {
  // The stored pointers may outlive the item, so link.Item is only compared with the items now in
  // the tree and never followed itself. The feature has to match too: an item at the same address
  // with other data does not count. The scan ends at the first null index, so each call costs one
  // walk through the tree.
  if (!link.Item || !link.Feature || !FAssemblyForm) return nullptr;
  for (int32_t i = 0;; ++i) {
    TFeatureTreeItem* item = FAssemblyForm->GetItemByIndex(i);
    if (!item) return nullptr;
    if (item == link.Item) return item->GetData() == link.Feature ? item : nullptr;
  }
}

// These accessors search the tree afresh at each call. Keep the result for the current step only,
// since an item can leave the tree between two calls.
TFeatureTreeItem* TOShapeBoolFeatureForm::StickerBaseItem() const { return LiveItem(FStickerBase); }
TFeatureTreeItem* TOShapeBoolFeatureForm::PhoneExitItem() const { return LiveItem(FPhoneExit); }
TFeatureTreeItem* TOShapeBoolFeatureForm::VisualCutItem() const { return LiveItem(FVisualCutLink); }
TFeatureTreeItem* TOShapeBoolFeatureForm::OuterModelItem() const { return LiveItem(FOuterModel); }
TFeatureTreeItem* TOShapeBoolFeatureForm::ELockTemplateItem() const { return LiveItem(FELockTemplate); }
TFeatureTreeItem* TOShapeBoolFeatureForm::ELockBoundingItem() const { return LiveItem(FELockBounding); }
TFeatureTreeItem* TOShapeBoolFeatureForm::ReferenceTransformItem() const { return LiveItem(FModelReference); }
TFeatureTreeItem* TOShapeBoolFeatureForm::CavityTransformItem() const { return LiveItem(FModelCavity); }
TFeatureTreeItem* TOShapeBoolFeatureForm::CutTransformItem() const { return LiveItem(FModelCut); }

// Replaces a link together with its traces: the dependency in the linked feature, the line in the
// list box and the stored reference number. A null item clears the link. List and reference may be
// null for links that have none.
void TOShapeBoolFeatureForm::SetLink(TLink& link, QListWidget* list, int64_t* reference, TFeatureTreeItem* item) {
  // Deregisters from the old feature while the link can still be resolved; after the reset below
  // it could not be found. An old item that has left the tree is skipped, as its pointer must not
  // be used.
  if (TFeatureTreeItem* old = LiveItem(link))
    if (IFeatureInterface* linked = GetItemFeatureInterface(old); linked && FTreeItem && old != item)
      linked->RemoveDependant(FTreeItem);
  if (list) list->clear();
  link = {};
  if (reference) *reference = 0;
  // Placed after the clearing, so a null item or one without data leaves the link empty and not at
  // its old value.
  if (!item || !item->GetData()) return;
  link = {item, item->GetData()};
  if (reference) *reference = FeatureRefValue(item->GetData());
  if (list) list->addItem(QString::fromStdString(item->GetText()));
  if (IFeatureInterface* linked = GetItemFeatureInterface(item); linked && FTreeItem) linked->AddDependant(FTreeItem);
}

void TOShapeBoolFeatureForm::SetStickerSide(int32_t side) {
  // The plane-cut form counts right before left, the placement items left
  // before right.
  constexpr int32_t kItemOfSide[] = {sbsFront, sbsRear, sbsRight, sbsLeft};
  // The table turns a plane-cut side into a placement item; a side outside 0 to 3, such as -1,
  // clears the placement.
  RadioGroupPlacement->SetItemIndex(side >= 0 && side < 4 ? kItemOfSide[side] : sbsNone);
}

int32_t TOShapeBoolFeatureForm::GetStickerOffset() const { return TrackBarXOffset->value(); }

// The slider clamps to its range, so 40 becomes 25, and its signal then carries the value into
// EditStickerOffsetX. Setting the position it already has sends no signal and leaves the edit as
// it is.
void TOShapeBoolFeatureForm::SetStickerOffset(int32_t position) { TrackBarXOffset->setValue(position); }

// Picks the link from the current type and the kind of the dropped item. Types 1 and 2 take no
// links, and an item of the wrong kind changes none. ResolveStoredReferences goes through here
// too, so a change to these rules also changes how saved files are restored.
void TOShapeBoolFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || !item->GetData()) return;
  const TAssyFeature kind = TAssyForm::KindOf(item);
  const bool model = kind == afPModel || kind == afPModelFeature;
  const bool transform = kind == afOTransform;
  switch (ComboBoxType->currentIndex()) {
    case 0:
      // A model becomes the outer model. A transform becomes the phone-exit transform when the box
      // is checked and the visual cut when it is not.
      if (model)
        SetLink(FOuterModel, ListBoxOuterModel, &refOuterModel_SAVEREF, item);
      else if (transform && ChBoxPhoneExitModelTransform->isChecked())
        SetLink(FPhoneExit, ListBoxPhoneExitTransform, &refPhoneExitModelTransformation_SAVEREF, item);
      else if (transform)
        SetLink(FVisualCutLink, ListBoxVisualCutTransform, &refVisualCutTransformation_SAVEREF, item);
      break;
    case 3:
      // These two links carry no reference number, hence the null argument, and
      // ResolveStoredReferences has no case for this type.
      if (model)
        SetLink(FELockBounding, ListBoxELockBounding, nullptr, item);
      else if (transform)
        SetLink(FELockTemplate, ListBoxELockTemplate, nullptr, item);
      break;
    case 4:
      if (transform) SetLink(FStickerBase, ListBoxStickerBase, &refStickerTransformationBase_SAVEREF, item);
      break;
    case 5: {
      if (!transform) break;
      // The reference, the cavity, then the cut transform; a fourth is
      // ignored.
      if (!ReferenceTransformItem())
        SetLink(FModelReference, nullptr, &refModelSuctractTransformationBase_SAVEREF, item);
      else if (!CavityTransformItem())
        SetLink(FModelCavity, nullptr, &refModelSuctractCavityTransformationBase_SAVEREF, item);
      else if (!CutTransformItem())
        SetLink(FModelCut, nullptr, nullptr, item);
      // Redone even when a fourth transform was ignored, so that the list also loses items that
      // have left the tree since.
      ListModelSubtractLinks();
      break;
    }
    default:
      break;
  }
  BtnApply->setEnabled(true);
}

// Also sets the stored reference numbers to 0 through SetLink, so a caller that still needs them
// has to copy them first.
void TOShapeBoolFeatureForm::ClearLinks() {
  SetLink(FStickerBase, ListBoxStickerBase, &refStickerTransformationBase_SAVEREF, nullptr);
  SetLink(FPhoneExit, ListBoxPhoneExitTransform, &refPhoneExitModelTransformation_SAVEREF, nullptr);
  SetLink(FVisualCutLink, ListBoxVisualCutTransform, &refVisualCutTransformation_SAVEREF, nullptr);
  SetLink(FOuterModel, ListBoxOuterModel, &refOuterModel_SAVEREF, nullptr);
  SetLink(FELockTemplate, ListBoxELockTemplate, nullptr, nullptr);
  SetLink(FELockBounding, ListBoxELockBounding, nullptr, nullptr);
  ClearModelSubtractLinks();
}

void TOShapeBoolFeatureForm::ClearModelSubtractLinks() {
  SetLink(FModelReference, nullptr, &refModelSuctractTransformationBase_SAVEREF, nullptr);
  SetLink(FModelCavity, nullptr, &refModelSuctractCavityTransformationBase_SAVEREF, nullptr);
  SetLink(FModelCut, nullptr, nullptr, nullptr);
  ListModelSubtractLinks();
}

void TOShapeBoolFeatureForm::ListModelSubtractLinks() {
  ListBoxModelSubtract->clear();
  // The order is that of the roles: reference, cavity, cut. An empty or dead link adds no line, so
  // a line's number alone does not tell its role.
  for (TFeatureTreeItem* item : {ReferenceTransformItem(), CavityTransformItem(), CutTransformItem()})
    if (item) ListBoxModelSubtract->addItem(QString::fromStdString(item->GetText()));
}

void TOShapeBoolFeatureForm::ResolveStoredReferences(const std::function<TFeatureTreeItem*(int64_t)>& itemAt) {
  // The six numbers are copied before ClearLinks, which sets the members to 0; read afterwards, no
  // link would be restored.
  const int64_t visualCut = refVisualCutTransformation_SAVEREF;
  const int64_t phoneExit = refPhoneExitModelTransformation_SAVEREF;
  const int64_t outer = refOuterModel_SAVEREF;
  const int64_t sticker = refStickerTransformationBase_SAVEREF;
  const int64_t reference = refModelSuctractTransformationBase_SAVEREF;
  const int64_t cavity = refModelSuctractCavityTransformationBase_SAVEREF;
  ClearLinks();
  const auto link = [&](int64_t reference) {
    // 0 stands for no link. The upper bound keeps the number within the 32 bits to which the
    // record's lookup casts it.
    if (reference > 0 && reference <= INT32_MAX) AddFeatureLink(itemAt(reference));
  };
  // The drop rules make the links again; for the transducer exit the phone
  // transform box picks which of the two transforms a drop sets.
  switch (ComboBoxType->currentIndex()) {
    case 0: {
      // The loaded state of the box is put back after the two links, because the box is also a
      // setting of the user and not just a switch for this loop of drops.
      const bool checked = ChBoxPhoneExitModelTransform->isChecked();
      ChBoxPhoneExitModelTransform->setChecked(false);
      link(visualCut);
      ChBoxPhoneExitModelTransform->setChecked(true);
      link(phoneExit);
      ChBoxPhoneExitModelTransform->setChecked(checked);
      link(outer);
      break;
    }
    case 4:
      link(sticker);
      break;
    case 5:
      // The order matters: AddFeatureLink fills the first empty role, so the reference has to be
      // linked before the cavity. With the two calls swapped, each transform would take the
      // other's role.
      link(reference);
      link(cavity);
      break;
    default:
      break;
  }
}

TFeatureTreeItem* ModelNodeAfterItem(TFeatureTreeItem* item) {
  // Takes the nearest model node further on in tree order, whatever lies between. If the item is
  // null or no model follows, the result is null.
  for (TFeatureTreeItem* next = item ? item->GetNext() : nullptr; next; next = next->GetNext()) {
    const TAssyFeature kind = TAssyForm::KindOf(next);
    if (kind == afPModel || kind == afPModelFeature) return next;
  }
  return nullptr;
}

TSysModel* ModelAfterItem(TAssemblyForm* document, TFeatureTreeItem* item) {
  // Without a document the search is skipped, which also guards the call on the line below.
  TFeatureTreeItem* node = document ? ModelNodeAfterItem(item) : nullptr;
  return node ? document->GetItemModel(node) : nullptr;
}

void TOShapeBoolFeatureForm::ShowNodeAfter(TFeatureTreeItem* item, bool visible) {
  // Sets the state only when it differs, so repeated calls during rebuilds cause no needless
  // redraws.
  if (IFeatureInterface* node = GetItemFeatureInterface(ModelNodeAfterItem(item));
      node && node->GetVisible() != visible) {
    node->SetVisible(visible);
    if (FAssemblyForm) FAssemblyForm->Redraw();
  }
}

// Moves a linked transform to the picked place and rebuilds it. The operation calls this through
// PlacePhoneExit in the middle of this form's own rebuild, which is why that rebuild needs the
// guard below.
void TOShapeBoolFeatureForm::PlaceTransformItem(const TVector3f& p, const TVector3f& direction,
                                                TFeatureTreeItem* item) {
  auto* transform = item ? dynamic_cast<TOTransformFeatureForm*>(item->GetData()) : nullptr;
  if (!transform) return;
  transform->SetCurrentMatrix(OShapeBoolPlacementMatrix(p, direction));
  transform->ShowPoseInEdits();
  // This form is registered as a dependant of the transform, so rebuilding that one can ask this
  // form to rebuild again. Rebuild returns at once while the flag is set. The earlier value is
  // restored, not false, so that a nested call does not lift the guard of the outer one.
  const bool placing = FPlacingTransform;
  FPlacingTransform = true;
  try {
    transform->Rebuild();
  } catch (...) {
    // Without this, one failed transform would leave the flag set and the form would ignore all
    // later rebuilds.
    FPlacingTransform = placing;
    throw;
  }
  FPlacingTransform = placing;
  // The model behind the transform follows the hide box after each placement; for other transforms
  // the visibility is left alone.
  if (item == PhoneExitItem()) ShowNodeAfter(item, !ChBoxHideVaxTrap->isChecked());
}

// ---- Source models

bool TOShapeBoolFeatureForm::LoadSourceModel(int32_t which, const std::string& fileName) {
  // The number selects both the source inside FOperation and the list that shows its file name, so
  // the two cannot drift apart. An unknown number returns false before any file is opened.
  std::unique_ptr<TSysModel>* target = nullptr;
  QListWidget* list = nullptr;
  switch (which) {
    case 0:
      target = &FOperation.LogoSource;
      list = ListBoxLogoFile;
      break;
    case 1:
      target = &FOperation.IDSource;
      list = ListBoxIDFile;
      break;
    case 2:
      target = &FOperation.ELockOuterSource;
      list = ListBoxELockOuter;
      break;
    case 3:
      target = &FOperation.ELockInnerSource;
      list = ListBoxELockInner;
      break;
    default:
      return false;
  }
  // Loaded into a separate model that replaces the old source only once it has facets. A load that
  // throws or gives an empty model leaves the old source and its list entry in place.
  auto model = std::make_unique<TSysModel>();
  model->LoadFromFile(fileName, nullptr, 0, 100, /*Repair=*/false);
  if (model->Facets.Count == 0) return false;
  model->RecalcNormals(nullptr, true, true);
  *target = std::move(model);
  list->clear();
  list->addItem(QString::fromStdString(fileName));
  BtnApply->setEnabled(true);
  return true;
}

void TOShapeBoolFeatureForm::BtnBrowseClick(int32_t which) {
  std::string chosen;
  if (!RunOpenDialog(std::string(), std::string(), kOShapeBoolModelFilter, chosen) || chosen.empty()) return;
  // A hidden form keeps the new source and leaves Apply enabled, but does not rebuild here.
  if (LoadSourceModel(which, chosen) && isVisible()) Rebuild();
}

// ---- The control point

bool TOShapeBoolFeatureForm::PressRay(const TVector3f& origin, const TVector3f& direction) {
  // The input is preferred because the output already carries the result of the operation, and a
  // pick on that could land on the shape just cut or added.
  TSysModel* model = GetInputModel() ? GetInputModel() : GetOutputModel();
  if (!model) return false;
  FDragMoved = false;
  // The first press sets the control point, whatever the type, and goes straight on into a drag
  // from the place it hit. A miss leaves no drag and no grab.
  if (!FOperation.ControlPoint()) {
    FDragging = FOperation.PickControlPoint(*model, origin, direction);
    if (FDragging) FOperation.StartDrag(FOperation.ControlPoint()->HitPoint);
    FOperation.VolumeControl.Grab = FDragging ? TVolumeControlPlacement::vgControl : TVolumeControlPlacement::vgNone;
  } else if (ComboBoxType->currentIndex() == 5) {
    FDragging = PressVolumeControl(origin, direction);
  } else if (ComboBoxType->currentIndex() < 5 && FOperation.GrabsControlPoint(origin, direction)) {
    // The drag starts from the surface point under the cursor and not from the control point's
    // centre, so the point does not jump when its marker is grabbed off centre. Where the ray hits
    // no facet, the centre is used.
    TVector3f under = FOperation.ControlPoint()->HitPoint;
    TSysFacet* facet = nullptr;
    if (model->Facets.Count > 0) model->Facets.GetSearchCube()->IntersectSegment(origin, direction, facet, under);
    FOperation.StartDrag(facet ? under : FOperation.ControlPoint()->HitPoint);
    FDragging = true;
  }
  if (FAssemblyForm) FAssemblyForm->Redraw();
  return FDragging;
}

// Returns whether the point has moved, not whether a drag is running. Without an active drag or a
// model nothing is changed.
bool TOShapeBoolFeatureForm::DragRay(const TVector3f& origin, const TVector3f& direction) {
  TSysModel* model = GetInputModel() ? GetInputModel() : GetOutputModel();
  if (!FDragging || !model) return false;
  if (ComboBoxType->currentIndex() == 5) {
    DragVolumeControl(origin, direction);
    if (FAssemblyForm) FAssemblyForm->Redraw();
    return FDragMoved;
  }
  const bool moved = FOperation.DragControlPoint(*model, origin, direction);
  // Collected over the whole drag, so a last step that finds no surface does not undo the fact
  // that the point was moved before.
  FDragMoved = FDragMoved || moved;
  if (moved) TakeAxesFromView();
  if (FAssemblyForm) FAssemblyForm->Redraw();
  return moved;
}

bool TOShapeBoolFeatureForm::ReleaseDrag() {
  // Makes the call harmless when no drag runs, so MouseUp can make it for each button release.
  if (!FDragging) return false;
  FDragging = false;
  if (ComboBoxType->currentIndex() == 5) {
    TVolumeControlPlacement& vc = FOperation.VolumeControl;
    // After the control point: its axis again where the ray now hits (a
    // first pick gets its axis here too).
    TVector3f axis{};
    if (vc.Grab == TVolumeControlPlacement::vgControl && VolumeControlAxis(axis)) {
      // Only a first placement takes the start distance; a later move of the control point keeps
      // the distance already set.
      if (!vc.IsSet()) vc.Distance = TVolumeControlPlacement::kStartDistance;
      vc.SetAxis(axis);
      StoreVolumeControlPoints();
    }
    // A grab of the control point counts as a move even if the mouse stood still, because a first
    // pick needs its rebuild too. A volume-control part that was pressed but not dragged needs
    // none.
    const bool moved = FDragMoved || vc.Grab == TVolumeControlPlacement::vgControl;
    vc.Grab = TVolumeControlPlacement::vgNone;
    if (moved) Rebuild();
    return true;
  }
  if (ComboBoxType->currentIndex() < 5) Rebuild();
  return true;
}

void TOShapeBoolFeatureForm::SetControlPointRay(const TVector3f& origin, const TVector3f& direction) {
  FOperation.SetControlPointRay(origin, direction);
}

// Takes back both ways of placing the shape, the picked point and the chosen side, and rebuilds at
// once without waiting for Apply.
void TOShapeBoolFeatureForm::Button2Click() {
  FOperation.ClearControlPoint();
  RadioGroupPlacement->SetItemIndex(-1);
  Rebuild();
}

// Keeps a logo or ID upright on the screen: its axes are taken from the current view whenever a
// drag has moved it. For other types and in a hidden form the axes stay as they are.
void TOShapeBoolFeatureForm::TakeAxesFromView() {
  const int type = ComboBoxType->currentIndex();
  if (!isVisible() || (type != 1 && type != 2)) return;
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
  if (!view) return;
  // Window positions count up the screen, as the GL's do; only the
  // directions matter.
  TVector3d o, r, u;
  // All three points have window depth 0, so the differences r - o and u - o run along the
  // screen's right and up directions. Ten pixels are used so that the differences are not lost in
  // rounding.
  ScreenToWorld({0, 0, 0}, *view, false, o);
  ScreenToWorld({10, 0, 0}, *view, false, r);
  ScreenToWorld({0, 10, 0}, *view, false, u);
  TVector3f x, y;
  TOShapeBoolOperation::AxesFromUnprojection(Vector3dTo3f(o), Vector3dTo3f(r), Vector3dTo3f(u), x, y);
  if (type == 1) {
    FOperation.LogoAxisX = x;
    FOperation.LogoAxisY = y;
  } else {
    FOperation.IDAxisX = x;
    FOperation.IDAxisY = y;
  }
}

void TOShapeBoolFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseDown(button, shift, x, y);
  if (button != mbLeft || !FAssemblyForm) return;
  TVector3f origin{}, direction{};
  FAssemblyForm->ModelPointAt(origin, direction, nullptr, x, y);
  // A direction of zero length means there is no usable ray at that pixel, and the press is
  // ignored.
  if (VectorLength3f(direction) > 0) PressRay(origin, direction);
}

bool TOShapeBoolFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  if (!shift.Contains(ssLeft) || !FAssemblyForm || !FDragging) return false;
  TVector3f origin{}, direction{};
  FAssemblyForm->ModelPointAt(origin, direction, nullptr, x, y);
  if (VectorLength3f(direction) > 0) DragRay(origin, direction);
  // True for each move while a drag is on, even if the point could not follow; DragRay's own
  // result is not passed on.
  return true;
}

void TOShapeBoolFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseUp(button, shift, x, y);
  // Any button's release ends a drag, which keeps it from hanging on when another button was
  // involved.
  ReleaseDrag();
}

void TOShapeBoolFeatureForm::OpenGLDraw(int32_t mode) {
  if (mode != 0) return;
  const TssaClosestSelection* c = FOperation.ControlPoint();
  if (c && c->Found) {
    glDisable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
    // The marker changes its colour while it is being dragged.
    DrawSphere3D(c->HitPoint, TColor(FDragging ? 0x00FFFF : 0xFF0000), 10, 0.5f);
  }
  if (ComboBoxType->currentIndex() == 5) DrawVolumeControl();
  // The ID tag's inside ray while the tag goes inside the shell.
  if (ChBoxInsideShell->isChecked() && FHasInsideRay && VectorSqrLength3f(FInsideDirection) > 0) {
    // The direction is normalised first, so the arrow is 4.5 long whatever length was stored; the
    // test above keeps a zero vector out of the division.
    const TVector3f tip = VectorAdd3f(FInsideOrigin, VectorScale3f(VectorNormalize3f(FInsideDirection), 4.5f));
    DrawArrow3D(FInsideOrigin, tip, TColor(0x8000), TColor(0x8000), 20, 1.0f, 0.1f);
  }
  // The sticker's arrow: from 6 mm to 1 mm off the sticker point.
  if (GlobalMordanaProperty().Edition != kOShapeBoolShellEdition && ComboBoxType->currentIndex() == 4 &&
      RadioGroupPlacement->GetItemIndex() >= 0 && StickerBaseItem() && FOperation.StickerPrism()) {
    const TVector3f p = FOperation.StickerSurfacePoint();
    const TVector3f n = FOperation.StickerNormal();
    // Points towards the surface: for a sticker point at (0,0,2) with normal (0,0,1) it runs from
    // (0,0,8) to (0,0,3).
    DrawArrow3D(VectorAdd3f(p, VectorScale3f(n, 6)), VectorAdd3f(p, VectorScale3f(n, 1)), TColor(0x8000),
                TColor(0x8000), 20, 1.0f, 0.1f);
  }
}

// ---- Rebuild

void TOShapeBoolFeatureForm::PrepareOperation() {
  // Everything the operation needs is fetched anew at each rebuild, because controls, links and
  // the linked matrices may all have changed since the last one.
  FOperation.Settings = Settings();
  // Each flag is lowered before its link is looked up, so a link that was removed or has died does
  // not leave the operation working with its old matrix.
  FOperation.HasStickerBase = false;
  if (TFeatureTreeItem* base = StickerBaseItem())
    if (auto* m = dynamic_cast<const IFeatureMatrix*>(base->GetData())) {
      m->GetMatrix(FOperation.StickerBase);
      FOperation.HasStickerBase = true;
    }
  FOperation.HasELockTemplate = false;
  if (TFeatureTreeItem* t = ELockTemplateItem())
    if (auto* m = dynamic_cast<const IFeatureMatrix*>(t->GetData())) {
      m->GetMatrix(FOperation.ELockTemplate);
      FOperation.HasELockTemplate = true;
    }
  TFeatureTreeItem* outer = OuterModelItem();
  TSysModel* outerModel = outer && FAssemblyForm ? FAssemblyForm->GetItemModel(outer) : nullptr;
  // The comparison has to come before the assignment below, or the two pointers would be equal
  // each time. While the form is visible and the outer model stays the same, the offset is kept
  // from one rebuild to the next.
  if (outerModel != FOperation.OuterModel || !isVisible()) FOperation.FreeOuterOffset();
  FOperation.OuterModel = outerModel;
  TFeatureTreeItem* bounding = ELockBoundingItem();
  FOperation.ELockBoundingModel = bounding && FAssemblyForm ? FAssemblyForm->GetItemModel(bounding) : nullptr;
  TFeatureTreeItem* phoneExit = PhoneExitItem();
  // Reset first because the callback set below holds an item pointer; one left from an earlier
  // rebuild could name an item that has since gone.
  FOperation.PlacePhoneExit = nullptr;
  FOperation.PlaceModelSubtract = [this] { return PlaceModelSubtract(); };
  TMatrix4x4f cut{};
  FOperation.HasCutTransform = false;
  if (TFeatureTreeItem* item = CutTransformItem())
    if (auto* m = dynamic_cast<const IFeatureMatrix*>(item->GetData())) {
      m->GetMatrix(cut);
      FOperation.CutTransform = cut;
      FOperation.HasCutTransform = true;
    }
  if (phoneExit)
    FOperation.PlacePhoneExit = [this, phoneExit](const TVector3f& p, const TVector3f& d) {
      PlaceTransformItem(p, d, phoneExit);
    };
}

void TOShapeBoolFeatureForm::Rebuild() {
  // Stops the loop in which a transform placed by this form asks its dependants, this form among
  // them, to rebuild.
  if (FPlacingTransform) return;
  const bool finalize = IsSkinStep(kFinalizeNode);
  // Comes before the cycle, since the logo is placed on the output that exists now. A hidden form
  // leaves the change pending.
  if (finalize && isVisible() && FIDTagChanged) PassIDTag(/*withSelection=*/true);
  // The skin's "Finalize" panel drives the ID tag; it carves no sticker.
  FOperation.SuppressSticker = finalize;
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsLevelDependent, kFailureText, "", /*SlotOnlyWhileVisible=*/true};
  cycle.InputCopyWhenHidden = true;
  cycle.Operate = [this](TSysModel& output, TGauge*) {
    PrepareOperation();
    // The output arrives holding the model to work on. A copy is taken as the operand, so that the
    // operation can overwrite the output while still reading the original.
    TSysModel input;
    input.Assign(output);
    // The control point's facet belongs to this rebuild's copy alone.
    struct TOShapeBoolForgetFacet {
      TvoSelectionComponentA& S;
      // Runs on a normal return and on an exception alike. It is declared after input and so
      // destroyed before it, which means the facet pointers are cleared while the facets still
      // exist.
      ~TOShapeBoolForgetFacet() {
        S.OModel = nullptr;
        for (int32_t i = 0; i < S.Count; ++i)
          if (TssaSelectionPtr* op = S.GetSelection(i))
            if (auto* c = op->DataAs<TssaClosestSelection>()) c->HitFacet = nullptr;
      }
    } forget{FOperation.ControlPoints()};
    FOperation.Run(input, output);
    // Set again after each run, because the slider's handler acts only when the slider moves and
    // the output has just been made anew.
    output.TransparencyLevel = TransparencyOf(TBTransparency->value());
  };
  RunRebuildCycle(cycle);
  // Has to follow the cycle, as the cut is made from the new output. Only an existing cut is
  // refreshed here; FormShow makes the first one.
  if (FVisualCut) RebuildVisualCut();
  // In a visible form the result now matches the controls, so Apply goes dark until the next
  // change.
  BtnApply->setEnabled(!isVisible());
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

TFeatureModelList* TOShapeBoolFeatureForm::GetModelList() {
  // The list is refilled at each call and lent to the caller, while the cut itself still belongs
  // to the form. Its pointer holds until the cut is dropped, at the latest when the form is
  // hidden. Null means there is no cut to show.
  if (!FVisualCut) return nullptr;
  if (!FModelList) FModelList = std::make_unique<TFeatureModelList>();
  FModelList->Clear();
  FModelList->Add(FVisualCut.get());
  return FModelList.get();
}

void TOShapeBoolFeatureForm::RebuildVisualCut() {
  TFeatureTreeItem* item = VisualCutItem();
  auto* matrix = item ? dynamic_cast<const IFeatureMatrix*>(item->GetData()) : nullptr;
  TSysModel* output = GetOutputModel();
  // The cut needs both the linked transform's matrix and an output; if either is missing, an old
  // cut is dropped so that it does not outlast what it was made from.
  if (!matrix || !output) {
    FVisualCut.reset();
    return;
  }
  TMatrix4x4f m{};
  matrix->GetMatrix(m);
  if (!FVisualCut) FVisualCut = std::make_unique<TSysModel>();
  // A failed cut is dropped as well. The pointer therefore tells the rest of the form whether a
  // cut is on show.
  if (!TOShapeBoolOperation::BuildVisualCut(*output, m, *FVisualCut)) {
    FVisualCut.reset();
    return;
  }
  // Copied from the output, so that the cut looks the same as the model it replaces.
  FVisualCut->TransparencyLevel = output->TransparencyLevel;
  // The cut shows in place of the output.
  ShowNodeAfter(GetTreeItem(), false);
}

void TOShapeBoolFeatureForm::FormShow() {
  if (FirstShow() && FAssemblyForm) FAssemblyForm->ApplyTheme(AsObject());
  TOFeatureForm::FormShow();
  ChBoxVolumeControlFixedAngle->setChecked(false);
  // Comes before the rebuild, because it also clears the saved tilt and slide of a volume control
  // that has no control point.
  SetupSkinPanels();
  UpdateInsideTagMarker();
  // The stored type may have been set without a change signal, so the page is brought in line by
  // hand.
  ComboBoxTypeChange();
  Rebuild();
  for (QSlider* bar : {TBEKSkinTransparency, TBEKSkinTransparency2}) {
    // The sliders only take over the position here; with signals on they would write it back to
    // TBTransparency.
    QSignalBlocker quiet(bar);
    bar->setValue(TBTransparency->value());
  }
  // Rebuild refreshes a cut only if there is one, so this call makes it when the form is opened.
  RebuildVisualCut();
}

void TOShapeBoolFeatureForm::FormHide() {
  TOFeatureForm::FormHide();
  // The model placed by the transform is made opaque again, as its transparency is meant for
  // working in this form. The same goes for model subtract and its reference transform below.
  if (ComboBoxType->currentIndex() == 0 && PhoneExitItem() && FAssemblyForm)
    if (TSysModel* placed = ModelAfterItem(FAssemblyForm, PhoneExitItem())) placed->TransparencyLevel = 0;
  if (ComboBoxType->currentIndex() == 5 && ReferenceTransformItem() && FAssemblyForm)
    if (TSysModel* placed = ModelAfterItem(FAssemblyForm, ReferenceTransformItem())) placed->TransparencyLevel = 0;
  // The offset is held for quick rebuilds while the form is open; PrepareOperation drops it for a
  // hidden form too.
  FOperation.FreeOuterOffset();
  // The output shows again in place of the cut.
  if (FVisualCut) ShowNodeAfter(GetTreeItem(), true);
  // Reset after the test above, since the pointer is what tells whether the output had been hidden
  // behind a cut.
  FVisualCut.reset();
}

void TOShapeBoolFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  if (!FAssemblyForm) return;
  // Key and default text have to match the Text calls in SetupSkinPanels, which look the captions
  // up under these names.
  FAssemblyForm->RegisterText("Ostrava_TransducerExit_Caption", "Transducer Exit", filter);
  FAssemblyForm->RegisterText("Ostrava_VolumeControl_Caption", "Volume Control", filter);
}
