#pragma once
// The milling G-code of the system's own dialect turned into a program for
// the three-axis motion controller, one controller command a line, in
// encoder ticks: the G-code's radius X drives the controller's Y axis, its
// angle Y the Z axis and its height Z the X axis. Moves are point-to-point
// until every axis has been commanded once, then moves that change both Y
// and Z become blended vector segments; the incision section runs as slow
// point-to-point moves.

#include <cstdint>
#include <string>

#include "model/operations/OperationComponentUnit.h"

class TvoGtoDMCComponentA : public TOperationComponent {
  WB_CLASS(TvoGtoDMCComponentA, TOperationComponent)
  TvoGtoDMCComponentA() = default;

  // 0 when converted; 1 when converted onto an existing DMC file
  // (OverWriteDMC) with the note in MessageText; -1 with the reason
  // otherwise. The name checks (no G-code name, no G-code file, no DMC
  // name, an existing DMC file without OverWriteDMC) leave the DMC file
  // untouched; a reading failure leaves it with everything converted
  // before the offending command. Raises EInOutError when the G-code file
  // cannot be read or the DMC file cannot be written.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  std::string GFileName;
  std::string DMCFileName;
  bool OverWriteDMC = false;
  bool RelativeMoves = false;
  // Whether vector moves resume after the incision section.
  bool VectorMotion = true;

  float GetTicksPerRotation() const { return TicksPerRotation_; }
  void SetTicksPerRotation(float Value) { TicksPerRotation_ = Value <= 0 ? 225300.0f : Value; }
  float GetTicksXAxis() const { return TicksXAxis_; }
  void SetTicksXAxis(float Value) { TicksXAxis_ = Value <= 0 ? 1000.0f : Value; }
  float GetTicksYAxis() const { return TicksYAxis_; }
  void SetTicksYAxis(float Value) { TicksYAxis_ = Value <= 0 ? 1000.0f : Value; }
  float GetMaxSpeed() const { return MaxSpeed_; }
  void SetMaxSpeed(float Value) { MaxSpeed_ = Value <= 0 ? 25000.0f : Value; }
  float GetMinSpeed() const { return MinSpeed_; }
  void SetMinSpeed(float Value) { MinSpeed_ = Value <= 0 ? 100.0f : Value; }
  int32_t GetYAxisSign() const { return YAxisSign_; }
  void SetYAxisSign(int32_t Value) { YAxisSign_ = Value == 1 ? 1 : -1; }
  int32_t GetVectorSpeed() const { return VectorSpeed_; }
  void SetVectorSpeed(int32_t Value) { VectorSpeed_ = Value <= 0 ? 25000 : Value; }
  int32_t GetVectorAccel() const { return VectorAccel_; }
  void SetVectorAccel(int32_t Value) { VectorAccel_ = Value <= 0 ? 150000 : Value; }
  // Stored with the settings; the conversion does not use it.
  float GetMinVectorLength() const { return MinVectorLength_; }
  void SetMinVectorLength(float Value) { MinVectorLength_ = Value < 0 ? 1.0f : Value; }

  static void DeclareProperties(TPropertyTable<TvoGtoDMCComponentA>& p) {
    WB_FIELD(GFileName);
    WB_FIELD(DMCFileName);
    WB_FIELD(OverWriteDMC);
    WB_PROPERTY(TicksPerRotation);
    WB_PROPERTY(TicksXAxis);
    WB_PROPERTY(TicksYAxis);
    WB_PROPERTY(MaxSpeed);
    WB_PROPERTY(MinSpeed);
    WB_PROPERTY(YAxisSign);
    WB_PROPERTY(VectorSpeed);
    WB_PROPERTY(VectorAccel);
    WB_FIELD(RelativeMoves);
    WB_FIELD(VectorMotion);
    WB_PROPERTY(MinVectorLength);
  }

 private:
  float TicksPerRotation_ = 225300;
  float TicksXAxis_ = 1000;
  float TicksYAxis_ = 1000;
  float MaxSpeed_ = 25000;
  float MinSpeed_ = 100;
  int32_t YAxisSign_ = -1;
  int32_t VectorSpeed_ = 25000;
  int32_t VectorAccel_ = 150000;
  float MinVectorLength_ = 1;
};
