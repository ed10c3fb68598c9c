// cli/: quilmo-cli, the viewer's core without a screen: replay, scans, pictures,
// thumbnails and exports. Uses ui/ and the layers below, and libpng.
//
// Commands.h: the subcommands of quilmo-cli. Each takes its arguments after
// the subcommand's name and returns the process's exit status.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "model/PolygonScanner.h"

namespace quilmo::cli {

inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;  // a step or a file failed
inline constexpr int EXIT_USAGE = 2;

using Arguments = std::vector<std::string>;

int RunCli(const Arguments& arguments, std::ostream& out, std::ostream& err);

// Whether standard error is a terminal, on which loads that take a while show
// their progress; main() tells, and nothing else draws progress.
void SetProgressTerminal(bool terminal);

// The most polygons the commands' loads enter; tests set a small one.
void SetPolygonLimit(std::int64_t limit);
std::int64_t PolygonLimit();

// How much of what its first load drew a thumbnail keeps to draw the
// picture from (points and calls); past it a second load draws the picture.
// Tests set 0 to have the second load draw every picture. Gives the bound
// that was set.
std::size_t SetThumbnailKeptBound(std::size_t bound);

// How many lines, for each loading thread, scan --json's threads may load ahead
// of the line written next (64): room enough that a thread that is slow to
// write its line holds none of the others back. Tests set 1 to have the
// threads wait for room. Gives the number that was set.
std::size_t SetBatchLinesAhead(std::size_t lines);

// `walk` lets tests replay with the walk that the fast one is checked
// against; the command line always uses the fast one.
int RunReplay(const Arguments& arguments, std::ostream& out, std::ostream& err,
              PolygonScanner::WalkFunction walk = &PolygonScanner::Walk);
int RunScan(const Arguments& arguments, std::ostream& out, std::ostream& err);
int RunExport(const Arguments& arguments, std::ostream& out, std::ostream& err);
int RunRender(const Arguments& arguments, std::ostream& out, std::ostream& err);
int RunThumbnail(const Arguments& arguments, std::ostream& out, std::ostream& err);

}  // namespace quilmo::cli
