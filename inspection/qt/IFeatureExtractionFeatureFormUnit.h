#pragma once
// The base of the extraction forms (point, plane, line, hole, cylinder,
// spline, 2-D slice): an inspection form that runs its extraction on a
// working model of its own, draws the working copy of the inspected model
// in place of the model node while it is shown, and keeps one reference to
// another extraction feature in a list box.
//
// Every extraction kind's form is made through this constructor, so the
// working model exists from the start and goes with the form.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "inspection/qt/IFeatureFormUnit.h"
#include "inspection/qt/InspectionFormRecordUnit.h"

class QListWidget;
class QPushButton;
class TSysModel;
class TvoSelectionHandlerComponentA;

// A failed extraction; its text is shown in the form's message.
WB_DECLARE_EXCEPTION(EExtraction, Exception);

class TIFeatureExtractionFeatureForm : public TIFeatureForm {
  Q_OBJECT
  WB_CLASS(TIFeatureExtractionFeatureForm, TIFeatureForm)

 public:
  explicit TIFeatureExtractionFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                          QWidget* window = nullptr);
  ~TIFeatureExtractionFeatureForm() override;

  // Sets the selected flag (bit 0) of the corners of every selected facet
  // of Model (WorkingModel when null); other vertices keep their flags.
  void MarkSelectedFacetVertices(TSysModel* model = nullptr);
  TSysModel* GetWorkingModel() const { return WorkingModel.get(); }
  // Whether a result may be drawn.
  bool GetHasResult() const { return HasResult; }
  // The reference extraction form; null without one.
  TIFeatureForm* ReferenceForm() const;

  std::unique_ptr<TSysModel> WorkingModel;
  // The list box that shows the reference; a descendant makes it.
  QListWidget* ReferenceList = nullptr;

 protected:
  // The model node's own drawing on or off while the form draws the
  // working copy.
  void ShowLinkedModelNode(bool shown);
  // Runs Draw with the model-view matrix under the linked model's
  // transform: results are kept in the linked model's own coordinates.
  void DrawInLinkedModelFrame(const std::function<void()>& draw);
  // The kept display list in the linked model's frame, for picking.
  void DrawListForPick();
  // What every extraction form draws: the working copy in the opaque pass
  // while the form shows, and, while it shows or its Visible item is
  // checked, DrawResult in the transparent pass in the linked model's frame
  // once there is a result.
  void DrawExtraction(int32_t mode, const std::function<void()>& drawResult);
  // The view redraws WorkingModel from its new contents.
  void MarkWorkingModelChanged();
  // Whether the form's tree item is selected (its outlines are light grey
  // then).
  bool ItemSelected() const;

  // The selection handler box "Selections" on Parent, as every extraction
  // form shows it.
  static TvoSelectionHandlerComponentA* NewSelectionHandlerBox(QWidget* parent);

  // ---- One reference to another extraction feature, shown in List.
  // With the list empty and Item a form of Kind, this form becomes its
  // dependant and Link holds it; answers whether it was taken.
  bool TakeReference(TFeatureTreeItem* item, TAssyFeature kind, TObject*& link);
  // With an entry in the list: drops the dependency and the link.
  void DropReference(TObject*& link);
  // The highlight of the reference form, when there is one.
  void SetReferenceHighlight(THighLightType value);
  // The list shows the reference's item text (after reading a tree too).
  void ShowReferenceInList();

  // The "_SAVELINK" field the list shows.
  TObject** ReferenceLink = nullptr;
  bool HasResult = false;
};

// Registers the extraction form class Form under ClassName (its objects
// named as the inspection forms are) and, for a kind that is stored, its
// tree-file record with the kind's own links in their stored order.
void RegisterExtractionFormClass(const char* className,
                                 std::function<std::unique_ptr<TIFeatureExtractionFeatureForm>(TAssyForm*)> make,
                                 std::optional<TAssyFeature> storedKind, std::vector<TInspectionRecordLink> links);

template <class Form>
void RegisterExtractionForm(const char* className, std::optional<TAssyFeature> storedKind,
                            std::vector<TInspectionRecordLink> links = {}) {
  RegisterExtractionFormClass(
      className, [](TAssyForm* document) { return std::make_unique<Form>(document); }, storedKind, std::move(links));
}
