#pragma once
// The main window's fields as texts, and the record behind them, driven the way the window's
// handlers drive them: every command reads all fields into the record first (in the exchange's
// order, stopping at a field that cannot be read) and shows the record at the end. Tests type
// into fields and read what the window would show, without a window.

#include <array>
#include <optional>
#include <string>

#include "design/calculation.h"
#include "design/design_record.h"
#include "design/number_text.h"

namespace orvanto::testing {

enum class Field { Diameter, Fs, Peak, Pmax, Qes, Qtc, Qts, Vas, Xmax, Vb, Fb, F3 };

class DesignWindowModel {
 public:
  // The window right after start-up.
  DesignWindowModel() {
    record.SetDefaults();
    Show();
  }

  void Type(Field field, std::string text) { m_text[Index(field)] = std::move(text); }
  const std::string& Shown(Field field) const { return m_text[Index(field)]; }
  void TickOutput(int state) { m_outputBox = state; }
  void TickPower(int state) { m_powerBox = state; }
  int OutputBox() const { return m_outputBox; }
  int PowerBox() const { return m_powerBox; }

  // Calculate: the stop message, or an empty text when the calculation ran.
  std::string Calculate() {
    const SavedInputs saved = SaveInputs(record);
    Read();
    std::string message;
    if (const auto stop = FindCalculationStop(record)) {
      message = std::string(stop->message);
      RestoreInputs(record, saved, *stop);
    } else {
      RunCalculation(record);
    }
    Show();
    return message;
  }

  void English() {
    Read();
    record.SelectEnglishUnits();
    Show();
  }

  void Metric() {
    Read();
    record.SelectMetricUnits();
    Show();
  }

  // The field that stopped the last read, if any ("Please enter a number.").
  std::optional<Field> failedField;

  DesignRecord record;

 private:
  static constexpr std::size_t kFields = 12;
  static std::size_t Index(Field field) { return static_cast<std::size_t>(field); }

  double* DoubleMember(Field field) {
    switch (field) {
      case Field::Diameter:
        return &record.m_dDiameter;
      case Field::Fs:
        return &record.m_dFs;
      case Field::Peak:
        return &record.m_dPeak;
      case Field::Pmax:
        return &record.m_dPmax;
      case Field::Qes:
        return &record.m_dQes;
      case Field::Qtc:
        return &record.m_dQtc;
      case Field::Qts:
        return &record.m_dQts;
      case Field::Vas:
        return &record.m_dVas;
      case Field::Xmax:
        return &record.m_dXmax;
      default:
        return nullptr;
    }
  }

  float* FloatMember(Field field) {
    switch (field) {
      case Field::Vb:
        return &record.m_fVb;
      case Field::Fb:
        return &record.m_fFb;
      case Field::F3:
        return &record.m_fF3;
      default:
        return nullptr;
    }
  }

  void Show() {
    m_outputBox = record.m_bShowOutput;
    m_powerBox = record.m_bShowPower;
    for (std::size_t i = 0; i < kFields; ++i) {
      const auto field = static_cast<Field>(i);
      if (double* d = DoubleMember(field)) m_text[i] = FormatDouble(*d);
      if (float* f = FloatMember(field)) m_text[i] = FormatFloat(*f);
    }
  }

  // The exchange's order: the two check boxes, then the fields in Field's order.
  void Read() {
    failedField.reset();
    record.m_bShowOutput = m_outputBox;
    record.m_bShowPower = m_powerBox;
    for (std::size_t i = 0; i < kFields; ++i) {
      const auto field = static_cast<Field>(i);
      bool ok = true;
      if (double* d = DoubleMember(field)) {
        const auto value = ParseDouble(m_text[i]);
        if (value) *d = *value;
        ok = value.has_value();
      }
      if (float* f = FloatMember(field)) {
        const auto value = ParseFloat(m_text[i]);
        if (value) *f = *value;
        ok = value.has_value();
      }
      if (!ok) {
        failedField = field;
        return;
      }
    }
  }

  std::array<std::string, kFields> m_text;
  int m_outputBox = 0;
  int m_powerBox = 0;
};

}  // namespace orvanto::testing
