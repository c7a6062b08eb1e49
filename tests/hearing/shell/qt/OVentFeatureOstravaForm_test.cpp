// The hearing-shell skin's vent editor with the skin stand-in, on a closed
// cylinder (radius 10, z from 0 to 24) opened as a file with the vent
// feature behind it: the panel and its advanced group, the vent list and
// what a choice sets, the auto-preview choice kept per user, the vent
// length, the too-short warning, the output reset after a rebuild, and the
// shell cut at the top plane in place of the feature's model node.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "features/FeatureEditor.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/SFileFeatureFormUnit.h"
#include "hearing/HearingShellSkinStandIn.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/features/OVentFeatureUnit.h"
#include "hearing/features/qeVentComponentB.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "hearing/shell/OVentFixtures.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "hearing/shell/qt/OVentFeatureOstravaFormUnit.h"
#include "hearing/shell/qt/OstravaCICVentWarningFormUnit.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Registry.h"
#include "support/AdmeshReport.h"
#include "support/PythonCheck.h"
#include "support/TestPaths.h"
#include "tests/editing/qt/EditingFormFixtures.h"
#include "tests/hearing/qt/SelectMaterialsFixtures.h"
#include "tests/hearing/shell/qt/HearingShellDialogs.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

// A vent feature whose rebuild ends with the too-short state the test sets.
class TOstravaShortVent : public TOVentFeature {
 public:
  using TOVentFeature::TOVentFeature;
  // The base rebuild runs first and the flag is written last, so the outcome follows TooShort
  // whatever the geometry gives.
  void Rebuild() override {
    TOVentFeature::Rebuild();
    HalfVentTooShort = TooShort;
  }
  bool TooShort = false;
};

// Counts the too-short warnings, each closed with OK as it shows (a timer
// polls, since a rebuild may run the event loop before the dialog shows).
struct TOstravaVentWarnings {
  // Every 5 ms the tick looks at the active modal widget. A warning form not seen on the previous
  // tick is counted and closed through its own OK button, which lets the modal call under test
  // return.
  TOstravaVentWarnings() {
    Poll.setInterval(5);
    QObject::connect(&Poll, &QTimer::timeout, [this] {
      auto* form = dynamic_cast<TCICVentWarningForm*>(QApplication::activeModalWidget());
      // Forgetting the form once no warning is modal lets a later dialog count again, even if it
      // is allocated at the same address as the earlier one.
      if (!form) Last = nullptr;
      if (!form || form == Last) return;
      // Remembered and counted before the click, so a tick that runs while the dialog is still
      // closing finds form == Last and does not count it twice.
      Last = form;
      ++Shown;
      form->BtnOK->click();
    });
    Poll.start();
  }
  QTimer Poll;
  // Only compared, never dereferenced, because the dialog it names may already be gone.
  TCICVentWarningForm* Last = nullptr;
  int Shown = 0;
};

