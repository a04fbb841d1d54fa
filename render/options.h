// Command line of umbrixwin-render: what to draw, how large, and where to write it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "clockface/placeslayer.h"

namespace render {

inline constexpr const char* kProgram = "umbrixwin-render";

// Largest width or height of a picture, pixels.
inline constexpr int kMaxSide = 16384;

enum class Format { Png, Pbm, Pgm };

struct Options {
  std::int64_t when = 0;  // seconds since 1970-01-01 00:00 UTC
  int width = 0;          // picture size in pixels; 0 x 0 until resolved by resolveSize
  int height = 0;
  bool sizeGiven = false;
  bool showTime = true;  // false: the map fills the picture
  bool invert = false;   // every copy inverted, as on a two-colour display
  // The sky over the map: twilight in place of the classic lit region, the Sun's and the
  // Moon's markers.
  bool twilight = false;
  bool sun = false;
  bool moon = false;
  std::string output;  // file name, or "-" for standard output
  Format format = Format::Png;
  clockface::PlacesScene places;  // home, DX, paths, city clocks; empty: none drawn
  bool atGiven = false;
  // The map drawn at the picture's own size (clockface/crispmap.h), land filled with land.
  bool crisp = false;
  bool land = false;
  // A time-lapse: --from, --to and --step (all three or none); output is then a frame name
  // pattern (render/frames.h). sequence is set when all three are given.
  bool fromGiven = false, toGiven = false, stepGiven = false, sequence = false;
  std::int64_t from = 0, to = 0, step = 0;  // seconds since 1970; seconds
  // --watch SECONDS: output kept a picture of the present; 0 when not given.
  std::int64_t watchSeconds = 0;
};

struct Parsed {
  enum Kind { Run, Help, Version, Error } kind = Error;
  Options options;
  std::string error;  // one line, without the program name, when kind is Error
};

// Parses args (without the program name). nowSeconds is the instant that "now" and the default
// mean. Size is left 0 x 0 unless --size is given; see resolveSize. An output named none of
// .png, .pbm, .pgm is PNG when it is written through (standard output, a pipe, a device; see
// output.h), else an error.
Parsed parseArguments(std::span<const std::string> args, std::int64_t nowSeconds);

// Fills in the default size when none was given: 640 x (320 + bandHeight), or 640 x 320 with
// the band left out or for the .pgm class raster, which never has a band.
void resolveSize(Options& options, int bandHeight);

// Whether the scene draws anything, or asks for the paths.
bool hasPlaces(const clockface::PlacesScene& scene);

std::string helpText();
std::string versionText();

}  // namespace render
