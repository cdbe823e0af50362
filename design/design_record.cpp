// Defaults and unit systems of the design record.

#include "design/design_record.h"

#include "design/narrow_float.h"

namespace orvanto {

using namespace unit_factor;

namespace {

void SetMetricLabels(DesignRecord& record) {
  record.m_strVasUnit = " liters";
  record.m_strDiameterUnit = " cm";
  record.m_strXmaxUnit = " mm";
  record.m_strVbUnit = " liters";
}

void SetEnglishLabels(DesignRecord& record) {
  record.m_strVasUnit = " ft3";
  record.m_strDiameterUnit = " in";
  record.m_strXmaxUnit = " in";
  // The box volume is shown in cubic inches but Vas in cubic feet, so the two volumes need
  // different conversion factors.
  record.m_strVbUnit = " in3";
}

}  // namespace

void DesignRecord::SetDefaults() {
  // A 15-inch woofer (30.38 cm radiating diameter, 6 mm Xmax, 500 W) aimed at Qtc 0.7.
  m_dDiameter = 30.38;
  m_dFs = 24.0;
  m_dPeak = 0;
  m_dPmax = 500.0;
  m_dQes = 0.353;
  m_dQtc = 0.7;
  m_dQts = 0.342;
  m_dVas = 186.16;
  m_dXmax = 6.0;
  m_fVb = 0;
  m_fFb = 0;
  m_fF3 = 0;
  m_bShowOutput = 1;
  m_bShowPower = 0;
  SetMetricLabels(*this);
  m_bEnglish = 0;
  m_bMetric = 1;
}

// Scales the values without testing or setting the unit flags, so a second call in a row would
// scale them again. RunCalculation relies on the untouched flags and labels when it converts an
// English record and back.
void DesignRecord::ConvertToMetric() {
  m_dVas *= kLitersPerCubicFoot;
  m_dDiameter *= kCentimetresPerInch;
  m_dXmax *= kMillimetresPerInch;
  m_fVb = NarrowToFloat(static_cast<double>(m_fVb) * kLitersPerCubicInch);
}

void DesignRecord::ConvertToEnglish() {
  m_dVas *= kCubicFeetPerLiter;
  m_dDiameter *= kInchesPerCentimetre;
  m_dXmax *= kInchesPerMillimetre;
  m_fVb = NarrowToFloat(static_cast<double>(m_fVb) * kCubicInchesPerLiter);
}

void DesignRecord::SelectEnglishUnits() {
  SetEnglishLabels(*this);
  // Tested before the flags change: choosing English again must not rescale. From metric, an Xmax
  // of 6 mm becomes about 0.236 in.
  if (m_bEnglish != 1) ConvertToEnglish();
  m_bEnglish = 1;
  m_bMetric = 0;
}

void DesignRecord::SelectMetricUnits() {
  SetMetricLabels(*this);
  if (m_bMetric != 1) ConvertToMetric();
  // Both flags change together, because RunCalculation reads only m_bMetric.
  m_bEnglish = 0;
  m_bMetric = 1;
}

}  // namespace orvanto
