#pragma once
// The entry points of the native mesh library, a shared module beside the
// program that the program opens at run time (it is never linked). The
// library holds one mesh model and one search cube for the whole process;
// it reads the program's vertex and facet records in place, so it is built
// from the same record declarations.
//
// The program binds these names with dlsym; the declarations give the
// pointer types (decltype) and the module its definitions.

#include <cstdint>

class TSysVertex;
class TSysFacet;
struct TVector3f;

// The entry point names are the library's, bound by name.
// NOLINTBEGIN(readability-identifier-naming)
extern "C" {

// Copies the vertices of a list into the library model, following the links
// from First around the ring (or to the end of a plain list).
void zeVarOdi_Syscore_ReadVertices_(TSysVertex* First);
// See model/operations/zeVarOdiHandshake.h. 0 when the sizes and test values agree
// (the answer values are then written).
int32_t zeVarOdi_Syscore_Handshake_(TSysVertex* Vertex, TSysFacet* Facet, int32_t Version, int32_t IntegerSize,
                                    int32_t SingleSize, int32_t DoubleSize, int32_t PointerSize);
// Appends a facet on the library vertices at the 0-based indices; indices
// outside the model leave it unchanged.
void zeVarOdi_Syscore_PushBackFacet_(int32_t I1, int32_t I2, int32_t I3, TSysFacet* Facet);
void zeVarOdi_Syscore_Clear_();
int32_t zeVarOdi_Syscore_GetSizeFacets_();
int32_t zeVarOdi_Syscore_GetSizeVertices_();
// An index outside the model gives zeros.
void zeVarOdi_Syscore_GetVertex_(int32_t Index, float* X, float* Y, float* Z);
void zeVarOdi_Syscore_GetFacet_(int32_t Index, int32_t* I1, int32_t* I2, int32_t* I3);
// Bound, never called; they change nothing and answer 0.
int32_t zeVarOdi_Syscore_Save_();
int32_t zeVarOdi_Syscore_Load_();
bool zeVarOdi_isReleaseMode_();
// The test suite's transform check. With Value 1 the library model moves
// Count times by (1, 2, 3); with Value -1 it is moved Count times by the 4 x
// 4 matrix with rows (1, 0, 0, -1), (0, cos 0.1, -sin 0.1, -2), (0, sin 0.1,
// cos 0.1, -3), (0, 0, 0, 1); either way Value becomes the new X of the first
// vertex. With any other Value nothing moves and Value := Count + the X of
// the first vertex (Count alone for an empty model). True when the model
// has a vertex.
bool zeVarOdi_Test_(int32_t* Count, float* Value);

void zeVarOdi_SearchCube_Clear_();
// The cube over the list's vertices (with flag bit 0 only when
// SelectedOnly), or over its facets (selected only when SelectedOnly); each
// replaces the cube of its own kind and keeps the other. The records must
// stay alive and unchanged while the cube is used.
void zeVarOdi_SearchCube_Create_VertexCube_(TSysVertex* First, float CellSize, bool SelectedOnly);
void zeVarOdi_SearchCube_Create_FacetCube_(TSysFacet* First, float CellSize, bool SelectedOnly);
int32_t zeVarOdi_SearchCube_Create_();
// The nearest vertex of the vertex cube; nil without one. Scratch is the
// caller's and is not read afterwards.
TSysVertex* zeVarOdi_SearchCube_FindClosestPoint_(const TVector3f* P, TVector3f* Scratch);
// The nearest facet of the facet cube, the closest point Q on it and the
// distance, negative when P lies behind the facet; nil (Q := P, 0) without
// one.
TSysFacet* zeVarOdi_SearchCube_FindClosestFacet_(const TVector3f* P, TVector3f* Q, float* Distance);
int32_t zeVarOdi_SearchCube_Count_();
// Cell counts of the cube of that kind; zeros without one.
void zeVarOdi_SearchCube_VerticesGrids_(int32_t* NX, int32_t* NY, int32_t* NZ);
void zeVarOdi_SearchCube_FacetsGrids_(int32_t* NX, int32_t* NY, int32_t* NZ);
}
// NOLINTEND(readability-identifier-naming)

// The 21 entry points in binding order.
#define ZEVARODI_ENTRY_POINTS(X)            \
  X(zeVarOdi_Syscore_ReadVertices_)         \
  X(zeVarOdi_Syscore_Handshake_)            \
  X(zeVarOdi_Syscore_PushBackFacet_)        \
  X(zeVarOdi_Syscore_Clear_)                \
  X(zeVarOdi_Syscore_GetSizeFacets_)        \
  X(zeVarOdi_Syscore_GetSizeVertices_)      \
  X(zeVarOdi_Syscore_GetVertex_)            \
  X(zeVarOdi_Syscore_GetFacet_)             \
  X(zeVarOdi_Syscore_Save_)                 \
  X(zeVarOdi_Syscore_Load_)                 \
  X(zeVarOdi_isReleaseMode_)                \
  X(zeVarOdi_Test_)                         \
  X(zeVarOdi_SearchCube_Clear_)             \
  X(zeVarOdi_SearchCube_Create_VertexCube_) \
  X(zeVarOdi_SearchCube_Create_FacetCube_)  \
  X(zeVarOdi_SearchCube_Create_)            \
  X(zeVarOdi_SearchCube_FindClosestPoint_)  \
  X(zeVarOdi_SearchCube_FindClosestFacet_)  \
  X(zeVarOdi_SearchCube_Count_)             \
  X(zeVarOdi_SearchCube_VerticesGrids_)     \
  X(zeVarOdi_SearchCube_FacetsGrids_)
