#pragma once
// What the document's 3-D view asks of the program around it and of the
// features it draws and routes input to, beyond the feature interface: the
// main window's state (which document is active, its toolbar buttons), and
// the few editors and presentation features that the view treats by kind
// (origins, inspection pick geometry, the transform, plane-cut and
// free-align editors). Each is a small interface a class implements next to
// its feature interface; the view finds it with a cast.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/MouseInput.h"
#include "platform/Point.h"

class TAssyForm;
class TFeatureTreeItem;
class TObject;
class TSysFacet;
class TSysModel;

// The main window as the document's drawing sees it. The base stands for a
// program that shows this one document with the standard toolbar state.
class IDocumentShell {
 public:
  virtual ~IDocumentShell() = default;
  // Whether Document is the active one; the only one is.
  virtual bool IsActiveDocument(const TAssyForm& /*document*/) const { return true; }
  // Whether the program has an active document at all.
  virtual bool HasActiveDocument() const { return true; }
  // Held while a document and its skin are set up.
  virtual bool DrawingSuspended() const { return false; }
  // The document being drawn; null when the frame ends.
  virtual void SetDrawingDocument(TAssyForm* /*document*/) {}
  // The Shaded or the Feature Dependant Shading button is down.
  virtual bool ShadedDown() const { return true; }
  // "Lock Zoom" is enabled and down: the other ear's view follows the scale.
  virtual bool LockZoomDown() const { return false; }
  // The main window's user-level button in its super-user state.
  virtual bool SuperUserDown() const { return false; }
  virtual void SyncLockedZoom(TAssyForm& /*document*/) {}
  // The navigation mode of every view from the Pan / Rotate / Zoom buttons.
  virtual void RestoreNavigationModes() {}
  // No language store is loaded (the background texts are in English).
  virtual bool LanguageStoreMissing() const { return true; }
  // The program's language store as the document's texts reach it: the text
  // of Key (Default without a store), translating a form or control (the
  // document itself stands for its window), and registering English texts
  // while a language file is being made.
  virtual std::string LanguageText(const std::string& /*key*/, const std::string& defaultText) const {
    return defaultText;
  }
  virtual void TranslateDocumentControl(TAssyForm& /*document*/, TObject* /*control*/) {}
  virtual void RegisterDocumentFormTexts(TAssyForm& /*document*/, TObject* /*form*/, const std::string& /*filter*/) {}
  virtual void RegisterLanguageText(const std::string& /*key*/, const std::string& /*text*/,
                                    const std::string& /*filter*/) {}
  // The separate OpenGL window is visible: it repaints after an editor's
  // mouse-up.
  virtual void RepaintSeparateView() {}
  // One line for the program's error log; nothing without a program.
  virtual void LogError(const std::string& /*line*/, const std::string& /*senderClass*/) {}
  // The QC package frame is drawn around the view.
  virtual bool DrawPartitionFrame() const { return false; }
  // The main window's theme on a form or panel (the document's ApplyTheme).
  virtual void ApplyTheme(TObject* /*control*/) {}
  // The main window's table of document windows: the place of the active
  // one (-1 for none), the document in a place (null for none), and making
  // the document in a place the active one.
  virtual int32_t ActiveDocumentIndex() const { return -1; }
  virtual TAssyForm* DocumentAt(int32_t /*index*/) const { return nullptr; }
  virtual void ActivateDocument(int32_t /*index*/) {}
  // Shows or hides the main window's selection toolbar.
  virtual void SetSelectionToolbarVisible(bool /*visible*/) {}
};

// The program's main window, registered while it exists (null in a program
// without one): code that was handed no document reaches the active one
// through it.
IDocumentShell* GetProgramShell();
void SetProgramShell(IDocumentShell* shell);
// The program's active document; null without a main window or without an
// active document.
TAssyForm* ActiveProgramDocument();

// An origin item's arrows, as its form holds them.
class IOriginAxes {
 public:
  virtual ~IOriginAxes() = default;
  virtual bool OriginVisible() const = 0;
  virtual float ArrowLength() const = 0;
  virtual float HeadLength() const = 0;
  virtual float HeadWidth() const = 0;
  virtual bool ColouredArrows() const = 0;
  virtual bool ShowText() const = 0;
};

// An inspection item that can be picked by its geometry.
class IPickGeometry {
 public:
  virtual ~IPickGeometry() = default;
  // The form's Visible menu item is checked.
  virtual bool PickVisible() const = 0;
  // Draws the pickable geometry in the current colour.
  virtual void DrawPickGeometry() = 0;
};

// An inspection form that works on a model node's model. The document links
// a new one to a node: the selected item when that is a model node, else the
// model node below a selected source, else the tree's first model node.
class IInspectedModelLink {
 public:
  virtual ~IInspectedModelLink() = default;
  // Node becomes the inspected model node and takes the form's item as a
  // dependant; null unlinks.
  virtual void LinkModelNode(TFeatureTreeItem* node) = 0;
};

// Editors that take view input before the view's own navigation.
class IViewInputEditor {
 public:
  virtual ~IViewInputEditor() = default;
  // The transform editor moves with the view's mouse deltas (pixels since
  // the previous move) at window point (X, Y); true when handled.
  virtual bool MouseDeltaMove(TShiftState /*shift*/, int32_t /*x*/, int32_t /*y*/, int32_t /*dx*/, int32_t /*dy*/) {
    return false;
  }
  // The plane-cut editor moves its plane with the wheel; true when handled.
  virtual bool HandleMouseWheel(int32_t /*delta*/) { return false; }
};

// The triangulation editor's result, drawn over the scene while it works.
enum class TTriangulateEdge { Other, Marked, CurrentFront, SecondCurrent };
class ITriangulateOverlay {
 public:
  virtual ~ITriangulateOverlay() = default;
  // The form's show flag.
  virtual bool ShowResult() const = 0;
  // The result mesh; null before there is one.
  virtual TSysModel* ResultMesh() const = 0;
  // The edge check box.
  virtual bool ShowEdges() const = 0;
  // Edge 0, 1 or 2 of a facet of the result (corner Edge to the next).
  virtual TTriangulateEdge EdgeKind(const TSysFacet& facet, int32_t edge) const = 0;
  virtual bool HasCurrentFrontEdge() const = 0;
  // The two point lists of the current front edge.
  virtual const std::vector<TVector3f>& FrontPoints(int32_t list) const = 0;
};

// The scan form of the scanning edition: the radius the view is fitted to
// after a scan instead of the visible models' own, so that every scan of
// one object kind is shown at the same scale.
class IScanZoomRadius {
 public:
  virtual ~IScanZoomRadius() = default;
  // -1 when the models' own radius is taken.
  virtual double ZoomRadius() const = 0;
};
