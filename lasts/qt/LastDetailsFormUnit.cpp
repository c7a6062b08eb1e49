// The last-details window and the last forms' services to the skins.

#include "lasts/qt/LastDetailsFormUnit.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "editing/qt/OSaveModelFeatureFormUnit.h"
#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/SFeatureFormUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "lasts/qt/OLastCentreLineFeatureFormUnit.h"
#include "lasts/qt/OLastMeasureFeatureFormUnit.h"
#include "lasts/qt/OLastPlaneCutFeatureFormUnit.h"
#include "lasts/qt/OLastSplineAdjust2FeatureFormUnit.h"
#include "lasts/qt/OLastSplineCutFeatureFormUnit.h"

namespace {

constexpr const char* kLastDetailsEmptyValue = "----";

// Name becomes the caption label's object name and Text its English caption. Keyword is the help
// keyword and, without its first character, also the translation key.
struct TLastDetailsCaption {
  const char* Name;
  const char* Text;
  const char* Keyword;
};
// The order is the row order of the grid. The label arrays in the constructor and in Translate are
// matched to it by index, and SetValues and Values use the same order, so a row moved here must be
// moved there too.
constexpr TLastDetailsCaption kLastDetailsCaptions[4] = {
    {"Label1", "Last number", "!Brenmark_LastNumber"},
    {"Label2", "Size", "!Brenmark_Size"},
    {"Label22", "Manufacturer", "!Brenmark_Manufacturer"},
    {"Label23", "Manufacturer number", "!Brenmark_ManufacturerNumber"},
};

}  // namespace

