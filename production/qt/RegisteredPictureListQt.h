#pragma once
// The list of camera pictures that the texture, light and reflectance forms
// keep on their settings panel: a list box with one line per picture, a
// preview, add and delete buttons, and the picture's camera, rotation and
// position as edits (or, in the reflectance form, as labels). The handlers
// are written once here; each form configures how it adds, names, deletes
// and shows (TRegisteredPictureListStyle) and hands over its controls.
// List line i and picture i always belong together.

#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class TPBNumEdit;
class TvoRegistratedTextureImage;
class TvoRegistratedTextureList;

// Asks for picture files (several when Multiple); false when cancelled.
using TPictureOpenDialog = std::function<bool(bool multiple, std::vector<std::string>& files)>;
// Installs the dialog Add asks (empty: a Qt file dialog whose files must
// exist); answers the previous one. It may replace itself while it runs.
TPictureOpenDialog SetPictureOpenDialog(TPictureOpenDialog dialog);

struct TRegisteredPictureListStyle {
  enum class TRGBRule : uint8_t {
    // Every picked file is added.
    rgbAny,
    // Only files whose whole path holds "RGB".
    rgbFullPath,
    // Only files whose base name holds "RGB".
    rgbBaseName,
  };
  bool MultipleFiles = true;
  TRGBRule RGBRule = TRGBRule::rgbAny;
  // The line shows the file name with its extension, else the base name.
  bool LineWithExtension = false;
  // The registration is read from the file name.
  bool ReadNameRegistration = true;
  // Delete removes every selected line, else the first one.
  bool DeleteAllSelected = false;
  // The list box is filled again from the list when the form shows.
  bool RefillOnShow = true;
  // Makes the pictures the form keeps (the light calibration keeps a
  // descendant); empty: plain registered pictures.
  std::function<TvoRegistratedTextureImage*()> NewImage;
};

// The Delete key's code as the list box's key handler receives it.
constexpr int32_t kRegisteredPictureDeleteKey = 46;

class TRegisteredPictureList : public QObject {
 public:
  // List is not owned and must outlive this object; the controls are set
  // by the form before Connect.
  TRegisteredPictureList(TRegisteredPictureListStyle style, TvoRegistratedTextureList* list, QObject* parent);

  QListWidget* ListBox = nullptr;
  QLabel* Image = nullptr;
  // Edits (texture and light forms), the combo box's item 1 "degrees".
  TPBNumEdit* EditCamera = nullptr;
  TPBNumEdit* EditRotation = nullptr;
  TPBNumEdit* EditPosition = nullptr;
  QComboBox* ComboBoxRotationUnit = nullptr;
  // Labels and the light edit (reflectance form).
  QLabel* LabelCamera = nullptr;
  QLabel* LabelRotation = nullptr;
  QLabel* LabelPosition = nullptr;
  TPBNumEdit* EditLight = nullptr;
  QPushButton* BtnRemove = nullptr;
  QPushButton* BtnClear = nullptr;
  // After a click has shown the selected picture (the form redraws its view).
  std::function<void()> OnSelectionClick;

  // Wires the controls' signals to the handlers below; the Delete key of the
  // list box goes to KeyDown.
  void Connect();

  // Runs the picture dialog and adds what it gave.
  void BtnAddClick();
  // Adds the files in their order, as the style says.
  void AddFiles(const std::vector<std::string>& files);
  void BtnDeleteClick();
  void BtnClearClick();
  // True when Key was the Delete key (and acted as Delete).
  bool KeyDown(int32_t key);
  void ListBoxClick();
  void ShowSelectedPicture();
  void HandleChange();
  void HandleLightChange();
  // Called by the form's show.
  void FormShow();
  // The lines again from the list.
  void Refill();

  // The picture of the first selected line, nil without one.
  TvoRegistratedTextureImage* SelectedImage() const;
  TvoRegistratedTextureList* List() const { return list_; }
  bool Updating() const { return updating_ != 0; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool RotationInDegrees() const;
  void EnableForSelection();
  std::string LineText(const std::string& fileName) const;

  TRegisteredPictureListStyle style_;
  TvoRegistratedTextureList* list_;
  uint8_t updating_ = 0;
};
