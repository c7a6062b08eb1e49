#pragma once
// The right-click menu of a curve on a model: "Add" inserts a control point
// where the user clicked on the curve, "Remove" takes out the control point
// clicked, when it is not hidden behind the surface. The owner hands it the
// view ray, the curve (or the curve selection it belongs to, or a list of
// curves) and the model; the menu owns none of them. The owner must keep a
// remembered curve selection alive while the menu is open.

#include <QObject>
#include <functional>
#include <string>

#include "foundation/math/wyMath3DTypes.h"

class QAction;
class QMenu;
class QWidget;
class TSysModel;
class TSysSpline;
class TSysSplineList;
class TSysVertex;
class TssaSplineSelection;
class TvoMultiLanguageSupport;

class TivRightClickTSysSplineComponentA : public QObject {
 public:
  // The radius of the sphere around the clicked curve point that must face
  // the viewer for "Add".
  static constexpr float kAddSphereRadius = 0.3f;

  explicit TivRightClickTSysSplineComponentA(QWidget* owner = nullptr);
  ~TivRightClickTSysSplineComponentA() override;

  // The menu for Selection's curve, the selection remembered so that an
  // edit rebuilds its picked points.
  void Popup(int32_t x, int32_t y, const TVector3f& origin, const TVector3f& direction, TssaSplineSelection* selection,
             TSysModel* model, bool updateLength);
  // Decides the items (X, Y in screen pixels, Origin and Direction the view
  // ray) and pops the menu up when one is enabled; answers whether it did.
  bool PopupForSpline(int32_t x, int32_t y, const TVector3f& origin, const TVector3f& direction, TSysSpline* spline,
                      TSysModel* model, bool updateLength);
  // The menu for the first curve of the list with a control point within its
  // point size of the ray, or whose built curve model the ray meets.
  void PopupForSplineList(int32_t x, int32_t y, const TVector3f& origin, const TVector3f& direction,
                          TSysSplineList* splines, TSysModel* model, bool updateLength);
  // Called after every add or remove.
  void SetOnEdited(std::function<void()> edited) { FOnEdited = std::move(edited); }

  // The two items' keys with their English texts, and their captions.
  void RegisterLanguageKeys(TvoMultiLanguageSupport& store, const std::string& filter);
  void UpdateLanguage(const TvoMultiLanguageSupport& store);

  // The items' handlers.
  void AddPointClick();
  void RemovePointClick();

  QMenu* Menu() const { return FMenu; }
  QAction* AddItem() const { return FAdd; }
  QAction* RemoveItem() const { return FRemove; }
  TSysSpline* Spline() const { return FSpline; }

 private:
  // A first or last point goes only from a closed curve of more than three.
  static bool MayRemove(const TSysSpline& spline, const TSysVertex* point);
  void Edited();

  QMenu* FMenu = nullptr;
  QAction* FAdd = nullptr;
  QAction* FRemove = nullptr;
  TVector3f FOrigin{};
  TVector3f FDirection{};
  TSysSpline* FSpline = nullptr;
  TssaSplineSelection* FSelection = nullptr;
  TSysModel* FModel = nullptr;
  bool FUpdateLength = false;
  std::function<void()> FOnEdited;
};
