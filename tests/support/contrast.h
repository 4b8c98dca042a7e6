#pragma once

// Contrast as the accessibility guidelines measure it, for tests that check what a user can read.

#include <QColor>

#include <algorithm>
#include <cmath>

namespace rararodar::test {

inline double relative_luminance(const QColor& c) {
  const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// The ratio of two opaque colours, 1 to 21.
inline double contrast_ratio(const QColor& a, const QColor& b) {
  const double la = relative_luminance(a), lb = relative_luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `over` drawn with its own alpha on the opaque `under`.
inline QColor composite(const QColor& over, const QColor& under) {
  const double a = over.alphaF();
  const auto mix = [a](double top, double bottom) { return static_cast<float>(top * a + bottom * (1 - a)); };
  return QColor::fromRgbF(mix(over.redF(), under.redF()), mix(over.greenF(), under.greenF()),
                          mix(over.blueF(), under.blueF()));
}

}  // namespace rararodar::test
