// The shape source form in a document: its start values and panels, the
// build into its model node with the failures it reports, and its
// feature-tree record (laid out by a python3 script from the record table,
// written, cut and read back, and rebuilt when a saved tree is opened).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/PFacetmodelFeatureFormUnit.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "features/qt/SShapeFeatureFormUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "meshops/qeCreateSplineCylinderComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "support/QtTestApp.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tools/ShapeBuildUnitTools.h"
#include "tools/qeCreateGeometricFigureB.h"
#include "tools/qeTTFOutlineSourceUnit.h"
#include "view/qt/ValueEdits.h"

namespace {

// Offset of the first record in a tree file. That is the root's record, and the first feature's
// record follows it directly.
constexpr size_t kRecordsStart = 512;

// Keeps a picture of the form for a person to look at. The folder is made first because saving
// does not create it, and the results are ignored, so a picture that cannot be written fails no
// test.
void SaveShot(QWidget& form, const char* name) {
  form.adjustSize();
  QDir().mkpath(testsupport::TestOutputDir());
  form.grab().save(QString(testsupport::TestOutputDir()) + "/" + name);
}

// Gives each test an empty document, a recorder for messages and its own copy of the process-wide
// settings. Automatic rebuilding and loading are switched off, so a shape is built only where a
// test asks for it. The tests then add shapes through AddShape, and inspect either the built node
// through NodeModel or the saved bytes through ShapeRecord and U32.
class ShapeSourceForm : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    RegisterShapeBuildTools();
    RegisterPartAndSourceForms();
    // Copied before the first change, so that TearDown can put back what the next test expects.
    // Tests may therefore alter the settings freely.
    savedApp = GlobalMordanaProperty();
    GlobalMordanaProperty().AutoRebuild = false;
    GlobalMordanaProperty().AutoLoad = false;
    doc.InitFeatureTree();
  }
  void TearDown() override { GlobalMordanaProperty() = savedApp; }

  // A shape source at the top level, with its model node unless told not.
  TSShapeFeatureForm* AddShape(TAssyForm& d, bool withNode = true) {
    // The cast gives null when the feature is missing or of another class. No node is added then,
    // and the caller gets the null to check.
    auto* form = dynamic_cast<TSShapeFeatureForm*>(d.AddFeature(afSShape, nullptr, "NONE", false, false));
    if (form && withNode) d.AddFeature(afPModel, form->GetTreeItem(), "NONE", /*asChild=*/true, false);
    return form;
  }
  // Looks in doc only and takes the shape's first child, so it suits forms added to doc with their
  // node. Shapes of another document need that document's own GetItemModel.
  TSysModel* NodeModel(TSShapeFeatureForm* form) { return doc.GetItemModel(form->GetTreeItem()->GetFirstChild()); }
  // The bytes of the records behind the header and the root record.
  static std::vector<uint8_t> ShapeRecord(const std::vector<uint8_t>& file) {
    // The root record's length sits at 512 + 2.
    const size_t root = file[kRecordsStart + 2] | file[kRecordsStart + 3] << 8;
    // Takes everything up to the end of the file, which is one record only when the tree holds a
    // single shape without a node. The root's length is read from its two low bytes, enough for a
    // root record below 65536 bytes.
    return {file.begin() + static_cast<std::ptrdiff_t>(kRecordsStart + root), file.end()};
  }
  // Reads four bytes with the lowest first: E8 03 00 00 gives 1000. The top byte is made unsigned
  // before the shift, since a value of 128 or more would not fit a signed int. The caller must
  // have checked that at + 3 is inside.
  static uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
  }

  TGlobalMordanaProperty savedApp;
  // The order of these members matters: the scoped sink refers to the recorder and so comes after
  // it. The document is last and is destroyed first, while the sink is still in place.
  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
  TAssyForm doc;
};