class OVentFeatureOstravaForm : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    RegisterVentFeature();
    TDocumentFormTest::SetUp();
    // The environment belongs to the whole process, so the old value is copied before setenv can
    // invalidate the pointer. hadConfig tells an unset variable from an empty one, which TearDown
    // needs to restore the right state.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    keptConfig = config ? config : "";
    hadConfig = config != nullptr;
    ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);

    oventfix::CupReference()->SaveToSTLFile(dir.File("shell.stl"), nullptr);
    TFeatureTreeItem* shellNode = OpenFile(dir.File("shell.stl"));
    vent = Insert<TOVentFeature>(afOVentFeature, shellNode);
    ASSERT_NE(vent, nullptr);
    const int32_t own = doc.GetFeatureIndex(vent);
    // Relies on the item directly after the vent in tree order being its model node. The cast and
    // the assertion stop the setup if that order changes.
    outputNode = dynamic_cast<TPModelFeature*>(doc.GetItemByIndex(own + 1)->GetData());
    ASSERT_NE(outputNode, nullptr);
    lockFile = dynamic_cast<TSFileFeatureForm*>(doc.AddFileFeatureForm(dir.File("shell.stl")));
    ASSERT_NE(lockFile, nullptr);
    // An empty name makes the form treat the lock model as absent, while the node keeps the mesh
    // already loaded from the file. The top-cut test sets the name again to get the other case.
    lockFile->SetFileName("");
    // The lock file's model node serves as the inner vent's.
    innerVentItem = lockFile->GetTreeItem()->GetFirstChild();
    innerVent = dynamic_cast<IModelNodeForm*>(innerVentItem->GetData());
    ASSERT_NE(innerVent, nullptr);

    auto standIn = std::make_unique<selectfix::TSkinWithMaterialHost>();
    skin = standIn.get();
    THearingShellSkinStandIn& items = *skin;
    items.Items[TOVentFeatureOstravaForm::kFileLockNode] = lockFile->GetTreeItem();
    items.Items[TOVentFeatureOstravaForm::kInnerVentFeature1Node] = innerVentItem;
    items.StepList = &steps;
    items.MaterialsFile = &materials;
    items.OrderEar = &ear;
    skin->Selection = &selection;
    doc.SetSkin(std::move(standIn));

    // The ear's model decides the restricted vents: with M1, the vent restricted to M1 is offered
    // and the one restricted to M2 is not.
    ear.HAidTypeID = "M1";
    AddVent("A", "Open", true);
    // OLD and GONE are both inactive and differ only in that a test selects OLD as the feature's
    // vent, which is what brings it into the list.
    AddVent("OLD", "Old own", false);
    AddVent("GONE", "Retired", false);
    AddVent("SB", "Bore", true)->SoundBore = true;
    AddVent("M2", "Other model", true, "M2");
    AddVent("M1", "Model one", true, "M1");
    vent->MaterialsFile = &materials;
    vent->Ear = &ear;
  }
  void TearDown() override {
    // The vent can be null here, since TearDown also runs after a failed assertion in SetUp.
    if (vent && vent->GetForm()) vent->GetForm()->Hide();
    if (hadConfig)
      ::setenv("XDG_CONFIG_HOME", keptConfig.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    TDocumentFormTest::TearDown();
  }
  // Adds a vent to the materials, which own it. The returned pointer lets the caller set further
  // fields. Without a model the vent gets no restriction.
  TVent* AddVent(const char* id, const char* name, bool active, const char* model = nullptr) {
    auto v = std::make_unique<TVent>();
    v->ID = id;
    v->Name = name;
    v->Active = active;
    v->VentData = std::make_unique<TStandardVentData>();
    if (model) {
      v->GetRestriction()->SetCategory(hircModel);
      v->GetRestriction()->AddID(model);
    }
    TVent* raw = v.get();
    materials.GetVents()->Add(std::move(v));
    return raw;
  }
  // The skin makes the editor by its class name.
  TOVentFeatureOstravaForm* Show() {
    // SetForm takes the pointer by reference, so the class check comes first, while this variable
    // still surely holds the editor.
    std::unique_ptr<IFeatureEditor> editor = CreateFeatureEditor("TOVentFeatureOstravaForm", &doc);
    EXPECT_NE(dynamic_cast<TOVentFeatureOstravaForm*>(editor.get()), nullptr);
    vent->SetForm(editor);
    return dynamic_cast<TOVentFeatureOstravaForm*>(vent->ShowForm());
  }
  // Handing over an empty pointer makes the feature let go of its editor, so the next Show starts
  // from a newly made one.
  void DropForm() {
    std::unique_ptr<IFeatureEditor> none;
    vent->SetForm(none);
  }
  static std::vector<std::string> Names(const QComboBox* list) {
    std::vector<std::string> names;
    for (int i = 0; i < list->count(); ++i) names.push_back(list->itemText(i).toStdString());
    return names;
  }

  std::string keptConfig;
  bool hadConfig = false;
  selectfix::TSkinWithMaterialHost* skin = nullptr;
  selectfix::TSelectionCounter selection;
  TjaOstravaCustomizationStepList steps;
  THearingInstrumentMaterialsFile materials;
  THNItem_Ear ear;
  TOVentFeature* vent = nullptr;
  TPModelFeature* outputNode = nullptr;
  TSFileFeatureForm* lockFile = nullptr;
  TFeatureTreeItem* innerVentItem = nullptr;
  IModelNodeForm* innerVent = nullptr;
};

}  // namespace