// Builds the group as a grid of four rows, captions in column 0 and values in column 1. The
// widgets get Qt parents, which delete them, so the pointers kept in the fields do not own
// anything.
TLastDetailsForm::TLastDetailsForm(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName(QStringLiteral("LastDetailsForm"));
  setWindowTitle(QStringLiteral("Last details"));
  SetHelpKeyword(this, QStringLiteral("!Brenmark_LastDetails"));
  auto* outer = new QVBoxLayout(this);
  GroupBox1 = new QGroupBox(QStringLiteral("Information"), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  SetHelpKeyword(GroupBox1, QStringLiteral("!Brenmark_Information"));
  outer->addWidget(GroupBox1);
  auto* grid = new QGridLayout(GroupBox1);
  // Addresses of the fields, not their values, because the loop below creates the labels and
  // stores them through these pointers.
  QLabel** captions[4] = {&Label1, &Label2, &Label22, &Label23};
  QLabel** values[4] = {&lblLastNumber, &lblLastSize, &lblManufacturerName, &lblManufacturerNumber};
  const char* valueNames[4] = {"lblLastNumber", "lblLastSize", "lblManufacturerName", "lblManufacturerNumber"};
  for (int i = 0; i < 4; ++i) {
    const TLastDetailsCaption& c = kLastDetailsCaptions[i];
    *captions[i] = NewLabel(GroupBox1, c.Name, c.Text, c.Keyword);
    *values[i] = NewLabel(GroupBox1, valueNames[i], kLastDetailsEmptyValue);
    (*values[i])->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(*captions[i], i, 0);
    grid->addWidget(*values[i], i, 1);
  }
  // Keeps the value column at least 140 pixels wide, so that the window does not shrink to the
  // width of the short placeholder.
  grid->setColumnMinimumWidth(1, 140);
  adjustSize();
}

// Expects the last number, size, manufacturer name and manufacturer number in that order. An empty
// string leaves a blank label; the dashes are not put back. The window is then resized, as the new
// texts may be longer or shorter.
void TLastDetailsForm::SetValues(const std::array<std::string, 4>& v) {
  QLabel* values[4] = {lblLastNumber, lblLastSize, lblManufacturerName, lblManufacturerNumber};
  for (int i = 0; i < 4; ++i) values[i]->setText(QString::fromStdString(v[static_cast<size_t>(i)]));
  adjustSize();
}

// Reads the labels themselves, so a value that was not filled comes back as "----" and not as an
// empty string.
std::array<std::string, 4> TLastDetailsForm::Values() const {
  return {lblLastNumber->text().toStdString(), lblLastSize->text().toStdString(),
          lblManufacturerName->text().toStdString(), lblManufacturerNumber->text().toStdString()};
}

void TLastDetailsForm::Translate(const std::function<std::string(const std::string&, const std::string&)>& translate) {
  // Calling an empty std::function throws std::bad_function_call, so without a translator the
  // present captions stay.
  if (!translate) return;
  setWindowTitle(QString::fromStdString(translate("Brenmark_LastDetails", "Last details")));
  GroupBox1->setTitle(QString::fromStdString(translate("Brenmark_Information", "Information")));
  QLabel* captions[4] = {Label1, Label2, Label22, Label23};
  for (int i = 0; i < 4; ++i) {
    const TLastDetailsCaption& c = kLastDetailsCaptions[i];
    // Adding 1 to the pointer skips the leading "!": "!Brenmark_Size" is looked up as
    // "Brenmark_Size", with "Size" passed along as the English text.
    captions[i]->setText(QString::fromStdString(translate(c.Keyword + 1, c.Text)));
  }
  adjustSize();
}

// Reduces the window to its first row. The other labels are hidden, not deleted, so SetValues and
// Values still work on them. A later Translate would replace both captions given here with its
// own.
void TLastDetailsForm::ShowNumberOnly(const std::string& numberCaption, const std::string& windowCaption) {
  Label1->setText(QString::fromStdString(numberCaption));
  for (QLabel* hidden : {Label2, Label22, Label23, lblLastSize, lblManufacturerName, lblManufacturerNumber})
    hidden->hide();
  setWindowTitle(QString::fromStdString(windowCaption));
  adjustSize();
}

void RegisterLastSkinServices() {
  TLastSkinServices& s = LastSkinServices();
  // The window factory doubles as the mark that the table is filled. A second call, for example an
  // explicit one after the static initialisation below, returns here and keeps what is registered.
  if (s.CreateDetailsWindow) return;
  s.CreateDetailsWindow = [] {
    // A tool window of the main window, so that it stays above it, placed
    // beside the document's process toolbar below the main toolbars.
    QWidget* main = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("MordanaMainForm")) main = w;
    auto form = std::make_unique<TLastDetailsForm>(main);
    // The position is taken from the outer frame of the main window, title bar included: with the
    // frame at (100, 50) the form goes to (156, 124). Without a main window it has no parent and
    // is not moved.
    if (main) form->move(main->frameGeometry().x() + 36 + 20, main->frameGeometry().y() + 74);
    return form;
  };
  s.MeasureValue = [](TObject* form, int32_t kind) {
    auto* measure = dynamic_cast<TOLastMeasureFeatureForm*>(form);
    // -1 tells the caller that the form is not a measuring form.
    return measure ? measure->GetMeasureValue(kind) : -1.0f;
  };
  s.ApplyMeasurementDefinitions = [](TObject* form, const TniLastMeasurementDefinitions& definitions) {
    // Two kinds of form take the definitions, so the centre-line form is tried first and the
    // measuring form next; false means that it was neither.
    if (auto* centreLines = dynamic_cast<TOLastCentreLineFeatureForm*>(form)) {
      centreLines->ApplyMeasurementDefinitions(&definitions);
      return true;
    }
    auto* measure = dynamic_cast<TOLastMeasureFeatureForm*>(form);
    if (!measure) return false;
    measure->ApplyMeasurementDefinitions(&definitions);
    return true;
  };
  s.PressApply = [](TObject* form) {
    auto* operation = dynamic_cast<TOFeatureForm*>(form);
    if (!operation) return false;
    operation->BtnApplyClick();
    return true;
  };
  s.SetFormClosed = [](TObject* form, std::function<void()> closed) {
    // The callback is moved only inside a branch that returns, so the second test still finds it
    // intact when the first cast fails.
    if (auto* source = dynamic_cast<TSFeatureForm*>(form)) {
      source->OnEditorClosed = std::move(closed);
      return true;
    }
    if (auto* operation = dynamic_cast<TOFeatureForm*>(form)) {
      operation->OnEditorClosed = std::move(closed);
      return true;
    }
    return false;
  };
  s.SetCompareAlignmentForms = [](const TAssemblyForm* document, TObject* manual, TObject* automatic) {
    // Two null forms mean that the document's entry is to be forgotten. This must return before
    // the lookup below, which is meant for setting an entry.
    if (!manual && !automatic) {
      ForgetTransformAlignmentForms(document);
      return;
    }
    TTransformAlignmentForms& forms = TransformAlignmentForms(document);
    // A dynamic_cast of null gives null, so passing just one form clears the other's field. A form
    // that is not an IFeatureEditor is also stored as null.
    forms.CompareManual = dynamic_cast<const IFeatureEditor*>(manual);
    forms.CompareAutomatic = dynamic_cast<const IFeatureEditor*>(automatic);
  };
  s.SetSaveBeforeClose = [](TObject* form, std::function<void()> yes, std::function<void()> no) {
    auto* save = dynamic_cast<TOSaveModelFeatureForm*>(form);
    if (!save) return false;
    // The flag and both callbacks are set together, and callbacks from an earlier call are
    // replaced.
    save->SaveBeforeClose = true;
    save->OnSaveYes = std::move(yes);
    save->OnSaveNo = std::move(no);
    return true;
  };
  s.SetFormCaption = [](TObject* form, const std::string& caption) {
    auto* widget = dynamic_cast<QWidget*>(form);
    if (!widget) return false;
    widget->setWindowTitle(QString::fromStdString(caption));
    return true;
  };
  s.GetSplineNames = [](TObject* form, std::vector<std::string>& names) {
    auto* cut = dynamic_cast<TOLastSplineCutFeatureForm*>(form);
    if (!cut) return false;
    // Written only once the cast has succeeded, so on false the caller's list keeps its contents.
    names = cut->PickedNames;
    return true;
  };
  s.SetSplineNames = [](TObject* form, const std::vector<std::string>& names) {
    auto* cut = dynamic_cast<TOLastSplineCutFeatureForm*>(form);
    if (!cut) return false;
    // Kept as given: the curves may not exist until the cut's input is
    // rebuilt, and the list shows them when the form is opened.
    cut->PickedNames = names;
    return true;
  };
  // The range is stored in the form for its own later use. Each of the three form types has its
  // own pair of fields, hence the separate casts; start is not compared with end.
  s.SetProgressRange = [](TObject* form, int32_t start, int32_t end) {
    if (auto* cut = dynamic_cast<TOLastSplineCutFeatureForm*>(form)) {
      cut->ProgressStart = start;
      cut->ProgressEnd = end;
      return true;
    }
    if (auto* planes = dynamic_cast<TOLastPlaneCutFeatureForm*>(form)) {
      planes->ProgressStart = start;
      planes->ProgressEnd = end;
      return true;
    }
    if (auto* adjust = dynamic_cast<TOLastSplineAdjust2FeatureForm*>(form)) {
      adjust->ProgressStart = start;
      adjust->ProgressEnd = end;
      return true;
    }
    return false;
  };
  s.PlaneCutPointCount = [](TObject* form) {
    auto* planes = dynamic_cast<TOLastPlaneCutFeatureForm*>(form);
    // -1 means the wrong kind of form, which a caller can tell from 0, a plane-cut form without
    // points.
    return planes ? planes->Balls().Count : -1;
  };
  s.AutoPlacePlanes = [](TObject* form) {
    auto* planes = dynamic_cast<TOLastPlaneCutFeatureForm*>(form);
    if (!planes) return false;
    planes->btnAutoPlaceClick();
    return true;
  };
  s.AlignmentPointCount = [](TObject* form) {
    auto* transform = dynamic_cast<TOTransformFeatureForm*>(form);
    // Uses the same convention as PlaneCutPointCount: -1 for another form, 0 for no points yet.
    return transform ? static_cast<int32_t>(transform->AlignPoints().size()) : -1;
  };
  s.PlaceDefaultAlignmentPoints = [](TObject* form) {
    auto* transform = dynamic_cast<TOTransformFeatureForm*>(form);
    if (!transform) return false;
    transform->btnLastAlignmentDefaultClick();
    return true;
  };
}

namespace {
// The comma expression runs the registration for its effect and yields true for the constant. In a
// static library the linker takes this unit in only if something refers to it, which a direct call
// to the function does.
const bool kLastSkinServicesRegistered = (RegisterLastSkinServices(), true);
}  // namespace
