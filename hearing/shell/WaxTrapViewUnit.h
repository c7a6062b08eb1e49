#pragma once
// The skin's wax-guard view switch as the transducer-exit editor hears of
// it. The editor is a window and the skin is not, so the skin reaches it
// through this interface on the editor of the "transducer Exit" feature.

class IWaxTrapView {
 public:
  virtual void SetHideWaxTrap(bool hide) = 0;

 protected:
  ~IWaxTrapView() = default;
};
