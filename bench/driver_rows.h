#pragma once
// The drivers the batch benchmarks run: a CSV file of `rows` drivers of every kind, from
// tweeters' small Vas to large woofers (Qtc above Qts, so that none stops), with or without the
// analysis's columns, and the same drivers as an XML driver database. It is written as it is made:
// a benchmark holds no file, since a child spawned from it starts with its memory, which its peak
// would count.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>
#include <string>

namespace orvanto::bench {

inline void WriteDrivers(const std::string& path, int rows, bool analysis = false) {
  std::mt19937_64 random(1);
  std::uniform_real_distribution<double> unit(0, 1);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::fputs(analysis ? "name,qtc,qts,vas,fs,qes,pmax,diameter,xmax,watts,drivers,qb,isobaric\n"
                      : "name,qtc,qts,vas,fs,qes,pmax,diameter,xmax\n",
             file);
  for (int i = 0; i < rows; ++i) {
    std::fprintf(file, "Driver %d,%.3f,%.3f,%.2f,%.1f,%.3f,%d,%.2f,%.1f", i,
                 0.55 + 0.7 * unit(random), 0.2 + 0.3 * unit(random), 20 + 280 * unit(random),
                 15 + 45 * unit(random), 0.2 + 0.4 * unit(random),
                 50 + static_cast<int>(950 * unit(random)), 10 + 30 * unit(random),
                 2 + 13 * unit(random));
    // Drawn for both files, so that they hold the same drivers.
    const double watts = 1 + 199 * unit(random);
    const int drivers = 1 + static_cast<int>(4 * unit(random));
    const double qb = 3 + 20 * unit(random);
    const int isobaric = unit(random) < 0.2 ? 1 : 0;
    if (analysis) std::fprintf(file, ",%.1f,%d,%.1f,%d", watts, drivers, qb, isobaric);
    std::fputc('\n', file);
  }
  if (std::fclose(file) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

// The same drivers, without their Qtc, as an XML driver database: vendor "Driver", model the
// row's number, sd the area of the diameter (m²), so that --batch over it with --qtc runs the
// same drivers as the CSV file with a qtc column.
inline void WriteDriverDatabase(const std::string& path, int rows) {
  std::mt19937_64 random(1);
  std::uniform_real_distribution<double> unit(0, 1);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::fputs("<?xml version=\"1.0\"?>\n<speakers>\n", file);
  for (int i = 0; i < rows; ++i) {
    // In WriteDrivers' order, so that each row draws the same values.
    unit(random);  // its qtc
    const double qts = 0.2 + 0.3 * unit(random);
    const double vas = 20 + 280 * unit(random);
    const double fs = 15 + 45 * unit(random);
    const double qes = 0.2 + 0.4 * unit(random);
    const int pmax = 50 + static_cast<int>(950 * unit(random));
    const double diameter = 10 + 30 * unit(random);
    const double xmax = 2 + 13 * unit(random);
    for (int rest = 0; rest < 4; ++rest) unit(random);             // watts, drivers, qb, isobaric
    const double radius = std::round(diameter * 100) / 100 / 200;  // m, of the CSV's text
    std::fprintf(file,
                 "<speaker vendor=\"Driver\" model=\"%d\" qts=\"%.3f\" vas=\"%.2f\" fs=\"%.1f\" "
                 "qes=\"%.3f\" pe=\"%d\" sd=\"%.17g\" xmax=\"%.1f\" re=\"6\" bl=\"7.5 N/A\"/>\n",
                 i, qts, vas, fs, qes, pmax, std::numbers::pi * radius * radius, xmax);
  }
  std::fputs("</speakers>\n", file);
  if (std::fclose(file) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

}  // namespace orvanto::bench