TEST_F(ShapeSourceForm, StartsAsACylinderWithItsPanelAndValues) {
  TSShapeFeatureForm form(&doc);
  EXPECT_EQ(form.windowTitle().toStdString(), "Shape feature");
  EXPECT_EQ(form.ComboBoxType->count(), kShapeTypeCount);
  EXPECT_EQ(form.ComboBoxType->currentIndex(), 0);
  EXPECT_EQ(form.ComboBoxType->itemText(8).toStdString(), "Blend 3 cylinders");
  form.show();
  SaveShot(form, "shape-form-cylinder.png");
  form.ComboBoxType->setCurrentIndex(stpText);
  SaveShot(form, "shape-form-text.png");
  form.ComboBoxType->setCurrentIndex(stpCylinder);
  // The order is that of the type numbers, so entry i is the panel of type i. A new shape type
  // needs its panel here as well, because the loop below indexes up to kShapeTypeCount.
  const std::vector<QWidget*> panels = {
      form.PanelSettingsCylinder, form.PanelSettingsSpline,      form.PanelSettingsPolygon,
      form.PanelSettingsText,     form.PanelSettingsLookUpTable, form.PanelSettingsSphere,
      form.PanelSettingsPeak,     form.PanelSettingsTorus,       form.PanelSettingsBlend3Cyl};
  for (int type = 0; type < kShapeTypeCount; ++type) {
    form.ComboBoxType->setCurrentIndex(type);
    // isHidden reads the panel's own flag, so each type must show its one panel and hide all the
    // others.
    for (int i = 0; i < kShapeTypeCount; ++i) EXPECT_EQ(!panels[size_t(i)]->isHidden(), i == type) << type;
  }
  // The controls start where the builder's settings do.
  const TShapeSettings start, shown = form.GetSettings();
  EXPECT_FLOAT_EQ(shown.Precision, 0.05f);
  EXPECT_EQ(shown.TextSubdivision, 2);
  EXPECT_FLOAT_EQ(shown.CylinderHeight, start.CylinderHeight);
  EXPECT_FLOAT_EQ(shown.FontSize, 5.0f);
  EXPECT_FLOAT_EQ(shown.BlendFactor, 0.0005f);
  EXPECT_FLOAT_EQ(shown.Extrude.Z, 1.0f);
  EXPECT_EQ(shown.PolygonLines, start.PolygonLines);
  // The settings hold the polygon as separate lines, and the memo shows the same lines joined by
  // line breaks.
  EXPECT_EQ(form.MemoPolygonData->toPlainText().toStdString(), "X0 Y0 Z0;\nX10.5; Y10;\nX5 Y15;\nY20.78; X0;");
  EXPECT_EQ(shown.FontName, "Arial");
  EXPECT_EQ(shown.Text, "quorin");
  EXPECT_NEAR(static_cast<double>(form.SpinEditFontSize->GetMinValue()), 0.0001, 1e-12);
  EXPECT_EQ(form.SpinEditFontLayers->GetMinValue(), 2);
  // The font list holds the families with TrueType files.
  std::vector<std::string> listed;
  for (int i = 0; i < form.ComboBoxFont->count(); ++i) listed.push_back(form.ComboBoxFont->itemText(i).toStdString());
  // Compared with the list found on this machine, order included, so the test does not depend on
  // which fonts are installed.
  EXPECT_EQ(listed, TrueTypeFamilies());
  // Refine Number follows Refine Input List.
  EXPECT_TRUE(form.SpinEditRefineNumber->isEnabled());
  form.ChBoxRefineInput->setChecked(false);
  EXPECT_FALSE(form.SpinEditRefineNumber->isEnabled());
  // The owned generators and the tube's control points.
  const auto& tools = dynamic_cast<const TShapeBuildTools&>(*form.Shapes.Generators);
  // The cast above is to a reference, so generators of another class throw and fail the test
  // before these fields are read.
  EXPECT_TRUE(tools.qeCreateGeometricFigureB1->CyclicList);
  EXPECT_TRUE(tools.qeCreateGeometricFigureB1->RemoveListOnExit);
  // The count is required first because the next line reads index 6.
  ASSERT_EQ(form.Shapes.SplinePoints.Count(), 11);
  EXPECT_FLOAT_EQ(form.Shapes.SplinePoints.Get(6)->Y, -3.01f);
}

