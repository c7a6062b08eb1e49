#pragma once
// The reflectance material form: an operation feature of the older design
// whose form is the feature. It gives every facet of the output model a
// reflectance material that the view draws with its reflectance shading: an
// exponent, a constant and a Fresnel index from the three value edits,
// per-corner diffuse and specular colours read from a reflectance definition
// file (production/BRDFDefinitionFileUnit.h), optional fixed colours, and
// the light and ambient colours. A rebuild starts from the input again, so
// it drops what Load and Update put into the materials; m, c and mu are
// applied again.

#include <string>

#include "features/qt/OFeatureFormUnit.h"
#include "platform/Color.h"

class QCheckBox;
class QFrame;
class QPushButton;
class TPBNumEdit;

class TOBRDFMaterialFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOBRDFMaterialFeatureForm, TOFeatureForm)

 public:
  explicit TOBRDFMaterialFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                     QWidget* window = nullptr);
  ~TOBRDFMaterialFeatureForm() override;

  void Rebuild() override;
  void RegisterLanguageKeys(const std::string& filter) override;

  // Rebuilds, asks for a definition file and reads it into the materials
  // and the value edits, then Update. A word that is not a number raises
  // (what was read before stays), as does a file that cannot be read.
  void BtnLoadClick();
  // Reads FileName as BtnLoadClick does, without the dialog and the rebuild.
  void LoadDefinitionFile(const std::string& fileName);
  // Every facet of the output model gets the settings of the form (a
  // material is made for a facet without one).
  void BtnUpdateClick();
  // The colour dialog with the panel's colour; the panel takes the choice.
  void PanelColorClick(QFrame* panel);

  // A panel's colour ($00BBGGRR) and a colour given to a panel.
  static TColor PanelColor(const QFrame* panel);
  static void SetPanelColor(QFrame* panel, TColor color);

  TPBNumEdit* shine = nullptr;
  TPBNumEdit* phongconst = nullptr;
  TPBNumEdit* mu = nullptr;
  QPushButton* BtnLoad = nullptr;
  QPushButton* BtnUpdate = nullptr;
  QCheckBox* ChBoxFixedDiffuse = nullptr;
  QFrame* PanelKd = nullptr;
  QCheckBox* ChBoxFixedSpecular = nullptr;
  QFrame* PanelKs = nullptr;
  QFrame* PanelLight = nullptr;
  QFrame* PanelAmbient = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// A control's colour ($00BBGGRR) as a triple blue / 255, green / 255,
// red / 255.
TVector3f BRDFColorTriple(TColor color);

// Makes the form known to the document's factory (kind afOBRDFMaterial; it
// has no record of its own in the tree file).
void RegisterBRDFMaterialForm();
