#pragma once
// The display unit of lengths. Lengths are always held in millimetres
// (doubles); only what the user sees and types is in the display unit. The
// value is stored as the configuration key MetricsType; any value outside
// 0..2 is treated as millimetres everywhere.

#include <wx/string.h>

namespace trv {

enum MetricsType : int {
    METRICS_MILLIMETRE = 0,
    METRICS_CENTIMETRE = 1,
    METRICS_INCH = 2,
};

// The value itself for 0..2, millimetres for everything else.
constexpr int normalizeMetricsType(int type)
{
    return type >= METRICS_MILLIMETRE && type <= METRICS_INCH ? type : METRICS_MILLIMETRE;
}

// Millimetres per display unit: 1, 10 or 25.4.
constexpr double metricsFactor(int type)
{
    switch (normalizeMetricsType(type)) {
    case METRICS_CENTIMETRE: return 10.0;
    case METRICS_INCH: return 25.4;
    default: return 1.0;
    }
}

// Decimals shown for a length in the display unit: 2 (mm), 3 (cm), 4 (in).
constexpr int metricsDecimals(int type)
{
    switch (normalizeMetricsType(type)) {
    case METRICS_CENTIMETRE: return 3;
    case METRICS_INCH: return 4;
    default: return 2;
    }
}

// Number of the translated text naming the unit: 450 (mm), 451 (cm), 452 (in).
constexpr long metricsNameText(int type)
{
    return 450 + normalizeMetricsType(type);
}

// Suffix written after a length: "mm", "cm", or the inch sign (one double quote).
inline wxString metricsSuffix(int type)
{
    switch (normalizeMetricsType(type)) {
    case METRICS_CENTIMETRE: return wxS("cm");
    case METRICS_INCH: return wxS("\"");
    default: return wxS("mm");
    }
}

} // namespace trv