TEST_F(ShapeSourceForm, EachTypeBuildsIntoItsModelNode) {
  TSShapeFeatureForm* form = AddShape(doc);
  ASSERT_NE(form, nullptr);
  TSysModel* model = NodeModel(form);
  ASSERT_NE(model, nullptr);
  // Every type's solid is checked without a window; here each one reaches
  // the node. The tests' font configuration holds DejaVu alone.
  form->ComboBoxFont->setCurrentText(QStringLiteral("DejaVu Sans"));
  // The lookup table is left out, as it builds no solid. It has its own check after the loop.
  for (const int type : {stpCylinder, stpCatmullRomSpline, stpGeometricFigure, stpText, stpSphere, stpPeak, stpTorus,
                         stpBlend3Cylinders}) {
    form->ComboBoxType->setCurrentIndex(type);
    // The previous pass left the form at rsBuilt. Resetting it makes sure that the state checked
    // below comes from this rebuild.
    form->SetState(rsNeedsRebuild);
    form->Rebuild();
    EXPECT_TRUE(form->GetRebuildSucceeded()) << type;
    EXPECT_EQ(form->GetState(), rsBuilt);
    // The limit only tells a real solid from an empty or token one; exact counts are not fixed
    // here.
    EXPECT_GT(model->Facets.Count, 40) << type;
  }
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  // The lookup table changes nothing and succeeds.
  const int32_t facets = model->Facets.Count;
  // The node still holds the blended cylinders of the loop's last pass, and their facets must
  // survive this rebuild.
  form->ComboBoxType->setCurrentIndex(stpLookUpTable);
  form->Rebuild();
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(model->Facets.Count, facets);
  EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(ShapeSourceForm, WithoutAModelNodeNothingIsBuiltAndTheRebuildSucceeds) {
  TSShapeFeatureForm* form = AddShape(doc, /*withNode=*/false);
  ASSERT_NE(form, nullptr);
  // Nothing follows the shape in the tree, so the rebuild has no target at all, which counts as
  // success.
  ASSERT_EQ(form->GetTreeItem()->GetNext(), nullptr);
  form->Rebuild();
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(form->GetState(), rsBuilt);
  EXPECT_EQ(messages.Count(), 0u);
  // A next item that holds no model is refused.
  AddShape(doc, /*withNode=*/false);
  // The second shape now follows the first in the tree. A neighbour of the wrong kind is an error,
  // unlike a missing one, and the state stops at rsRebuilding and never reaches rsBuilt.
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(form->GetState(), rsRebuilding);
  EXPECT_EQ(messages.LastText(), "Unable to create shape (the model is not defined), try with some other parameters");
}

TEST_F(ShapeSourceForm, FailuresAreReportedWithTheShapeMessage) {
  TSShapeFeatureForm* form = AddShape(doc);
  TSysModel* model = NodeModel(form);
  // A good cylinder is built first, so that the emptying of the model further down can be seen.
  form->Rebuild();
  ASSERT_GT(model->Facets.Count, 0);
  // A font without a TrueType file: said so, the model emptied.
  form->ComboBoxType->setCurrentIndex(stpText);
  // The name is not in the list. It reaches the builder because the combo takes typed text, as the
  // message with the name proves.
  form->ComboBoxFont->setCurrentText(QStringLiteral("No Such Family Qzx"));
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(form->GetState(), rsRebuilding);
  // One failure must give exactly one message, and the count is required before the last text is
  // read.
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.LastText(),
            "Unable to create shape (font not found: No Such Family Qzx), try with some other parameters");
  EXPECT_EQ(model->Facets.Count, 0);
  // A surface whose lattice is refused is no success either.
  messages.Clear();
  form->ComboBoxType->setCurrentIndex(stpSphere);
  // A spacing of zero cannot make a lattice, so the surface is refused.
  form->EditSphereSampleDist->SetValue(0);
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(form->GetState(), rsRebuilding);
  ASSERT_EQ(messages.Count(), 1u);
  // Searching backwards from position 0 can match only at the start, so this checks the beginning
  // and leaves the detailed reason open.
  EXPECT_EQ(messages.LastText().rfind("Unable to create shape (cannot polygonise the surface: ", 0), 0u)
      << messages.LastText();
}

