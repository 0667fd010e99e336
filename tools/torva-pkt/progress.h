/*
 * What torva-pkt says about its own progress.  Success is quiet: the progress of long
 * work shows on standard error only when it is a terminal (and standard output is not
 * that terminal, where the output itself shows the work going on), as one line that
 * updates in place, appears once the work has taken half a second and is gone when it ends.
 * --verbose prints the progress lines of each step instead (on any standard error),
 * --quiet none at all.  Errors and warnings are not progress: they are always printed.
 */
#pragma once

#include <string_view>

#include "common/clock.h"

namespace torva::pkt {

enum class Verbosity { Normal, Quiet, Verbose };

namespace progress {

// Once, before the command runs: on standard error, a terminal or not, by the real clock.
void Configure(Verbosity verbosity);
// The same on `fd`, taken for a terminal or not, timed by `clock` (which must outlive it);
// `outputThere`: standard output is that terminal too, so no progress line is drawn.
void Configure(Verbosity verbosity, bool terminal, int fd, const common::Clock& clock,
               bool outputThere = false);
Verbosity Level();
// Whether a step's progress lines are printed as lines (--verbose).
bool Verbose();
// Whether a remark for a person (a hint, a default chosen) is printed: on a terminal or
// with --verbose, never with --quiet.
bool Remarks();

// The step the work is at ("Pre-scanning P1.NET"): printed as a line with --verbose,
// else the label of the progress line.
void Step(std::string_view label);
// How far the step is, 0..100.
void Percent(int percent);
// The work goes on: shows the progress line once it is due.
void Alive();
// Clears the progress line, so that what comes next on the terminal starts a line.
void Clear();
// The step has ended: its line is cleared and not drawn again.
void Done();
// A line on standard error (a warning, a remark), with the progress line out of its way.
void Line(std::string_view text);

}  // namespace progress

}  // namespace torva::pkt