TEST_F(OVentFeatureOstravaForm, PanelReplacesTheBaseGroupsAndTheStepListFoldsAdvanced) {
  for (const bool advanced : {true, false}) {
    SCOPED_TRACE(advanced);
    // Set before Show, because the group's folding is checked as soon as the form is up.
    steps.GetVentStep()->ShowAdvanced = advanced;
    TOVentFeatureOstravaForm* form = Show();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Vent"));
    // The casts give the members one common pointer type, which the braced list needs for the
    // loop.
    for (QWidget* hidden : {static_cast<QWidget*>(form->GroupSettings), static_cast<QWidget*>(form->GroupLinks),
                            static_cast<QWidget*>(form->GroupVisualization), static_cast<QWidget*>(form->BtnOK),
                            static_cast<QWidget*>(form->BtnCancel)})
      EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    EXPECT_TRUE(form->BtnApply->isVisible());
    EXPECT_EQ(form->BtnApply->text(), QStringLiteral("&Apply"));
    EXPECT_EQ(form->GroupOstravaAdvanced->GetCollapsed(), !advanced);
    // The advanced group sits 5 pixels under the settings group in both passes, folded or open.
    EXPECT_EQ(form->GroupOstravaAdvanced->y(),
              form->GroupOstravaSettings->y() + form->GroupOstravaSettings->height() + 5);
    // Apply lies inside the window, below the panel's buttons.
    const QPoint apply = form->BtnApply->mapTo(form, QPoint(0, form->BtnApply->height()));
    // The buttons may have different parents, so both positions are mapped to form coordinates
    // before they are compared.
    EXPECT_LE(apply.y(), form->height());
    EXPECT_GE(form->BtnApply->mapTo(form, QPoint(0, 0)).y(),
              form->BtnPreview2->mapTo(form, QPoint(0, form->BtnPreview2->height())).y());
    // The picture is for looking at only; a failed save does not fail the test.
    form->grab().save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/vent-ostrava-" +
                                             (advanced ? "open" : "folded") + ".png"));
    form->hide();
    DropForm();
  }
}

TEST_F(OVentFeatureOstravaForm, VentListOffersWhatTheOrderMayUseAndAChoiceIsTheOrdersVent) {
  // Chosen before the form is shown, so that the inactive vent counts as the feature's own when
  // the list is filled.
  vent->SetSelectedVentID("OLD");
  TOVentFeatureOstravaForm* form = Show();
  ASSERT_NE(form, nullptr);
  // Inactive and not the feature's own, a sound bore, or restricted to
  // another model: left out.
  EXPECT_EQ(Names(form->ComboBoxOstravaVentName), (std::vector<std::string>{"[NONE]", "Open", "Old own", "Model one"}));
  EXPECT_EQ(form->ComboBoxOstravaVentName->currentIndex(), 2) << "the feature's vent";

  form->ComboBoxOstravaVentName->setCurrentIndex(1);
  // The handler is called by hand after the index is set. Shown reaching exactly 1 checks that one
  // choice is passed on once, not twice.
  form->ComboBoxOstravaVentNameChange();
  EXPECT_EQ(vent->GetSelectedVentID(), "A");
  ASSERT_NE(vent->Vent, nullptr);
  EXPECT_EQ(vent->Vent->ID, "A");
  EXPECT_EQ(ear.VentID, "A");
  EXPECT_EQ(selection.Shown, 1);
  EXPECT_TRUE(form->BtnApply->isEnabled());

  // Entry 0 is [NONE]: it must clear the feature's ID, its vent pointer and the ear's ID together,
  // and still notify the selection.
  form->ComboBoxOstravaVentName->setCurrentIndex(0);
  form->ComboBoxOstravaVentNameChange();
  EXPECT_EQ(vent->GetSelectedVentID(), "");
  EXPECT_EQ(vent->Vent, nullptr);
  EXPECT_EQ(ear.VentID, "");
  EXPECT_EQ(selection.Shown, 2);
}