// Version 1 ends with the font's name; the settings it has no field for
// follow in an extension of 44 bytes.
constexpr size_t kShapeExtension = 6 + 38;

TEST_F(ShapeSourceForm, RecordHasTheTableLayoutAndCutsLongLines) {
  TSShapeFeatureForm* form = AddShape(doc, /*withNode=*/false);
  // Without polygon lines the record has its smallest size, and the text and font fields sit at
  // fixed offsets.
  form->MemoPolygonData->clear();
  std::vector<uint8_t> record = ShapeRecord(BuildTreeFile(doc, GlobalMordanaProperty()));
  // 512 bytes of fixed part, 4 for the line count, 256 for the text and 256 for the font make
  // 1028; the extension brings that to 1072.
  ASSERT_EQ(record.size(), 1028u + kShapeExtension);
  // The length in the record's head counts the extension too, and the extension opens with a
  // length of its own that includes its 6 byte head.
  EXPECT_EQ(U32(record, 2), 1028u + kShapeExtension);
  EXPECT_EQ(U32(record, 1028), kShapeExtension);
  EXPECT_EQ(record[6] | record[7] << 8, 2);  // group
  EXPECT_EQ(record[8] | record[9] << 8, 5);  // kind code
  EXPECT_EQ(record[10] | record[11] << 8, 1);
  EXPECT_EQ(U32(record, 512), 0u);
  // A string field is one length byte followed by room for 255 characters. The text starts at 516
  // and the font 256 bytes later at 772.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record[517]), record[516]), "quorin");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record[773]), record[772]), "Arial");
  // Fields of the fixed part where the table puts them.
  form->EditCylinderFilletRadius->SetValue(2.5);
  form->ChBoxCloseTop->setChecked(false);
  form->SpinEditFontLayers->SetValue(7);
  const std::string longLine(300, '7');
  form->SetPolygonLines({"X1;", longLine});
  record = ShapeRecord(BuildTreeFile(doc, GlobalMordanaProperty()));
  // A line takes 256 bytes whatever its length, so two lines give 1028 + 512 + 44 = 1584.
  ASSERT_EQ(record.size(), 1028u + 2 * 256 + kShapeExtension);
  float radius = 0;
  // The radius follows five values of 4 bytes and one flag, 5 * 4 + 1 = 21. The fields are packed,
  // so the float may be unaligned and is copied out bytewise.
  std::memcpy(&radius, &record[288 + 21], 4);
  EXPECT_FLOAT_EQ(radius, 2.5f);
  // The two end flags are neighbours with different values, so swapping them would show.
  EXPECT_EQ(record[288 + 74], 0);
  EXPECT_EQ(record[288 + 75], 1);
  EXPECT_EQ(U32(record, 288 + 84), 7u);
  EXPECT_EQ(U32(record, 512), 2u);
  // The second line starts one slot after the first. Its 300 characters are cut to 255, the most
  // that a length byte can state.
  EXPECT_EQ(record[516 + 256], 255);

  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, BuildTreeFile(doc, GlobalMordanaProperty()), GlobalMordanaProperty()).Complete);
  // Item 0 is the root, so the only shape is item 1.
  auto* read = dynamic_cast<TSShapeFeatureForm*>(back.FeatureTree.GetItem(1)->GetData());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->PolygonLines(), (std::vector<std::string>{"X1;", longLine.substr(0, 255)}));
  EXPECT_FLOAT_EQ(static_cast<float>(read->EditCylinderFilletRadius->GetValue()), 2.5f);
  EXPECT_FALSE(read->ChBoxCloseTop->isChecked());
  EXPECT_EQ(read->SpinEditFontLayers->GetValue(), 7);
}

