/*
 * Colours a model by running the texture-projection component on registered pictures, and shows
 * where the selected picture's camera stood. The picture list edits the component's own list,
 * while Rebuild copies the calibration file, texture size and scale from the controls into the
 * component before running it. OpenGLDraw takes the selected picture's camera number, looks it up
 * in a calibration of the form's own and places a small rectangle there. The registration at the
 * end also supplies the tree-file record, whose reader must take its two parts in the order the
 * writer stores them.
 */
#include "production/qt/OSetTextureFeatureFormUnit.h"

#include <GL/gl.h>

#include <QBoxLayout>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/qt/SFileFeatureBaseFormUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "meshops/voTextureProjectionComponentA.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Streams.h"
#include "production/qt/RegisteredPictureListQt.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "view/ibRenderer.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

WB_REGISTER_CLASS(TOSetTextureFeatureForm);

namespace {

constexpr TTextKey kSetTextureUnable{"Mordana_OSetTexture_UnableToSetTexture", "Unable to set texture (%s)"};
constexpr uint16_t kSetTextureRecordVersion = 1;
// Byte position of the version number, counted from the start of the record; the reader fetches
// two bytes from here.
constexpr int64_t kSetTextureRecordVersionAt = 10;
// The camera slots a calibration holds.
constexpr int32_t kSetTextureCameraSlots = 6;

QComboBox* NewTextureSizeList(QWidget* parent, const char* name) {
  QStringList sizes;
  // Doubling from 128 to 16384 gives eight entries, and 2048 is found at index 4 as the preset.
  // Since the list cannot be edited, the text Rebuild converts with toInt is one of these numbers.
  for (int size = 128; size <= 16384; size *= 2) sizes << QString::number(size);
  auto* list = NewComboBox(parent, name, sizes, sizes.indexOf(QStringLiteral("2048")));
  list->setEditable(false);
  return list;
}

}  // namespace

