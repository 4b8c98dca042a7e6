#include "ui/box_layout.h"

#include <algorithm>
#include <cmath>

namespace rararodar {
namespace {

// Hands `amount` to the cells that may still grow, by weight, capping each at its maximum.
void distribute_growth(std::vector<double>& sizes, const std::vector<BoxCell>& cells, std::vector<double> weights,
                       double amount) {
  while (amount > 1e-9) {
    double total_weight = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (sizes[i] >= cells[i].maximum) weights[i] = 0;
      total_weight += weights[i];
    }
    if (total_weight <= 0) return;
    double handed_out = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (weights[i] <= 0) continue;
      const double share = amount * weights[i] / total_weight;
      const double grown = std::min(sizes[i] + share, cells[i].maximum);
      handed_out += grown - sizes[i];
      sizes[i] = grown;
    }
    if (handed_out <= 1e-9) return;
    amount -= handed_out;
  }
}

}  // namespace

std::vector<BoxPlacement> solve_vertical_box(const std::vector<BoxCell>& cells, double available, double padding,
                                             double spacing) {
  std::vector<BoxPlacement> placements(cells.size());
  if (cells.empty()) return placements;

  std::vector<double> sizes(cells.size());
  double used = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const BoxCell& cell = cells[i];
    const double maximum = std::max(cell.maximum, cell.minimum);
    sizes[i] = std::clamp(cell.preferred, cell.minimum, maximum);
    used += sizes[i];
  }
  const double room = available - 2 * padding - spacing * static_cast<double>(cells.size() - 1);
  const double free_space = room - used;

  if (free_space > 0) {
    std::vector<double> weights(cells.size());
    bool any_stretch = false;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      weights[i] = std::max(cells[i].stretch, 0.0);
      any_stretch = any_stretch || weights[i] > 0;
    }
    if (!any_stretch) std::fill(weights.begin(), weights.end(), 1.0);
    distribute_growth(sizes, cells, weights, free_space);
  } else if (free_space < 0) {
    double shrinkable = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) shrinkable += sizes[i] - cells[i].minimum;
    if (shrinkable > 0) {
      const double ratio = std::min(1.0, -free_space / shrinkable);
      for (std::size_t i = 0; i < cells.size(); ++i) sizes[i] -= (sizes[i] - cells[i].minimum) * ratio;
    }
  }

  double position = padding;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    placements[i] = {position, sizes[i]};
    position += sizes[i] + spacing;
  }
  return placements;
}

}  // namespace rararodar