// The tube's self-intersection options and the implicit shapes' settings,
// which version 1 has no field for, come back from the extension; the tree
// saves again byte for byte, and the record without it (as version 1 was
// written before) still reads, these settings at their defaults.
TEST_F(ShapeSourceForm, TheExtensionKeepsTheTubeOptionsAndTheImplicitShapes) {
  TSShapeFeatureForm* form = AddShape(doc, /*withNode=*/false);
  // The type is stored in the fixed part, while the values set below need the extension. That
  // difference is used at the end, when the extension is taken away.
  form->ComboBoxType->setCurrentIndex(stpTorus);
  form->ChBoxMinimizeSelfIntersection->setChecked(true);
  form->EditMinSearchAngle->SetValue(35);
  form->ChBoxSkipBoundaryFacets->setChecked(false);
  form->EditSphereRadius->SetValue(7.5);
  form->EditSphereSampleDist->SetValue(0.25);
  form->EditPeakSamplingDist->SetValue(0.3);
  form->EditToruSampleDist->SetValue(0.05);
  form->EditTorusInnerRadius->SetValue(0.5);
  form->EditTorusOuterRadius->SetValue(2.5);
  form->EditBlendCylSampleDist->SetValue(0.2);
  form->EditBlendCylFactor->SetValue(0.001);
  // Taken from the form before the file is built, so the comparison is with what the form really
  // held.
  const TShapeSettings saved = form->GetSettings();
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty()).Complete);
  auto* read = dynamic_cast<TSShapeFeatureForm*>(back.FeatureTree.GetItem(1)->GetData());
  ASSERT_NE(read, nullptr);
  const TShapeSettings s = read->GetSettings();
  EXPECT_EQ(s.Type, stpTorus);
  EXPECT_TRUE(s.MinimizeSelfIntersection);
  EXPECT_FLOAT_EQ(s.MinSearchAngle, 35);
  EXPECT_FALSE(read->ChBoxSkipBoundaryFacets->isChecked());
  const TShapeSettings defaults;
  for (const auto& [name, got, want, initial] :
       {std::tuple{"sphere radius", s.SphereRadius, saved.SphereRadius, defaults.SphereRadius},
        std::tuple{"sphere edge", s.SphereSampleDist, saved.SphereSampleDist, defaults.SphereSampleDist},
        std::tuple{"peak edge", s.PeakSampleDist, saved.PeakSampleDist, defaults.PeakSampleDist},
        std::tuple{"torus edge", s.TorusSampleDist, saved.TorusSampleDist, defaults.TorusSampleDist},
        std::tuple{"torus inner", s.TorusInnerRadius, saved.TorusInnerRadius, defaults.TorusInnerRadius},
        std::tuple{"torus outer", s.TorusOuterRadius, saved.TorusOuterRadius, defaults.TorusOuterRadius},
        std::tuple{"blend edge", s.BlendSampleDist, saved.BlendSampleDist, defaults.BlendSampleDist},
        std::tuple{"blend factor", s.BlendFactor, saved.BlendFactor, defaults.BlendFactor}}) {
    // A value equal to its default would pass even if it were never stored, so each one must first
    // differ from it.
    EXPECT_NE(want, initial) << name << ": the test changes it";
    EXPECT_FLOAT_EQ(got, want) << name;
  }
  // The wanted values came from the form itself; these two tie them to the numbers entered above.
  EXPECT_FLOAT_EQ(s.BlendFactor, 0.001f);
  EXPECT_FLOAT_EQ(s.TorusOuterRadius, 2.5f);
  // Equal bytes also cover the fields that no check above names.
  EXPECT_EQ(BuildTreeFile(back, GlobalMordanaProperty()), file) << "saved again byte for byte";

  std::vector<uint8_t> older = file;
  const size_t root = older[kRecordsStart + 2] | older[kRecordsStart + 3] << 8;
  const size_t start = kRecordsStart + root;
  // With the four polygon lines a new form starts with, the record has 1028 + 4 * 256 + 44 = 2096
  // bytes, and 2052 remain without the extension.
  const uint32_t length = U32(older, start + 2) - static_cast<uint32_t>(kShapeExtension);
  // Confirms that the shape is the last record, so that cutting the end of the file removes the
  // extension and nothing else.
  ASSERT_EQ(older.size(), start + length + kShapeExtension);
  older.resize(start + length);
  // The length field must shrink with the bytes, or the record would claim to run past the end of
  // the file. 2052 is written as 04 08 00 00.
  for (int k = 0; k < 4; ++k) older[start + 2 + size_t(k)] = static_cast<uint8_t>(length >> (8 * k));
  TAssyForm old;
  old.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(old, older, GlobalMordanaProperty()).Complete);
  auto* plain = dynamic_cast<TSShapeFeatureForm*>(old.FeatureTree.GetItem(1)->GetData());
  ASSERT_NE(plain, nullptr);
  // The torus comes from the fixed part and stays, while the option and the radius fall back to
  // their defaults.
  EXPECT_EQ(plain->GetSettings().Type, stpTorus);
  EXPECT_FALSE(plain->GetSettings().MinimizeSelfIntersection);
  EXPECT_FLOAT_EQ(plain->GetSettings().TorusOuterRadius, TShapeSettings().TorusOuterRadius);
}

