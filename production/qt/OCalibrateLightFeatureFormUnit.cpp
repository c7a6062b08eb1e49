/*
 * Lets the user list light pictures with their camera, rotation and position, and runs a light
 * calibration on them inside one rebuild cycle. The form owns the picture list, the camera
 * calibration and the fitting object. The fitting object knows no widgets: it reports through
 * callbacks set in the constructor, which fill the labels, the memo and the previews of an info
 * panel laid over the form during the fit. Rebuild sets the inputs first, then captures, then
 * fits, and finally saves three pictures. Mouse events on the images set a marker that is stored
 * with the selected picture in picture pixels. The model handed to the cycle is not touched; the
 * results are pictures, texts and files.
 */
#include "production/qt/OCalibrateLightFeatureFormUnit.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/qt/SFileFeatureBaseFormUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/util/FileUtils.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Picture.h"
#include "production/LightCalibrationUnit.h"
#include "production/qt/RegisteredPictureListQt.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "view/ibRenderer.h"
#include "view/qt/ValueEdits.h"
#include "view/wyOpenGLWindowComponentA.h"

WB_REGISTER_CLASS(TOCalibrateLightFeatureForm);
WB_REGISTER_CLASS(TvoRegistratedLightImage);

namespace {

// The message keeps the form's own wording.
constexpr TTextKey kCalibrateLightUnable{"Mordana_OCalibrateLight_Unable", "Unable to set calibrate ligh (%s)"};

// Copies a picture into a 24 bit QImage, reordering blue, green, red into the red, green, blue
// that Format_RGB888 expects. An empty picture gives a null image, which ShowPicture turns into an
// empty label.
QImage CalibrateLightQImage(const TPicture& picture) {
  if (picture.Empty()) return QImage();
  QImage image(picture.Width(), picture.Height(), QImage::Format_RGB888);
  for (int32_t y = 0; y < picture.Height(); ++y) {
    const uint8_t* src = picture.ScanLine(y);
    // The target is addressed line by line because QImage pads each line to a multiple of four
    // bytes: 5 pixels take 15 bytes but occupy 16.
    uchar* dst = image.scanLine(y);
    for (int32_t x = 0; x < picture.Width(); ++x) {
      uint8_t r, g, b;
      if (picture.BitCount() == 8) {
        // An 8 bit pixel is an index into the palette, whose entries carry red in bits 16 to 23:
        // $00FF8000 gives 255, 128, 0. An index beyond the palette becomes black.
        const uint32_t c = src[x] < picture.Palette().size() ? picture.Palette()[src[x]] : 0;
        r = static_cast<uint8_t>(c >> 16);
        g = static_cast<uint8_t>(c >> 8);
        b = static_cast<uint8_t>(c);
      } else {
        // This branch needs at least three bytes a pixel. With four, the last byte is skipped:
        // pixel 2 then starts at byte 8 and only bytes 8 to 10 are read.
        const uint8_t* px = src + picture.BytesPerPixel() * x;
        b = px[0];
        g = px[1];
        r = px[2];
      }
      dst[3 * x] = r;
      dst[3 * x + 1] = g;
      dst[3 * x + 2] = b;
    }
  }
  return image;
}

QLabel* NewCalibrateLightImage(QWidget* parent, const char* name, int w, int h) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  // The label has a fixed size and stretches its picture to fill it, each axis by its own factor.
  // Marker positions therefore have to be converted separately in x and y.
  label->setScaledContents(true);
  label->setAlignment(Qt::AlignCenter);
  label->setFixedSize(w, h);
  return label;
}

}  // namespace