TOSetTextureFeatureForm::TOSetTextureFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window),
      voTextureProjectionComponentA1(std::make_unique<TvoTextureProjectionComponentA>()),
      FCameraFrame(std::make_unique<TSysModel>()),
      FCalibration(std::make_unique<TkuCalibrationComponentA>()) {
  setWindowTitle(QStringLiteral("Set Texture"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OSetTexture_Caption"));
  voTextureProjectionComponentA1->Selection = false;

  QWidget* p = PanelSettings;
  auto* settings = new QGridLayout(p);
  ListBox = new QListWidget(p);
  ListBox->setObjectName(QStringLiteral("ListBox"));
  settings->addWidget(ListBox, 0, 0, 1, 2);
  BtnAdd = NewButton(p, "BtnAdd", "Add", nullptr);
  BtnDelete = NewButton(p, "BtnDelete", "Delete", nullptr);
  settings->addWidget(BtnAdd, 1, 0);
  settings->addWidget(BtnDelete, 1, 1);
  Image = new QLabel(p);
  Image->setObjectName(QStringLiteral("Image"));
  Image->setScaledContents(true);
  Image->setAlignment(Qt::AlignCenter);
  Image->setFixedSize(160, 120);
  settings->addWidget(Image, 2, 0, 1, 2, Qt::AlignCenter);
  auto* edits = new QGridLayout;
  // The edit accepts up to 1000 while a calibration holds six slots, numbered 0 to 5. OpenGLDraw
  // therefore checks the number itself and draws no frame for a camera such as 7.
  EditCamera = NewRangeEdit<TPBNumEdit>(p, "EditCamera", 0, 1000, 0, 0);
  AddRow(edits, "LabelCamera", "Camera", EditCamera);
  EditRotation = NewRangeEdit<TPBNumEdit>(p, "EditRotation", -1000, 1000, 0, 2, 0.1);
  ComboBoxRotationUnit =
      NewComboBox(p, "ComboBoxRotationUnit", {QStringLiteral("radians"), QStringLiteral("degrees")}, 0);
  AddRow(edits, "LabelRotation", "Rotation", EditRotation, ComboBoxRotationUnit);
  EditPosition = NewRangeEdit<TPBNumEdit>(p, "EditPosition", -1000, 1000, 0, 2, 1);
  AddRow(edits, "LabelPosition", "Position", EditPosition, NewLabel(p, "LabelPositionUnit", "mm."));
  settings->addLayout(edits, 3, 0, 1, 2);
  // Spare height goes to the picture list in row 0; the preview and the edits keep their size.
  settings->setRowStretch(0, 1);

  // The general settings of the operation forms are not this form's.
  if (GroupGeneral) GroupGeneral->hide();
  GroupBoxGeneral = new QGroupBox(QStringLiteral("General"), PanelGeneral);
  GroupBoxGeneral->setObjectName(QStringLiteral("GroupBoxGeneral"));
  auto* general = new QGridLayout(GroupBoxGeneral);
  general->addWidget(NewLabel(GroupBoxGeneral, "LabelCalibrationFile", "Calibration file"), 0, 0, 1, 4);
  EditCalibrationFile = new QLineEdit(QStringLiteral("EditCalibrationFile"), GroupBoxGeneral);
  EditCalibrationFile->setObjectName(QStringLiteral("EditCalibrationFile"));
  general->addWidget(EditCalibrationFile, 1, 0, 1, 3);
  BtnCalibrationBrowse = NewButton(GroupBoxGeneral, "BtnCalibrationBrowse", "&Browse", nullptr);
  general->addWidget(BtnCalibrationBrowse, 1, 3);
  general->addWidget(NewLabel(GroupBoxGeneral, "LabelTextureSize", "Texture Size:"), 2, 0);
  ComboBoxTextureWidth = NewTextureSizeList(GroupBoxGeneral, "ComboBoxTextureWidth");
  ComboBoxTextureHeight = NewTextureSizeList(GroupBoxGeneral, "ComboBoxTextureHeight");
  auto* size = new QHBoxLayout;
  size->addWidget(ComboBoxTextureWidth);
  size->addWidget(NewLabel(GroupBoxGeneral, "LabelTextureX", "X"));
  size->addWidget(ComboBoxTextureHeight);
  size->addWidget(NewLabel(GroupBoxGeneral, "LabelTexturePixels", "pixels"));
  general->addLayout(size, 2, 1, 1, 3);
  general->addWidget(NewLabel(GroupBoxGeneral, "LabelTextureScale", "Texture Scale:"), 3, 0);
  auto* scale = new QHBoxLayout;
  scale->addWidget(NewLabel(GroupBoxGeneral, "LabelTextureScaleMin", "0.1"));
  TrackBarTextureScale = new QSlider(Qt::Horizontal, GroupBoxGeneral);
  TrackBarTextureScale->setObjectName(QStringLiteral("TrackBarTextureScale"));
  // A slider holds whole numbers, so positions 1 to 10 stand for scales 0.1 to 1.0. TextureScale
  // does the division.
  TrackBarTextureScale->setRange(1, 10);
  TrackBarTextureScale->setValue(10);
  TrackBarTextureScale->setToolTip(QStringLiteral("Texture Scale"));
  scale->addWidget(TrackBarTextureScale);
  scale->addWidget(NewLabel(GroupBoxGeneral, "LabelTextureScaleMax", "1.0"));
  general->addLayout(scale, 3, 1, 1, 3);
  // A box layout can take the group at its top. Any other layout just has it added, and without a
  // layout the group stays a plain child of the panel.
  if (auto* layout = qobject_cast<QBoxLayout*>(PanelGeneral->layout()))
    layout->insertWidget(0, GroupBoxGeneral);
  else if (PanelGeneral->layout())
    PanelGeneral->layout()->addWidget(GroupBoxGeneral);

  // The picture list is given the projection component's own list. Adding or deleting a picture
  // therefore changes what the next rebuild projects, and Rebuild has no pictures to copy.
  FPictures =
      new TRegisteredPictureList(TRegisteredPictureListStyle{}, voTextureProjectionComponentA1->GetList(), this);
  FPictures->ListBox = ListBox;
  FPictures->Image = Image;
  FPictures->EditCamera = EditCamera;
  FPictures->EditRotation = EditRotation;
  FPictures->EditPosition = EditPosition;
  FPictures->ComboBoxRotationUnit = ComboBoxRotationUnit;
  // The camera frame follows the selection.
  FPictures->OnSelectionClick = [this] {
    if (FAssemblyForm) FAssemblyForm->Redraw();
  };
  // Connect is called once the widgets and the selection callback have been handed over; a further
  // control of the list should be assigned above this call.
  FPictures->Connect();
  connect(BtnAdd, &QPushButton::clicked, this, [this] { FPictures->BtnAddClick(); });
  connect(BtnDelete, &QPushButton::clicked, this, [this] { FPictures->BtnDeleteClick(); });
  connect(BtnCalibrationBrowse, &QPushButton::clicked, this, [this] { BtnCalibrationBrowseClick(); });

  // The rectangle, 40 x 30 mm, facing +Z in the camera's frame.
  TSysVertex* v[4] = {FCameraFrame->AddVertex({20, -15, 0}), FCameraFrame->AddVertex({20, 15, 0}),
                      FCameraFrame->AddVertex({-20, 15, 0}), FCameraFrame->AddVertex({-20, -15, 0})};
  // Both triangles run counter-clockwise seen from +Z, which makes the rectangle face that way.
  // For v0, v1, v2 the edges are (0, 30) and (-40, 0), and 0 * 0 - 30 * (-40) = 1200 is positive.
  // The second triangle shares the diagonal from v2 to v0 and gives 1200 too.
  FCameraFrame->AddFacet(v[0], v[1], v[2]);
  FCameraFrame->AddFacet(v[2], v[3], v[0]);
  FCameraFrame->RecalcNormals(nullptr, true, true);
  FCameraFrame->DisplayFlags |= 8;
}

TOSetTextureFeatureForm::~TOSetTextureFeatureForm() = default;

float TOSetTextureFeatureForm::TextureScale() const {
  // Position 7 gives 0.7. Dividing by a float keeps the fraction that an integer division would
  // drop.
  return static_cast<float>(TrackBarTextureScale->value()) / 10.0f;
}

// The whole position is stored instead of the scale, so position 7 comes back as exactly 7. On
// loading, the slider itself holds a value outside 1 to 10 to the nearer end.
int32_t TOSetTextureFeatureForm::GetTextureScale_SAVE() const { return TrackBarTextureScale->value(); }

void TOSetTextureFeatureForm::SetTextureScale_SAVE(int32_t value) { TrackBarTextureScale->setValue(value); }

void TOSetTextureFeatureForm::BtnCalibrationBrowseClick() {
  std::string chosen;
  // The edit is changed only when the dialog reports a choice; after a cancel the old file name
  // stands.
  if (RunOpenDialog(std::string(), EditCalibrationFile->text().toStdString(),
                    "Calibration files (*.xml)|*.xml|All files|*", chosen))
    EditCalibrationFile->setText(QString::fromStdString(chosen));
}

void TOSetTextureFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  FPictures->FormShow();
}

void TOSetTextureFeatureForm::Rebuild() {
  // The component works with the renderer's texture handler, so the view's OpenGL context is made
  // current before the cycle starts.
  if (auto* assy = dynamic_cast<TAssyForm*>(FAssemblyForm); assy && assy->GetView()) assy->GetView()->MakeCurrent();
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsPlain, kSetTextureUnable.Text, kSetTextureUnable.Text};
  if (FAssemblyForm) cycle.Report.Text = FAssemblyForm->Text(kSetTextureUnable.Key, kSetTextureUnable.Text);
  // The component copies the input into the output itself.
  cycle.RestoreInput = false;
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    TvoTextureProjectionComponentA& c = *voTextureProjectionComponentA1;
    // The settings are taken from the controls at each rebuild. A change in the form reaches the
    // component here, not at the moment the user makes it.
    c.SetCalibrationFile(EditCalibrationFile->text().toStdString());
    // The output is not offered as its own input: when both are the same model, the component gets
    // a null input and just the output.
    c.IModel = FInputModel && FInputModel != &output ? FInputModel : nullptr;
    c.OModel = &output;
    TRenderer* renderer = FAssemblyForm ? FAssemblyForm->GetRenderer() : nullptr;
    c.TextureHandler = renderer ? renderer->TextureHandler : nullptr;
    c.TextureWidth = ComboBoxTextureWidth->currentText().toInt();
    c.TextureHeight = ComboBoxTextureHeight->currentText().toInt();
    c.TextureScale = TextureScale();
    c.ProgressGauge = gauge;
    const int32_t result = c.Execute();
    // The models and the gauge belong to the cycle, so the component gives them up before a
    // failure is raised; its message text is read afterwards.
    c.IModel = c.OModel = nullptr;
    c.ProgressGauge = nullptr;
    if (result != 0) throw Exception(Format("cannot rebuild voTextureProjectionComponentA1 (%s)", {c.MessageText}));
  };
  cycle.AfterFinish = [this] {
    if (FAssemblyForm) FAssemblyForm->Redraw();
  };
  RunRebuildCycle(cycle);
}