TEST_F(OVentFeatureOstravaForm, AutoPreviewChoiceIsKeptPerUser) {
  TOVentFeatureOstravaForm* form = Show();
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->ChBoxOstravaAutoPreview->isChecked()) << "nothing stored yet";
  // click() acts as the user would and emits the clicked signal, which setChecked() does not.
  form->ChBoxOstravaAutoPreview->click();
  EXPECT_TRUE(form->ChBoxAutoPreview->isChecked()) << "the base box follows";
  // The editor is dropped, so the checked box seen later can only come from the stored value.
  form->hide();
  DropForm();
  {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(TOVentFeatureOstravaForm::kRegistryKey));
    ASSERT_TRUE(registry.ValueExists(TOVentFeatureOstravaForm::kAutoPreviewValue));
    EXPECT_TRUE(registry.ReadBool(TOVentFeatureOstravaForm::kAutoPreviewValue));
  }
  form = Show();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->ChBoxOstravaAutoPreview->isChecked()) << "a new editor reads it back";
  EXPECT_TRUE(form->ChBoxAutoPreview->isChecked());
}

TEST_F(OVentFeatureOstravaForm, VentLengthIsZeroUpToSixChannelPoints) {
  TOVentFeatureOstravaForm* form = Show();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->lblVentlengthData->text().toStdString(), "0.00") << "no channel yet";
  // This is the feature's own path, edited behind the form's back, hence the explicit refresh in
  // each round.
  TSysSpline& channel = *vent->GetComponent().PathSpline;
  // The points lie 1 apart on the z axis, so n points span n - 1: eight points run from 0 to 7 and
  // read 7.00. Six points span 5 but still read 0.00. Seven points are not covered.
  const struct {
    int Points;
    const char* Text;
  } cases[] = {{6, "0.00"}, {8, "7.00"}, {9, "8.00"}};
  for (const auto& c : cases) {
    channel.Clear();
    for (int i = 0; i < c.Points; ++i) channel.AddPoint({0, 0, float(i)});
    form->RefreshVentLength();
    EXPECT_EQ(form->lblVentlengthData->text().toStdString(), c.Text) << c.Points << " points";
  }
}

TEST_F(OVentFeatureOstravaForm, TooShortHalfVentWarnsAfterApplyAndOnHide) {
  for (const bool tooShort : {true, false}) {
    SCOPED_TRACE(tooShort);
    // The form is built directly rather than through Show, because it has to edit this subclass
    // with its forced flag.
    TOstravaShortVent shortVent(&doc);
    shortVent.TooShort = tooShort;
    TSysModel input, output;
    input.Assign(*outputNode->GetModel());
    shortVent.SetInputModel(&input);
    shortVent.SetOutputModel(&output);
    TOVentFeatureOstravaForm form(&doc);
    form.SetFeature(&shortVent);
    form.show();
    // Made after the form is shown, so counting starts with Apply.
    TOstravaVentWarnings warnings;
    form.BtnApplyClick();
    EXPECT_EQ(warnings.Shown, tooShort ? 1 : 0) << "after Apply";
    form.hide();
    // The count is cumulative: one warning from Apply and a second from hiding.
    EXPECT_EQ(warnings.Shown, tooShort ? 2 : 0) << "on hide";
  }
}

TEST_F(OVentFeatureOstravaForm, RebuiltOutputWithOtherCountsIsResetAndTheInnerVentCleared) {
  TOVentFeatureOstravaForm* form = Show();
  ASSERT_NE(form, nullptr);
  TSysModel* input = vent->GetInputModel();
  TSysModel* output = vent->OutputMesh();
  ASSERT_TRUE(input && output);
  // Guards the last check: an inner vent that was empty from the start would pass it without being
  // cleared.
  ASSERT_GT(innerVent->GetNodeModel()->Facets.Count, 0);
  // An emptied output differs in counts from the input, and the hook is then called directly,
  // without a real rebuild.
  output->Clear();
  form->AfterFeatureRebuild();
  EXPECT_EQ(output->Facets.Count, input->Facets.Count);
  EXPECT_EQ(output->Vertices.Count, input->Vertices.Count);
  EXPECT_EQ(innerVent->GetNodeModel()->Facets.Count, 0);
}

