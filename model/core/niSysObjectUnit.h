#pragma once
// The further geometric objects a model carries besides its mesh, splines
// and sketches (annotations, exchange-format entities, point clouds, whole
// embedded models), the owning list that copies, transforms, bounds and
// draws them with the model, the parametric curve with its conversion to a
// polyline spline, and the object that wraps a model. Their OpenGL drawing
// lives in the view (view/drawing), which installs it as each class's draw
// hook: without a window the mesh kernel draws nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/math/wyMath3DTypes.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "platform/Color.h"

class TSysModel;
class TSysModelAbstract;
class TSysSpline;
class TCoreRenderer;
class TStringList;
struct GLUnurbs;

// The drawing of an object of class T with the arguments of TSysObject::Draw.
// A class that draws holds one as its DrawHook, which the view installs;
// while it is unset the object draws nothing.
template <class T>
using TSysObjectDrawHook = void (*)(T& Object, const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner,
                                    bool Outline, TCoreRenderer* Renderer);

// What an object of class T hands to a GLU NURBS renderer (its
// AddToNurbsRenderer), as the view installs it; unset, nothing.
template <class T>
using TSysObjectNurbsHook = void (*)(T& Object, GLUnurbs* Nurbs);

// The GLU NURBS renderer an exact curve or surface draws with. The view's
// drawing makes it when it is first needed and leaves beside it the routine
// that frees it, which runs with the object; the kernel only holds it.
class TSysObjectNurbsRenderer {
 public:
  TSysObjectNurbsRenderer() = default;
  ~TSysObjectNurbsRenderer() {
    if (Renderer != nullptr && Free != nullptr) Free(Renderer);
  }
  TSysObjectNurbsRenderer(const TSysObjectNurbsRenderer&) = delete;
  TSysObjectNurbsRenderer& operator=(const TSysObjectNurbsRenderer&) = delete;

  GLUnurbs* Renderer = nullptr;
  void (*Free)(GLUnurbs* Renderer) = nullptr;
};

class TSysObject : public TVirtualPersistent {
  WB_CLASS(TSysObject, TVirtualPersistent)
  TSysObject() = default;

  virtual void SetAccuracy(float Value) { Accuracy = Value; }
  float GetAccuracy() const { return Accuracy; }
  // A new object of the same class, filled by its Assign from this one.
  virtual TSysObject* Clone() const = 0;
  using TVirtualPersistent::Assign;
  // Copies Visible, Color, Accuracy and SpareValue.
  virtual TSysObject* Assign(const TSysObject& Source);
  virtual void Transform(const TMatrix4x4f& M) = 0;
  virtual void Scale(float Factor) = 0;
  virtual void GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ, float& MaxZ) const = 0;
  // A mesh of the object the caller owns; empty in the base.
  virtual TSysModel* CreateModel() const;
  virtual void Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
                    TCoreRenderer* Renderer) = 0;
  // Exchange-format entities write and read their parameters here.
  virtual void WriteIGES(TStringList& Lines, int32_t& DInsert, int32_t& DNext, int32_t& PNext, bool Dependent);
  virtual void FlipNormals() {}
  virtual void ReadIGES(const std::function<TSysObject*(int32_t)>& CreateEntity,
                        const std::function<void(std::string&)>& NextParameter);
  virtual void AddToNurbsRenderer(GLUnurbs* Nurbs);
  virtual void HookNoArgs() {}
  virtual void HookTwoArgs(int32_t A, int32_t B);

  TSysObject* GetNext() const { return Next; }
  TSysObject* GetPrev() const { return Prev; }

  // The list links are kept out of the stored properties: writing them
  // would walk the whole list from every object.
  static void DeclareProperties(TPropertyTable<TSysObject>& p);

  TSysObject* Next = nullptr;
  TSysObject* Prev = nullptr;
  TColor Color = 0x008000;
  bool Visible = true;
  float Accuracy = -1.0f;
  uint32_t SpareValue = 0;
};

class TSysObjectList : public TObject {
 public:
  TSysObjectList() = default;
  ~TSysObjectList() override;
  TSysObjectList(const TSysObjectList&) = delete;
  TSysObjectList& operator=(const TSysObjectList&) = delete;

  // Appends Obj and answers it; a second scan-data cloud is merged into the
  // one the list holds, Obj is freed and that cloud is answered instead.
  TSysObject* Add(TSysObject* Obj);
  // Unlinks and frees an object of the list; nothing for another.
  void Delete(TSysObject* Obj);
  void Clear();
  void Assign(const TSysObjectList& Source);
  void AddClones(const TSysObjectList& Source);
  bool Contains(const TSysObject* Obj) const;
  void Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline, TCoreRenderer* Renderer);
  // Minima start at 3.4e38 and maxima at -3.4e38.
  void GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ, float& MaxZ) const;
  void ScaleAll(float Factor);
  void FlipAll();
  void Transform(const TMatrix4x4f& M);
  // The objects' meshes appended into one new model the caller owns.
  virtual TSysModel* CreateModel() const;
  virtual void CallHookNoArgs();
  virtual void CallHookTwoArgs(int32_t A, int32_t B);

  struct iterator {
    TSysObject* O;
    TSysObject* operator*() const { return O; }
    iterator& operator++() {
      O = O->Next;
      return *this;
    }
    bool operator!=(const iterator& o) const { return O != o.O; }
  };
  iterator begin() const { return {FirstObject}; }
  iterator end() const { return {nullptr}; }

  bool ObjectListVisible = true;
  int32_t ObjectCount = 0;
  TSysObject* FirstObject = nullptr;
  TSysObject* LastObject = nullptr;
};

// Maps a point (U, V) of a parameter plane into space.
using TSysObjectParameterMapping = std::function<TVector3f(float U, float V)>;

class TSysObjectParametricCurve : public TSysObject {
  WB_CLASS(TSysObjectParametricCurve, TSysObject)
  virtual bool GetClosed() const = 0;
  virtual void Evaluate(TVector3f& P, float T) const = 0;
  virtual float StartParameter() const = 0;
  virtual float EndParameter() const = 0;
  // A polyline spline through the curve within Tolerance; the caller owns it.
  virtual TSysSpline* ToSpline(float Tolerance) const;
  // The same, with the deviation measured after Mapping when it is set (the
  // curve's X and Y are then parameters); the points stay unmapped. The
  // subdivision stops at a depth that keeps it finite on any curve.
  virtual TSysSpline* ToMappedSpline(const TSysObjectParameterMapping& Mapping, float Tolerance) const;
  // Local searches from both ends and the middle; always true.
  virtual bool ClosestPoint(const TVector3f& P, TVector3f& Q, float& T) const;

  static void DeclareProperties(TPropertyTable<TSysObjectParametricCurve>& p) { WB_PROPERTY_RO(Closed); }
};

class TSysObjectSysModel : public TSysObject {
  WB_CLASS(TSysObjectSysModel, TSysObject)
  TSysObjectSysModel();
  ~TSysObjectSysModel() override;

  TSysObject* Clone() const override;
  using TSysObject::Assign;
  TSysObject* Assign(const TSysObject& Source) override;
  void Transform(const TMatrix4x4f& M) override;
  void Scale(float Factor) override;
  void GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ, float& MaxZ) const override;
  void Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
            TCoreRenderer* Renderer) override;
  void FlipNormals() override;

  static inline TSysObjectDrawHook<TSysObjectSysModel> DrawHook = nullptr;

  std::unique_ptr<TSysModel> SysModel;
};
