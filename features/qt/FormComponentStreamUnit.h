#pragma once
// The streams that the feature-tree file embeds for a form that is the
// feature, built from the form itself: its published properties whose names
// carry "_SAVE", then the values of its named controls, each entry tagged
// with the name so that a reader finds it on the form again.
//
// - component-state stream: name, 16-bit size and value for each "_SAVE"
//   property (features/FormStateStreamUnit.h gives the value forms), then
//   "START_COMPONENTS", an entry per control of a stored class (see
//   FormControlsQt.h) and "END_COMPONENTS";
// - named-control list stream: the bare values of the controls a record
//   lists by name;
// - legacy component stream: the older form without sizes, read only.
//
// The form's published properties are those of its class when the form is
// also a TObject. The record readers set the form's loading flag around the
// reads: setting a control signals its change as a user's change would.
// Messages go through the message sink; readers stay within the stream and
// within each entry's size. A stream that ends before its end name (or, for
// the named-control list, before its last control) was cut: the readers
// keep what they set and then raise EReadError, which the tree file reports.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "features/FormStateStreamUnit.h"
#include "features/wySaveqvmFileUnit.h"

class QWidget;
class TStream;

// Answers the bytes written. A component's block of more than 65,535 bytes
// cannot be framed by its size: EWriteError, before anything of the entry is
// written.
uint32_t WriteComponentState(QWidget& form, TStream& stream);
// "_SAVELINK" references read go to Links when it is given.
void ReadComponentState(QWidget& form, TStream& stream, TParkedLinks* links = nullptr);

uint32_t WriteNamedControls(QWidget& form, const std::vector<std::string>& names, TStream& stream);
void ReadNamedControls(QWidget& form, const std::vector<std::string>& names, TStream& stream);

// Stops at the first property or control it cannot read, with a message.
void ReadLegacyComponentState(QWidget& form, TStream& stream);

// A form whose change handlers keep quiet while the tree file sets its
// controls.
class IStreamLoadingForm {
 public:
  virtual void SetStreamLoading(bool loading) = 0;

 protected:
  ~IStreamLoadingForm() = default;
};

// What the reference pass of a component-state record is given: the links
// parked by the read of that item's record.
using TComponentStateResolver =
    std::function<void(TFeatureTreeItem& item, const TTreeFileReadContext& context, const TParkedLinks& links)>;

// The tree-file record of a form kind whose data block is the form's
// component-state stream (the form being the item's Data): record length
// the data offset plus the stream's bytes. Version is the record version
// written and the only one read; the form's loading flag is set around the
// read (IStreamLoadingForm). An item whose Data is no form is written with
// its text alone in a frame of version 0. Settings that the form's controls
// do not hold go in a record extension behind the stream, which readers of
// the record's version step over.
TTreeFileKindHandler ComponentStateRecord(TAssyFeature kind, uint16_t version,
                                          TComponentStateResolver resolve = nullptr,
                                          TTreeFileExtensionHooks extension = {});
// The same data for a kind kept in a record of the program's own (a form
// kind without a file code): the component-state stream, then the
// extension when the form has one. Register it for the kind.
TTreeFileKindHandler OwnComponentStateRecord(TTreeFileExtensionHooks extension = {},
                                             TComponentStateResolver resolve = nullptr);
