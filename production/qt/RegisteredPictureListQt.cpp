/*
 * Keeps a form's list box, its preview, its edits or labels and the picture list in step with one
 * another. Connect routes control signals to the handlers, which change the list box and the
 * picture list together, so that a row number serves as the index in both, and then call
 * ShowSelectedPicture to rebuild the controls. Edits travel the other way, through HandleChange
 * and HandleLightChange into the selected pictures. A counter marks the time when the controls are
 * being filled by code, and both change handlers do nothing during it. Controls may be left null.
 */
#include "production/qt/RegisteredPictureListQt.h"

#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "meshops/voTextureProjectionComponentA.h"
#include "production/RegisteredPictureNameUnit.h"
#include "view/qt/ValueEdits.h"

namespace {

// Holds the one installed dialog, shared by all lists in the process. It is built on first use, so
// its initialisation does not depend on the order of other statics.
TPictureOpenDialog& PictureOpenDialog() {
  static TPictureOpenDialog dialog;
  return dialog;
}

std::string TrimmedPicturePath(const std::string& path) {
  const size_t first = path.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  const size_t last = path.find_last_not_of(" \t\r\n");
  // For " a.png" and a line feed, first is 1 and last is 5, so five characters remain. Blanks
  // inside the path are kept.
  return path.substr(first, last - first + 1);
}

std::string PictureListFileName(const std::string& path) {
  // Either slash separates folders, whatever the platform. Without one, the whole text is already
  // the name.
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string PictureListDegrees(double value, const char* unit) {
  char text[64];
  // The number is padded to eight characters, so 90 with "degrees." gives three spaces and then
  // "90.00 degrees.".
  std::snprintf(text, sizeof text, "%8.2f %s", value, unit);
  return text;
}

}  // namespace

TPictureOpenDialog SetPictureOpenDialog(TPictureOpenDialog dialog) {
  TPictureOpenDialog previous = std::move(PictureOpenDialog());
  PictureOpenDialog() = std::move(dialog);
  return previous;
}

TRegisteredPictureList::TRegisteredPictureList(TRegisteredPictureListStyle style, TvoRegistratedTextureList* list,
                                               QObject* parent)
    : QObject(parent), style_(std::move(style)), list_(list) {}

void TRegisteredPictureList::Connect() {
  if (ListBox) {
    ListBox->installEventFilter(this);
    connect(ListBox, &QListWidget::itemSelectionChanged, this, [this] { ListBoxClick(); });
  }
  for (TPBNumEdit* edit : {EditCamera, EditRotation, EditPosition})
    if (edit) edit->OnChangeValue = [this](TObject*) { HandleChange(); };
  // Another unit shows the picture's rotation in it; taking the shown
  // number in the new unit would turn 90 degrees into 90 radians.
  if (ComboBoxRotationUnit)
    connect(ComboBoxRotationUnit, &QComboBox::currentIndexChanged, this, [this] { ShowSelectedPicture(); });
  if (EditLight) EditLight->OnChangeValue = [this](TObject*) { HandleLightChange(); };
  if (BtnRemove) connect(BtnRemove, &QPushButton::clicked, this, [this] { BtnDeleteClick(); });
  if (BtnClear) connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  // Puts the controls into their state for the current selection before any signal has arrived.
  ShowSelectedPicture();
}

bool TRegisteredPictureList::eventFilter(QObject* watched, QEvent* event) {
  // Returning true for the Delete key stops the event here, so the list box does not handle it as
  // well.
  if (watched == ListBox && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete)
    return KeyDown(kRegisteredPictureDeleteKey);
  return QObject::eventFilter(watched, event);
}

void TRegisteredPictureList::BtnAddClick() {
  std::vector<std::string> files;
  bool chosen = false;
  // A copy runs: the installed dialog may replace itself while it runs.
  if (const TPictureOpenDialog dialog = PictureOpenDialog()) {
    chosen = dialog(style_.MultipleFiles, files);
  } else if (style_.MultipleFiles) {
    for (const QString& f : QFileDialog::getOpenFileNames(nullptr)) files.push_back(f.toStdString());
    chosen = !files.empty();
  } else {
    const QString f = QFileDialog::getOpenFileName(nullptr);
    if (!f.isEmpty()) files.push_back(f.toStdString());
    chosen = !files.empty();
  }
  if (!chosen) return;
  // An installed dialog may hand back several files even when asked for one; the first is kept.
  if (!style_.MultipleFiles && files.size() > 1) files.resize(1);
  AddFiles(files);
}

std::string TRegisteredPictureList::LineText(const std::string& fileName) const {
  return style_.LineWithExtension ? PictureListFileName(fileName) : std::string(PictureBaseName(fileName));
}

void TRegisteredPictureList::AddFiles(const std::vector<std::string>& files) {
  for (const std::string& picked : files) {
    // The search is case-sensitive and includes folders: "/RGB/a.png" passes this rule,
    // "/rgb/a.png" does not.
    if (style_.RGBRule == TRegisteredPictureListStyle::TRGBRule::rgbFullPath && picked.find("RGB") == std::string::npos)
      continue;
    if (style_.RGBRule == TRegisteredPictureListStyle::TRGBRule::rgbBaseName &&
        PictureBaseName(picked).find("RGB") == std::string_view::npos)
      continue;
    TvoRegistratedTextureImage* image = style_.NewImage ? style_.NewImage() : new TvoRegistratedTextureImage;
    image->FileName = TrimmedPicturePath(picked);
    if (style_.ReadNameRegistration) {
      const TRegisteredPictureName r = ReadRegisteredPictureName(picked);
      image->Camera = r.Camera;
      image->Rotation = r.Rotation;
      image->Position = r.Position;
    }
    // Picture and line are added in the same pass, after all filters, so a skipped file leaves no
    // gap between the two numberings.
    list_->Add(image);
    if (ListBox) ListBox->addItem(QString::fromStdString(LineText(picked)));
  }
  ShowSelectedPicture();
}

void TRegisteredPictureList::BtnDeleteClick() {
  if (!ListBox) return;
  // From the last line up, so that the indices still to go stay valid.
  std::vector<int> rows;
  for (int i = 0; i < ListBox->count(); ++i)
    if (ListBox->item(i)->isSelected()) rows.push_back(i);
  if (rows.empty()) return;
  // Rows were gathered in ascending order, so the topmost is kept: 2 and 5 selected removes only
  // 2.
  if (!style_.DeleteAllSelected) rows.resize(1);
  {
    // Removing a line can change the selection, and the click handler would then look up a picture
    // while line and picture numbers are out of step. Signals stay blocked until both are removed.
    const QSignalBlocker quiet(ListBox);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
      // takeItem hands the item over to the caller, hence the delete.
      delete ListBox->takeItem(*it);
      list_->Delete(*it);
    }
  }
  ShowSelectedPicture();
}

