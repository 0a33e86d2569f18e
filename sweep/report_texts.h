#pragma once
// The words of a sweep's report page and of the command line's step lines, in the program's three
// languages. Figures, units, object names and the PD message names stay as they are in every
// language; the CSV and JSON files keep their English names and values, which scripts read.
#include <initializer_list>
#include <string>
#include <string_view>

#include "misc/text.h"

namespace tq::sweep {

enum class ReportText {
    Title,
    PlotVoltageHeading,
    PlotSettleHeading,
    PlotTrackingHeading,
    DashedBandNote,
    StepsHeading,
    OfferHeading,
    CableHeading,
    // The steps table's columns.
    ColumnStep,
    ColumnObject,
    ColumnRequestedV,
    ColumnAnswer,
    ColumnToPsRdy,
    ColumnSettle,
    ColumnBand,
    ColumnMeanV,
    ColumnErrorMv,
    ColumnRippleMv,
    ColumnMeterV,
    ColumnChecker,
    ColumnVerdict,
    NoFindings,
    // The offer table's columns and notes.
    ColumnPosition,
    ColumnRangeV,
    ColumnCurrentOrPower,
    NoOffer,
    SourceEprCapable,
    SourceWithoutEpr,
    EprOfferShown,
    NoEMarker,
    // The plots' axes and series.
    AxisRequestedV,
    AxisMeasuredV,
    AxisFromPsRdyMs,
    AxisVbusV,
    AxisTrackingErrorMv,
    SeriesStep,       // "step {}"
    SeriesTolerance,  // "{} tolerance"
    // The run's note: "{} of {} steps ran; settle window {} ms after PS_RDY; {}; the sweep ended {}."
    RunNote,
    StepsOfMv,       // "programmable ranges in steps of {} mV"
    EightPoints,     // "8 points across each programmable range"
    EndedSafely,     // "at 5 V and detached"
    EndedUnreached,  // "without reaching the instrument"
    // The command line's step line and closing lines.
    LineStep,  // "step {}/{}"
    LineSettle,
    LineMean,
    LineError,
    LineRipple,
    LineReport,    // "report: {}"
    LineStopping,  // what is said when an interrupt stops the sweep
};

// The text in the language (the build's by default), each "{}" filled with the next of args.
std::string ReportWords(ReportText id, std::initializer_list<std::string_view> args = {},
                        int language = CurrentLanguage);

// The HTML page's lang attribute for the language.
std::string_view ReportHtmlLang(int language = CurrentLanguage);

}  // namespace tq::sweep
