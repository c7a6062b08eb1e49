#pragma once
// The six-degree-of-freedom 3-D mouse through the spacenav daemon. Without a
// daemon or device Open answers false and nothing else happens.
//
// Axis mapping from the daemon's motion event to the view's motion values:
// TX = x (right), TY = y (up), TZ = -z and RZ = -rz (the daemon counts z
// into the screen, the view towards the user), RX = rx, RY = ry, Period =
// the event period in milliseconds.

#include <QObject>
#include <array>
#include <functional>
#include <vector>

class QSocketNotifier;

struct TSpaceBallMotion {
  float TX = 0, TY = 0, TZ = 0, RX = 0, RY = 0, RZ = 0, Period = 0;
};

// The daemon's raw values in the view's axes.
TSpaceBallMotion SpaceNavToMotion(int x, int y, int z, int rx, int ry, int rz, unsigned period);

// The one connection of the program to the daemon (the client library keeps
// a single connection per process). Motion goes to the receiver that had the
// focus last, else to the newest one.
class TSpaceMouseInput : public QObject {
  Q_OBJECT
 public:
  using TReceiver = std::function<void(const TSpaceBallMotion&)>;

  // Opened on first use; lives as long as the program.
  static TSpaceMouseInput& Instance();

  bool IsOpen() const { return FOpen; }
  void Attach(const void* Key, TReceiver Receiver);
  void Detach(const void* Key);
  // The receiver of Key takes the motion from now on.
  void Prefer(const void* Key);
  // Hands a motion event to the receiver (also used to inject one), each
  // of the six values multiplied by its axis scale.
  void Deliver(const TSpaceBallMotion& Motion);
  // The device's sensitivity: the factor of each axis (TX, TY, TZ, RX, RY,
  // RZ), 1 at start.
  void SetAxisScale(int Axis, float Scale);
  float GetAxisScale(int Axis) const;

 private:
  TSpaceMouseInput();
  ~TSpaceMouseInput() override;
  bool Open();
  void ReadEvents();

  struct TEntry {
    const void* Key;
    TReceiver Receiver;
  };
  std::vector<TEntry> FReceivers;  // the preferred one last
  bool FOpen = false;
  std::array<float, 6> FAxisScale{1, 1, 1, 1, 1, 1};
  QSocketNotifier* FNotifier = nullptr;
};