void TRegisteredPictureList::BtnClearClick() {
  if (ListBox) {
    const QSignalBlocker quiet(ListBox);
    ListBox->clear();
  }
  // The pictures go even when there is no list box, whereas BtnDeleteClick needs one to know the
  // selection.
  list_->Clear();
  ShowSelectedPicture();
}

bool TRegisteredPictureList::KeyDown(int32_t key) {
  if (key != kRegisteredPictureDeleteKey) return false;
  // The key counts as handled even when nothing was selected to delete.
  BtnDeleteClick();
  return true;
}

void TRegisteredPictureList::ListBoxClick() {
  ShowSelectedPicture();
  if (QWidget* form = ListBox ? ListBox->window() : nullptr) form->update();
  // Runs last, so the callback finds the controls already showing the new selection.
  if (OnSelectionClick) OnSelectionClick();
}

TvoRegistratedTextureImage* TRegisteredPictureList::SelectedImage() const {
  if (!ListBox) return nullptr;
  // Goes by row, so with several lines selected the topmost one is shown and edited.
  for (int i = 0; i < ListBox->count(); ++i)
    if (ListBox->item(i)->isSelected()) return list_->Items(i);
  return nullptr;
}

bool TRegisteredPictureList::RotationInDegrees() const {
  // Without the combo box, or with no item chosen (index -1), rotation is shown and read in
  // radians.
  return ComboBoxRotationUnit && ComboBoxRotationUnit->currentIndex() == 1;
}

