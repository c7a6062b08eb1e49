#pragma once
// What the two loft components share: the outcome of their optimisation
// set-up, their own copies of the reference ear and the face plate with the
// ear's facet search, and the text a failed run answers.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "platform/Reflection.h"

class TSearch3D;
class TSysModel;

WB_ENUM(TqeLoftOptimizationResult, uint8_t, stOK, stMissingRefObject, stEmptyFaceplate, stEmptyRefEar,
        stEmptyFaceplate_RefEar, stBoundaryPointsAboveFaceplate);

// The message of a failed loft run: the fixed prefix that callers look for,
// with the raised text after it so that the cause is not lost.
std::string LoftFailureText(const std::exception& Raised);

// For a missing or empty reference ear: switches Optimize off, records the
// empty ear in Result and answers true.
bool RefuseEmptyReferenceEar(const TSysModel* Model, bool& Optimize, TqeLoftOptimizationResult& Result);
// The same for the face plate.
bool RefuseEmptyFacePlate(const TSysModel* Model, bool& Optimize, TqeLoftOptimizationResult& Result);

class TqeLoftReferences {
 public:
  TqeLoftReferences();
  ~TqeLoftReferences();
  TqeLoftReferences(const TqeLoftReferences&) = delete;
  TqeLoftReferences& operator=(const TqeLoftReferences&) = delete;

  // Copies Model as the reference ear with its links and a facet search.
  // A missing or empty model switches Optimize off and records the empty
  // ear in Result. Answers 0, or -1 with the raised text in Message.
  int32_t SetReferenceEar(TSysModel* Model, bool& Optimize, TqeLoftOptimizationResult& Result, std::string& Message);
  // The same for the face plate, which gets its links but no search.
  int32_t SetFacePlate(TSysModel* Model, bool& Optimize, TqeLoftOptimizationResult& Result, std::string& Message);

  bool HasReference() const;
  bool HasFacePlate() const;
  TSysModel* Reference() const { return ReferenceModel.get(); }
  TSysModel* FacePlate() const { return FacePlateModel.get(); }
  // The reference's search, built again from the kept copy when a previous
  // run freed it; nil without a reference.
  TSearch3D* ReferenceSearch();
  void FreeReferenceSearch();

 private:
  std::unique_ptr<TSysModel> ReferenceModel;
  std::unique_ptr<TSysModel> FacePlateModel;
  std::unique_ptr<TSearch3D> Search;
};
