#pragma once
// The feature-tree records of the mesh operation forms: the version written
// holds the form's component-state stream, older versions a fixed block that
// is read only. The form's change handlers keep quiet while either is read,
// and a form may tidy its controls once a record of any version was read.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "features/qt/TreeFileFixedRecordUnit.h"

class QWidget;
class TvoSelectionComponentA;

// Older holds the fixed layouts of the versions before Version (its
// WriteVersion 0); its Kind is set here.
TTreeFileKindHandler OperationFormRecord(TAssyFeature kind, uint16_t version, TFixedRecordLayout older,
                                         std::function<void(QWidget& form)> afterRead = nullptr);

// A record that is a fixed block in every version, read with the form's
// loading flag set.
TTreeFileKindHandler LoadingFixedRecord(TFixedRecordLayout layout);

// A record whose data block is the named-control list stream of the form:
// the values of the named controls, in the order of Names, in a block of
// BlockSize bytes (zeros after the values). The version written is Version;
// a version listed in NamesRead reads the first that many names, and Older
// holds the fixed layouts of earlier versions (its Kind is set here).
struct TNamedControlVersion {
  uint16_t Version;
  size_t Names;
};
TTreeFileKindHandler NamedControlRecord(TAssyFeature kind, uint16_t version, std::vector<std::string> names,
                                        std::vector<TNamedControlVersion> namesRead, int32_t blockSize,
                                        TFixedRecordLayout older,
                                        std::function<void(QWidget& form)> afterRead = nullptr);

// A fixed block followed by a selection component's stream (the form's
// picked points or curves): the block's layout, then, at StreamAt(version)
// bytes into the data, the stream that Selection (nil: none) writes; the
// header's length takes in both. Read gets the component, emptied, before
// the stream of a version from the layout's first to its write version is
// appended to it; the form's loading flag is set throughout.
TTreeFileKindHandler FixedRecordWithSelectionStream(
    TFixedRecordLayout layout, std::function<int32_t(uint16_t version)> streamAt,
    std::function<TvoSelectionComponentA*(TFeatureTreeItem&)> selection);

// The form's loading flag is set while Read runs.
void ReadWithFormLoading(QWidget* form, const std::function<void()>& read);
