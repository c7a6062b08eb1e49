#pragma once
// The base of the distance and angle measures: the inspection form with its
// Display and report tabs shown (Settings, Display, Report, Instant report,
// Trend report), picked by its label: the pick draws the box of the last
// billboard under the linked model's placement.
//
// It also holds what both measures do with their two references to other
// inspection features: taking them in turn by a click in the view or a
// drop, dropping one offered again, clearing them (with the dependency and
// highlight each carries and the list box that shows their captions), the
// placement of each reference's model, the rebuild around a descendant's
// measurement, and the black dimension lines drawn dotted where hidden and
// solid where seen.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "inspection/qt/IFeatureFormUnit.h"

class QListWidget;

class TIMeasureFeatureForm : public TIFeatureForm {
  Q_OBJECT
  WB_CLASS(TIMeasureFeatureForm, TIFeatureForm)

 public:
  explicit TIMeasureFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TIMeasureFeatureForm() override;

  // The first and the second reference, stored as links.
  TObject* RefFeatureForm1_SAVELINK = nullptr;  // NOLINT(readability-identifier-naming)
  TObject* RefFeatureForm2_SAVELINK = nullptr;  // NOLINT(readability-identifier-naming)
  static void DeclareProperties(TPropertyTable<TIMeasureFeatureForm>& p) {
    WB_FIELD(RefFeatureForm1_SAVELINK);
    WB_FIELD(RefFeatureForm2_SAVELINK);
  }

  void DrawForPick() override;
  // A referenced item offered again is dropped; otherwise the item fills
  // the first empty reference when its kind is one the measure takes (and
  // the measure rebuilds), else the measure's refusal is raised and nothing
  // changes; with both set nothing happens. The view is redrawn.
  void AddFeatureLink(TFeatureTreeItem* item) override;
  // Stops while a reference waits for its rebuild; otherwise measures when
  // CheckReferences succeeds, and shows a failure in the measure's message.
  void Rebuild() override;

  // Whether the references suit the chosen method (sets PairKind); false
  // here.
  virtual bool CheckReferences() { return false; }

  TIFeatureForm* Reference1() const { return FindReferenceForm(RefFeatureForm1_SAVELINK); }
  TIFeatureForm* Reference2() const { return FindReferenceForm(RefFeatureForm2_SAVELINK); }
  // The inspection form Link points at while it is still one of the
  // document's items; null otherwise (never followed before found).
  TIFeatureForm* FindReferenceForm(const TObject* link) const;
  // The placement of Reference's model (row-major, model to world) and its
  // rotation; identities without a model or a placement.
  static void ReferencePlacement(const TIFeatureForm* reference, TMatrix4x4f& transform, TMatrix3x3f& rotation);
  const std::string& GetResultLine() const { return ResultLine; }
  void BtnClearReferencesClick();

  // The kind of the pair the last check found (its meaning is the
  // measure's) and whether the last rebuild gave a result to draw.
  uint8_t PairKind = 0;
  bool ResultValid = false;

 protected:
  // The measure's side of the references: the kinds it takes, the text it
  // refuses others with, whether its own item is passed over in silence,
  // and whether references are highlighted when taken while it is hidden.
  struct TReferenceRules {
    std::vector<TAssyFeature> Kinds;
    std::string Refusal;
    bool PassesOverItself = false;
    bool HighlightsWhileHidden = true;
  };
  // Sets the rules and the list box that shows the references' captions.
  void SetReferenceRules(TReferenceRules rules, QListWidget* list);
  // The measurement of a rebuild whose references suit the method.
  virtual void Measure() {}
  // The rebuild's failure message, with "%s" for the reason.
  virtual const char* RebuildFailureText() const { return "%s"; }
  void FormShow() override;
  void FormHide() override;
  // The memo starts again with the item's caption; lines follow.
  void ResetMemo();
  void AddMemoLine(const std::string& line);
  // The two measures' mouse handlers. A press: while a result shows, a left
  // press may drag its label; a press on a feature of a kind the measure
  // takes offers it. A move: the distance measure, plane or point feature
  // under the mouse becomes the tree's selected item (else the form's own);
  // the label drags while a result shows. Never handled.
  void ReferenceMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  bool ReferenceMouseMove(TShiftState shift, int32_t x, int32_t y);
  // Lines runs twice in black: dotted over everything (depth test and
  // writes off), then solid with the depth test (and writes) on again.
  static void DrawDottedThenSolid(const std::function<void()>& lines);

 private:
  void SetReferencesHighlight(THighLightType value);
  TFeatureTreeItem* PickedItemOfKind(int32_t x, int32_t y, const std::vector<TAssyFeature>& kinds);
  TReferenceRules FRules;
  QListWidget* FReferenceList = nullptr;
};

// Registers measure form class F under ClassName (named as the inspection
// forms are) with its tree-file record for Kind, its two links in order.
void RegisterMeasureFormClass(const std::string& className, TAssyFeature kind,
                              std::function<std::unique_ptr<TIMeasureFeatureForm>(TAssyForm*)> make);
template <class F>
void RegisterMeasureForm(const std::string& className, TAssyFeature kind) {
  RegisterMeasureFormClass(className, kind, [](TAssyForm* document) { return std::make_unique<F>(document); });
}
