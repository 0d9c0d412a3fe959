#include "primitives/core/portable_math.h"

#include <cmath>

// Stand-in until the in-tree implementation lands: forwards to the platform.
namespace tw::pm {

double Exp(double x) { return std::exp(x); }
double Log(double x) { return std::log(x); }
double Pow(double x, double y) { return std::pow(x, y); }
double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Atan2(double y, double x) { return std::atan2(y, x); }

}  // namespace tw::pm
