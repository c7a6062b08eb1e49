#pragma once
// A component of a form that writes and reads its own block in the form's
// stored stream (the selection handler boxes), framed there by a 16-bit
// size.

class TStream;

class IStreamedComponent {
 public:
  // Writes the block at the stream's position.
  virtual void WriteStreamBlock(TStream& stream) = 0;
  // Reads the block from a stream that holds exactly the block.
  virtual void ReadStreamBlock(TStream& block) = 0;

 protected:
  ~IStreamedComponent() = default;
};
