/*
 * Reads motion events from the spnav library and passes them to one receiver at a time. A socket
 * notifier wakes the reader when the connection has data; each motion is converted to the
 * program's axes, scaled per axis and given to the last entry of the receiver list. Attaching or
 * preferring a receiver therefore means moving it to the end of that list.
 */
#include "view/qt/SpaceMouse.h"

#include <spnav.h>

#include <QSocketNotifier>
#include <algorithm>

// The Z axis is turned round for both shift and rotation: z = 40 gives TZ = -40.
TSpaceBallMotion SpaceNavToMotion(int x, int y, int z, int rx, int ry, int rz, unsigned period) {
  TSpaceBallMotion m;
  m.TX = static_cast<float>(x);
  m.TY = static_cast<float>(y);
  m.TZ = -static_cast<float>(z);
  m.RX = static_cast<float>(rx);
  m.RY = static_cast<float>(ry);
  m.RZ = -static_cast<float>(rz);
  m.Period = static_cast<float>(period);
  return m;
}

TSpaceMouseInput& TSpaceMouseInput::Instance() {
  // Never freed: the connection lasts as long as the program.
  static TSpaceMouseInput* instance = new TSpaceMouseInput();
  return *instance;
}

// A failed Open is no error: the object stays usable without a device, and Deliver can still be
// called directly.
TSpaceMouseInput::TSpaceMouseInput() { Open(); }

TSpaceMouseInput::~TSpaceMouseInput() {
  // The notifier goes before the connection, so that it never watches a closed descriptor.
  delete FNotifier;
  if (FOpen) spnav_close();
}

bool TSpaceMouseInput::Open() {
  if (spnav_open() == -1) return false;
  const int fd = spnav_fd();
  if (fd < 0) {
    spnav_close();
    return false;
  }
  FOpen = true;
  FNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(FNotifier, &QSocketNotifier::activated, this, [this] { ReadEvents(); });
  return true;
}

void TSpaceMouseInput::Attach(const void* Key, TReceiver Receiver) {
  // Attaching a key again replaces its receiver and moves it to the end, where it gets the motion.
  Detach(Key);
  FReceivers.push_back({Key, std::move(Receiver)});
}

void TSpaceMouseInput::Detach(const void* Key) {
  std::erase_if(FReceivers, [Key](const TEntry& e) { return e.Key == Key; });
}

// With A and B attached in that order B receives; Prefer(A) makes the order B, A, and A receives.
// An unknown key changes nothing.
void TSpaceMouseInput::Prefer(const void* Key) {
  auto it = std::find_if(FReceivers.begin(), FReceivers.end(), [Key](const TEntry& e) { return e.Key == Key; });
  if (it == FReceivers.end()) return;
  TEntry e = std::move(*it);
  FReceivers.erase(it);
  FReceivers.push_back(std::move(e));
}

void TSpaceMouseInput::Deliver(const TSpaceBallMotion& Motion) {
  if (FReceivers.empty()) return;
  TSpaceBallMotion scaled = Motion;
  scaled.TX *= FAxisScale[0];
  scaled.TY *= FAxisScale[1];
  scaled.TZ *= FAxisScale[2];
  scaled.RX *= FAxisScale[3];
  scaled.RY *= FAxisScale[4];
  scaled.RZ *= FAxisScale[5];
  // A copy: the receiver may detach itself.
  TReceiver receiver = FReceivers.back().Receiver;
  if (receiver) receiver(scaled);
}

// Axes 0 to 2 are the shifts and 3 to 5 the rotations, in X, Y, Z order; other numbers are
// ignored.
void TSpaceMouseInput::SetAxisScale(int Axis, float Scale) {
  if (Axis >= 0 && Axis < static_cast<int>(FAxisScale.size())) FAxisScale[static_cast<size_t>(Axis)] = Scale;
}

float TSpaceMouseInput::GetAxisScale(int Axis) const {
  return Axis >= 0 && Axis < static_cast<int>(FAxisScale.size()) ? FAxisScale[static_cast<size_t>(Axis)] : 0.0f;
}

void TSpaceMouseInput::ReadEvents() {
  spnav_event event;
  // Empties the whole queue on one wake-up; events other than motion are taken off it and dropped.
  while (spnav_poll_event(&event) != 0) {
    if (event.type != SPNAV_EVENT_MOTION) continue;
    const spnav_event_motion& m = event.motion;
    Deliver(SpaceNavToMotion(m.x, m.y, m.z, m.rx, m.ry, m.rz, m.period));
  }
}
