#pragma once
// A connection that moves bytes without blocking: the message objects of a
// peer protocol read and write through it, so tests can hand them any split
// of the bytes and the program a TCP socket.

#include <cstddef>
#include <cstdint>

class TByteChannel {
 public:
  virtual ~TByteChannel() = default;
  // Copies at most Count bytes that have arrived into Target and answers how
  // many; 0 when nothing is there now or the channel has failed.
  virtual size_t ReadBytes(uint8_t* Target, size_t Count) = 0;
  // Hands at most Count bytes to the channel and answers how many it took;
  // -1 when the channel has failed (it takes no more bytes).
  virtual int64_t WriteBytes(const uint8_t* Data, size_t Count) = 0;
  // Waits until the channel may take bytes again; False when it has failed
  // or TimeoutMs passed.
  virtual bool WaitWritable(int TimeoutMs) = 0;
  // Changes each time the channel starts a new connection, so that readers
  // can drop what an earlier connection left half done.
  virtual uint64_t ConnectionNumber() const = 0;
};