bool TOSetTextureFeatureForm::FrameCalibration() {
  const std::string file = EditCalibrationFile->text().toStdString();
  // The file is read once for each change of name, because the drawing asks for the calibration
  // again and again. Both members start out empty and false, so an empty name gives false without
  // a look at the disk.
  if (file != FCalibrationRead) {
    // The name is noted before the attempt. A file that is missing or cannot be read is thus not
    // tried again at the next draw, but when another name has been entered.
    FCalibrationRead = file;
    FCalibrationUsable = false;
    if (!file.empty() && QFileInfo::exists(QString::fromStdString(file))) {
      try {
        FCalibration->LoadFromFile(file);
        // A file that loads is not enough: the calibration must also report itself valid, or no
        // frame is drawn.
        FCalibrationUsable = FCalibration->IsValid();
      } catch (const std::exception&) {
        // A calibration that cannot be read draws no frame; the rebuild
        // reports the file.
        FCalibrationUsable = false;
      }
    }
  }
  return FCalibrationUsable;
}

void TOSetTextureFeatureForm::OpenGLDraw(int32_t mode) {
  TOFeatureForm::OpenGLDraw(mode);
  // The frame belongs to mode 0 alone. Other modes return before the flag is touched, so
  // CameraFrameDrawn goes on telling the outcome of the last mode 0 draw.
  if (mode != 0) return;
  // The flag is cleared ahead of the checks below, so whichever of them returns early leaves it
  // false.
  FCameraFrameDrawn = false;
  TvoRegistratedTextureImage* image = FPictures->SelectedImage();
  if (!image || !FrameCalibration()) return;
  const int32_t camera = image->Camera;
  // The range is tested before the calibration is asked, so CameraIsValid and the getters below
  // see slot numbers from 0 to 5 only.
  if (camera < 0 || camera >= kSetTextureCameraSlots || !FCalibration->CameraIsValid(camera)) return;
  TVector3f view, xAxis, yAxis;
  TVector3d position;
  FCalibration->GetCameraViewDirection(camera, view);
  FCalibration->GetCameraXAxis(camera, xAxis);
  FCalibration->GetCameraYAxis(camera, yAxis);
  FCalibration->GetCameraPosition(camera, position);
  // An axis whose squared length is at most 1e-6, that is a length of 0.001 or less, has no usable
  // direction. Normalizing it would divide by nearly zero, so the frame is left out.
  for (const TVector3f& axis : {view, xAxis, yAxis})
    if (VectorDot3f(axis, axis) <= 1e-6f) return;
  TSysModel frame;
  // The draw moves a copy. FCameraFrame has to stay in the camera's own coordinates, otherwise
  // each draw would add its movement to the one before.
  frame.Assign(*FCameraFrame);
  frame.AssignAttributes(*FCameraFrame);
  TMatrix4x4f m, mInv;
  // The camera's x axis, y axis and view direction become the axes of the frame and its position
  // the origin. The corner (20, -15, 0) thus lands 20 along x and -15 along y from the camera, and
  // the rectangle faces along the view.
  MatrixFromAxes(VectorNormalize3f(xAxis), VectorNormalize3f(yAxis), VectorNormalize3f(view), m, mInv,
                 Vector3dTo3f(position));
  frame.TransformBy(m, true);
  frame.TransparencyLevel = 128;
  // This direction is used when there is no document to supply the real one.
  TVector3f direction{0, 0, -1};
  if (FAssemblyForm) FAssemblyForm->GetViewDirection(direction);
  // See-through, so it is drawn with the transparent models' pass of the
  // model drawing even though the form draws it with the opaque ones.
  glEnable(GL_BLEND);
  DrawSysModel(&frame, direction, 1, /*Wireframe=*/false, 1, nullptr, /*Lighting=*/true, 1.0f);
  // Set after the draw call, so the flag means that the frame passed every check and was handed to
  // the drawing.
  FCameraFrameDrawn = true;
}

void TOSetTextureFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  if (FAssemblyForm) FAssemblyForm->RegisterText(kSetTextureUnable.Key, kSetTextureUnable.Text, filter);
}

void RegisterSetTextureForm() {
  RegisterFeatureClass("TOSetTextureFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOSetTextureFeatureForm>(document); });
  TTreeFileKindHandler record;
  // The component-state stream, then the projection component's data.
  record.Write = [](TStream& stream, TFeatureTreeItem& item, const TTreeFileWriteContext&) {
    const std::optional<TTreeFileCode> code = GetTreeFileCode(afOSetTexture);
    const int64_t start = stream.GetPosition();
    auto* form = dynamic_cast<TOSetTextureFeatureForm*>(item.GetData());
    // The contents are gathered in memory first, because the header in front of them has to state
    // their length.
    TMemoryStream block;
    // An item without this form still gets a record, with version 0 and no contents. The reader
    // returns on that version, so the item loads without any state.
    if (form) {
      try {
        WriteComponentState(*form, block);
      } catch (const EWriteError& e) {
        // The error is raised again with the item's text in front, so the user can tell which
        // feature stopped the saving.
        throw EWriteError("\"" + item.GetText() + "\" cannot be saved: " + ExceptionMessage(e));
      }
      form->Projection().SaveToStream(block);
    }
    // The stated size covers the header area as well: contents of 500 bytes give
    // kTreeFileDataOffset + 500.
    WriteRecordHeader(stream, static_cast<uint32_t>(kTreeFileDataOffset + block.GetSize()),
                      form ? kSetTextureRecordVersion : 0, code ? code->KindCode : 0, code ? code->Group : 0);
    // The contents start at a fixed distance from the record's start, however many bytes the
    // header writer has put out.
    stream.SetPosition(start + kTreeFileDataOffset);
    if (block.GetSize() > 0) stream.WriteBuffer(block.Memory(), block.Bytes().size());
  };
  record.Read = [](TStream& stream, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    auto* form = dynamic_cast<TOSetTextureFeatureForm*>(item.GetData());
    // A record that ends before its data area is skipped, and the form keeps the values it has.
    if (!form || stream.GetSize() < context.DataOffset()) return;
    uint8_t v[2];
    // Positions here count from the beginning of the stream, so the reader relies on the stream
    // starting with the record. The writer, by contrast, adds its start position.
    stream.SetPosition(kSetTextureRecordVersionAt);
    stream.ReadBuffer(v, 2);
    // The low byte comes first: bytes 1 and 0 give version 1, while 0 and 1 give 256 and are
    // refused. The shifts make the result independent of the machine's byte order.
    if (static_cast<uint16_t>(v[0] | (v[1] << 8)) != kSetTextureRecordVersion) return;
    stream.SetPosition(context.DataOffset());
    // The loading state has to end on every way out. Both reads below may raise, and the guard's
    // destructor switches the state off then too.
    form->SetStreamLoading(true);
    struct TSetTextureLoadingGuard {
      TOSetTextureFeatureForm* form;
      ~TSetTextureLoadingGuard() { form->SetStreamLoading(false); }
    } guard{form};
    // This read must leave the stream exactly where the projection data begins, since nothing
    // repositions it in between. A change to one part of the writer needs the same change here.
    ReadComponentState(*form, stream);
    // Raises for data cut short or an image count beyond the record, and
    // then leaves the list as it was.
    form->Projection().LoadFromStream(stream);
    // The load changed the component's list behind the picture list's back, so the shown entries
    // are filled in again.
    form->Pictures().Refill();
  };
  RegisterTreeFileKind(afOSetTexture, std::move(record));
}

namespace {
// Initializing this constant is what runs the registration, during static initialization and
// before any form is asked for by name.
const bool kSetTextureFormRegistered = (RegisterSetTextureForm(), true);
}  // namespace
