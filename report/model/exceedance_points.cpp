#include "exceedance_points.h"

namespace histogram {

namespace {

// The number of commands of one direction taking `us` or longer, for rising times: binned ones from
// the counted bins' sums, long ones by walking the sorted list once.
class AtLeastCounter {
 public:
  AtLeastCounter(const HistogramView& view, Direction which)
      : view_(view),
        bins_(view.counted()),
        which_(which),
        binned_(bins_.countsBelow(bins_.binCount()).of(which)),
        next_(view.longTimesBegin()),
        longLeft_(view.longTotals().of(which)) {}

  std::uint64_t at(std::uint64_t us) {
    for (; next_ != view_.longTimesEnd() && next_->timeUs < us; ++next_) {
      if (includes(which_, next_->side)) --longLeft_;
    }
    const std::uint64_t bin = us / bins_.geometry().resolutionUs;
    const std::uint64_t binned = bin < bins_.binCount() ? binned_ - bins_.countsBelow(bin).of(which_) : 0;
    return binned + longLeft_;
  }

 private:
  const HistogramView& view_;
  Bins bins_;
  Direction which_;
  std::uint64_t binned_;  // the direction's binned commands
  const LongTimeEntry* next_;
  std::uint64_t longLeft_;
};

}  // namespace

std::uint64_t endOfCommandsUs(const HistogramView& view, const TailFigures& figures, Direction which) {
  const bool longest = view.longTotals().of(which) > 0 && figures.maxUs != ~std::uint64_t{0};
  return longest ? figures.maxUs + 1 : figures.maxUs;
}

std::vector<ExceedancePoint> exceedancePoints(const HistogramView& view, Direction which, const TailFigures& figures) {
  std::vector<ExceedancePoint> points;
  if (figures.count == 0) return points;
  // Every command took at least 0 ms; then bin edges on a grid of at most 64 even steps in each
  // doubling of time while some command reaches them; the slowest long time; and the first time no
  // command took, where the fraction is 0.
  points.push_back({0, figures.count});
  const std::uint64_t resolution = view.geometry().resolutionUs;
  const std::uint64_t end = endOfCommandsUs(view, figures, which);
  AtLeastCounter counter(view, which);
  std::uint64_t last = 0;  // the last edge taken
  bool reachedEnd = false;
  for (int octave = 0; octave < 57 && !reachedEnd; ++octave) {
    const std::uint64_t base = std::uint64_t{1} << octave;
    for (std::uint64_t step = 0; step < 64; ++step) {
      std::uint64_t edge = (base + base * step / 64 + resolution / 2) / resolution * resolution;
      if (edge < resolution) edge = resolution;
      if (edge <= last) continue;
      // Every edge before the end has a command that reached it.
      if (edge >= end) {
        reachedEnd = true;
        break;
      }
      last = edge;
      points.push_back({edge, counter.at(edge)});
    }
  }
  // The slowest long time lies between two edges of the grid: its own point shows the last drop.
  const std::uint64_t slowest = end - 1;
  if (view.longTotals().of(which) > 0 && slowest > last) points.push_back({slowest, counter.at(slowest)});
  points.push_back({end, 0});
  return points;
}

}  // namespace histogram