TOCalibrateLightFeatureForm::TOCalibrateLightFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window),
      FLightImages(std::make_unique<TvoRegistratedTextureList>()),
      FCalibration(std::make_unique<TkuCalibrationComponentA>()),
      FLight(std::make_unique<TLightCalibration>()) {
  setWindowTitle(QStringLiteral("Calibrate Light"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OCalibrateLight_Caption"));

  QWidget* p = PanelSettings;
  auto* settings = new QGridLayout(p);
  ListBox = new QListWidget(p);
  ListBox->setObjectName(QStringLiteral("ListBox"));
  settings->addWidget(ListBox, 0, 0, 1, 2);
  BtnAdd = NewButton(p, "BtnAdd", "Add", nullptr);
  BtnDelete = NewButton(p, "BtnDelete", "Delete", nullptr);
  settings->addWidget(BtnAdd, 1, 0);
  settings->addWidget(BtnDelete, 1, 1);
  Image = NewCalibrateLightImage(p, "Image", 474, 431);
  Image->setCursor(Qt::PointingHandCursor);
  settings->addWidget(Image, 2, 0, 1, 2, Qt::AlignCenter);
  // A child of Image, so its position counts from the top left corner of that label. With 10 by 10
  // pixels and a corner radius of 5 it is a disc whose centre lies 5 pixels in, which is the 5
  // subtracted wherever it is moved.
  MarkerShape = new QLabel(Image);
  MarkerShape->setObjectName(QStringLiteral("MarkerShape"));
  MarkerShape->setFixedSize(10, 10);
  MarkerShape->setStyleSheet(QStringLiteral("border: 1px solid blue; border-radius: 5px; background: blue;"));
  MarkerShape->hide();
  auto* edits = new QGridLayout;
  EditCamera = NewRangeEdit<TPBNumEdit>(p, "EditCamera", 0, 1000, 0, 0);
  AddRow(edits, "LabelCamera", "Camera", EditCamera);
  EditRotation = NewRangeEdit<TPBNumEdit>(p, "EditRotation", -1000, 1000, 0, 2, 0.1);
  ComboBoxRotationUnit =
      NewComboBox(p, "ComboBoxRotationUnit", {QStringLiteral("radians"), QStringLiteral("degrees")}, 1);
  AddRow(edits, "LabelRotation", "Rotation", EditRotation, ComboBoxRotationUnit);
  EditPosition = NewRangeEdit<TPBNumEdit>(p, "EditPosition", -1000, 1000, 0, 2, 1);
  AddRow(edits, "LabelPositionEdit", "Position", EditPosition, NewLabel(p, "LabelPositionUnit", "mm."));
  settings->addLayout(edits, 3, 0, 1, 2);
  auto* cal = new QGridLayout;
  cal->addWidget(NewLabel(p, "LabelCalibrationFile", "Calibration file"), 0, 0, 1, 2);
  EditCalibrationFile = new QLineEdit(p);
  EditCalibrationFile->setObjectName(QStringLiteral("EditCalibrationFile"));
  cal->addWidget(EditCalibrationFile, 1, 0);
  BtnCalibrationBrowse = NewButton(p, "BtnCalibrationBrowse", "&Browse", nullptr);
  cal->addWidget(BtnCalibrationBrowse, 1, 1);
  settings->addLayout(cal, 4, 0, 1, 2);
  auto* sphere = new QGridLayout;
  EditRadius = NewRangeEdit<TPBNumEdit>(p, "EditRadius", 0, 1000, 22.5, 2);
  AddRow(sphere, "LabelRadius", "Radius", EditRadius);
  EditOffset = NewRangeEdit<TPBNumEdit>(p, "EditOffset", -1000, 1000, 28.5, 2);
  AddRow(sphere, "LabelOffset", "Offset", EditOffset);
  LabelPosition = NewLabel(p, "LabelPosition", "?");
  AddRow(sphere, "LabelPositionCaption", "Position of Light:", LabelPosition);
  LabelDirection = NewLabel(p, "LabelDirection", "?");
  AddRow(sphere, "LabelDirectionCaption", "Direction to Light:", LabelDirection);
  settings->addLayout(sphere, 5, 0, 1, 2);
  settings->setRowStretch(0, 1);

  PanelImages = new QWidget;
  PanelImages->setObjectName(QStringLiteral("PanelImages"));
  auto* images = new QVBoxLayout(PanelImages);
  ImageLight = NewCalibrateLightImage(PanelImages, "ImageLight", 500, 500);
  ImageLight->setCursor(Qt::PointingHandCursor);
  images->addWidget(ImageLight, 0, Qt::AlignCenter);
  if (TC1) {
    TC1->addTab(PanelImages, QStringLiteral("Images"));
    // The 2 is the tab index at which this page is expected, the third place. Adding or removing a
    // tab in front of it means changing this number as well.
    connect(TC1, &QTabWidget::currentChanged, this, [this](int index) { PanelImages->setVisible(index == 2); });
  }

  // Over the whole form while the fit runs.
  PanelInfo = new QWidget(this);
  PanelInfo->setObjectName(QStringLiteral("PanelInfo"));
  // The panel lies over the other controls, which would show through it without a background of
  // its own.
  PanelInfo->setAutoFillBackground(true);
  auto* info = new QGridLayout(PanelInfo);
  LabelSIterations = NewLabel(PanelInfo, "LabelSIterations", "0 iterations.");
  AddRow(info, "LabelSCaption", "Optimizing for Ks and mu:", LabelSIterations);
  LabelLIterations = NewLabel(PanelInfo, "LabelLIterations", "0 iterations.");
  AddRow(info, "LabelLCaption", "Optimizing for L_lm:", LabelLIterations);
  LabelKs = NewLabel(PanelInfo, "LabelKs", "0.9");
  AddRow(info, "LabelKsCaption", "Ks = ", LabelKs);
  LabelMu = NewLabel(PanelInfo, "LabelMu", "0.02");
  AddRow(info, "LabelMuCaption", "mu = ", LabelMu);
  auto* pictures = new QGridLayout;
  // Pairs the address of each label member with its caption so that one loop can create all four.
  // The object names stand in a second array that must keep the same order: entry 2 is ImageLslow
  // in both.
  const std::pair<QLabel**, const char*> shown[] = {
      {&ImageB, "B(R)"}, {&ImageBpredicted, "Bpredicted(R)"}, {&ImageLslow, "Lslow(R)"}, {&ImageDiffuse, "Diffuse(R)"}};
  const char* names[] = {"ImageB", "ImageBpredicted", "ImageLslow", "ImageDiffuse"};
  for (int i = 0; i < 4; ++i) {
    *shown[i].first = NewCalibrateLightImage(PanelInfo, names[i], 100, 100);
    pictures->addWidget(new QLabel(QString::fromLatin1(shown[i].second), PanelInfo), 0, i);
    pictures->addWidget(*shown[i].first, 1, i);
  }
  info->addLayout(pictures, info->rowCount(), 0, 1, 2);
  Memo = new QPlainTextEdit(PanelInfo);
  Memo->setObjectName(QStringLiteral("Memo"));
  Memo->setReadOnly(true);
  Memo->resize(681, 355);
  info->addWidget(Memo, info->rowCount(), 0, 1, 2);
  PanelInfo->hide();
  ImageConfidence = NewCalibrateLightImage(this, "ImageConfidence", 105, 105);
  ImageConfidence->hide();

  TRegisteredPictureListStyle style;
  style.MultipleFiles = false;
  style.RGBRule = TRegisteredPictureListStyle::TRGBRule::rgbFullPath;
  style.LineWithExtension = true;
  style.ReadNameRegistration = false;
  style.RefillOnShow = false;
  // Makes the list create pictures that can hold a marker. With another class the dynamic casts in
  // PlaceMarker and MarkerMouse would give null, and no marker would be shown.
  style.NewImage = [] { return new TvoRegistratedLightImage; };
  FPictures = new TRegisteredPictureList(style, FLightImages.get(), this);
  FPictures->ListBox = ListBox;
  FPictures->Image = Image;
  FPictures->EditCamera = EditCamera;
  FPictures->EditRotation = EditRotation;
  FPictures->EditPosition = EditPosition;
  FPictures->ComboBoxRotationUnit = ComboBoxRotationUnit;
  // A click in the list moves the marker to the place stored with the newly selected picture, or
  // hides it.
  FPictures->OnSelectionClick = [this] { PlaceMarker(); };
  FPictures->Connect();
  connect(BtnAdd, &QPushButton::clicked, this, [this] { FPictures->BtnAddClick(); });
  connect(BtnDelete, &QPushButton::clicked, this, [this] { FPictures->BtnDeleteClick(); });
  connect(BtnCalibrationBrowse, &QPushButton::clicked, this, [this] { BtnCalibrationBrowseClick(); });
  // The marker is watched too, because it lies on top of Image and receives the presses that hit
  // it first; eventFilter converts their coordinates.
  for (QWidget* w :
       {static_cast<QWidget*>(Image), static_cast<QWidget*>(ImageLight), static_cast<QWidget*>(MarkerShape)})
    w->installEventFilter(this);

  // The callbacks capture the form, which owns the fitting object, so they are not called after
  // the form is gone. They run in the middle of Fit and should stay short.
  TLightCalibration& lc = *FLight;
  lc.AddMemoLine = [this](const std::string& line) { Memo->appendPlainText(QString::fromStdString(line)); };
  lc.ClearMemo = [this] { Memo->clear(); };
  lc.ShowLIterations = [this](const std::string& t) { LabelLIterations->setText(QString::fromStdString(t)); };
  lc.ShowSIterations = [this](const std::string& t) { LabelSIterations->setText(QString::fromStdString(t)); };
  lc.ShowKs = [this](const std::string& t) { LabelKs->setText(QString::fromStdString(t)); };
  lc.ShowMu = [this](const std::string& t) { LabelMu->setText(QString::fromStdString(t)); };
  lc.Repaint = [this] { RepaintThrottled(); };
}

TOCalibrateLightFeatureForm::~TOCalibrateLightFeatureForm() = default;

// Rebuild appends file names directly to this text, so the separator at the end has to stay.
std::string TOCalibrateLightFeatureForm::ScratchFolder() { return NativePath("c:\\temp\\"); }

// Changes the text only; the file is loaded by the next Rebuild.
void TOCalibrateLightFeatureForm::BtnCalibrationBrowseClick() {
  std::string chosen;
  if (RunOpenDialog(std::string(), EditCalibrationFile->text().toStdString(),
                    "Calibration files (*.xml)|*.xml|All files|*", chosen))
    EditCalibrationFile->setText(QString::fromStdString(chosen));
}

void TOCalibrateLightFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  FPictures->FormShow();
}

// An empty picture sets an empty pixmap and so clears what the label showed before.
void TOCalibrateLightFeatureForm::ShowPicture(QLabel* label, const TPicture& picture) {
  const QImage image = CalibrateLightQImage(picture);
  label->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
}

void TOCalibrateLightFeatureForm::RepaintThrottled() {
  // Every evaluation asks for a repaint; a few a second show the progress.
  const int64_t now = QDateTime::currentMSecsSinceEpoch();
  // Requests that come too early are dropped, not postponed. After a repaint at 1000 ms one at
  // 1150 is ignored and one at 1200 goes through. Setting FLastRepaint to 0 lets the next request
  // pass.
  if (now - FLastRepaint < 200) return;
  FLastRepaint = now;
  ShowPicture(ImageLslow, FLight->ImageLslow);
  ShowPicture(ImageDiffuse, FLight->ImageDiffuse);
  ShowPicture(ImageBpredicted, FLight->ImageBpredicted);
  PanelInfo->repaint();
  // Lets the window system catch up while the fit blocks the event loop. User input is held back,
  // so a click cannot start another rebuild or change the picture list in the middle of this one.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TOCalibrateLightFeatureForm::PlaceMarker() {
  auto* image = dynamic_cast<TvoRegistratedLightImage*>(FPictures->SelectedImage());
  const QPixmap pixmap = Image->pixmap();
  // A negative MarkerX means that the picture has no marker. The pixmap is tested as well because
  // its size is the divisor below.
  if (!image || image->MarkerX < 0 || pixmap.isNull() || pixmap.width() <= 0) {
    MarkerShape->hide();
    return;
  }
  // Converts picture pixels to label pixels. With a picture 948 wide in the label of 474, MarkerX
  // = 200 gives 200 * 474 / 948 = 100, and the marker's left edge goes to 95. MarkerX is a float,
  // so nothing is cut off before the rounding.
  const int x = static_cast<int>(std::nearbyint(image->MarkerX * Image->width() / pixmap.width())) - 5;
  const int y = static_cast<int>(std::nearbyint(image->MarkerY * Image->height() / pixmap.height())) - 5;
  MarkerShape->move(x, y);
  MarkerShape->show();
}

// The reverse of PlaceMarker: turns a position in the clicked label into picture pixels and stores
// it in the selected picture. It handles presses and drags alike and does nothing unless the left
// button is held.
void TOCalibrateLightFeatureForm::MarkerMouse(QLabel* control, int32_t x, int32_t y, bool leftHeld) {
  if (!leftHeld) return;
  auto* image = dynamic_cast<TvoRegistratedLightImage*>(FPictures->SelectedImage());
  const QPixmap pixmap = Image->pixmap();
  // Without a selected light picture there is nowhere to store the marker, and the sizes tested
  // here are needed as factors and divisors.
  if (!image || pixmap.isNull() || pixmap.width() <= 0 || control->width() <= 0 || control->height() <= 0) return;
  // On a label 474 wide with a picture 948 wide, x = 100 gives 948 * 100 / 474 = 200, the value
  // that PlaceMarker turns back into 100.
  image->MarkerX = static_cast<float>(pixmap.width()) * static_cast<float>(x) / static_cast<float>(control->width());
  image->MarkerY = static_cast<float>(pixmap.height()) * static_cast<float>(y) / static_cast<float>(control->height());
  MarkerShape->move(x - 5, y - 5);
  // A drag can leave the label on the left and deliver a negative x. MarkerX is then negative,
  // which counts as no marker, so the marker is hidden and stays hidden when the picture is
  // selected again.
  MarkerShape->setVisible(image->MarkerX >= 0);
  update();
}

bool TOCalibrateLightFeatureForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // A hit on the marker counts as a hit on the image beneath it.
    QLabel* control = watched == MarkerShape ? Image : qobject_cast<QLabel*>(watched);
    if (control) {
      QPoint at = mouse->position().toPoint();
      // The position is relative to the marker and has to be moved into Image: with the marker at
      // (95, 60), a press at (4, 5) becomes (99, 65).
      if (watched == MarkerShape) at = MarkerShape->mapToParent(at);
      // The set of held buttons is asked for, because a move event names no single button that
      // caused it.
      MarkerMouse(control, at.x(), at.y(), (mouse->buttons() & Qt::LeftButton) != 0);
    }
  }
  // The event is passed on to the base class and not swallowed, so the labels still get their
  // ordinary handling.
  return TOFeatureForm::eventFilter(watched, event);
}