// The record as the table lays it out, made by a python3 script: a torus
// with changed values everywhere, two polygon lines, a text and a font.
constexpr const char* kRecordScript = R"(
import struct, sys
fixed = struct.pack('<ififf?fffffffffffi?i??ifif',
    7, 9.5, 3, 4.25, 5.5, True, 0.75, 0.125, 1.5, 0.5,
    1.0, 0.0, 0.0, 0.25, 0.5, 0.75, 3.5, 4, False, 6, False, True, 3, 0.5, 5, 6.5)
def short(text):
    b = text.encode('cp1252')[:255]
    return bytes([len(b)]) + b + bytes(255 - len(b))
lines = ['X1 Y2;', 'Y3;']
record = bytearray(512)
record[288:288 + len(fixed)] = fixed
record[32:32 + 256] = short('Shape 7')
record += struct.pack('<i', len(lines))
for line in lines:
    record += short(line)
record += short('abc') + short('DejaVu Serif')
record[0:12] = struct.pack('<HIHHH', 1, len(record), 2, 5, 1)
open(sys.argv[1], 'wb').write(bytes(record))
)";

// The script builds the bytes without the program's own writer, so an error that writer and reader
// share cannot hide here as it could in a round trip.
TEST_F(ShapeSourceForm, ARecordMadeFromTheTableIsRead) {
  TTempDir dir;
  // The unnamed stream is destroyed at the end of the statement, which writes out and closes the
  // script before python opens it.
  std::ofstream(dir.File("record.py")) << kRecordScript;
  const std::string out = dir.File("record.bin");
  testsupport::RunCommand("/usr/bin/python3 '" + dir.File("record.py") + "' '" + out + "'");
  const std::vector<uint8_t> record = ReadWholeFile(out);
  // 1028 + 512 = 1540 bytes: the older form of the record, with no extension.
  ASSERT_EQ(record.size(), 1028u + 2 * 256);
  TAssyForm empty;
  empty.InitFeatureTree();
  // An empty document supplies a valid header and root record, and the script's record is simply
  // appended as the first feature.
  std::vector<uint8_t> file = BuildTreeFile(empty, GlobalMordanaProperty());
  file.insert(file.end(), record.begin(), record.end());
  const TTreeFileReadResult result = ReadTreeFileBytes(doc, file, GlobalMordanaProperty(), "python");
  ASSERT_TRUE(result.Complete) << (result.Problems.empty() ? "" : result.Problems.front());
  // The root and the shape. The shape's name comes from the string slot at offset 32.
  ASSERT_EQ(doc.FeatureTree.Count(), 2);
  EXPECT_EQ(doc.FeatureTree.GetItem(1)->GetText(), "Shape 7");
  auto* form = dynamic_cast<TSShapeFeatureForm*>(doc.FeatureTree.GetItem(1)->GetData());
  ASSERT_NE(form, nullptr);
  const TShapeSettings s = form->GetSettings();
  EXPECT_EQ(s.Type, stpTorus);
  // The form is never shown, so isVisible would be false for any panel. isVisibleTo asks whether
  // it would appear along with the form.
  EXPECT_TRUE(form->PanelSettingsTorus->isVisibleTo(form));
  EXPECT_FLOAT_EQ(s.CylinderHeight, 9.5f);
  EXPECT_EQ(s.CylinderSlices, 3);
  EXPECT_FLOAT_EQ(s.CylinderTopDiameter, 4.25f);
  EXPECT_FLOAT_EQ(s.CylinderBottomDiameter, 5.5f);
  EXPECT_TRUE(s.CylinderFillet);
  EXPECT_FLOAT_EQ(s.CylinderFilletRadius, 0.75f);
  EXPECT_FLOAT_EQ(s.Precision, 0.125f);
  EXPECT_FLOAT_EQ(s.SplineCylinderDiameter, 1.5f);
  EXPECT_FLOAT_EQ(s.SplinePointDistance, 0.5f);
  EXPECT_FLOAT_EQ(s.Extrude.X, 1.0f);
  // A new form starts with 1 here, so the 0 must have come from the record.
  EXPECT_FLOAT_EQ(s.Extrude.Z, 0.0f);
  EXPECT_FLOAT_EQ(s.Offset.X, 0.25f);
  EXPECT_FLOAT_EQ(s.Offset.Z, 0.75f);
  EXPECT_FLOAT_EQ(s.FigureHeight, 3.5f);
  EXPECT_EQ(s.FigureLayers, 4);
  EXPECT_FALSE(s.RefineInput);
  EXPECT_EQ(s.RefineNumber, 6);
  EXPECT_FALSE(s.CloseTop);
  EXPECT_TRUE(s.CloseBottom);
  EXPECT_EQ(s.TextSubdivision, 3);
  EXPECT_FLOAT_EQ(s.FontHeight, 0.5f);
  EXPECT_EQ(s.FontLayers, 5);
  EXPECT_FLOAT_EQ(s.FontSize, 6.5f);
  EXPECT_EQ(s.PolygonLines, (std::vector<std::string>{"X1 Y2;", "Y3;"}));
  EXPECT_EQ(s.Text, "abc");
  EXPECT_EQ(s.FontName, "DejaVu Serif");
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
}