void TRegisteredPictureList::EnableForSelection() {
  const bool selected = SelectedImage() != nullptr;
  if (BtnRemove) BtnRemove->setEnabled(selected);
  if (EditLight) EditLight->setEnabled(selected);
  // Clearing depends on there being lines, not on a selection.
  if (BtnClear) BtnClear->setEnabled(ListBox && ListBox->count() > 0);
}

void TRegisteredPictureList::ShowSelectedPicture() {
  // SetValue below may call the edits' change handlers, which would write half-filled controls
  // back into the picture. A nonzero count makes them return at once.
  ++updating_;
  TvoRegistratedTextureImage* image = SelectedImage();
  if (Image) {
    // A missing or unreadable file shows nothing; the picture stays listed.
    QImage picture;
    if (image && QFileInfo::exists(QString::fromStdString(image->FileName)))
      picture.load(QString::fromStdString(image->FileName));
    Image->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
  }
  // Rotation is stored in radians; a quarter turn, about 1.5708, is shown as 90 in degrees.
  const double toShown = RotationInDegrees() ? 180.0 / std::numbers::pi : 1.0;
  const double camera = image ? image->Camera : 0;
  const double rotation = image ? image->Rotation * toShown : 0;
  const double position = image ? image->Position : 0;
  for (auto [edit, value] : {std::pair{EditCamera, camera}, {EditRotation, rotation}, {EditPosition, position}}) {
    if (!edit) continue;
    edit->SetValue(value);
    edit->setEnabled(image != nullptr);
  }
  if (LabelCamera) LabelCamera->setText(QString::number(image ? image->Camera : 0) + QStringLiteral("."));
  // The label shows degrees whatever unit the combo box has.
  if (LabelRotation)
    LabelRotation->setText(
        image ? QString::fromStdString(PictureListDegrees(image->Rotation * 180.0 / std::numbers::pi, "degrees."))
              : QStringLiteral("0 degrees."));
  if (LabelPosition)
    LabelPosition->setText(image ? QString::fromStdString(PictureListDegrees(image->Position, "mm."))
                                 : QStringLiteral("0 mm."));
  if (EditLight) EditLight->SetValue(image ? image->Light : 0);
  EnableForSelection();
  --updating_;
}

// Writes all the edits present into the first selected picture, whichever of them changed. A field
// without an edit keeps its value.
void TRegisteredPictureList::HandleChange() {
  TvoRegistratedTextureImage* image = SelectedImage();
  if (updating_ || !image) return;
  if (EditCamera) image->Camera = static_cast<int32_t>(std::nearbyint(static_cast<double>(EditCamera->GetValue())));
  if (EditRotation) {
    const double shown = static_cast<double>(EditRotation->GetValue());
    // The inverse of the conversion in ShowSelectedPicture: 90 shown in degrees is stored as about
    // 1.5708.
    image->Rotation = static_cast<float>(RotationInDegrees() ? shown * std::numbers::pi / 180.0 : shown);
  }
  if (EditPosition) image->Position = static_cast<float>(EditPosition->GetValue());
}

// Unlike the other edits, the light value goes to every selected picture, though the edit shows
// only the first one's.
void TRegisteredPictureList::HandleLightChange() {
  if (updating_ || !EditLight || !ListBox) return;
  const auto light = static_cast<int32_t>(std::nearbyint(static_cast<double>(EditLight->GetValue())));
  for (int i = 0; i < ListBox->count(); ++i)
    if (ListBox->item(i)->isSelected())
      if (TvoRegistratedTextureImage* image = list_->Items(i)) image->Light = light;
}

void TRegisteredPictureList::FormShow() {
  if (style_.RefillOnShow) Refill();
}

void TRegisteredPictureList::Refill() {
  if (!ListBox) return;
  {
    const QSignalBlocker quiet(ListBox);
    ListBox->clear();
    // Following the list's own order makes row i stand for picture i again. The earlier selection
    // is lost, so the controls are then shown empty.
    for (TvoRegistratedTextureImage* image = list_->GetFirst(); image; image = image->GetNext())
      ListBox->addItem(QString::fromStdString(PictureListFileName(image->FileName)));
  }
  ShowSelectedPicture();
}