void TOCalibrateLightFeatureForm::Rebuild() {
  if (auto* assy = dynamic_cast<TAssyForm*>(FAssemblyForm); assy && assy->GetView()) assy->GetView()->MakeCurrent();
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsPlain, kCalibrateLightUnable.Text, kCalibrateLightUnable.Text};
  if (FAssemblyForm) cycle.Report.Text = FAssemblyForm->Text(kCalibrateLightUnable.Key, kCalibrateLightUnable.Text);
  cycle.Operate = [this](TSysModel&, TGauge*) {
    LabelPosition->setText(QStringLiteral("?"));
    const std::string file = EditCalibrationFile->text().toStdString();
    // A missing or invalid calibration computes nothing and is no error.
    if (!FileExists(file)) return;
    FCalibration->LoadFromFile(file);
    // Checked after loading, since a file can be read and still give no usable calibration. The
    // fitting object has not been touched at this point.
    if (!FCalibration->IsValid()) return;
    std::vector<TLightCalibrationPicture> pictures;
    for (int32_t i = 0; i < FLightImages->GetCount(); ++i)
      pictures.push_back({FLightImages->Items(i)->FileName, FLightImages->Items(i)->Camera});
    // Without any picture no camera gives the fit its view direction.
    if (pictures.empty()) throw Exception("no light picture in the list");
    TLightCalibration& lc = *FLight;
    // A borrowed pointer to the form's own calibration, which stays in place between rebuilds.
    // These inputs must be set before the calls below, as Capture and UsablePictures are given
    // only pictures and Fit nothing at all.
    lc.Calibration = FCalibration.get();
    lc.Radius = EditRadius->GetValue();
    lc.Offset = EditOffset->GetValue();
    lc.ScratchFolder = ScratchFolder();
    const std::vector<TLightCalibrationPicture> usable = lc.UsablePictures(pictures);
    lc.Capture(usable);
    // Image also serves as the preview of the selected picture, and an empty result would clear
    // it. The other labels show only results and are set in any case.
    if (!lc.Image.Empty()) ShowPicture(Image, lc.Image);
    ShowPicture(ImageLight, lc.ImageLight);
    ShowPicture(ImageConfidence, lc.ImageConfidence);
    ShowPicture(ImageB, lc.ImageB);
    Memo->clear();
    LabelSIterations->setText(QStringLiteral("0 iterations."));
    LabelLIterations->setText(QStringLiteral("0 iterations."));
    // The panel belongs to no layout and does not follow the form's size, so it is fitted anew on
    // each run. raise puts it above the controls that were created after it.
    PanelInfo->setGeometry(rect());
    PanelInfo->show();
    PanelInfo->raise();
    FLastRepaint = 0;
    // Hides the panel whenever Operate is left, also when Fit or one of the saves raises;
    // otherwise it would go on covering the form.
    struct TCalibrateLightInfoGuard {
      QWidget* panel;
      ~TCalibrateLightInfoGuard() { panel->hide(); }
    } guard{PanelInfo};
    // Brings the panel onto the screen before Fit occupies the thread; FLastRepaint was just set
    // to 0 so that this call is not dropped.
    RepaintThrottled();
    lc.Fit();
    // The last request from the fit may have fallen within the 200 ms and been dropped, so the
    // final state is forced onto the panel.
    FLastRepaint = 0;
    RepaintThrottled();
    // Saved after the fit, under fixed names, so each run writes over the files of the one before.
    // ImageBpredicted goes out as RmapPredicted.bmp.
    lc.ImageLslow.SaveToFile(lc.ScratchFolder + "Lslow.bmp");
    lc.ImageDiffuse.SaveToFile(lc.ScratchFolder + "Diffuse.bmp");
    lc.ImageBpredicted.SaveToFile(lc.ScratchFolder + "RmapPredicted.bmp");
  };
  cycle.AfterFinish = [this] {
    if (FAssemblyForm) FAssemblyForm->Redraw();
  };
  RunRebuildCycle(cycle);
}

// Uses the same key and wording as the lookup in Rebuild, which falls back on the built-in text
// when the form has no document.
void TOCalibrateLightFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  if (FAssemblyForm) FAssemblyForm->RegisterText(kCalibrateLightUnable.Key, kCalibrateLightUnable.Text, filter);
}

void RegisterCalibrateLightForm() {
  RegisterFeatureClass("TOCalibrateLightFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOCalibrateLightFeatureForm>(document); });
}

namespace {
// Runs the registration while the program's static objects are initialised, so no other code has
// to call it.
const bool kCalibrateLightFormRegistered = (RegisterCalibrateLightForm(), true);
}  // namespace