TEST_F(ShapeSourceForm, ARecordWhoseLinesPassItsEndIsReportedAndTheFormKeepsItsValues) {
  TAssyForm empty;
  empty.InitFeatureTree();
  TSShapeFeatureForm* form = AddShape(empty, /*withNode=*/false);
  form->SetPolygonLines({"X1;"});
  std::vector<uint8_t> file = BuildTreeFile(empty, GlobalMordanaProperty());
  // The record claims a thousand lines.
  const size_t root = file[kRecordsStart + 2] | file[kRecordsStart + 3] << 8;
  // E8 03 is 1000 with the low byte first, written over the line count at offset 512. That many
  // lines would need 256000 bytes, but the record has only 1328.
  file[kRecordsStart + root + 512] = 0xE8;
  file[kRecordsStart + root + 513] = 0x03;
  const TTreeFileReadResult result = ReadTreeFileBytes(doc, file, GlobalMordanaProperty(), "damaged");
  EXPECT_FALSE(result.Problems.empty());
  auto* read = dynamic_cast<TSShapeFeatureForm*>(doc.FeatureTree.GetItem(1)->GetData());
  ASSERT_NE(read, nullptr);
  // Neither the one stored line nor part of a damaged list may remain: the form is still in the
  // tree, with its default polygon.
  EXPECT_EQ(read->PolygonLines(), TShapeSettings().PolygonLines);
}