TEST_F(OVentFeatureOstravaForm, TopCutPreviewIsClosedOnTheKeptSideAndStandsInForTheNode) {
  // The top plane z = 12, its normal (0, 0, 1) the matrix's second column.
  TMatrix4x4f& m = skin->TopPlaneMatrix;
  m = IdentityMatrix4x4f;
  // A quarter turn about x with the origin moved to (0, 0, 12): the y axis goes to z and the z
  // axis to -y.
  m[1][1] = 0, m[1][2] = -1, m[2][1] = 1, m[2][2] = 0, m[2][3] = 12;
  // The output starts as a copy of the uncut cylinder, so the cut is made on a closed mesh
  // reaching from z = 0 to 24.
  vent->OutputMesh()->Assign(*vent->GetInputModel());
  TOVentFeatureOstravaForm* form = Show();
  ASSERT_NE(form, nullptr);
  TSysModel* preview = form->TopCutPreview();
  ASSERT_NE(preview, nullptr);
  ASSERT_GT(preview->Facets.Count, 0);
  ASSERT_NE(form->GetModelList(), nullptr);
  EXPECT_EQ(form->GetModelList()->Count(), 1);
  EXPECT_FALSE(outputNode->GetVisible()) << "the preview stands in for the node";

  const std::string report = meshopsfix::AdmeshReport(*preview);
  ASSERT_FALSE(report.empty()) << "admesh missing";
  // Zero for every label means that each edge is shared, no facet had to be added and the facets
  // are consistently oriented, so the cut has been capped.
  for (const char* label : {"Facets with 1 disconnected edge", "Facets with 2 disconnected edges",
                            "Facets with 3 disconnected edges", "Facets added", "Backwards edges"})
    EXPECT_EQ(testsupport::AdmeshFigure(report, label, false), 0) << label << "\n" << report;
  // The first six numbers are the plane's point and normal, the rest are vertices. The script
  // reads rows of three and prints the largest and smallest signed distance: a vertex at z = 12
  // gives 0, one at z = 0 gives -12.
  std::vector<double> input = {0, 0, 12, 0, 0, 1};
  for (TSysVertex* v : preview->Vertices) input.insert(input.end(), {v->X, v->Y, v->Z});
  const std::vector<double> out = testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
a = np.array(data).reshape(-1, 3)
p, n, pts = a[0], a[1], a[2:]
d = (pts - p) @ n
print(d.max(), d.min())
)",
                                                                input);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_LE(out[0], 1e-4) << "nothing above the top plane";
  EXPECT_NEAR(out[1], -12, 1e-4) << "the shell's bottom (z = 0) is kept";

  // With a lock model file the node shows and no preview is made.
  form->hide();
  // A new editor is needed so that the lock file name is already set when the form is shown.
  DropForm();
  lockFile->SetFileName(dir.File("shell.stl"));
  form = Show();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(outputNode->GetVisible());
  // Either no preview object or an empty one is accepted.
  EXPECT_TRUE(!form->TopCutPreview() || form->TopCutPreview()->Facets.Count == 0);
}

TEST_F(OVentFeatureOstravaForm, ControlsCarryTheirEditionKeys) {
  shelltest::TStoreShell shell;
  doc.Shell = &shell;
  TOVentFeatureOstravaForm* form = Show();
  ASSERT_NE(form, nullptr);
  doc.RegisterFormTexts(form->AsObject(), "");
  const std::set<std::string> keys = shell.Keys();
  // Only the presence of these keys is checked; further keys do not fail the test.
  for (const char* key : {"Ostrava_Vent_GroupSettings", "Ostrava_Vent_GroupAdvanced", "Ostrava_Vent_ChBoxFilletStart",
                          "Ostrava_Vent_ChBoxFilletEnd", "Ostrava_Vent_ChBox3DStart", "Ostrava_Vent_ChBox3DEnd",
                          "Ostrava_Vent_ChBoxAutoPreview", "Ostrava_Vent_BtnAddExtraControlPoints",
                          "Ostrava_Vent_BtnClear", "Ostrava_Vent_BtnPreview", "Ostrava_Vent_LabelVentLength"})
    EXPECT_TRUE(keys.count(key)) << key;
  form->hide();
  // The shell is local to this test while the document belongs to the fixture, so the document
  // must let go of it before it is destroyed.
  doc.Shell = nullptr;
}
