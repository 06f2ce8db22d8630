/*
 * Turns a command line into one of three outcomes: a text answered without reading a model, a
 * NetCDF study, or a table run. The parsed options steer all of it: parsing comes first, picture
 * settings are checked next, and only then does control pass to TNetcdfStudy::Write or
 * TRangeRun::Run. Exceptions derived from std::exception that are thrown on the way end here as a
 * message on err and status 1, so callers get a number to exit with. The help text sits beside the
 * dispatcher and takes its list of table options from TRangeOptions, so that part follows the
 * parser's class.
 */
#include "app/TernwickRangeApp.h"

#include <ostream>
#include <stdexcept>

#include "app/TConsole.h"
#include "app/TRangeOptions.h"
#include "app/TRangeRun.h"
#include "app/TTableFormat.h"
#include "pictures/TRangePictures.h"
#include "studies/TNetcdfStudy.h"

namespace ternwick {

// Adjacent literals merge before any plus applies, so the text is two long literals with the
// result of TableOptionsHelp() joined between them. A new option line goes inside a run without a
// plus. The defaults are spelled out here as plain text, so a default changed elsewhere has to be
// changed here as well.
std::string TernwickRangeUsage() {
  return "Usage: TernwickRange [options] file start_year\n"
         "       TernwickRange [table] file      (a table without years: --matrices, ...)\n"
         "       TernwickRange [options] --start-year Y file...\n"
         "       TernwickRange [options] --netcdf OUT [--start-year Y] file...\n"
         "Yearly range metrics of metapopulation model files as a table on standard output.\n"
         "\n"
         "Options:\n"
         "  --proportion P  share of each year's total population gathered from each end of\n"
         "                  the axis for the edge centroids (0 < P <= 1, default 0.1)\n"
         "  --axis X|Y      axis along which the edges are taken (default Y)\n"
         "  --smooth S      none, median:N, mean:N or exp:A, applied to every centroid\n"
         "                  series (default none)\n"
         "  --clean N       first drop patches that never have N adjacent recorded years\n"
         "                  of nonzero population\n"
         "  --occupied-above T  a patch is occupied when its population is above T\n"
         "                  (default 0): the occupied count, the MCP and the plain centroid\n"
         "  --cell-size S   the size of one map unit in --unit: every coordinate is scaled\n"
         "                  by S, areas by S squared (default: map units)\n"
         "  --unit m|km     the unit of --cell-size (default km)\n"
         "  --aoo-cell C    the side of the cells of the area of occupancy (aoo), in the\n"
         "                  output unit (default: 2 km with --cell-size, else no aoo)\n"
         "  --quantiles Q   the quantiles of the x_qNN, y_qNN and along_qNN columns, as\n"
         "                  a,b,c (each above 0 and below 1; default 0.05,0.5,0.95)\n"
         "  --along DEG     also the quantiles of the position along this bearing\n"
         "                  (degrees clockwise from the top of the map)\n"
         "  --format F      csv, tsv or json (default csv)\n"
         "  --order O       the patches of each year of --patches by index, their place\n"
         "                  in the file's patch list (default), or by name\n"
         "  --thresholds T  the thresholds of --risk and --netcdf, as a,b,c, each once,\n"
         "                  taken in ascending order (default: 101 from 0 to the\n"
         "                  largest maximum)\n"
         "  --generation-time G  the generation time in years of --threat, --about and\n"
         "                  the pictures' red-list band: auto (the first stage matrix's mean\n"
         "                  age of the parents, an error without one), or a number, 0 or\n"
         "                  more (0: horizons of fixed years). Default: the first stage\n"
         "                  matrix's, or 0 with a note where the file has none\n"
         "  --mature-share M  the share of the total that is mature, for criterion C1\n"
         "                  (0 < M <= 1, default 1)\n"
         "  --years-per-step Y  the years of a time step (default: the file's own, which\n"
         "                  must be in years)\n"
         "  --svg FILE      also draw the range's movement as an SVG picture in FILE\n"
         "                  (a PNG: rsvg-convert -o FILE.png FILE, from librsvg2-bin)\n"
         "  --html FILE     also write an interactive view of the range, year by year,\n"
         "                  as one self-contained HTML page in FILE\n"
         "  --title TEXT    the title of the picture and the view (default: \"Range\n"
         "                  dynamics of\" and the file's name)\n"
         "  --no-subtitle   leave out the line of settings under the title of the picture\n"
         "                  and the view\n"
         "  --netcdf FILE   write the files as one NetCDF study in FILE instead of a\n"
         "                  table: populations, coordinates, metrics, the about records\n"
         "                  and, with --thresholds, the risk curves, over file, year and\n"
         "                  patch (the files must share their patches and years)\n"
         "  --overwrite     let --svg, --html or --netcdf replace an existing file that\n"
         "                  holds a model (never one of the files read)\n"
         "  --y-up          y grows upward on the map (default: downward, as the rows of\n"
         "                  the habitat map run); bearings and pictures follow it\n"
         "\n"
         "Tables, one in place of the yearly metrics (--columns lists their columns):\n" +
         TRangeOptions::TableOptionsHelp() +
         "\n"
         "Many files (a leading file column, rows in the order of the files):\n"
         "  --start-year Y  the start year of every file; all other arguments are files\n"
         "  --files-from F  more files, one path a line (- for standard input)\n"
         "  --jobs N        files read at once (default: the number of cores)\n"
         "  --fail-fast     stop at the first file that fails (default: go on, status 1)\n"
         "  --across-files  one row per year (threshold, line, patch) and metric,\n"
         "                  summarised across the files: n, mean, sd, min, q025, median,\n"
         "                  q975, max (R's type 7)\n"
         "  --quiet         no progress line on a terminal\n"
         "\n"
         "  --columns       list every table's columns with type, unit and meaning\n"
         "                  (with --format), and read no file\n"
         "  --tables        list every table: its option, the packages' function, its\n"
         "                  keys and what a row is (with --format), and read no file\n"
         "  --help          show this help\n"
         "  --version       show the version\n";
}

int RunTernwickRange(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    TRangeOptions options;
    // False means a question to answer, not a fault: faulty arguments arrive as TArgumentError in
    // the handler below.
    if (!TRangeOptions::Parse(args, options)) {
      // The usage is the fallback of this chain, so a new TAnswer value without its own branch
      // would print the help. TERNWICK_VERSION is joined by adjacency and therefore has to be a
      // string literal.
      TConsole::WriteAndFlush(out, options.answer == TAnswer::kVersion
                                       ? std::string("TernwickRange " TERNWICK_VERSION "\n")
                                   : options.answer == TAnswer::kColumns
                                       ? TTableFormat::Catalog(options.format)
                                   : options.answer == TAnswer::kTables
                                       ? TTableFormat::Tables(options.format)
                                       : TernwickRangeUsage());
      return 0;
    }
    // Refused before the model is read, so nothing is written.
    if (!options.svgFile.empty() || !options.htmlFile.empty()) {
      // Nothing is returned to test here, so a refusal can only come as an exception. One picture
      // file name is enough to need the check, and it runs ahead of the NetCDF branch too, so a
      // refused setting stops that output as well.
      TRangePictures::Check(options.Pictures());
    }
    // A study takes the place of the table: this branch returns before TRangeRun is reached and
    // writes nothing to out.
    if (!options.netcdfFile.empty()) {
      TNetcdfRequest request;
      request.files = options.files;
      request.out = options.netcdfFile;
      // The conversion would turn a negative count into a huge one, so jobs must already be zero
      // or more at this point.
      request.jobs = static_cast<size_t>(options.jobs);
      request.overwrite = options.overwrite;
      request.source = "Ternwick " TERNWICK_VERSION " (TernwickRange)";
      request.history = options.commandLine;
      // The metric settings travel apart from the request, which holds only files, job count,
      // overwrite permission and provenance. Status 0 is reached only if this call returns
      // normally; an exception skips it and becomes status 1 below.
      TNetcdfStudy::Write(options.settings, request, err);
      return 0;
    }
    // The status of the run is handed through unchanged, so a run can report failure without
    // throwing.
    return TRangeRun::Run(options, out, err);
  } catch (const TArgumentError& failure) {
    // Faulty option values, from the parser or the settings' own checks.
    err << "TernwickRange: " << failure.what() << "\nTry 'TernwickRange --help'.\n";
    // std::cerr flushes after each output by default, but err may be any stream, and a buffered
    // one could hold the message back.
    err.flush();
    return 1;
  } catch (const std::exception& failure) {
    // Other failures come without the pointer to --help, since the command line was not at fault.
    // This handler has to stay last: placed first, it would also catch every argument error that
    // derives from std::exception.
    return TConsole::ReportFailure(err, failure);
  }
}

}  // namespace ternwick