TEST_F(ShapeSourceForm, CutsOfTheRecordReadCleanly) {
  TAssyForm source;
  source.InitFeatureTree();
  AddShape(source, /*withNode=*/false)->SetPolygonLines({"X1;", "Y2;"});
  const std::vector<uint8_t> whole = BuildTreeFile(source, GlobalMordanaProperty());
  const size_t root = whole[kRecordsStart + 2] | whole[kRecordsStart + 3] << 8;
  const size_t start = kRecordsStart + root;
  // Every few bytes, and each field's first and last byte of the tail.
  std::vector<size_t> cuts;
  // Starts behind the 12 bytes of the record's head, so each cut leaves the head whole. The odd
  // step of 41 makes the cuts fall at varied places within the fields.
  for (size_t cut = start + 12; cut < whole.size(); cut += 41) cuts.push_back(cut);
  // With two lines stored, these are the starts of the line count, both lines, the text and the
  // font. Each is cut exactly there and one byte earlier, inside the field before.
  for (size_t at : {512u, 516u, 772u, 1028u, 1284u}) cuts.insert(cuts.end(), {start + at - 1, start + at});
  for (const size_t cut : cuts) {
    if (cut >= whole.size()) continue;
    SCOPED_TRACE(cut - start);
    TAssyForm into;
    into.InitFeatureTree();
    const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    // The result is left unchecked because a damaged file may well be reported. What matters is
    // that reading returns and leaves a document that can be used.
    ReadTreeFileBytes(into, part, GlobalMordanaProperty(), "cut");
    // What was read can be written and read again.
    TAssyForm again;
    again.InitFeatureTree();
    // This second read has to be complete, which shows that a form filled only in part is still
    // written as a whole record.
    EXPECT_TRUE(
        ReadTreeFileBytes(again, BuildTreeFile(into, GlobalMordanaProperty()), GlobalMordanaProperty()).Complete);
  }
}

TEST_F(ShapeSourceForm, SavedAndReopenedTheSameShapeIsRebuilt) {
  TTempDir dir;
  TSShapeFeatureForm* form = AddShape(doc);
  form->ComboBoxType->setCurrentIndex(stpGeometricFigure);
  form->SetPolygonLines({"X0 Y0;", "X4;", "Y3;", "X0;"});
  form->SpinEditFigureHeight->SetValue(1.5);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded());
  // The rebuilt shape is measured against this count after the file is opened again.
  const int32_t facets = NodeModel(form)->Facets.Count;
  const std::string file = dir.File("shape.qvm");
  WriteTreeFile(doc, file, GlobalMordanaProperty());
  // Changed between writing and reading, so they act on the opening alone. The fixture had loading
  // switched off; with it on, the tree builds its shape while opening, and no Rebuild is called
  // below. TearDown restores all three.
  GlobalMordanaProperty().AllowFileReset = false;
  GlobalMordanaProperty().AutoLoad = true;
  GlobalMordanaProperty().ExpansionState = 1;
  TAssyForm reopened;
  reopened.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFile(reopened, file, GlobalMordanaProperty()).Complete);
  TFeatureTreeItem* item = reopened.FeatureTree.GetItem(1);
  auto* read = dynamic_cast<TSShapeFeatureForm*>(item->GetData());
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(item->GetExpanded());
  EXPECT_EQ(read->GetState(), rsBuilt);
  // The node belongs to the reopened document, so the fixture's NodeModel, which asks doc, cannot
  // be used.
  TSysModel* model = reopened.GetItemModel(item->GetFirstChild());
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->Facets.Count, facets);
  // The limits start far outside any coordinate, so the first vertex replaces both. A model
  // without vertices would give a hugely negative height and fail.
  float lo = 1e9f, hi = -1e9f;
  for (const TSysVertex* v : model->Vertices) {
    lo = std::min(lo, v->Z);
    hi = std::max(hi, v->Z);
  }
  // The solid's extent in Z is the figure height of 1.5, so the setting came back from the file
  // and was used in the build.
  EXPECT_NEAR(hi - lo, 1.5f, 1e-5);
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
}

}  // namespace
